# Runs one test program and compares its standard output and exit status
# with the expectation; standard error must equal EXPECTED_ERRORS when that
# file exists (the runtime's failure context and leak summary), else stay
# empty, so that any sanitizer report fails the case.
#
#   -DPROGRAM=path -DARGS=a|b|c -DINPUT=file -DEXPECTED=file -DACTUAL=file
#   -DEXIT_STATUS=n -DEXPECTED_ERRORS=file
#
# Before the comparison, block addresses of leak lines are replaced by
# 0x________ (after checking that they ascend) and the line numbers of the
# runtime's own sources by N, so that expectations do not depend on where
# malloc places blocks or on edits of the runtime.

set(arguments "")
if(NOT ARGS STREQUAL "")
  string(REPLACE "|" ";" arguments "${ARGS}")
endif()
if(NOT INPUT)
  set(INPUT /dev/null)
endif()

execute_process(COMMAND ${PROGRAM} ${arguments}
  INPUT_FILE ${INPUT}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)

set(failures "")
if(NOT status STREQUAL EXIT_STATUS)
  string(APPEND failures "exit status ${status}, expected ${EXIT_STATUS}\n")
endif()
# Places on standard error name the test's C sources by the build's absolute paths.
string(REGEX REPLACE " at /[^ \n]*/([^/ \n]+:[0-9]+)" " at \\1" errors "${errors}")
if(EXISTS "${EXPECTED_ERRORS}")
  file(READ ${EXPECTED_ERRORS} expected_errors)
  if(NOT errors STREQUAL expected_errors)
    string(APPEND failures "standard error differs from ${EXPECTED_ERRORS}:\n${errors}\n")
  endif()
elseif(NOT errors STREQUAL "")
  string(APPEND failures "standard error was not empty:\n${errors}\n")
endif()

# Leak report lines list blocks in ascending address order.
string(REGEX MATCHALL "0x[0-9a-f]+ size=" addresses "${output}")
set(previous "")
foreach(address IN LISTS addresses)
  if(NOT previous STREQUAL "" AND NOT address STRGREATER previous)
    string(APPEND failures "leak report not in ascending address order: ${previous} before ${address}\n")
  endif()
  set(previous "${address}")
endforeach()

string(REGEX REPLACE "0x[0-9a-f]+ size=" "0x________ size=" output "${output}")
string(REGEX REPLACE "(kesl_runtime[a-z_]*\\.cpp)\\([0-9]+\\)" "\\1(N)" output "${output}")
string(REGEX REPLACE "(File: kesl_runtime[a-z_]*\\.cpp\n)Line: [0-9]+" "\\1Line: N" output "${output}")

file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  file(WRITE ${ACTUAL} "${output}")
  execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL} OUTPUT_VARIABLE difference)
  string(APPEND failures "output differs from ${EXPECTED}:\n${difference}")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${arguments}\n${failures}")
endif()
