# Checks that a shipped binary holds none of the stand-ins' test controls:
# no symbol of the cef_test or foundation::test namespaces, and none of their
# *ForTesting hooks. Run as:
# cmake -DNM=<nm> -DGREP=<grep> -DBINARY=<file> -P <this file>.

execute_process(
  COMMAND ${NM} -C ${BINARY}
  COMMAND ${GREP} -E
          "cef_test::|cef_test_internal::|foundation::test::|setAlertHandlerForTesting"
  OUTPUT_VARIABLE found RESULTS_VARIABLE results)
list(GET results 0 nm_result)
list(GET results 1 grep_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${BINARY}: ${nm_result}")
endif()
if(grep_result EQUAL 0)
  message(FATAL_ERROR "${BINARY} holds test controls:\n${found}")
endif()
if(NOT grep_result EQUAL 1)
  message(FATAL_ERROR "${GREP} failed: ${grep_result}")
endif()
message(STATUS "${BINARY} holds no test controls.")
