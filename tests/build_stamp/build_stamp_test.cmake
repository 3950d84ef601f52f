# Run by CTest with -DSTAMP_MODULE -DWORK -DGENERATOR -DCXX -DGIT: a project
# that stamps its program with tessaline_build_stamp, built after each of
# these in turn, with CMake configured only once:
#   1. the first commit: the program reports it, and its commit time;
#   2. a new commit: the program reports the new one and its time;
#   3. nothing changed: nothing is stamped again;
#   4. a changed source: nothing is stamped again either;
#   5. SOURCE_DATE_EPOCH set for a build: its time is the stamp's, until it
#      is unset again; one that is not a number fails the build;
#   6. a second build folder: the same stamp, byte for byte.

set(source ${WORK}/source)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${source})
file(WRITE ${source}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(stamp_test CXX)
include(${STAMP_MODULE})
add_library(parts OBJECT part.cc)
tessaline_build_stamp(stamp parts Test \"%Y-%m-%dT%H:%M:%SZ\")
add_executable(show main.cc)
target_link_libraries(show PRIVATE parts)
")
file(WRITE ${source}/part.cc "int Part() { return 1; }\n")
file(WRITE ${source}/main.cc "#include <cstdio>
const char* TestCommit();
const char* TestTime();
int Part();
int main() { std::printf(\"%s %s\", TestCommit(), TestTime()); return Part() - 1; }
")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${source}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}")
  endif()
endfunction()

# Commits everything with the committer time `date` (seconds since 1970).
function(commit message date out_var)
  run(${GIT} add -A)
  run(${CMAKE_COMMAND} -E env "GIT_COMMITTER_DATE=${date} +0000"
      ${GIT} -c user.name=Test -c user.email=test@example.invalid
      commit -q --allow-empty -m ${message})
  execute_process(COMMAND ${GIT} rev-parse HEAD WORKING_DIRECTORY ${source}
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} ${head} PARENT_SCOPE)
endfunction()

# Builds `tree` (never configures again) and reads what the program
# reports; `stamped_var` tells whether the build stamped it again.
function(build_and_show tree commit_var time_var stamped_var)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the build failed (${result}):\n${out}")
  endif()
  execute_process(COMMAND ${tree}/show OUTPUT_VARIABLE shown RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT shown MATCHES "^([0-9a-f]+) ([0-9T:Z-]+)$")
    message(FATAL_ERROR "the program reported '${shown}' (${result})")
  endif()
  set(${commit_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${time_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
  string(FIND "${out}" "Stamping" stamped)
  if(stamped EQUAL -1)
    set(${stamped_var} FALSE PARENT_SCOPE)
  else()
    set(${stamped_var} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The stamp's text for `date` (seconds since 1970).
function(stamp_time date out_var)
  set(ENV{SOURCE_DATE_EPOCH} ${date})
  string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
  set(${out_var} ${time} PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}: '${actual}', expected '${expected}'")
  endif()
endfunction()

# The run's own environment decides nothing here.
unset(ENV{SOURCE_DATE_EPOCH})
set(first_date 1700000000)
set(second_date 1700003600)
stamp_time(${first_date} first_time)
stamp_time(${second_date} second_time)

run(${GIT} init -q)
commit(first ${first_date} first_commit)
run(${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX})
build_and_show(${build} commit1 time1 stamped1)
expect("commit of the first build" ${commit1} ${first_commit})
expect("time of the first build" ${time1} ${first_time})

commit(second ${second_date} second_commit)
build_and_show(${build} commit2 time2 stamped2)
expect("commit after a new commit" ${commit2} ${second_commit})
expect("time after a new commit" ${time2} ${second_time})
expect("stamped after a new commit" ${stamped2} TRUE)

build_and_show(${build} commit3 time3 stamped3)
expect("commit of a build that changed nothing" ${commit3} ${second_commit})
expect("time of a build that changed nothing" ${time3} ${second_time})
expect("stamped by a build that changed nothing" ${stamped3} FALSE)

file(WRITE ${source}/part.cc "int Part() { return 1 + 0; }\n")
build_and_show(${build} commit4 time4 stamped4)
expect("commit after a changed source" ${commit4} ${second_commit})
expect("time after a changed source" ${time4} ${second_time})
expect("stamped after a changed source" ${stamped4} FALSE)

set(ENV{SOURCE_DATE_EPOCH} 1234567890)
build_and_show(${build} commit5 time5 stamped5)
expect("commit with SOURCE_DATE_EPOCH" ${commit5} ${second_commit})
expect("time with SOURCE_DATE_EPOCH" ${time5} "2009-02-13T23:31:30Z")
unset(ENV{SOURCE_DATE_EPOCH})
build_and_show(${build} commit6 time6 stamped6)
expect("time once SOURCE_DATE_EPOCH is unset" ${time6} ${second_time})
set(ENV{SOURCE_DATE_EPOCH} yesterday)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
unset(ENV{SOURCE_DATE_EPOCH})
if(result EQUAL 0 OR NOT out MATCHES "SOURCE_DATE_EPOCH is 'yesterday'")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH=yesterday built (${result}):\n${out}")
endif()

set(other ${WORK}/another/build/folder)
run(${CMAKE_COMMAND} -S ${source} -B ${other} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX})
build_and_show(${build} commit7 time7 stamped7)
build_and_show(${other} commit8 time8 stamped8)
expect("time in another folder" ${time8} ${time7})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                        ${build}/stamp/stamp.cc ${other}/stamp/stamp.cc
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "the stamps of two build folders differ")
endif()
message(STATUS "the stamp is the commit and its source date")
