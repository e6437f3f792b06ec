# One library target per component: public headers under include/, sources under src/,
# tests in tests/ (each *_test.cpp one test binary is linked from).

set(JVR_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
# GCC 12's optimiser misreads coroutine frames (Asio's frame allocator) and some libstdc++
# inlines; these families give only false alarms there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND JVR_WARNINGS -Wno-restrict -Wno-free-nonheap-object -Wno-mismatched-new-delete
                           -Wno-maybe-uninitialized)
endif()
# clang, for the fuzz targets only, finds what GCC does not (C99 literals of system headers);
# its warnings are shown but do not stop the fuzz build, as CI's GCC builds are the gate.
if(JVR_FUZZ)
  list(APPEND JVR_WARNINGS -Wno-error)
endif()
# In a batch every source is an included file, so each type of a source's anonymous namespace
# looks to GCC like a header's, and every member of one in a coroutine frame draws a warning.
if(JVR_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND JVR_WARNINGS -Wno-subobject-linkage)
endif()

# In a batched GCC sanitizer build (JVR_PCH) every library and test program starts from one
# precompiled set of the standard library and JSON headers (and GoogleTest's for the tests): most
# of a small window's or service's compile is parsing them. A target's own -D flags do not touch
# these headers, so the flags of every user match the set's (-pthread, which some libraries ask
# for, defines a macro the standard library reads, so all of them have it). Called once the
# packages are found.
function(jvr_precompiled_sets)
  if(NOT JVR_PCH)
    return()
  endif()
  set(JVR_PCH_HEADERS <algorithm> <array> <atomic> <charconv> <chrono> <cmath>
                      <condition_variable> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
                      <expected> <filesystem> <fstream> <functional> <future> <iterator> <limits>
                      <map> <memory> <mutex> <optional> <set> <span> <sstream> <string>
                      <string_view> <system_error> <thread> <utility> <variant> <vector>
                      <nlohmann/json.hpp>)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/jvr_pch/none.cpp CONTENT "")
  add_library(jvr_pch OBJECT ${PROJECT_BINARY_DIR}/jvr_pch/none.cpp)
  target_compile_options(jvr_pch PRIVATE ${JVR_WARNINGS} -pthread)
  target_link_libraries(jvr_pch PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(jvr_pch PRIVATE ${JVR_PCH_HEADERS})
  set_target_properties(jvr_pch PROPERTIES UNITY_BUILD OFF)
  if(JVR_TESTS)
    add_library(jvr_test_pch OBJECT ${PROJECT_BINARY_DIR}/jvr_pch/none.cpp)
    target_compile_options(jvr_test_pch PRIVATE ${JVR_WARNINGS} -pthread)
    target_link_libraries(jvr_test_pch PRIVATE nlohmann_json::nlohmann_json GTest::gtest
                                               GTest::gmock)
    target_precompile_headers(jvr_test_pch PRIVATE ${JVR_PCH_HEADERS} <gtest/gtest.h>
                                                   <gmock/gmock.h>)
    set_target_properties(jvr_test_pch PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

# jvr_precompiled(<target> <set>): <target> starts from the precompiled set <set> (jvr_pch or
# jvr_test_pch), where the build has one.
function(jvr_precompiled target set)
  if(TARGET ${set})
    target_precompile_headers(${target} REUSE_FROM ${set})
    target_compile_options(${target} PRIVATE -pthread)
  endif()
endfunction()

function(jvr_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${JVR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  jvr_precompiled(${name} jvr_pch)
endfunction()

# jvr_tests(<component> SOURCES ... DEPS ...): the component's tests, named
# "<component>.<Suite>.<Name>" in ctest. In a folder below a jvr_test_program() call they are
# compiled as the object library <component>_tests and linked into that program; elsewhere they
# are a test program of their own, <component>_tests.
function(jvr_tests component)
  if(NOT JVR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target ${component}_tests)
  if(JVR_TEST_PROGRAM)
    add_library(${target} OBJECT ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${JVR_WARNINGS})
    target_link_libraries(${target} PRIVATE ${component} jvr_testsupport ${ARG_DEPS}
                                            GTest::gtest GTest::gmock)
    target_link_libraries(${JVR_TEST_PROGRAM} PRIVATE ${target})
    jvr_precompiled(${target} jvr_test_pch)
    get_target_property(members ${JVR_TEST_PROGRAM} JVR_TEST_MEMBERS_FILE)
    file(APPEND ${members} "jvr_test_member([==[${component}]==] [==[${CMAKE_CURRENT_SOURCE_DIR}]==] "
                           "[==[${CMAKE_CURRENT_BINARY_DIR}]==])\n")
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${JVR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${component} jvr_testsupport ${ARG_DEPS}
                                          GTest::gtest GTest::gtest_main GTest::gmock)
  jvr_precompiled(${target} jvr_test_pch)
  gtest_discover_tests(${target} TEST_PREFIX "${component}." DISCOVERY_TIMEOUT 600
                       PROPERTIES ENVIRONMENT "JVR_TEST_BIN_DIR=${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# jvr_test_program(<name>): the tests of the components of this folder and the folders below it
# link into one test program, <name>_tests. A program of its own per small library, linked with
# the sanitizers, costs the build more than its tests take to run. After the link the program's
# tests are listed with the file each is in, and each component's keep the names, working folder
# and JVR_TEST_BIN_DIR a program of its own would give them (cmake/discover_tests.cmake).
function(jvr_test_program name)
  if(NOT JVR_TESTS)
    return()
  endif()
  jvr_listed_program(${name}_tests)
  set(JVR_TEST_PROGRAM ${name}_tests PARENT_SCOPE)
endfunction()

# jvr_listed_program(<target>): the test program <target>, whose tests are named after its link
# from the members its JVR_TEST_MEMBERS_FILE lists (cmake/discover_tests.cmake).
function(jvr_listed_program target)
  set(members ${CMAKE_CURRENT_BINARY_DIR}/${target}_members.cmake)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_ctest.cmake)
  set(ctest_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_executable(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  set_target_properties(${target} PROPERTIES JVR_TEST_MEMBERS_FILE ${members})
  file(WRITE ${members} "")
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${ctest_file}
    COMMAND ${CMAKE_COMMAND} -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
                             -D "TEST_EXECUTOR=${emulator}" -D "MEMBERS_FILE=${members}"
                             -D "CTEST_FILE=${ctest_file}" -D "DISCOVERY_TIMEOUT=600"
                             -D "GTEST_SCRIPT=${_GOOGLETEST_DISCOVER_TESTS_SCRIPT}"
                             -P ${PROJECT_SOURCE_DIR}/cmake/discover_tests.cmake
    VERBATIM)
  file(WRITE ${ctest_include}
       "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\n"
       "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_include})
endfunction()

# jvr_runs(<tests> <program>...): the checks of <tests> run these programs, which are built
# before the checks' link but not before their compile, which needs none of them: the compile
# need not wait for the program's own link at the end of the build. Checks that join a
# jvr_test_program() wait at that program's link.
function(jvr_runs tests)
  set(target ${tests})
  get_target_property(type ${tests} TYPE)
  if(type STREQUAL "OBJECT_LIBRARY")
    set(target ${JVR_TEST_PROGRAM})
  endif()
  foreach(program ${ARGN})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()

# jvr_gui_test_program(<name> [BATCH n]): the jvr_gui_tests() calls of this folder after it link
# into one check program, <name>_tests, compiled in batches of n sources in a batched build
# (most of a check's compile is the same fixture, JSON and GoogleTest code). Each call's tests
# keep the prefix and time-out a program of their own gave them (cmake/discover_tests.cmake).
function(jvr_gui_test_program name)
  if(NOT JVR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  set(target ${name}_tests)
  jvr_listed_program(${target})
  target_compile_options(${target} PRIVATE ${JVR_WARNINGS})
  target_link_libraries(${target} PRIVATE jvr_testsupport)
  jvr_precompiled(${target} jvr_test_pch)
  if(ARG_BATCH)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
  endif()
  set(JVR_GUI_TEST_PROGRAM ${target} PARENT_SCOPE)
endfunction()

# jvr_gui_tests(<name> PREFIX ... [TIMEOUT s] SOURCES ... [LIBS ...] [DEPENDS ...] [DEFINES ...]):
# checks that run real programs under Xvfb; below a jvr_gui_test_program() call they join that
# program, elsewhere they are the program skerrydownloadmanager_<name>_tests. DEPENDS are the
# programs they run, built before the link (not before the compile, which needs none of them);
# DEFINES tell them where they are.
function(jvr_gui_tests name)
  cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "SOURCES;LIBS;DEPENDS;DEFINES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(JVR_GUI_TEST_PROGRAM)
    set(target ${JVR_GUI_TEST_PROGRAM})
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    set(sources)
    foreach(source ${ARG_SOURCES})
      get_filename_component(source ${source} ABSOLUTE)
      string(APPEND sources " [==[${source}]==]")
    endforeach()
    get_target_property(members ${target} JVR_TEST_MEMBERS_FILE)
    file(APPEND ${members} "jvr_test_sources([==[${name}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==] "
                           "[==[${ARG_PREFIX}]==] ${ARG_TIMEOUT}${sources})\n")
  else()
    set(target skerrydownloadmanager_${name}_tests)
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${JVR_WARNINGS})
    target_link_libraries(${target} PRIVATE jvr_testsupport GTest::gtest GTest::gtest_main)
    jvr_precompiled(${target} jvr_test_pch)
    gtest_discover_tests(${target} TEST_PREFIX "${ARG_PREFIX}" DISCOVERY_TIMEOUT 600
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINES})
  jvr_runs(${target} ${ARG_DEPENDS})
endfunction()
