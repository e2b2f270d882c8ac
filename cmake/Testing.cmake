# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

# Every test process gets a home of its own under build/, so no test can
# read or write the settings of the user running them.
set(KAVIRON_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
file(MAKE_DIRECTORY "${KAVIRON_TEST_HOME}")

# kaviron_discover_tests(target [TEST_PREFIX prefix] [LABELS label...]
#   [NO_PRETTY_VALUES]) registers a GoogleTest program's tests, each run in
# that home.
function(kaviron_discover_tests target)
  cmake_parse_arguments(ARG "NO_PRETTY_VALUES" "TEST_PREFIX" "LABELS" ${ARGN})
  set(options)
  if(ARG_TEST_PREFIX)
    list(APPEND options TEST_PREFIX "${ARG_TEST_PREFIX}")
  endif()
  if(ARG_NO_PRETTY_VALUES)
    list(APPEND options NO_PRETTY_VALUES)
  endif()
  # Two properties, not one list: gtest_discover_tests would hand the tests
  # only the list's first entry.
  set(properties ENVIRONMENT "HOME=${KAVIRON_TEST_HOME}"
    ENVIRONMENT_MODIFICATION "XDG_CONFIG_HOME=set:${KAVIRON_TEST_HOME}/.config")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${target} ${options} DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties})
endfunction()

# kaviron_test_home(test... [LABELS label...]) runs tests made with add_test
# in the same home.
function(kaviron_test_home)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  set(properties ENVIRONMENT "HOME=${KAVIRON_TEST_HOME}"
    ENVIRONMENT_MODIFICATION "XDG_CONFIG_HOME=set:${KAVIRON_TEST_HOME}/.config")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES ${properties})
endfunction()
