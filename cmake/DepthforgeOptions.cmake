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
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
