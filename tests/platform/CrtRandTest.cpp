// The run-time's generator: its known sequence, per-thread state and the seed hook.
#include "CrtRand.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

unsigned seven() {
    return 7;
}

} // namespace

TEST(CrtRandTest, TheRunTimeSequence) {
    // The Microsoft run-time's first values after srand(1), the state of an unseeded thread.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    CrtSrand(1);
    for (int v : expected)
        EXPECT_EQ(CrtRand(), v);
    std::thread([&] {
        for (int v : expected)
            EXPECT_EQ(CrtRand(), v);
    }).join();
}

TEST(CrtRandTest, TheSeedHookReplacesTheTime) {
    CrtSrand(7);
    const int a = CrtRand(), b = CrtRand();
    const CrtSeedHook old = SetCrtSeedHook(&seven);
    CrtSrandTime();
    EXPECT_EQ(CrtRand(), a);
    EXPECT_EQ(CrtRand(), b);
    EXPECT_EQ(SetCrtSeedHook(old), &seven);
    for (int i = 0; i < 1000; ++i) {
        const int v = CrtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kCrtRandMax);
    }
}
