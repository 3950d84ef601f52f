# Checks that the bootstrap's code takes nothing from the launcher's source
# folder but SHA-1's header: the SHA-1 library offers that whole folder as its
# include folder, and the bootstrap must not come to lean on the launcher's
# inside through it. Run as: cmake -DROOT=<source dir> -P <this file>.

set(allowed "shared/io/SHA1.h")
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${ROOT}/bootstrap/*.h ${ROOT}/bootstrap/*.cc)
set(faults "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  file(RELATIVE_PATH shown ${ROOT} ${source})
  foreach(line ${lines})
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(NOT included STREQUAL allowed AND EXISTS ${ROOT}/launcher/src/${included})
      string(APPEND faults "  ${shown}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR
          "The bootstrap includes the launcher's own code:\n${faults}")
endif()
message(STATUS "The bootstrap takes only ${allowed} from the launcher's code.")
