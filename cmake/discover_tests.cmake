# Names the tests of a program that several components' tests link into (jvr_test_program), run
# after its link: the program lists its tests with the file each is in, and each component's
# tests get the names "<component>.<Suite>.<Name>", the working folder and the JVR_TEST_BIN_DIR a
# test program of the component's own would give them. In a program of GUI checks
# (jvr_gui_test_program) a member is a list of sources, whose tests get the prefix and the
# time-out their own program gave them.
# cmake -D TEST_EXECUTABLE=… -D TEST_EXECUTOR=… -D MEMBERS_FILE=… -D CTEST_FILE=…
#       -D DISCOVERY_TIMEOUT=… -D GTEST_SCRIPT=<CMake's GoogleTestAddTests.cmake> -P discover_tests.cmake

set(members)
macro(jvr_test_member name source_dir binary_dir)
  list(APPEND members ${name})
  set(source_${name} "${source_dir}/")
  set(binary_${name} "${binary_dir}")
  set(prefix_${name} "${name}.")
  set(properties_${name} ENVIRONMENT "JVR_TEST_BIN_DIR=${binary_dir}")
  set(tests_${name})
endmacro()
macro(jvr_test_sources name binary_dir prefix timeout)
  list(APPEND members ${name})
  set(source_${name} ${ARGN})
  set(binary_${name} "${binary_dir}")
  set(prefix_${name} "${prefix}")
  set(properties_${name} TIMEOUT ${timeout})
  set(tests_${name})
endmacro()
include(${MEMBERS_FILE})

set(listing ${CTEST_FILE}.json)
file(REMOVE ${listing})
execute_process(
  COMMAND ${TEST_EXECUTOR} ${TEST_EXECUTABLE} --gtest_list_tests --gtest_output=json:${listing}
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output ERROR_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${listing})
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()
file(READ ${listing} json)
file(REMOVE ${listing})

string(JSON suite_count LENGTH "${json}" testsuites)
if(suite_count GREATER 0)
  math(EXPR last_suite "${suite_count} - 1")
  foreach(i RANGE ${last_suite})
    string(JSON suite_json GET "${json}" testsuites ${i})
    string(JSON suite GET "${suite_json}" name)
    string(JSON test_count LENGTH "${suite_json}" testsuite)
    math(EXPR last_test "${test_count} - 1")
    foreach(j RANGE ${last_test})
      string(JSON test GET "${suite_json}" testsuite ${j} name)
      string(JSON file GET "${suite_json}" testsuite ${j} file)
      set(owner)
      foreach(member ${members})
        foreach(source ${source_${member}})
          string(FIND "${file}" "${source}" at)
          if(at EQUAL 0)
            set(owner ${member})
            break()
          endif()
        endforeach()
        if(owner)
          break()
        endif()
      endforeach()
      if(NOT owner)
        message(FATAL_ERROR "${suite}.${test} (${file}) is in none of the components of "
                            "${TEST_EXECUTABLE}")
      endif()
      list(APPEND tests_${owner} "${suite}.${test}")
    endforeach()
  endforeach()
endif()

# The stock discovery, once per component, over that component's tests only.
set(CMAKE_SCRIPT_MODE_FILE "")
include(${GTEST_SCRIPT})
set(script "")
foreach(member ${members})
  if(NOT tests_${member})
    continue()
  endif()
  list(JOIN tests_${member} ":" filter)
  set(member_file ${CTEST_FILE}.${member}.cmake)
  set(flush_tests_MODE WRITE)
  gtest_discover_tests_impl(
    TEST_EXECUTABLE ${TEST_EXECUTABLE}
    TEST_EXECUTOR ${TEST_EXECUTOR}
    TEST_WORKING_DIR ${binary_${member}}
    TEST_PREFIX "${prefix_${member}}"
    TEST_FILTER "${filter}"
    TEST_LIST ${member}_tests_TESTS
    CTEST_FILE ${member_file}
    TEST_DISCOVERY_TIMEOUT ${DISCOVERY_TIMEOUT}
    TEST_PROPERTIES ${properties_${member}})
  string(APPEND script "include([==[${member_file}]==])\n")
endforeach()
file(WRITE ${CTEST_FILE} "${script}")
