# The build's commit and build time, taken when a program is built rather
# than when CMake configures: a build after a new commit reports that commit
# without a fresh configure.
#
# The build time is the source date: $SOURCE_DATE_EPOCH (seconds since 1970)
# when it is set for the build, else the time of the commit checked out (the
# epoch itself when the tree is no git checkout). So two builds of one commit
# stamp the same bytes, in any folder and at any time.
#
# The file ${TESSALINE_SOURCE_DATE_FILE} holds the commit and the source date;
# the target tessaline_source_date writes it at every build, leaving it alone
# when neither changed, and whatever depends on the file (the stamps, the
# packed pages) is made again only then.
#
# tessaline_build_stamp(NAME OBJECTS FUNCTION_PREFIX TIME_FORMAT) makes the
# static library NAME, which defines
#   const char* <FUNCTION_PREFIX>Commit();  // 40 hexadecimal digits
#   const char* <FUNCTION_PREFIX>Time();    // UTC, in TIME_FORMAT
# and links it into every user of the object library OBJECTS.
#
# Run as a script (cmake -P) it does one of the two steps:
#   -DSOURCE_DIR=<tree> -DSOURCE_DATE_FILE=<file>: writes the commit checked
#     out in the tree and the source date to the file, as "<commit> <date>",
#     leaving the file alone when it holds them already.
#   -DSOURCE_DATE_FILE=<file> -DSTAMP_FILE=<file> -DPREFIX=<p>
#     -DTIME_FORMAT=<f>: writes the stamp's source from the file.

if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED SOURCE_DIR)
    execute_process(COMMAND git log -1 --format=%H:%ct
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE head
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head MATCHES "^([0-9a-f]+):([0-9]+)$")
      set(commit ${CMAKE_MATCH_1})
      set(date ${CMAKE_MATCH_2})
    else()
      set(commit "0000000000000000000000000000000000000000")
      set(date 0)
    endif()
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
        message(FATAL_ERROR
                "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not a number "
                "of seconds")
      endif()
      set(date $ENV{SOURCE_DATE_EPOCH})
    endif()
    set(old "")
    if(EXISTS ${SOURCE_DATE_FILE})
      file(READ ${SOURCE_DATE_FILE} old)
    endif()
    if(NOT old STREQUAL "${commit} ${date}")
      file(WRITE ${SOURCE_DATE_FILE} "${commit} ${date}")
    endif()
  else()
    file(READ ${SOURCE_DATE_FILE} source_date)
    string(REPLACE " " ";" source_date "${source_date}")
    list(GET source_date 0 commit)
    list(GET source_date 1 date)
    # string(TIMESTAMP) formats the time that SOURCE_DATE_EPOCH names.
    set(ENV{SOURCE_DATE_EPOCH} ${date})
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
set(TESSALINE_SOURCE_DATE_FILE ${CMAKE_BINARY_DIR}/source_date.txt)

if(NOT TARGET tessaline_source_date)
  # Runs at every build; the file changes only with the commit or the date.
  add_custom_target(tessaline_source_date
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DSOURCE_DATE_FILE=${TESSALINE_SOURCE_DATE_FILE}
            -P ${TESSALINE_BUILD_STAMP_SCRIPT}
    BYPRODUCTS ${TESSALINE_SOURCE_DATE_FILE}
    COMMENT "Checking the commit and the source date"
    VERBATIM)
endif()

function(tessaline_build_stamp name objects prefix time_format)
  set(stamp_file ${CMAKE_CURRENT_BINARY_DIR}/${name}/${name}.cc)
  add_custom_command(
    OUTPUT ${stamp_file}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DATE_FILE=${TESSALINE_SOURCE_DATE_FILE}
            -DSTAMP_FILE=${stamp_file} -DPREFIX=${prefix}
            -DTIME_FORMAT=${time_format} -P ${TESSALINE_BUILD_STAMP_SCRIPT}
    DEPENDS ${TESSALINE_SOURCE_DATE_FILE} ${TESSALINE_BUILD_STAMP_SCRIPT}
    COMMENT "Stamping ${name} with its commit and source date"
    VERBATIM)
  add_library(${name} STATIC ${stamp_file})
  add_dependencies(${name} tessaline_source_date)
  target_link_libraries(${objects} INTERFACE ${name})
endfunction()
