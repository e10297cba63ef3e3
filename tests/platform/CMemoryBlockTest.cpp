// The resizable byte block: kept prefix, zeroed growth, independent copies, and the framework's memory
// exception when storage cannot be had.
#include "CMemoryBlock.h"

#include "MfcExceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Writes first, first + 1 and so on, wrapping at 256. Neighbouring bytes differ, so a shifted or
// truncated copy is noticed.
void fill(CMemoryBlock& b, BYTE first) {
    for (size_t i = 0; i < b.GetSize(); ++i)
        b.GetPtr()[i] = static_cast<BYTE>(first + i);
}

} // namespace

TEST(CMemoryBlockTest, ReallocateKeepsLeadingBytesAndZeroesNewOnes) {
    CMemoryBlock b;
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetPtr(), nullptr);

    b.Reallocate(8);
    ASSERT_EQ(b.GetSize(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(b.GetPtr()[i], 0) << i;
    fill(b, 1);

    b.Reallocate(4096); // large enough that the storage moves
    ASSERT_EQ(b.GetSize(), 4096u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(b.GetPtr()[i], i + 1) << i;
    for (size_t i = 8; i < 4096; ++i)
        ASSERT_EQ(b.GetPtr()[i], 0) << i;

    // Shrinking keeps the front of the block: the bytes were 1, 2, 3 and onwards, so index 2 still
    // holds 3.
    b.Reallocate(3);
    ASSERT_EQ(b.GetSize(), 3u);
    EXPECT_EQ(b.GetPtr()[2], 3);
    // Growing again after a shrink zeroes what the shrink dropped.
    b.Reallocate(6);
    EXPECT_EQ(b.GetPtr()[3], 0);
    EXPECT_EQ(b.GetPtr()[5], 0);

    // Size zero gives the storage up, and the block looks like a default-constructed one, with a
    // null pointer.
    b.Reallocate(0);
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetPtr(), nullptr);
}

TEST(CMemoryBlockTest, CopiesAreIndependent) {
    CMemoryBlock a(16);
    fill(a, 10);

    CMemoryBlock copy(a);
    ASSERT_EQ(copy.GetSize(), 16u);
    // Equal pointers would mean shared storage, and the write to the copy below would then change
    // the original.
    ASSERT_NE(copy.GetPtr(), a.GetPtr());
    copy.GetPtr()[0] = 99;
    EXPECT_EQ(a.GetPtr()[0], 10);

    // The target starts with a size of its own, so assignment has to replace the size as well as
    // the bytes.
    CMemoryBlock assigned(3);
    assigned = a;
    ASSERT_EQ(assigned.GetSize(), 16u);
    EXPECT_EQ(std::memcmp(assigned.GetPtr(), a.GetPtr(), 16), 0);
    assigned.GetPtr()[15] = 0;
    // fill started at 10, so the last of the 16 bytes is 10 + 15 = 25.
    EXPECT_EQ(a.GetPtr()[15], 25);

    CMemoryBlock& self = a;
    // Self-assignment must keep the content; releasing the old storage before copying would
    // destroy the source.
    a = self;
    EXPECT_EQ(a.GetSize(), 16u);
    EXPECT_EQ(a.GetPtr()[15], 25);

    assigned = CMemoryBlock();
    EXPECT_EQ(assigned.GetSize(), 0u);

    CMemoryBlock moved(std::move(a));
    EXPECT_EQ(moved.GetSize(), 16u);
    EXPECT_EQ(a.GetSize(), 0u); // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_EQ(a.GetPtr(), nullptr);
}

TEST(CMemoryBlockTest, FailedAllocationThrowsAndLeavesBlockUnchanged) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on impossible allocation sizes instead of failing them";
#else
    CMemoryBlock b(4);
    fill(b, 5);
    BYTE* before = b.GetPtr();
    bool thrown = false;
    try {
        // Half the address range cannot be allocated, so the request fails on every machine.
        b.Reallocate(SIZE_MAX / 2);
    } catch (CMemoryException* e) {
        thrown = true;
        wchar_t text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, 64));
        EXPECT_STREQ(text, L"Out of memory.");
        // The exception arrives as a pointer, in the framework's manner, and whoever catches it
        // releases it through Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(b.GetSize(), 4u);
    // The old storage may be given up only once the new one is at hand; the same address and the
    // last byte, 5 + 3 = 8, show that it was kept.
    EXPECT_EQ(b.GetPtr(), before);
    EXPECT_EQ(b.GetPtr()[3], 8);
#endif
}

TEST(CMemoryBlockTest, ExceptionMessageFitsTheCallersBuffer) {
    CMemoryException e;
    // The buffer is filled with x and has no terminator, so a message cut without one would not
    // compare equal. Four places hold three letters and the terminator.
    wchar_t text[4] = {L'x', L'x', L'x', L'x'};
    // Starts at a value other than zero so that the call is seen to write it.
    UINT help = 5;
    EXPECT_TRUE(e.GetErrorMessage(text, 4, &help));
    EXPECT_STREQ(text, L"Out");
    EXPECT_EQ(help, 0u);
    // With no room even for a terminator, or with no buffer, the call reports failure.
    EXPECT_FALSE(e.GetErrorMessage(text, 0));
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 10));
}
