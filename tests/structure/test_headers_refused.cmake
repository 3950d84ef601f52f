# Checks that every test-control header refuses to compile in a target that
# does not link its test-control library. Run as:
# cmake -DCXX=<compiler> -DROOTS=<include roots> -DHEADERS=<headers>
#       -P <this file>

set(flags "")
foreach(root ${ROOTS})
  list(APPEND flags -I${root})
endforeach()
set(faults "")
foreach(header ${HEADERS})
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${flags} -x c++
                          ${header}
                  RESULT_VARIABLE result ERROR_VARIABLE errors
                  OUTPUT_QUIET)
  if(result EQUAL 0 OR NOT errors MATCHES "Test controls are for test targets")
    string(APPEND faults "  ${header}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "Test-control headers that compile outside tests:\n${faults}")
endif()
list(LENGTH HEADERS count)
message(STATUS "All ${count} test-control headers refuse product targets.")
