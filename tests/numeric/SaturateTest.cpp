// Narrowing to the 16-bit fields of the records: values beyond the range stay at its ends.
#include "numeric/Saturate.h"

#include <gtest/gtest.h>

#include <climits>

TEST(SaturateTest, ValuesBeyondSixteenBitsStayAtTheEnds) {
    struct Case {
        const char* name;
        long long v;
        int16_t expect;
    };
    const Case cases[] = {
        {"zero", 0, 0},
        {"inside", -1234, -1234},
        {"largest", 32767, 32767},
        {"one past the largest", 32768, 32767},
        {"smallest", -32768, -32768},
        {"one below the smallest", -32769, -32768},
        {"a wide image's column", 70000, 32767},
        {"an int's end", INT_MAX, 32767},
        {"a long long's end", LLONG_MIN, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quindle::saturateToInt16(c.v), c.expect);
    }
}
