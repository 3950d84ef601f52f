# Checks that the launcher's folders include one another only in the allowed
# directions: every include of a file under launcher/ is resolved as the
# compiler resolves it (the file's own folder, then the include folders the
# launcher's targets use) and must land in the file's own folder or in one
# that the file's row of `may_*` names. A few includes run against the layers
# today, each for the reason listed under `exceptions`; only the file listed
# may take one, and one that no file takes any more is reported, so that the
# list is struck as the code moves. Run as:
#   cmake -DROOT=<source dir> -DGREP=<grep> -P <this file>

# The folders, each under a short name. A file that is included belongs to
# the longest folder that holds it; a file of the launcher must stand
# directly in one of the launcher's folders, so that a new folder gets a row.
set(folders
    interface  launcher/include/launcher
    shared     launcher/src/shared
    osx/io     launcher/src/osx/io
    io         launcher/src/shared/io
    game       launcher/src/shared/game
    ui         launcher/src/shared/ui
    osx        launcher/src/osx
    helper     launcher/helper
    testing    launcher/testing
    tools      launcher/tools
    # Outside the launcher: the stand-ins' headers, their test controls, and
    # the tree's test helpers, fixtures and loopback servers.
    cef        platform/cef/public/include
    foundation platform/foundation/include/foundation
    controls   platform/cef/public/include/test
    controls   platform/foundation/include/foundation/test
    tests      tests
    servers    tools)

# Where an include is looked for after the including file's folder, in the
# order of the launcher's targets.
set(include_folders
    launcher/src launcher/include launcher/testing platform/cef/public
    platform/foundation/include tests/support/include tools/content_server
    tests/fixtures)

# The folders whose headers a folder's files may include, besides their own,
# from the bottom floor up. URLText, ProcessMessages and LauncherSettings
# (shared) and the library's interface need nothing; the platform utilities
# (osx/io) serve io, game and ui, which reach the system only through them
# (ui also opens windows and folders itself); the macOS entry, application
# classes and game process (osx) and the renderer's entry (helper) stand on
# top.
set(may_interface "")
set(may_shared "")
set(may_osx/io shared interface cef foundation)
set(may_io osx/io shared interface cef)
set(may_game io osx/io shared interface cef)
set(may_ui game io osx/io shared interface cef foundation)
set(may_osx ui game io osx/io shared interface cef foundation)
set(may_helper ui game io osx/io shared interface cef foundation)
# The launcher's test helpers stand above the whole product; the resource
# probe loads the built library and includes none of it.
set(may_testing osx ui game io osx/io shared interface cef foundation
                controls tests servers)
set(may_tools "")
# A test (*_test.cc) may include, besides what its folder may, the test
# helpers. No product file may.
set(may_test_files testing controls tests servers)

# Today's includes against the layers, each with its reason: the file, the
# header as its include names it, and why. Only that file may take it.
set(exceptions
    launcher/src/shared/io/Downloadable.h shared/game/LaunchError.h
    "a download fails with a launch error, a game record kept in game/"
    launcher/src/shared/io/Downloadable.h shared/game/LogEntry.h
    "a download logs log entries, a game record kept in game/"
    launcher/src/shared/io/FileDownloadClient.h shared/game/LaunchError.h
    "a transfer fails with a launch error, a game record kept in game/"
    launcher/src/shared/io/LogText_test.cc shared/game/LogEntry.h
    "checks that a log entry cuts its message as LogText says"
    launcher/src/shared/game/GameController.cc shared/ui/ClientHandler.h
    "at a game's end the controller reopens or quits through the client handler"
    launcher/src/shared/game/GameController_test.cc shared/ui/ClientHandler.h
    "builds the controller with the client handler it calls back"
    launcher/src/osx/io/OSXSystemUtils.cc shared/io/LogText.h
    "its log lines cut long paths as every log line of the launcher does"
    launcher/src/osx/io/PackagedUiProvider.h shared/ui/UIProvider.h
    "the packaged web application's provider is one of ui's resource providers")

# The folder `path` (from ROOT) belongs to, by the longest folder that holds
# it; empty when none does.
function(folder_holding path out)
  set(found "")
  set(found_length 0)
  set(rest ${folders})
  while(rest)
    list(POP_FRONT rest name where)
    string(LENGTH "${where}" length)
    string(FIND "${path}" "${where}/" at)
    if(at EQUAL 0 AND length GREATER found_length)
      set(found ${name})
      set(found_length ${length})
    endif()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The launcher's sources. Only the short names of the launcher's own folders
# serve as a file's folder.
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
     ${ROOT}/launcher/*.h ${ROOT}/launcher/*.cc ${ROOT}/launcher/*.c
     ${ROOT}/launcher/*.mm)
list(SORT sources)
set(faults "")
set(checked "")
foreach(source ${sources})
  get_filename_component(folder_path ${source} DIRECTORY)
  list(FIND folders "${folder_path}" at)
  if(at EQUAL -1 OR NOT folder_path MATCHES "^launcher/")
    string(APPEND faults "  ${source}: in ${folder_path}, a folder of the "
                         "launcher that the layering has no row for\n")
  else()
    list(APPEND checked ${source})
  endif()
endforeach()
if(NOT checked)
  message(FATAL_ERROR "no source of the launcher under ${ROOT}/launcher")
endif()

# Every include line, as "file:line:text".
execute_process(COMMAND ${GREP} -nHE "^[ \t]*#[ \t]*include" ${checked}
                WORKING_DIRECTORY ${ROOT}
                RESULT_VARIABLE result OUTPUT_VARIABLE found
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GREP} found no include (${result}): ${error}")
endif()
string(REPLACE "\n" ";" found "${found}")

set(taken "")
foreach(entry ${found})
  if(NOT entry MATCHES
     "^([^:]+):([0-9]+):([ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*)$")
    continue()
  endif()
  set(source ${CMAKE_MATCH_1})
  set(line ${CMAKE_MATCH_2})
  set(text "${CMAKE_MATCH_3}")
  set(included ${CMAKE_MATCH_4})
  string(STRIP "${text}" text)

  # The header as the compiler finds it; one outside the tree (the
  # system's, a library's, a generated one) ties no folder of it.
  get_filename_component(here ${source} DIRECTORY)
  set(target "")
  set(candidates ${include_folders})
  if(text MATCHES "\"")
    list(PREPEND candidates ${here})
  endif()
  foreach(candidate ${candidates})
    if(EXISTS ${ROOT}/${candidate}/${included})
      set(target ${candidate}/${included})
      break()
    endif()
  endforeach()
  if(NOT target)
    continue()
  endif()
  get_filename_component(target ${ROOT}/${target} ABSOLUTE)
  file(RELATIVE_PATH target ${ROOT} ${target})

  folder_holding(${source} from)
  folder_holding(${target} to)
  if(to STREQUAL from)
    continue()
  endif()
  set(allowed ${may_${from}})
  if(source MATCHES "_test\\.cc$")
    list(APPEND allowed ${may_test_files})
  endif()
  list(FIND allowed "${to}" at)
  if(NOT at EQUAL -1)
    continue()
  endif()

  # Against the layers: an exception of this file's, or a fault.
  set(excused FALSE)
  set(rest ${exceptions})
  while(rest)
    list(POP_FRONT rest file header reason)
    if(file STREQUAL source AND header STREQUAL included)
      set(excused TRUE)
      list(APPEND taken "${file} ${header}")
    endif()
  endwhile()
  if(excused)
    continue()
  endif()
  if(NOT to)
    set(to "no folder of the layering (${target})")
  endif()
  set(rule "its own folder")
  if(allowed)
    string(REPLACE ";" ", " allowed "${allowed}")
    string(APPEND rule " and ${allowed}")
  endif()
  string(APPEND faults
         "  ${source}:${line}: ${text}\n"
         "    ${from} may not include from ${to}; "
         "it may include from ${rule}\n")
endforeach()

set(rest ${exceptions})
while(rest)
  list(POP_FRONT rest file header reason)
  list(FIND taken "${file} ${header}" at)
  if(at EQUAL -1)
    string(APPEND faults
           "  ${file}: no longer includes ${header}, against the layers "
           "(${reason}); strike its exception\n")
  endif()
endwhile()

if(faults)
  message(FATAL_ERROR
          "Includes that break the launcher's layering, which "
          "${CMAKE_CURRENT_LIST_FILE} lays down:\n${faults}")
endif()
list(LENGTH checked count)
message(STATUS "The includes of ${count} launcher files keep to the layers.")
