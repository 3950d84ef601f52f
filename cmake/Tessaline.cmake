# Helpers shared by the folders' CMakeLists.

# tessaline_unittests(NAME DIR LIBS...): one GoogleTest program made of every
# *_test.cc below DIR, registered with CTest case by case.
function(tessaline_unittests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*_test.cc)
  if(NOT sources)
    message(FATAL_ERROR "${name}: no *_test.cc below ${dir}")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} tessaline_test_support
                        GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS unit TIMEOUT 120)
endfunction()

# tessaline_display_tests(NAME SOURCES... LIBS ... [RESOURCE_LOCK LOCK]): a
# test program that needs a display; `./run test` runs the "display" labels
# under one xvfb-run, so these tests share an X server. A program that uses
# something the whole display shares (the clipboard) names it as LOCK, and
# CTest then never runs two of its holders at once. A program whose pages run
# our code inside the engine's web processes (the helper module) says
# WEB_PROCESS: its label is then "display_web_process", which the sanitizer
# tree runs with its runtime preloaded into those processes.
function(tessaline_display_tests name)
  cmake_parse_arguments(ARG "WEB_PROCESS" "RESOURCE_LOCK" "SOURCES;LIBS"
                        ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tessaline_test_support
                        GTest::gtest GTest::gtest_main GTest::gmock)
  set(label display)
  if(ARG_WEB_PROCESS)
    set(label display_web_process)
  endif()
  set(properties LABELS ${label} TIMEOUT 300)
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ${properties})
endfunction()

# Adds every immediate sub-folder of the current folder that has a
# CMakeLists.txt, so that tools, benchmarks and test suites stand on their own.
macro(tessaline_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
