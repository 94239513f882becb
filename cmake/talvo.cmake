# Build settings and helpers shared by every folder of the tree.

option(TALVO_SANITIZE "Build the native tree with ASan and UBSan" OFF)

add_compile_options(-Wall -Wextra -Werror)

if(WIN32)
  set(TALVO_WIN32 ON)
  add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Deliverables go into the installable folder, test and helper programs into bin/.
  set(TALVO_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
  set(TALVO_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
  file(MAKE_DIRECTORY ${TALVO_DIST_DIR} ${TALVO_BIN_DIR})
else()
  set(TALVO_WIN32 OFF)
  set(TALVO_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${TALVO_BIN_DIR})
  if(TALVO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
endif()

# A deliverable of the product: an .exe or .dll in build/win32/dist.
function(talvo_deliverable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TALVO_DIST_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${TALVO_DIST_DIR}
    PREFIX "")
endfunction()

# A Windows test or helper program: build/win32/bin.
function(talvo_win_helper target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TALVO_BIN_DIR})
endfunction()

# A native GoogleTest program, registered with CTest.
#   talvo_gtest(name SOURCES a_test.cc ... LIBS lib ...)
function(talvo_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS native)
endfunction()

# A test that runs under Wine. The test command runs with WINEPREFIX and DISPLAY set by
# scripts/test.sh (one throwaway prefix for the whole run).
#   talvo_wine_test(name COMMAND bash script.sh args...)
function(talvo_wine_test name)
  cmake_parse_arguments(T "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS wine
    ENVIRONMENT "TALVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};TALVO_WIN32_DIR=${CMAKE_BINARY_DIR}")
endfunction()
