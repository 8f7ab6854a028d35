# Run as a script after a GoogleTest program is linked: writes one CTest test per test suite of the
# program (or per test, below). Each test process pays the program's start-up, which under the
# sanitizers is a large part of a short test, so the tests of a suite share one.
#   -D EXE=<program> -D OUT=<file to write> -D WORKDIR=<directory> -D SOURCE_DIR=<repository root>
#   -D PEERS=<ON: its tests run game clients beside their server> -D EACH_TEST=<ON: one CTest test per test>
# A program just linked can be "busy" for a moment: a process forked elsewhere in a parallel build
# may still hold the linker's write handle. Such a start is tried again.
foreach(attempt RANGE 1 5)
  execute_process(COMMAND "${EXE}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result MATCHES "Text file busy")
    break()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
endforeach()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
# The suites of programs that run game clients beside their server (PEERS) start first: their
# tests run for tens of seconds each, and one of them started late was the last to finish a
# parallel run. A server and its clients keep about a third of a core busy while they wait on the
# world's real-time steps, so such a test takes one processor slot like any other. EACH_TEST gives
# each of a program's tests its own process, so one long suite does not hold the run either.
set(cost 0)
if(PEERS)
  set(cost 1000)
endif()
set(tests "")
macro(kalvex_add_ctest name filter cost)
  string(APPEND tests
    "add_test([=[${name}]=] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " ENVIRONMENT [==[KALVEX_SOURCE_DIR=${SOURCE_DIR}]==] TIMEOUT 1500"
    " COST ${cost})\n")
endmacro()
foreach(line IN LISTS lines)
  # A suite line: "Suite." or "Prefix/Suite/0.  # TypeParam = ..."; test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT EACH_TEST)
      kalvex_add_ctest("${suite}" "${suite}.*" ${cost})
    endif()
  elseif(EACH_TEST AND line MATCHES "^  ([^ #]+)")
    kalvex_add_ctest("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" ${cost})
  endif()
endforeach()
file(WRITE "${OUT}" "${tests}")
