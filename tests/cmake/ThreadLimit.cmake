# The tests run side by side, one per core: libtesseract (read directly, through the hosts or through the
# engine stand-ins) and the orientation vote then run one OpenMP thread in each test process instead of a
# team per core, so that a plain `ctest -jN` puts no more threads on the machine than the tests it runs.
# The suites of the test program are given the limit as they are listed (SuiteTests.cmake); the tests
# added in a folder's CMakeLists.txt get it from this function, called at the end of that file.
function(quindle_limit_test_threads)
    get_property(names DIRECTORY PROPERTY TESTS)
    foreach(name IN LISTS names)
        set_property(TEST "${name}" APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
    endforeach()
endfunction()
