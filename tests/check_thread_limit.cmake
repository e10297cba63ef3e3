# Checks that every test ctest runs in this build tree, whether listed from a test program, discovered
# by GoogleTest or added by a CMakeLists.txt, runs with OMP_THREAD_LIMIT=1 in its environment, so that a
# plain `ctest -jN` runs as scripts/run_tests.sh does. The shell's own limit is taken away first: the
# listing must not depend on it.
set(ENV{OMP_THREAD_LIMIT})
execute_process(COMMAND ${CTEST} --show-only -V WORKING_DIRECTORY ${BUILD_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest --show-only failed (${rc}): ${err}")
endif()
# Each test is listed as "<n>: Test command: ...", "<n>: Environment variables: " followed by a line
# "<n>:  NAME=value" per variable, and last "  Test  #<n>: <name>". Command lines may hold list
# separators, which go before the text is split into lines.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
set(unlimited "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+):  OMP_THREAD_LIMIT=1$")
        set(limited_${CMAKE_MATCH_1} TRUE)
    elseif(line MATCHES "^  Test +#([0-9]+): (.*)$")
        math(EXPR count "${count} + 1")
        if(NOT limited_${CMAKE_MATCH_1})
            list(APPEND unlimited "${CMAKE_MATCH_2}")
        endif()
    endif()
endforeach()
if(count LESS 2)
    message(FATAL_ERROR "ctest listed ${count} tests:\n${listing}")
endif()
if(unlimited)
    list(JOIN unlimited "\n  " names)
    message(FATAL_ERROR "of ${count} tests, these run without OMP_THREAD_LIMIT=1:\n  ${names}")
endif()
message("${count} tests, each with OMP_THREAD_LIMIT=1")
