// The check of a fuzz target: a broken promise aborts, which libFuzzer reports as a crash with the
// input that caused it (and the seed runner of the regular build as a failed test).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void checkFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace fuzz

// A macro, so that the message shows the condition as written and where it stands.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::fuzz::checkFailed(#condition, __FILE__, __LINE__);                                             \
    } while (false)
