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

function(jvr_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${JVR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# jvr_tests(<component> SOURCES ... DEPS ...): one test binary for the component's tests.
function(jvr_tests component)
  if(NOT JVR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target ${component}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${JVR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${component} jvr_testsupport ${ARG_DEPS}
                                          GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${target} TEST_PREFIX "${component}." DISCOVERY_TIMEOUT 600
                       PROPERTIES ENVIRONMENT "JVR_TEST_BIN_DIR=${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# jvr_gui_tests(<name> PREFIX ... [TIMEOUT s] SOURCES ... [LIBS ...] [DEPENDS ...] [DEFINES ...]):
# the check program skerrydownloadmanager_<name>_tests, whose checks run real programs under
# Xvfb. DEPENDS are the programs it runs, built before it; DEFINES tell it where they are.
function(jvr_gui_tests name)
  cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "SOURCES;LIBS;DEPENDS;DEFINES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(target skerrydownloadmanager_${name}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${JVR_WARNINGS})
  target_link_libraries(${target} PRIVATE jvr_testsupport ${ARG_LIBS} GTest::gtest
                                          GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINES})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${ARG_PREFIX}" DISCOVERY_TIMEOUT 600
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
