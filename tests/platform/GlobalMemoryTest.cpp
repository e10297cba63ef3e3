// Movable memory blocks: zero-filled, sized, and refused when the size cannot be had.
#include "WinTypes.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(GlobalMemoryTest, NewBlockIsZeroAndKnowsItsSize) {
    HGLOBAL h = GlobalAlloc(GHND, 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 1000u);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    p[999] = 7;
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}

TEST(GlobalMemoryTest, SizeThatWouldWrapIsRefused) {
    // With the block header added these sizes wrap round to a few bytes; a block that small reported as
    // huge would let its users write far past it.
    for (SIZE_T bytes : {SIZE_MAX, SIZE_MAX - 8, SIZE_MAX - 15}) {
        SCOPED_TRACE(bytes);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
        EXPECT_EQ(h, nullptr);
        GlobalFree(h);
    }
}
