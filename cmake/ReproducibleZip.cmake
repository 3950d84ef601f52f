# Packs files into a zip archive whose bytes depend only on the files' names,
# order and contents and on the source date, never on the folder they lie in,
# their times or their modes. Run as
#   cmake -DSOURCE_DIR=<folder> -DFILES=<paths below it, in archive order>
#         -DZIP=<archive> -DSOURCE_DATE_FILE=<file> -DZIP_PROGRAM=<zip>
#         -DTOUCH_PROGRAM=<touch> -P ReproducibleZip.cmake
# SOURCE_DATE_FILE is the "<commit> <seconds since 1970>" file of
# cmake/BuildStamp.cmake. The files are copied to a staging folder beside the
# archive, where each gets mode 0644 and the source date as its time; zip
# then stores that time as the entry's (in UTC, an odd second rounded up to
# zip's even ones, and no earlier than 1980, zip's first year), no owner and
# no second time (-X), and no folder entries (-D). The archive is made anew
# and moved in place.

foreach(variable SOURCE_DIR FILES ZIP SOURCE_DATE_FILE ZIP_PROGRAM
                 TOUCH_PROGRAM)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ReproducibleZip.cmake needs -D${variable}")
  endif()
endforeach()

file(READ ${SOURCE_DATE_FILE} source_date)
if(NOT source_date MATCHES "^[0-9a-f]+ ([0-9]+)$")
  message(FATAL_ERROR "${SOURCE_DATE_FILE} holds '${source_date}'")
endif()
set(date ${CMAKE_MATCH_1})
if(date LESS 315532800)
  set(date 315532800)  # 1980-01-01T00:00:00Z
endif()

set(stage ${ZIP}.files)
file(REMOVE_RECURSE ${stage})
foreach(name ${FILES})
  get_filename_component(folder ${stage}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${SOURCE_DIR}/${name} ${stage}/${name})
  file(CHMOD ${stage}/${name}
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${stage}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}")
  endif()
endfunction()

run(${TOUCH_PROGRAM} -d @${date} ${FILES})
file(REMOVE ${ZIP}.tmp)
run(${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -q -X -D ${ZIP}.tmp ${FILES})
file(RENAME ${ZIP}.tmp ${ZIP})
file(REMOVE_RECURSE ${stage})
