# Shared build settings and helpers for every module.

set(OSTREL_COMMON_OPTIONS -ffp-contract=off)
set(OSTREL_WARNINGS -Wall -Wextra -Werror)
# The fontconfig configuration that tests run under: the bootstrap's fonts only.
set(OSTREL_TEST_FONTCONFIG ${CMAKE_CURRENT_LIST_DIR}/../scripts/fonts/fonts.conf)
cmake_path(NORMAL_PATH OSTREL_TEST_FONTCONFIG)
# What every test runs under in the sanitizer build. The leak check does not
# follow the runtime's own record of each thread's dynamic TLS: on this
# platform that record can hold a stale range for a pool thread, and the scan
# then crashes at exit (now and then, under load). glibc keeps those blocks
# on the heap, reachable from each thread's own TLS, so nothing goes unseen.
set(OSTREL_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
configure_file(${CMAKE_CURRENT_LIST_DIR}/test_fontconfig.cpp.in ${CMAKE_BINARY_DIR}/test_fontconfig.cpp @ONLY)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # libstdc++ 12 hides <expected> unless concepts report C++20 level; clang 16
  # implements what it needs but still reports the older value.
  list(APPEND OSTREL_COMMON_OPTIONS
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-macro-redefined -D__cpp_concepts=202002L>)
endif()

# Position-independent code would otherwise keep every call to an exported
# function within a library from being inlined, for the sake of symbol
# interposition that no program of ours uses.
add_compile_options(-fno-semantic-interposition)

# Static libraries only list their objects instead of holding copies: the
# build tree would otherwise keep every object's bytes twice.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Linked programs and libraries keep their debug information compressed: it is
# most of the build tree's size.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" OSTREL_LINKER_COMPRESSES_DEBUG)
if(OSTREL_LINKER_COMPRESSES_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# GCC's "undefined" leaves out float-to-integer overflow; it is named so that
# both compilers stop on a plain cast of an out-of-range float.
if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(OSTREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

find_package(GTest REQUIRED)
if(OSTREL_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Project code: warnings as errors, common flags.
function(ostrel_target_defaults target)
  target_compile_options(${target} PRIVATE ${OSTREL_COMMON_OPTIONS} ${OSTREL_WARNINGS})
endfunction()

# ostrel_library(name SOURCES ... [DEPS ...]) - a static module library with
# include/ as its public header root and src/ as private.
function(ostrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ostrel_target_defaults(${name})
endfunction()

# ostrel_test(name SOURCES ... DEPS ...) - one GoogleTest program, one ctest entry.
function(ostrel_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;DEPS" ${ARGN})
  if(OSTREL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_BINARY_DIR}/test_fontconfig.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  ostrel_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The module's folder, so a test finds its data from any working directory.
  target_compile_definitions(${name} PRIVATE OSTREL_TEST_MODULE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "OSTREL_SOURCE_DIR=${CMAKE_SOURCE_DIR};FONTCONFIG_FILE=${OSTREL_TEST_FONTCONFIG};${OSTREL_SANITIZER_ENV}")
endfunction()

# ostrel_benchmark(name SOURCES ... DEPS ...) - a Google Benchmark program under bench/.
function(ostrel_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT OSTREL_BENCH OR OSTREL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  ostrel_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# ostrel_fuzzer(name SOURCES ... DEPS ...) - a libFuzzer target, built only in
# the fuzz configuration and collected by the fuzz-targets target.
function(ostrel_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT OSTREL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  ostrel_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz-targets ${name})
endfunction()
