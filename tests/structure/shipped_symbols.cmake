# Checks that a shipped binary holds none of the stand-ins' test controls:
# no symbol of the cef_test or foundation::test namespaces, and none of their
# *ForTesting hooks. Run as: cmake -DNM=<nm> -DBINARY=<file> -P <this file>.

execute_process(COMMAND ${NM} -C ${BINARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${BINARY}: ${result}")
endif()
string(REGEX MATCHALL
       "[^\n]*(cef_test::|cef_test_internal::|foundation::test::|setAlertHandlerForTesting)[^\n]*"
       found "${symbols}")
if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "${BINARY} holds test controls:\n  ${shown}")
endif()
message(STATUS "${BINARY} holds no test controls.")
