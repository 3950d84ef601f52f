# The build's commit and build time, taken when a program is built rather
# than when CMake configures: a build after a new commit reports that commit
# without a fresh configure.
#
# tessaline_build_stamp(NAME OBJECTS FUNCTION_PREFIX TIME_FORMAT) makes the
# static library NAME, which defines
#   const char* <FUNCTION_PREFIX>Commit();  // 40 hexadecimal digits
#   const char* <FUNCTION_PREFIX>Time();    // UTC, in TIME_FORMAT
# and links it into every user of the object library OBJECTS. Its source is
# written anew whenever the checked-out commit changes or any object of
# OBJECTS is rebuilt, so the time is that of the last build that changed the
# program, and a build that changes nothing changes no stamp.
#
# Run as a script (cmake -P) it does one of the two steps:
#   -DSOURCE_DIR=<tree> -DCOMMIT_FILE=<file>: writes the commit checked out in
#     the tree to the file, leaving the file alone when it holds that commit.
#   -DCOMMIT_FILE=<file> -DSTAMP_FILE=<file> -DPREFIX=<p> -DTIME_FORMAT=<f>:
#     writes the stamp's source from the commit file and the current time.

if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED SOURCE_DIR)
    execute_process(COMMAND git rev-parse HEAD
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE commit
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT commit MATCHES "^[0-9a-f]+$")
      set(commit "0000000000000000000000000000000000000000")
    endif()
    set(old "")
    if(EXISTS ${COMMIT_FILE})
      file(READ ${COMMIT_FILE} old)
    endif()
    if(NOT old STREQUAL commit)
      file(WRITE ${COMMIT_FILE} "${commit}")
    endif()
  else()
    file(READ ${COMMIT_FILE} commit)
    string(TIMESTAMP time "${TIME_FORMAT}" UTC)
    file(WRITE ${STAMP_FILE}.new
         "// Written by cmake/BuildStamp.cmake at build time.\n"
         "const char* ${PREFIX}Commit() { return \"${commit}\"; }\n"
         "const char* ${PREFIX}Time() { return \"${time}\"; }\n")
    file(RENAME ${STAMP_FILE}.new ${STAMP_FILE})
  endif()
  return()
endif()

set(TESSALINE_BUILD_STAMP_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(tessaline_build_stamp name objects prefix time_format)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(commit_file ${dir}/commit.txt)
  set(stamp_file ${dir}/${name}.cc)
  # Runs at every build; the file changes only with the commit.
  add_custom_target(${name}_commit
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DCOMMIT_FILE=${commit_file} -P ${TESSALINE_BUILD_STAMP_SCRIPT}
    BYPRODUCTS ${commit_file}
    COMMENT "Checking the commit of ${name}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${stamp_file}
    COMMAND ${CMAKE_COMMAND} -DCOMMIT_FILE=${commit_file}
            -DSTAMP_FILE=${stamp_file} -DPREFIX=${prefix}
            -DTIME_FORMAT=${time_format} -P ${TESSALINE_BUILD_STAMP_SCRIPT}
    DEPENDS ${commit_file} $<TARGET_OBJECTS:${objects}>
            ${TESSALINE_BUILD_STAMP_SCRIPT}
    COMMENT "Stamping ${name} with its commit and build time"
    VERBATIM)
  add_library(${name} STATIC ${stamp_file})
  add_dependencies(${name} ${name}_commit)
  target_link_libraries(${objects} INTERFACE ${name})
endfunction()
