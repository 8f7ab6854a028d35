# Run as a script after a GoogleTest program is linked: writes one CTest test per test suite of the
# program. Each test process pays the program's start-up, which under the sanitizers is a large
# part of a short test, so the tests of a suite share one.
#   -D EXE=<program> -D OUT=<file to write> -D WORKDIR=<directory> -D SOURCE_DIR=<repository root>
#   -D PROCESSORS=<cores one suite keeps busy>
execute_process(COMMAND "${EXE}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(tests "")
foreach(line IN LISTS lines)
  # A suite line: "Suite." or "Prefix/Suite/0.  # TypeParam = ..."; test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND tests
      "add_test([=[${suite}]=] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
      " ENVIRONMENT [==[KALVEX_SOURCE_DIR=${SOURCE_DIR}]==] TIMEOUT 1500 PROCESSORS ${PROCESSORS})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${tests}")
