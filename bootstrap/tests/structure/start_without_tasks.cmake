# Checks that the shipped bootstrap holds nothing of the task framework, which
# its start does not run: no function or data that the framework's library
# defines, and no symbol of the framework's entry, runner, factories or task
# classes (so a task that moves into the start's library is caught too).
# Run as: cmake -DNM=<nm> -DPROGRAM=<file> -DTASKS=<library> -P <this file>.

function(defined_symbols file demangle out)
  set(flags --defined-only)
  if(demangle)
    list(APPEND flags -C)
  endif()
  execute_process(COMMAND ${NM} ${flags} ${file}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}: ${result}")
  endif()
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

set(found "")

# Functions and data of the framework's own objects (strong definitions; the
# inline code of shared headers is weak and may lie in both).
defined_symbols(${TASKS} FALSE task_lines)
defined_symbols(${PROGRAM} FALSE program_lines)
set(program_symbols "")
foreach(line ${program_lines})
  if(line MATCHES "^[0-9a-f]+ [A-Za-z] (.+)$")
    list(APPEND program_symbols "${CMAKE_MATCH_1}")
  endif()
endforeach()
foreach(line ${task_lines})
  if(line MATCHES "^[0-9a-f]+ [TDBR] (.+)$")
    list(FIND program_symbols "${CMAKE_MATCH_1}" at)
    if(NOT at EQUAL -1)
      string(APPEND found "  ${CMAKE_MATCH_1} (defined by the task library)\n")
    endif()
  endif()
endforeach()

# The framework's names, wherever their code lies.
defined_symbols(${PROGRAM} TRUE program_lines)
foreach(line ${program_lines})
  if(line MATCHES "^[0-9a-f]+ [A-Za-z] ((vtable for |typeinfo for |typeinfo name for )?([A-Za-z]*Task(Runner|Factory)?(::|$)|(commonMain|clean)\\().*)$")
    string(APPEND found "  ${CMAKE_MATCH_1}\n")
  endif()
endforeach()

if(found)
  message(FATAL_ERROR "${PROGRAM} holds the task framework:\n${found}")
endif()
message(STATUS "${PROGRAM} holds nothing of the task framework.")
