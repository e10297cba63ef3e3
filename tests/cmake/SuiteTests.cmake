# Run by ctest when it starts: lists the suites of a GoogleTest program and registers one ctest test per
# suite (`Suite`, run as --gtest_filter=Suite.*), or one per test for the suites named in `split` (their
# tests are long, and one at a time they spread over the cores). A suite's tests share one process, so
# the program's start (the library's global objects, and in a sanitized build several hundred MB of
# instrumented code) is paid once per suite rather than once per test.
#
# Set before this file is included:
#   exe          the test program
#   prefix       prefix of every registered name ("" or "fallback/")
#   filter       gtest filter of the suites to take ("" for all)
#   split        suites registered test by test
#   timeout      seconds per registered test
#   environment  ENVIRONMENT property of every registered test
#   heavyCost    COST of the split tests, so a fresh run starts them first
#   heavyLabel   LABELS of the split tests (`ctest -LE heavy` leaves them out of a quick run)

cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
set(listArgs --gtest_list_tests)
if(filter)
    list(APPEND listArgs "--gtest_filter=${filter}")
endif()
execute_process(COMMAND "${exe}" ${listArgs} OUTPUT_VARIABLE listing RESULT_VARIABLE listResult
    TIMEOUT 120)
if(NOT listResult EQUAL 0)
    # The listing failed: a test that runs the listing again shows why.
    add_test("${prefix}ListingOf_${exe}" "${exe}" ${listArgs})
    set_tests_properties("${prefix}ListingOf_${exe}" PROPERTIES ENVIRONMENT "${environment}")
    cmake_policy(POP)
    return()
endif()

# Lines are "Suite." (with "  # TypeParam = ..." for typed suites) and "  Test" (with "  # GetParam() =
# ..." for parameterised ones). The comments may hold any character, list separators and brackets
# among them, so they go before the text is split into lines.
string(REGEX REPLACE "[ ]+#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suite "")
set(suites "")
foreach(line IN LISTS lines)
    if(line MATCHES "^Running main\\(\\)" OR line STREQUAL "")
        continue()
    endif()
    if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "^DISABLED_")
            list(APPEND suites "${suite}")
        endif()
        set(tests_${suite} "")
    elseif(line MATCHES "^  +([^ ]+)$")
        set(test "${CMAKE_MATCH_1}")
        if(NOT test MATCHES "^DISABLED_")
            list(APPEND tests_${suite} "${test}")
        endif()
    endif()
endforeach()

# A suite whose every test skipped prints no passed test; such a run is reported as skipped. A suite
# with some tests skipped passes, and its output names them.
set(suiteSkipped "\\[  PASSED  \\] 0 tests")
foreach(suite IN LISTS suites)
    if(NOT tests_${suite})
        continue()
    endif()
    # Typed and parameterised suites ("Variants/MorphologyRowsCardTest", "Typed/0") are split on their
    # base name as well.
    string(REGEX REPLACE "/[0-9]+$" "" baseName "${suite}")
    string(REGEX REPLACE "^[^/]*/" "" baseName "${baseName}")
    if(suite IN_LIST split OR baseName IN_LIST split)
        foreach(test IN LISTS tests_${suite})
            set(name "${prefix}${suite}.${test}")
            add_test("${name}" "${exe}" "--gtest_filter=${suite}.${test}")
            set_tests_properties("${name}" PROPERTIES TIMEOUT "${timeout}" COST "${heavyCost}"
                LABELS "${heavyLabel}" SKIP_REGULAR_EXPRESSION "${suiteSkipped}" ENVIRONMENT "${environment}")
        endforeach()
    else()
        set(name "${prefix}${suite}")
        add_test("${name}" "${exe}" "--gtest_filter=${suite}.*")
        set_tests_properties("${name}" PROPERTIES TIMEOUT "${timeout}"
            SKIP_REGULAR_EXPRESSION "${suiteSkipped}" ENVIRONMENT "${environment}")
    endif()
endforeach()
cmake_policy(POP)
