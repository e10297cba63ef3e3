// The fixture and locator options shared by the document line tests: the area table is emptied before and
// after each test, and the options write no band images.
#pragma once

#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace aoi_lines {

class AoiTableTest : public ::testing::Test {
protected:
    void SetUp() override { fnQuindle_Init_AOIs(); }
    void TearDown() override { fnQuindle_Init_AOIs(); }
};

// Options with no band images written; value2 and value3 are the orientation result and the output angle
// the locator starts from.
inline ANALYSE_PARAMS QuietOptions(int value2 = 0, float value3 = 0.0f) {
    ANALYSE_PARAMS o;
    std::memset(o.flags, 0, sizeof(o.flags));
    o.flags[4] = true;
    o.value1 = 0;
    o.factor1 = o.factor2 = 1.5f;
    o.value2 = value2;
    o.value3 = value3;
    return o;
}

} // namespace aoi_lines
