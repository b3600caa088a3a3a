# Runs a program and passes only when it ends with the given exit status and
# (when EXPECT_STDERR is set) its error output matches that expression.
# WILL_FAIL would pass on any failure, a crash or a sanitizer report included.
# usage: cmake -DEXPECT_STATUS=N [-DEXPECT_STDERR=regex] -P ExpectExitStatus.cmake -- program args...
set(command "")
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(seen_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "no program given after --")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "error output does not match \"${EXPECT_STDERR}\":\n${err}")
endif()
