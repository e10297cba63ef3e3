// The clipboard's bitmap as other processes read it, and the check of a packed bitmap's bytes.
#include "SharedClipboard.h"
#include "ClipBoard.h"
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quindle::clipboard;

namespace {

// Builds a packed bitmap: a 40-byte header, a colour table of 4-byte entries, then pixelBytes zero
// bytes. Nothing is padded here, so the caller passes the total with each row already rounded up
// to 4 bytes.
std::vector<uint8_t> dibOf(int32_t width, int32_t height, uint16_t bits, uint32_t colours,
                           size_t pixelBytes) {
    // A count of 0 means a full table up to 8 bits: 8 gives 256 entries, while 24 gives none.
    const uint32_t entries = colours ? colours : (bits <= 8 ? 1u << bits : 0u);
    std::vector<uint8_t> d(40 + 4 * size_t(entries) + pixelBytes, 0);
    // Stores the value low byte first, whatever the host's byte order or the alignment of the
    // offset.
    const auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            d[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 40, 4);
    put(4, static_cast<uint32_t>(width), 4);
    // A negative height keeps its two's complement bits, which is how a top-down bitmap is marked.
    put(8, static_cast<uint32_t>(height), 4);
    put(12, 1, 2);
    put(14, bits, 2);
    // The count is stored as passed, so a 0 stays in the header although 256 entries follow, and
    // the parser has to derive the number.
    put(32, colours, 4);
    return d;
}

} // namespace

TEST(SharedClipboardTest, TheCopiedImageIsReadBackAsTheSameBitmapAndAnEmptyClipboardHasNone) {
    CImage img = fixtures::noise(9, 5, 8, 3);
    CopyImage2ClipBoard(img);
    std::vector<uint8_t> shared;
    ASSERT_TRUE(ReadSharedClipboard(shared));
    HGLOBAL block = dib();
    ASSERT_NE(block, nullptr);
    // Equal sizes are asserted first, because memcmp would otherwise read past the shorter block.
    ASSERT_EQ(shared.size(), GlobalSize(block));
    EXPECT_EQ(std::memcmp(shared.data(), GlobalLock(block), shared.size()), 0);
    GlobalUnlock(block);
    DibView v;
    ASSERT_TRUE(ParsePackedDib(shared.data(), shared.size(), v));
    EXPECT_EQ(v.width, 9);
    EXPECT_EQ(v.height, 5);
    EXPECT_EQ(v.bitCount, 8);
    EXPECT_EQ(v.paletteEntries, 256);
    EXPECT_EQ(v.Row(0)[0], img.GetPtrXY(0, 0)[0]) << "rows counted from the top";

    // The second image is far larger than the first, so the shared copy must grow, and the vector
    // is reused with its old content.
    CImage bigger = fixtures::noise(300, 200, 24, 4);
    CopyImage2ClipBoard(bigger);
    ASSERT_TRUE(ReadSharedClipboard(shared));
    ASSERT_TRUE(ParsePackedDib(shared.data(), shared.size(), v));
    EXPECT_EQ(v.width, 300);

    // The vector still holds the last bitmap here, so the failed read must also clear it.
    empty();
    EXPECT_FALSE(ReadSharedClipboard(shared));
    EXPECT_TRUE(shared.empty());
}

TEST(SharedClipboardTest, ABitmapIsTakenOnlyWhenItsBytesHoldIt) {
    // Rows round up to 4 bytes: 3 pixels of 8 bits take 4, so two rows need 8 and 7 is a row
    // short. The huge case needs about 3 * 2^40 pixel bytes, which does not fit 32-bit arithmetic.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"8-bit, palette and rows", dibOf(3, 2, 8, 0, 8), true},
        {"24-bit top-down", dibOf(2, -2, 24, 0, 16), true},
        {"1-bit with two colours", dibOf(9, 1, 1, 2, 4), true},
        {"a row short", dibOf(3, 2, 8, 0, 7), false},
        {"palette cut", std::vector<uint8_t>(500, 0), false},
        {"more colours than the depth has", dibOf(3, 1, 4, 17, 4), false},
        {"zero width", dibOf(0, 2, 8, 0, 8), false},
        {"zero height", dibOf(3, 0, 8, 0, 8), false},
        {"16 bits", dibOf(2, 1, 16, 0, 4), false},
        {"huge", dibOf(1 << 20, 1 << 20, 24, 0, 16), false},
        {"header only", std::vector<uint8_t>(39, 0), false},
    };
    // Index 4 is the cut palette, so a case inserted above it must shift this index. The full
    // table would end at 40 + 1024 = 1064 bytes, and 500 ends inside it.
    cases[4].bytes = dibOf(3, 2, 8, 0, 0);
    cases[4].bytes.resize(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibView v;
        EXPECT_EQ(ParsePackedDib(c.bytes.data(), c.bytes.size(), v), c.ok);
    }
    std::vector<uint8_t> compressed = dibOf(3, 2, 8, 0, 8);
    // Offset 16 is the low byte of the header's compression field. The bitmap is otherwise the
    // accepted first case, so the refusal comes from this byte alone.
    compressed[16] = 1;
    DibView v;
    EXPECT_FALSE(ParsePackedDib(compressed.data(), compressed.size(), v));
}
