# Run by CTest with -DSOURCE_DIR -DFILES -DBUILT_ZIP -DSOURCE_DATE_FILE
# -DZIP_SCRIPT -DZIP_PROGRAM -DTOUCH_PROGRAM -DWORK: the pages are copied into
# two folders of other names and depths, with other file times and modes, and
# packed there on the build's source date. Both archives, and the one the
# build made from the checkout, must be the same bytes, with the source date
# as every entry's time; another date must give other bytes.

file(REMOVE_RECURSE ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Copies the pages below `folder`, gives them the time `time` (seconds since
# 1970) and the mode `mode`, and packs them into `zip` on the date in
# `date_file`.
function(pack folder time mode date_file zip)
  foreach(name ${FILES})
    get_filename_component(parent ${folder}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(COPY_FILE ${SOURCE_DIR}/${name} ${folder}/${name})
    file(CHMOD ${folder}/${name} PERMISSIONS ${mode})
    run(${TOUCH_PROGRAM} -d @${time} ${folder}/${name})
  endforeach()
  # Not through run(), whose arguments would split the list of files.
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${folder}
                          "-DFILES=${FILES}" -DZIP=${zip}
                          -DSOURCE_DATE_FILE=${date_file}
                          -DZIP_PROGRAM=${ZIP_PROGRAM}
                          -DTOUCH_PROGRAM=${TOUCH_PROGRAM} -P ${ZIP_SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "packing ${folder} failed (${result}):\n${out}")
  endif()
endfunction()

function(expect_same a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

file(READ ${SOURCE_DATE_FILE} source_date)
if(NOT source_date MATCHES "^([0-9a-f]+) ([0-9]+)$")
  message(FATAL_ERROR "${SOURCE_DATE_FILE} holds '${source_date}'")
endif()
set(commit ${CMAKE_MATCH_1})
set(date ${CMAKE_MATCH_2})

pack(${WORK}/one/pages 1000000000 "OWNER_READ;OWNER_WRITE"
     ${SOURCE_DATE_FILE} ${WORK}/one.zip)
pack(${WORK}/two/a/much/longer/path 1600000000
     "OWNER_READ;OWNER_WRITE;GROUP_READ;GROUP_WRITE;WORLD_READ;WORLD_EXECUTE"
     ${SOURCE_DATE_FILE} ${WORK}/two.zip)
expect_same(${WORK}/one.zip ${WORK}/two.zip)
expect_same(${WORK}/one.zip ${BUILT_ZIP})

# Every entry bears the source date (zip keeps even seconds, rounding an odd
# one up, from 1980 on).
math(EXPR shown "${date} + ${date} % 2")
if(shown LESS 315532800)
  set(shown 315532800)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${shown})
string(TIMESTAMP expected "%Y%m%d.%H%M%S" UTC)
unset(ENV{SOURCE_DATE_EPOCH})
find_program(UNZIP_PROGRAM unzip REQUIRED)
run(${CMAKE_COMMAND} -E env TZ=UTC ${UNZIP_PROGRAM} -Z -T ${BUILT_ZIP})
string(REPEAT "[0-9]" 8 day)
string(REPEAT "[0-9]" 6 clock)
string(REGEX MATCHALL " ${day}\\.${clock} " times "${out}")
list(LENGTH FILES files)
list(LENGTH times entries)
if(NOT entries EQUAL files)
  message(FATAL_ERROR "${entries} entries for ${files} pages:\n${out}")
endif()
foreach(time ${times})
  if(NOT time STREQUAL " ${expected} ")
    message(FATAL_ERROR "an entry of${time}, not of ${expected}:\n${out}")
  endif()
endforeach()

# Another source date is another archive.
math(EXPR later "${date} + 86400")
file(WRITE ${WORK}/later.txt "${commit} ${later}")
pack(${WORK}/three 1000000000 "OWNER_READ;OWNER_WRITE" ${WORK}/later.txt
     ${WORK}/later.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/one.zip
                        ${WORK}/later.zip
                RESULT_VARIABLE different)
if(NOT different)
  message(FATAL_ERROR "the archive does not change with the source date")
endif()
message(STATUS "ui.zip is the same bytes from any folder, on the source date")
