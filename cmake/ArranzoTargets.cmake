# Shared compile settings and the helpers that every module, tool and test uses,
# so that a new GridmoorKit module is one short CMakeLists.txt.

add_library(arranzo_compile_options INTERFACE)
target_compile_options(arranzo_compile_options INTERFACE
  -Wall -Wextra
  $<$<BOOL:${ARRANZO_WERROR}>:-Werror>)

if(ARRANZO_SANITIZE)
  target_compile_options(arranzo_compile_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    # clang 14 cannot emit its function-type check inside coroutines ("Cannot represent a
    # difference across sections").
    $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-fno-sanitize=function>)
  target_link_options(arranzo_compile_options INTERFACE -fsanitize=address,undefined)
endif()
if(ARRANZO_FUZZ)
  # Coverage for the fuzzers in every library they reach; tests built here link no fuzzer.
  target_compile_options(arranzo_compile_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# arranzo_module(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One GridmoorKit module: a static library named GridmoorKit_<NAME>, aliased
# GridmoorKit::<NAME>. Headers are included as "<NAME>/Header.hpp".
function(arranzo_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(target GridmoorKit_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(GridmoorKit::${name} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/GridmoorKit)
  target_link_libraries(${target}
    PUBLIC ${ARG_PUBLIC_DEPS}
    PRIVATE arranzo_compile_options ${ARG_PRIVATE_DEPS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# arranzo_test(NAME SOURCES ... DEPS ...)
# One GoogleTest executable, registered with CTest test by test.
function(arranzo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE arranzo_compile_options ${ARG_DEPS} GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    ARRANZO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    ARRANZO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ARRANZO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(environment)
  if(ARRANZO_SANITIZE)
    set(environment ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${ARG_PROPERTIES} ${environment})
endfunction()

# arranzo_test_in_locale(TEST LOCALE)
# Runs the whole of test program TEST once more with LOCALE as the locale of the process.
function(arranzo_test_in_locale name locale)
  set(environment "ARRANZO_TEST_LOCALE=${locale}")
  if(ARRANZO_SANITIZE)
    list(APPEND environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  add_test(NAME ${name}.in.${locale} COMMAND ${name})
  set_tests_properties(${name}.in.${locale} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
