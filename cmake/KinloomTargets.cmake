# How every target of the project is built.
include(GoogleTest)

option(KINLOOM_TEST_PER_CASE "Register every GoogleTest case as its own CTest test (one Wine process each)" OFF)
set(KINLOOM_TEST_SHARDS 4 CACHE STRING "Shards each test program runs in")

# Flags of our own code (the dependencies keep theirs). A warning in our code
# fails the build, in both trees: the dependencies are built by the set-up with
# their own flags and never see -Werror.
add_library(kinloom_options INTERFACE)
target_compile_definitions(kinloom_options INTERFACE
    UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
    _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800
    # Microsoft's wide printf convention: %s in a wide format is a wide string.
    __USE_MINGW_ANSI_STDIO=0)
target_compile_options(kinloom_options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror>)
target_link_options(kinloom_options INTERFACE -static -static-libgcc -static-libstdc++)

# The ANSI configuration (Folivue, built for the ANSI code page): the same flags
# without UNICODE and _UNICODE. A library or program of this configuration links
# framework_ansi, never framework: the two are one set of sources with one set of
# names, so a program that linked both would mix their text conventions.
add_library(kinloom_ansi_options INTERFACE)
target_compile_definitions(kinloom_ansi_options INTERFACE
    KINLOOM_ANSI NOMINMAX WIN32_LEAN_AND_MEAN
    _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800
    __USE_MINGW_ANSI_STDIO=0)
target_compile_options(kinloom_ansi_options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror -include ${CMAKE_SOURCE_DIR}/framework/KAnsiBuild.h>)
target_link_options(kinloom_ansi_options INTERFACE -static -static-libgcc -static-libstdc++)
target_include_directories(kinloom_ansi_options INTERFACE "${CMAKE_BINARY_DIR}/generated")

# The options target of a configuration: ANSI or the default UTF-16 one.
function(kinloom_options_of out ansi)
    if(ansi)
        set(${out} kinloom_ansi_options PARENT_SCOPE)
    else()
        set(${out} kinloom_options PARENT_SCOPE)
    endif()
endfunction()

# windres reads the id headers, scripts and pictures a resource script includes,
# but the build does not learn of them, so an incremental build kept old dialogs
# and strings after such a file changed. Every resource script of ours depends on
# all of them instead: a resource compile is cheap.
set(_kinloom_resource_globs)
foreach(_folder framework settings shell textengine entry lineage printing book layouts
                scrivlet skin updater viewer programs testsupport)
    foreach(_ext rc h bmp ico cur jpg png gif wav manifest)
        list(APPEND _kinloom_resource_globs "${CMAKE_SOURCE_DIR}/${_folder}/*.${_ext}")
    endforeach()
endforeach()
file(GLOB_RECURSE KINLOOM_RESOURCE_INPUTS CONFIGURE_DEPENDS LIST_DIRECTORIES false ${_kinloom_resource_globs})

# kinloom_resource_depends(SOURCES...): the resource scripts among SOURCES depend
# on every resource input of the tree.
function(kinloom_resource_depends)
    foreach(_src ${ARGN})
        if(_src MATCHES "[.]rc$")
            set_property(SOURCE "${_src}" APPEND PROPERTY OBJECT_DEPENDS ${KINLOOM_RESOURCE_INPUTS})
        endif()
    endforeach()
endfunction()

# kinloom_resource_program(NAME SOURCES...): the program NAME carries the resource
# scripts among SOURCES; resource_ids (tools/check-resources.py) reads them
# together and fails when two resources of one type share an id in the program.
function(kinloom_resource_program name)
    set(_scripts)
    foreach(_src ${ARGN})
        if(_src MATCHES "[.]rc$")
            get_filename_component(_abs "${_src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
            list(APPEND _scripts "${_abs}")
        endif()
    endforeach()
    if(_scripts)
        set_property(TARGET ${name} PROPERTY KINLOOM_RESOURCE_SCRIPTS "${_scripts}")
        set_property(GLOBAL APPEND PROPERTY KINLOOM_RESOURCE_PROGRAMS ${name})
    endif()
endfunction()

# kinloom_library(NAME [ANSI] SOURCES... [LIBS ...]): one static library per subsystem folder.
function(kinloom_library name)
    cmake_parse_arguments(A "ANSI" "" "SOURCES;LIBS" ${ARGN})
    kinloom_options_of(_options "${A_ANSI}")
    add_library(${name} STATIC ${A_SOURCES})
    kinloom_resource_depends(${A_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${_options} ${A_LIBS})
endfunction()

# kinloom_program(NAME [CONSOLE] [ANSI] SOURCES... [LIBS ...]): a deliverable.
# Windows programs enter at wWinMain, ANSI ones at WinMain.
function(kinloom_program name)
    cmake_parse_arguments(A "CONSOLE;ANSI" "" "SOURCES;LIBS" ${ARGN})
    kinloom_options_of(_options "${A_ANSI}")
    set(_entry -municode)
    if(A_ANSI)
        set(_entry)
    endif()
    if(A_CONSOLE)
        add_executable(${name} ${A_SOURCES})
        kinloom_resource_depends(${A_SOURCES})
        target_link_options(${name} PRIVATE ${_entry})
    else()
        add_executable(${name} WIN32 ${A_SOURCES})
        kinloom_resource_depends(${A_SOURCES})
        target_link_options(${name} PRIVATE ${_entry} -mwindows)
    endif()
    target_link_libraries(${name} PRIVATE ${_options} ${A_LIBS})
    kinloom_resource_program(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endfunction()

# kinloom_tests(NAME SOURCES... [LIBS ...] [WINDOWS] [ANSI]): a GoogleTest program run
# under Wine, each test case a CTest test. WINDOWS: its tests make windows on the
# shared virtual display and take it in turns. ANSI: built in the ANSI
# configuration with its own test support.
function(kinloom_tests name)
    cmake_parse_arguments(A "WINDOWS;ANSI" "" "SOURCES;LIBS" ${ARGN})
    kinloom_options_of(_options "${A_ANSI}")
    set(_support kinloom_testsupport)
    if(A_ANSI)
        set(_support kinloom_testsupport_ansi)
    endif()
    add_executable(${name} ${A_SOURCES})
    kinloom_resource_depends(${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${_options} ${_support} GTest::gmock GTest::gtest_main ${A_LIBS})
    kinloom_resource_program(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    # Fixtures live in the subsystem's tests/data, for plain and window tests alike.
    kinloom_windows_path(_src "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    string(REPLACE "\\" "\\\\" _src_c "${_src}")
    target_compile_definitions(${name} PRIVATE "KINLOOM_TEST_SOURCE_DIR=L\"${_src_c}\"")
    set(_props LABELS ${name})
    if(A_WINDOWS)
        # Window tests take the display in turns and run alone: a plain test program
        # starting beside them took the focus or the clipboard in a fresh tree.
        list(APPEND _props RESOURCE_LOCK desktop RUN_SERIAL TRUE)
    endif()
    if(KINLOOM_TEST_PER_CASE)
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 120
            PROPERTIES ${_props} TIMEOUT 300)
        return()
    endif()
    # A Wine process costs far more than most test cases, so each program runs in
    # a few shards (GoogleTest's own sharding), not one process per case.
    if(A_WINDOWS)
        set(_shards 1)
    else()
        set(_shards ${KINLOOM_TEST_SHARDS})
    endif()
    foreach(_i RANGE 1 ${_shards})
        math(EXPR _index "${_i} - 1")
        set(_test "${name}")
        if(_shards GREATER 1)
            set(_test "${name}.${_i}of${_shards}")
        endif()
        add_test(NAME ${_test} COMMAND ${name} --gtest_color=no)
        set_tests_properties(${_test} PROPERTIES ${_props} TIMEOUT 600
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_index}")
    endforeach()
endfunction()

# kinloom_subsystem(NAME [ANSI] [LIBS ...] [TEST_LIBS ...]): the library of a subsystem
# folder from its *.cpp and detail/*.cpp, and its tests from tests/*.cpp (plain)
# and tests/ui/*.cpp (tests that make windows; they take the display in turns).
# Resource scripts (*.rc) beside the tests are compiled into the test programs.
# ANSI: library and tests in the ANSI configuration.
function(kinloom_subsystem name)
    cmake_parse_arguments(A "ANSI" "" "LIBS;TEST_LIBS" ${ARGN})
    set(_ansi)
    if(A_ANSI)
        set(_ansi ANSI)
    endif()
    set(d "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB _src CONFIGURE_DEPENDS "${d}/*.cpp" "${d}/detail/*.cpp")
    if(NOT _src)
        return()   # a folder that has no code yet
    endif()
    kinloom_library(${name} ${_ansi} SOURCES ${_src} LIBS ${A_LIBS})
    file(GLOB _tests CONFIGURE_DEPENDS "${d}/tests/*.cpp" "${d}/tests/*.rc")
    if(_tests)
        kinloom_tests(${name}_tests ${_ansi} SOURCES ${_tests} LIBS ${name} ${A_TEST_LIBS})
    endif()
    file(GLOB _ui CONFIGURE_DEPENDS "${d}/tests/ui/*.cpp" "${d}/tests/ui/*.rc")
    if(_ui)
        kinloom_tests(${name}_ui_tests WINDOWS ${_ansi} SOURCES ${_ui} LIBS ${name} ${A_TEST_LIBS})
    endif()
endfunction()

# kinloom_benchmark(NAME SOURCES... [LIBS ...]): a program that prints its figures
# (never part of the test suite). Run with: build/wine-run.sh build/bench/NAME.exe
function(kinloom_benchmark name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    kinloom_resource_depends(${A_SOURCES})
    target_link_options(${name} PRIVATE -municode)
    target_link_libraries(${name} PRIVATE kinloom_options ${A_LIBS})
    kinloom_resource_program(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()
