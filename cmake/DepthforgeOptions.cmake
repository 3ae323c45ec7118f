# Compiler settings shared by every target of the project, and the one helper that
# registers tests.

# NaN is data in depth grids: never let the optimiser assume it away.
set(DF_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

if(DF_SANITIZE)
  set(DF_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${DF_SANITIZE_FLAGS})
  add_link_options(${DF_SANITIZE_FLAGS})
endif()

# The fuzz build (make fuzz, with clang): everything instrumented for libFuzzer's coverage
# and checked by the sanitizers; the fuzz targets link libFuzzer's main.
if(DF_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DF_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
  endif()
  set(DF_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${DF_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

function(df_target_defaults target)
  target_compile_options(${target} PRIVATE ${DF_WARNINGS} -fno-fast-math)
endfunction()

# df_windows_program(<target>): a program of the Windows build gets the project's manifest
# (UTF-8 as its code page, long paths); nothing elsewhere.
if(WIN32)
  enable_language(RC)
  set(DF_PROGRAM_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/windows/program.manifest)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.rc.in ${CMAKE_BINARY_DIR}/program.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/program.rc PROPERTIES OBJECT_DEPENDS ${DF_PROGRAM_MANIFEST})
endif()
function(df_windows_program target)
  if(WIN32)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/program.rc)
  endif()
endfunction()

if(NOT WIN32)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# df_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [QT])
# QT tests run on the offscreen platform so that they need no display.
function(df_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  df_target_defaults(${T_NAME})
  df_windows_program(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_QT)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    DF_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    DF_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) every start of a program costs: one run of all its cases.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
    return()
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
