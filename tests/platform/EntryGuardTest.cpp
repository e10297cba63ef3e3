// The catch-all of the exported entry points: results, the trace text and the floating-point status.
#include "EntryGuard.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <stdexcept>
#include <string>

namespace {

// The guard's text is compared whole, so the spacing here must match exactly. __TIMESTAMP__ is the
// modification time of the source being compiled, which is why the text is built in the same file
// as the guarded calls.
std::string expectedTrace(int line, const char* operation) {
    return "Exception On File:EntryGuardTest.cpp   Line:" + std::to_string(line) +
           "   Modify:" + __TIMESTAMP__ + "   Description:" + operation + "\n";
}

} // namespace

TEST(EntryGuardTest, ResultPassesThroughWithoutTrace) {
    TraceCapture trace;
    EXPECT_EQ(QUINDLE_GUARDED_ENTRY("Plain", -2, [] { return 7; }), 7);
    int calls = 0;
    QUINDLE_GUARDED_ENTRY_VOID("PlainVoid", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(trace.text(), "");
}

TEST(EntryGuardTest, ExceptionsAreTracedAndGiveTheErrorResult) {
    struct Case {
        const char* name;
        void (*thrower)();
    };
    const Case cases[] = {
        {"framework exception", [] { AfxThrowMemoryException(); }},
        {"standard exception", [] { throw std::runtime_error("boom"); }},
        {"anything", [] { throw 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture trace;
        // Flags are raised beforehand; otherwise the check for a cleared status could pass without
        // the guard doing anything.
        std::feraiseexcept(FE_DIVBYZERO | FE_INEXACT);
        // Gives the number of the line below, where the guard is expanded; a line put between the
        // two would break the comparison.
        const int line = __LINE__ + 1;
        const int result = QUINDLE_GUARDED_ENTRY("Some_Op", -2, [&] {
            c.thrower();
            // Never reached, as each thrower throws, but it makes the lambda return int, and 0
            // differs from the error result -2.
            return 0;
        });
        EXPECT_EQ(result, -2);
        EXPECT_EQ(trace.text(), expectedTrace(line, "Some_Op"));
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << "the floating-point status is cleared";

        // Without this the first report would still stand before the second in the compared text.
        trace.clear();
        const int voidLine = __LINE__ + 1;
        QUINDLE_GUARDED_ENTRY_VOID("Other:ImportFile", [&] { c.thrower(); });
        EXPECT_EQ(trace.text(), expectedTrace(voidLine, "Other:ImportFile"));
    }
}
