# Checks that layering.cmake refuses what it must. It runs the check over a
# tiny tree of its own, written afresh into WORK, with one include of each
# kind, and expects the check to fail naming each wrong-way include (file,
# line, include and rule), each file in a folder without a row, and each
# exception that no file takes any more, and to name nothing else. Run as:
#   cmake -DCHECK=<layering.cmake> -DGREP=<grep> -DWORK=<folder> -P <this file>

# The tree: each file with its lines, "|" between lines.
set(tree
    launcher/src/shared/URLText.h "#pragma once"
    launcher/src/shared/game/LaunchError.h "#pragma once"
    launcher/src/shared/ui/UIProvider.h "#pragma once"
    launcher/testing/ReaderTestUtil.h "#pragma once"
    launcher/src/shared/io/Downloadable.h "#include \"shared/game/LaunchError.h\""
    launcher/src/shared/io/Fetch.cc
    "#include <string>|#include \"shared/URLText.h\"|#include \"shared/ui/UIProvider.h\"|#include \"ReaderTestUtil.h\""
    launcher/src/shared/io/Fetch_test.cc
    "#include \"Downloadable.h\"|#include \"ReaderTestUtil.h\"|#include \"shared/ui/UIProvider.h\""
    launcher/src/shared/io/Store.cc "#include \"shared/game/LaunchError.h\""
    launcher/src/shared/net/Cache.cc "#include \"shared/URLText.h\"")

# What the check must say (a line each), and what it must not.
set(said
    # Upwards, and into the test helpers from a product file.
    "launcher/src/shared/io/Fetch.cc:3: #include \"shared/ui/UIProvider.h\""
    "io may not include from ui; it may include from its own folder and osx/io, shared, interface, cef"
    "launcher/src/shared/io/Fetch.cc:4: #include \"ReaderTestUtil.h\""
    "io may not include from testing;"
    # A test may take the test helpers, not the layers above its folder.
    "launcher/src/shared/io/Fetch_test.cc:3: #include \"shared/ui/UIProvider.h\""
    # An exception taken by a file it is not listed for.
    "launcher/src/shared/io/Store.cc:1: #include \"shared/game/LaunchError.h\""
    "io may not include from game;"
    "launcher/src/shared/net/Cache.cc: in launcher/src/shared/net, a folder of the launcher that the layering has no row for"
    "launcher/src/shared/game/GameController.cc: no longer includes shared/ui/ClientHandler.h")
set(unsaid
    "Fetch.cc:1:" "Fetch.cc:2:" "Fetch_test.cc:1:" "Fetch_test.cc:2:"
    "Downloadable.h:1:"
    "launcher/src/shared/io/Downloadable.h: no longer includes shared/game/LaunchError.h")

file(REMOVE_RECURSE ${WORK})
set(rest ${tree})
while(rest)
  list(POP_FRONT rest path text)
  string(REPLACE "|" "\n" text "${text}")
  file(WRITE ${WORK}/${path} "${text}\n")
endwhile()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DGREP=${GREP}
                        -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(result EQUAL 0 OR NOT output MATCHES "Includes that break")
  message(FATAL_ERROR "The check passed the tree in ${WORK}:\n${output}")
endif()
set(faults "")
foreach(line ${said})
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    string(APPEND faults "  does not say: ${line}\n")
  endif()
endforeach()
foreach(line ${unsaid})
  string(FIND "${output}" "${line}" at)
  if(NOT at EQUAL -1)
    string(APPEND faults "  says: ${line}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR
          "The check misjudged the tree in ${WORK}:\n${faults}"
          "What it said:\n${output}")
endif()
message(STATUS "The check refuses each wrong-way include of ${WORK}.")
