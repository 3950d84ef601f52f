# Helpers shared by the folders' CMakeLists.

# Every test runs in a home of its own: tests/support/isolated_home.sh points
# HOME and the XDG folders into a fresh temporary folder for the one test and
# removes it afterwards. CTest starts every program that the tree builds
# through it (CMake calls such a prefix the "emulator"; the variable sets it
# for every executable target made after this point, and GoogleTest's
# discovery and add_test(COMMAND <target>) honour it). A test whose command is
# no target of the tree (a script) puts ${TESSALINE_TEST_HOME} before its
# command; StructureTest.EveryTestRunsInAHomeOfItsOwn finds any that does not.
set(TESSALINE_TEST_HOME ${PROJECT_SOURCE_DIR}/tests/support/isolated_home.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSALINE_TEST_HOME})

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

# Lays out DIR as the library's bundle for programs whose pages run the
# helper module in the engine's web processes: the programs TARGETS lie in
# "DIR/launcher.framework", a copy of the helper module in
# "DIR/launcher Helper.app/Contents/MacOS" (where the browser looks for it,
# beside the folder of the module that holds the stand-in), and with
# LAUNCHER_UI the launcher's packaged pages are the framework's
# Resources/ui.zip. The target `name` brings the copies up to date, after the
# files DEPENDS (pages a caller makes into the bundle itself).
function(tessaline_helper_bundle name)
  cmake_parse_arguments(ARG "LAUNCHER_UI" "DIR" "TARGETS;DEPENDS" ${ARGN})
  set(framework ${ARG_DIR}/launcher.framework)
  set(helper_dir "${ARG_DIR}/launcher Helper.app/Contents/MacOS")
  set(depends ${ARG_DEPENDS})
  if(ARG_LAUNCHER_UI)
    set(zip ${framework}/Resources/ui.zip)
    add_custom_command(
      OUTPUT ${zip}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${framework}/Resources
      COMMAND ${CMAKE_COMMAND} -E copy
              ${TESSALINE_FRAMEWORK_DIR}/Resources/ui.zip ${zip}
      DEPENDS ${TESSALINE_FRAMEWORK_DIR}/Resources/ui.zip launcher_ui
      VERBATIM)
    list(APPEND depends ${zip})
  endif()
  add_custom_target(${name}
    DEPENDS ${depends}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${helper_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE:launcher_helper> ${helper_dir}/
    VERBATIM)
  add_dependencies(${name} launcher_helper)
  foreach(target ${ARG_TARGETS})
    set_target_properties(${target} PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY ${framework})
    add_dependencies(${target} ${name})
  endforeach()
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
