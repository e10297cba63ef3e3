// Global objects given QUINDLE_INIT_ORDER priorities are constructed in priority order across files,
// whatever their link order: this file is linked before tests/support/InitOrderProbe.cpp, and its probes
// have the later priorities.
#include "InitOrder.h"
#include "support/InitOrderProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

InitOrderProbe cameraProbe QUINDLE_INIT_ORDER(QUINDLE_ORDER_CAMERA)("test:camera");
InitOrderProbe identifyProbe QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY)("test:identify");
InitOrderProbe unorderedProbe("test:unordered");

} // namespace

TEST(InitOrderTest, PrioritiesDecideOverLinkOrder) {
    const std::vector<std::string>& log = initOrderLog();
    const std::vector<std::string> ordered(log.begin(), std::find(log.begin(), log.end(), "test:unordered"));
    EXPECT_EQ(ordered, (std::vector<std::string>{"support:contours", "test:identify", "support:identify+1",
                                                 "test:camera"}));

    // Objects without a priority come after all others, in link order. That this file's comes first
    // shows the link order the priorities above had to overturn; if the build ever links the files the
    // other way round, the check above no longer proves anything and this one says so.
    const auto here = std::find(log.begin(), log.end(), "test:unordered");
    const auto there = std::find(log.begin(), log.end(), "support:unordered");
    ASSERT_NE(here, log.end());
    ASSERT_NE(there, log.end());
    EXPECT_LT(here, there) << "test files are no longer linked before tests/support files";
    EXPECT_EQ(log.size(), 6u);
}
