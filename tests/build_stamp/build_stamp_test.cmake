# Run by CTest with -DSTAMP_MODULE -DWORK -DGENERATOR -DCXX -DGIT: a project
# that stamps its program with tessaline_build_stamp, built after each of
# these in turn, with CMake configured only once:
#   1. the first commit: the program reports it, and a time of that build;
#   2. a new commit: the program reports the new one and a later time;
#   3. nothing changed: nothing is stamped again;
#   4. a changed source: the time is that of the new build.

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

function(commit message out_var)
  run(${GIT} add -A)
  run(${GIT} -c user.name=Test -c user.email=test@example.invalid
      commit -q --allow-empty -m ${message})
  execute_process(COMMAND ${GIT} rev-parse HEAD WORKING_DIRECTORY ${source}
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} ${head} PARENT_SCOPE)
endfunction()

# Builds (never configures again) and reads what the program reports.
function(build_and_show commit_var time_var)
  run(${CMAKE_COMMAND} --build ${build})
  execute_process(COMMAND ${build}/show OUTPUT_VARIABLE shown RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT shown MATCHES "^([0-9a-f]+) ([0-9T:Z-]+)$")
    message(FATAL_ERROR "the program reported '${shown}' (${result})")
  endif()
  set(${commit_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${time_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# Waits, without a fixed sleep, until the clock has passed `after`.
function(wait_past after)
  string(TIMESTAMP now "%Y-%m-%dT%H:%M:%SZ" UTC)
  while(NOT now STRGREATER after)
    string(TIMESTAMP now "%Y-%m-%dT%H:%M:%SZ" UTC)
  endwhile()
endfunction()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}: '${actual}', expected '${expected}'")
  endif()
endfunction()

run(${GIT} init -q)
commit(first first_commit)
string(TIMESTAMP before "%Y-%m-%dT%H:%M:%SZ" UTC)
run(${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX})
build_and_show(commit1 time1)
expect("commit of the first build" ${commit1} ${first_commit})
if(time1 STRLESS before)
  message(FATAL_ERROR "build time ${time1} is before the build (${before})")
endif()

wait_past(${time1})
commit(second second_commit)
build_and_show(commit2 time2)
expect("commit after a new commit" ${commit2} ${second_commit})
if(NOT time2 STRGREATER time1)
  message(FATAL_ERROR "build time ${time2} is not later than ${time1}")
endif()

wait_past(${time2})
build_and_show(commit3 time3)
expect("commit of a build that changed nothing" ${commit3} ${second_commit})
expect("time of a build that changed nothing" ${time3} ${time2})

file(WRITE ${source}/part.cc "int Part() { return 1 + 0; }\n")
build_and_show(commit4 time4)
expect("commit after a changed source" ${commit4} ${second_commit})
if(NOT time4 STRGREATER time2)
  message(FATAL_ERROR "build time ${time4} is not later than ${time2}")
endif()
message(STATUS "commit and build time follow the build")
