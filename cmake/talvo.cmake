# Build settings and helpers shared by every folder of the tree.

option(TALVO_SANITIZE "Build the native tree with ASan and UBSan" OFF)

add_compile_options(-Wall -Wextra -Werror)

if(WIN32)
  set(TALVO_WIN32 ON)
  # The 64-bit tree builds the same sources for the Wine tests on machines that run no 32-bit
  # code; the product itself is the 32-bit tree.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TALVO_WIN64 ON)
  else()
    set(TALVO_WIN64 OFF)
  endif()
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

# Links a module-definition file into a DLL. The .def is written for 32-bit Windows (stdcall
# names such as "Function32 = Function32@4", imports such as "Name@16 @2 NONAME"); the 64-bit
# test tree gets a copy without the stdcall decorations, which do not exist there.
function(talvo_def_for_arch def out_var)
  get_filename_component(def_abs ${def} ABSOLUTE)
  if(TALVO_WIN64)
    file(READ ${def_abs} text)
    string(REGEX REPLACE "[ \t]*=[ \t]*[A-Za-z_][A-Za-z0-9_]*@[0-9]+" "" text "${text}")
    string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
    get_filename_component(name ${def} NAME)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/win64-${name})
    file(WRITE ${out} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_abs})
    set(${out_var} ${out} PARENT_SCOPE)
  else()
    set(${out_var} ${def_abs} PARENT_SCOPE)
  endif()
endfunction()

function(talvo_def_file target def)
  talvo_def_for_arch(${def} use)
  target_sources(${target} PRIVATE ${use})
endfunction()

# An import library made with dlltool from a .def (for binding another DLL's exports by
# ordinal). Creates the imported target `name`.
function(talvo_import_lib name def)
  talvo_def_for_arch(${def} use)
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  add_custom_command(OUTPUT ${lib} COMMAND ${TALVO_DLLTOOL} -d ${use} -l ${lib} -k
                     DEPENDS ${use} VERBATIM)
  add_custom_target(${name}_implib DEPENDS ${lib})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${lib})
  add_dependencies(${name} ${name}_implib)
endfunction()

# A test of the Windows build that needs no Wine (export and import tables read with objdump,
# file checks). Runs on the 32-bit tree.
function(talvo_static_test name)
  cmake_parse_arguments(T "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS static
    ENVIRONMENT "TALVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};TALVO_WIN_DIR=${CMAKE_BINARY_DIR};TALVO_OBJDUMP=${TALVO_OBJDUMP}")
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

# A test that runs under Wine. The test command runs with WINEPREFIX, DISPLAY and TALVO_WINE
# (the Wine loader to use) set by scripts/test.sh (one throwaway prefix for the whole run), and
# with HOME and XDG_DATA_HOME inside that prefix (tests/wine/isolated.sh).
# It runs in the 32-bit tree where the machine runs 32-bit code, else in the 64-bit tree.
#   talvo_wine_test(name COMMAND bash script.sh args...)
function(talvo_wine_test name)
  cmake_parse_arguments(T "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/isolated.sh ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS wine
    ENVIRONMENT "TALVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};TALVO_WIN_DIR=${CMAKE_BINARY_DIR};TALVO_WIN32_DIR=${CMAKE_BINARY_DIR}")
endfunction()
