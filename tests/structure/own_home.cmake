# Checks that every test of the tree runs in a home of its own. Run as:
#   cmake -DCTEST=<ctest> -DBUILD=<tree> -DWRAPPER=<isolated_home.sh>
#         -P own_home.cmake
# 1. Every test that CTest knows in the tree (GoogleTest's cases included)
#    starts through WRAPPER.
# 2. WRAPPER gives its command HOME and the XDG folders below one fresh
#    folder, which is gone afterwards, and passes the command's status on.

execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --show-only=json-v1
                RESULT_VARIABLE result OUTPUT_VARIABLE json ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed (${result}):\n${error}")
endif()
string(JSON tests GET "${json}" tests)
string(JSON count LENGTH "${tests}")
if(count EQUAL 0)
  message(FATAL_ERROR "the tree ${BUILD} has no tests")
endif()
math(EXPR last "${count} - 1")
set(outside "")
foreach(i RANGE ${last})
  string(JSON test GET "${tests}" ${i})
  string(JSON name GET "${test}" name)
  string(JSON first ERROR_VARIABLE no_command GET "${test}" command 0)
  if(NOT first STREQUAL "${WRAPPER}")
    string(APPEND outside "  ${name}: ${first}\n")
  endif()
endforeach()
if(outside)
  message(FATAL_ERROR
          "Tests that do not start through ${WRAPPER}, and so see the real "
          "home (register them with the functions of cmake/Tessaline.cmake, "
          "or put \${TESSALINE_TEST_HOME} before a script's command):\n"
          "${outside}")
endif()

set(names HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME
          XDG_RUNTIME_DIR)
set(script "")
foreach(name ${names})
  string(APPEND script "echo \"\$${name}\"; ")
endforeach()
execute_process(COMMAND ${WRAPPER} sh -c "${script} exit 3"
                RESULT_VARIABLE result OUTPUT_VARIABLE shown)
if(NOT result EQUAL 3)
  message(FATAL_ERROR "the wrapper turned status 3 into ${result}")
endif()
string(REPLACE "\n" ";" shown "${shown}")
list(GET shown 0 home)
get_filename_component(root ${home} DIRECTORY)
foreach(name ${names})
  list(POP_FRONT shown value)
  get_filename_component(parent "${value}" DIRECTORY)
  if(NOT parent STREQUAL root OR value STREQUAL "$ENV{${name}}")
    message(FATAL_ERROR "${name} is '${value}', not a folder below ${root}")
  endif()
endforeach()
if(EXISTS ${root})
  message(FATAL_ERROR "the test's home ${root} outlived it")
endif()
message(STATUS "${count} tests, each in a home of its own")
