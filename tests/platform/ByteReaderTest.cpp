// Checked reads of file bytes: values at offsets in either byte order, and a cursor over little-endian
// fields that fails for good at the first read past the end.
#include "ByteReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using quindle::detail::ByteCursor;
using quindle::detail::ByteReader;

namespace {

const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x80, 0x3F};

} // namespace

TEST(ByteReaderTest, ValuesAtOffsetsInEitherOrder) {
    const ByteReader little(kBytes, sizeof(kBytes), false), big(kBytes, sizeof(kBytes), true);
    EXPECT_EQ(little.get(0, 2), 0x0201u);
    EXPECT_EQ(big.get(0, 2), 0x0102u);
    EXPECT_EQ(little.get(1, 3), 0x040302u);
    EXPECT_EQ(big.get(4, 4), 0x05060708u);
    EXPECT_EQ(little.get(0, 8), 0x0807060504030201u);
    EXPECT_TRUE(little.has(12, 0));
    EXPECT_TRUE(little.has(8, 4));
    EXPECT_FALSE(little.has(9, 4));
    EXPECT_FALSE(little.has(13, 0));
    EXPECT_FALSE(little.has(4, UINT64_MAX)) << "a length that would wrap the offset";
}

TEST(ByteCursorTest, FieldsReadInTurnUntilTheFirstShortRead) {
    ByteCursor in(kBytes, sizeof(kBytes));
    EXPECT_EQ(in.u8(), 0x01);
    EXPECT_EQ(in.u16(), 0x0302);
    EXPECT_EQ(in.i16(), 0x0504);
    EXPECT_EQ(in.u8(), 0x06);
    EXPECT_EQ(in.get<uint16_t>(), 0x0807);
    EXPECT_EQ(in.left(), 4u);
    EXPECT_TRUE(in.fits(2, 2));
    EXPECT_FALSE(in.fits(5, 1));
    EXPECT_TRUE(in.fits(1000, 0));
    EXPECT_FLOAT_EQ(in.f32(), 1.0f);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.left(), 0u);
    EXPECT_TRUE(in.skip(0));
    EXPECT_NE(in.take(0), nullptr);

    EXPECT_EQ(in.u8(), 0) << "past the end";
    EXPECT_TRUE(in.failed());
    EXPECT_FALSE(in.skip(0)) << "a failed cursor stays failed";
    EXPECT_EQ(in.take(0), nullptr);
    EXPECT_FALSE(in.fits(0, 1));
}

TEST(ByteCursorTest, ShortReadsFailAndSpendNothing) {
    struct Case {
        const char* name;
        size_t before; // bytes skipped first
        int read;      // 0 u32, 1 i32, 2 bytes(5), 3 need(5), 4 take(5), 5 skip(5)
    };
    const Case cases[] = {
        {"u32 of three bytes", 9, 0}, {"i32 of one byte", 11, 1}, {"five bytes of four", 8, 2},
        {"need of four", 8, 3},       {"take of four", 8, 4},     {"skip of four", 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteCursor in(kBytes, sizeof(kBytes));
        ASSERT_TRUE(in.skip(c.before));
        const size_t left = in.left();
        uint8_t out[5] = {9, 9, 9, 9, 9};
        switch (c.read) {
        case 0:
            EXPECT_EQ(in.u32(), 0u);
            break;
        case 1:
            EXPECT_EQ(in.i32(), 0);
            break;
        case 2:
            EXPECT_FALSE(in.bytes(out, sizeof(out)));
            for (uint8_t b : out)
                EXPECT_EQ(b, 0) << "a short copy leaves zeros";
            break;
        case 3:
            EXPECT_FALSE(in.need(5));
            break;
        case 4:
            EXPECT_EQ(in.take(5), nullptr);
            break;
        default:
            EXPECT_FALSE(in.skip(5));
        }
        EXPECT_TRUE(in.failed());
        EXPECT_EQ(in.left(), left);
        EXPECT_EQ(in.u8(), 0) << "a byte that is there is not read after the failure";
    }
}

TEST(ByteCursorTest, NoBytesAndAnExplicitFailure) {
    ByteCursor none(nullptr, 100);
    EXPECT_EQ(none.left(), 0u) << "a missing buffer has no bytes, whatever its size";
    EXPECT_EQ(none.u16(), 0);
    EXPECT_TRUE(none.failed());

    ByteCursor in(kBytes, sizeof(kBytes));
    in.fail();
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.u8(), 0);
    EXPECT_EQ(in.left(), sizeof(kBytes));
}
