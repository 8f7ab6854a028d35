# Build helpers shared by every folder.

function(kalvex_find_dependencies)
  find_package(Threads REQUIRED)
  find_package(OpenThreads REQUIRED)
  if(NOT TARGET OpenThreads::OpenThreads)
    add_library(OpenThreads::OpenThreads INTERFACE IMPORTED GLOBAL)
    target_include_directories(OpenThreads::OpenThreads INTERFACE ${OPENTHREADS_INCLUDE_DIR})
    target_link_libraries(OpenThreads::OpenThreads INTERFACE ${OPENTHREADS_LIBRARY} Threads::Threads)
  endif()
  find_package(OpenSSL REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(CURL REQUIRED)
  if(KALVEX_TESTS)
    find_package(GTest REQUIRED)
  endif()
  if(KALVEX_BENCH)
    find_package(benchmark REQUIRED)
  endif()
  # Boost Graph (headers only) checks the path searches in the tests and the benchmarks.
  if(KALVEX_TESTS OR KALVEX_BENCH)
    find_package(Boost 1.74 REQUIRED)
  endif()
endfunction()

# Adds every folder below ROOT that holds a CMakeLists.txt (leaf folders only).
function(kalvex_add_leaf_folders root)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${root})
    return()
  endif()
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt)
  list(SORT lists)
  foreach(file IN LISTS lists)
    get_filename_component(dir ${file} DIRECTORY)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endforeach()
endfunction()

# kalvex_library(<target> [DEPS <targets>...])
# A static library of every .cpp in the calling folder; the repository root is the include root,
# so headers are included as "base/Thread.h", "interfaces/common/CfgReader.h", ...
function(kalvex_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kalvex_needs_built_data(<target>): the program's worlds read the data the build makes (compiled
# scripts, firing tables), so a build of that program alone makes it too: without it a turret aims
# without its table and the program measures or pins another flight.
function(kalvex_needs_built_data target)
  add_dependencies(${target} kalvex_scripts kalvex_firing_tables)
endfunction()

# kalvex_test(<target> [PEERS] [EACH_TEST] [DEPS <targets>...]): one GoogleTest executable of every
# .cpp in the folder. PEERS: its tests run game clients beside their server, in real time; they
# start first in a parallel run. EACH_TEST: one CTest test per test instead of per suite, for
# programs of long tests.
function(kalvex_test target)
  cmake_parse_arguments(ARG "EACH_TEST;PEERS" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  kalvex_needs_built_data(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  kalvex_no_pie(${target})
  kalvex_test_program_flags(${target})
  kalvex_one_batch(${target})
  if(KALVEX_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM kalvex_test_pch)
  endif()
  # One CTest test per suite, listed once the program is linked (see TestSuites.cmake).
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${suites}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D SOURCE_DIR=${CMAKE_SOURCE_DIR}
            -D PEERS=${ARG_PEERS} -D EACH_TEST=${ARG_EACH_TEST}
            -P ${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake
    BYPRODUCTS ${suites} VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\n"
    "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# kalvex_no_pie(<target>): a test program is linked at a fixed address, so the loader has no
# relocations to apply: under the sanitizers a position-independent test program spends most of
# its start-up relocating their metadata, and every test suite starts one.
function(kalvex_no_pie target)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# kalvex_bench(<target> [DEPS <targets>...]): one Google Benchmark executable of the folder.
function(kalvex_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  kalvex_needs_built_data(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  kalvex_sanitized_program_flags(${target})
  kalvex_one_batch(${target})
endfunction()

# kalvex_one_batch(<target>): with KALVEX_UNITY a test or benchmark program compiles as one batch.
# Most of a test source's compile time is parsing the library headers it shares with the program's
# other sources: one batch instead of batches of eight halves the programs' compile time.
function(kalvex_one_batch target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
endfunction()

# kalvex_sanitized_program_flags(<target>): under the sanitizers a benchmark program's own sources
# build at -O0: that build only checks they compile and run, while the libraries keep the build's
# own level.
function(kalvex_sanitized_program_flags target)
  if(KALVEX_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# kalvex_test_program_flags(<target>): a test program's own sources (and those of the peer
# processes the tests start) build at -O0 in every build type: the tests check the libraries'
# code, built at the build's own level, and their assertion-heavy sources cost a fifth more compile
# time at -Og or -O1 for no gain.
function(kalvex_test_program_flags target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# With KALVEX_TEST_PCH the test programs share one precompiled header of GoogleTest and the
# standard headers, which are most of what each test source parses. Off by default: the
# compiler cache does not cache sources built with one.
function(kalvex_add_test_pch)
  if(NOT KALVEX_TEST_PCH)
    return()
  endif()
  # A program like the tests, so the header is built with their code model.
  add_executable(kalvex_test_pch ${CMAKE_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(kalvex_test_pch PRIVATE GTest::gtest)
  kalvex_no_pie(kalvex_test_pch)
  kalvex_test_program_flags(kalvex_test_pch)
  target_precompile_headers(kalvex_test_pch PRIVATE <gtest/gtest.h> <algorithm> <array>
    <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstring> <functional> <map> <memory> <set> <sstream>
    <string> <thread> <vector>)
endfunction()

# kalvex_fuzz(<target> SOURCES <files>... DEPS <targets>... [RUN_ARGS <flags>...]): a libFuzzer
# program of the calling test folder, built only by clang; the folder's corpus is replayed by a
# normal test in every build. With clang a test <target>_runs also fuzzes it for a fixed number of
# runs from that corpus; what it finds goes to a folder of the build, never into the corpus.
# With KALVEX_FUZZ the libraries it reads are instrumented too, so the fuzzer sees their coverage.
set(KALVEX_FUZZ_RUNS 2000 CACHE STRING "Runs of each fuzz program in its test")
function(kalvex_fuzz target)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS;RUN_ARGS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS corpus)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  # One target builds every fuzz program, so the test command never misses a new one.
  if(NOT TARGET fuzz_programs)
    add_custom_target(fuzz_programs)
  endif()
  add_dependencies(fuzz_programs ${target})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${target}_found)
  file(MAKE_DIRECTORY ${found})
  add_test(NAME ${target}_runs
           COMMAND ${target} -runs=${KALVEX_FUZZ_RUNS} -seed=1 -artifact_prefix=${found}/ ${ARG_RUN_ARGS}
                   ${found} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target}_runs PROPERTIES LABELS fuzz ENVIRONMENT "KALVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# kalvex_find_python(<var>): the python3 interpreter itself (not a version-manager wrapper, which is
# slow to start), or an empty value when there is none.
function(kalvex_find_python var)
  find_package(Python3 COMPONENTS Interpreter)
  set(path "")
  if(Python3_Interpreter_FOUND)
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT path)
      set(path ${Python3_EXECUTABLE})
    endif()
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()
