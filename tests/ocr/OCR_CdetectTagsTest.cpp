// The tag store: growth, queries, the mark-below flag, the two-dot split and the majority pass; and the
// OCR records that hold bounded tables.
#include "OCR_CdetectTags.h"

#include "CContours.h"
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

RECT rc(LONG l, LONG t, LONG r, LONG b) {
    return RECT{l, t, r, b};
}

void add(OCR_CdetectTags& s, RECT box, uint8_t kind, uint8_t active = 1, uint8_t flag = 0) {
    s.AddTag(1, &box, active, flag, kind, 0, -1, -1);
}

} // namespace

TEST(OCR_CdetectTagsTest, GrowsBy128AndKeepsRecords) {
    OCR_CdetectTags s;
    EXPECT_EQ(s.GetCapacity(), 0);
    s.ClearTags(); // never held a record
    for (int i = 0; i < 129; ++i)
        add(s, rc(i, 0, i + 3, 5), 2);
    EXPECT_EQ(s.GetCount(), 129);
    EXPECT_EQ(s.GetCapacity(), 256);
    for (int i = 0; i < 129; ++i)
        ASSERT_EQ(s.GetTags()[i].box.left, i);
    s.ClearTags();
    EXPECT_EQ(s.GetCapacity(), 0);
    add(s, rc(0, 0, 1, 1), 2);
    EXPECT_EQ(s.GetCapacity(), 128);
}

TEST(OCR_CdetectTagsTest, EmptyStoreAnswersFalse) {
    OCR_CdetectTags s;
    const RECT ch = rc(10, 10, 20, 30);
    int kind = -1;
    EXPECT_FALSE(s.HasAnyMark(&ch));
    EXPECT_FALSE(s.HasMarkBelow(&ch, -1, false));
    EXPECT_FALSE(s.HasHatMark(&ch, 3));
    EXPECT_FALSE(s.FindFieldDotMark(1, &ch, &kind));
    EXPECT_EQ(kind, -1);
    s.SelectMajorityTags();
    s.SplitDoubleDotTags(1, &ch, nullptr, 0, 1.0f);
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(OCR_CdetectTagsTest, QueriesByKindAndActivity) {
    OCR_CdetectTags s;
    const RECT ch = rc(10, 10, 20, 30);
    add(s, rc(12, 4, 18, 12), kTagHat);
    EXPECT_TRUE(s.HasHatMark(&ch, 3));
    EXPECT_TRUE(s.HasHatMark(&ch, 9));
    add(s, rc(12, 4, 18, 12), kTagDiaeresis, 0);
    EXPECT_FALSE(s.HasDiaeresisMark(&ch)); // inactive
    add(s, rc(12, 4, 18, 12), kTagRing);
    EXPECT_TRUE(s.HasRingMark(&ch));
    EXPECT_TRUE(s.HasDotOrRingMark(&ch));
    EXPECT_FALSE(s.HasDiaeresisMark(&ch));
}

// The tag finder stores a cedilla below a letter with the mark-below flag and without the mark-above
// flag; the query for marks below must see it.
TEST(OCR_CdetectTagsTest, MarkBelowFlagIsSeenByHasMarkBelow) {
    OCR_CdetectTags s;
    const RECT letter = rc(20, 10, 30, 30);
    add(s, rc(23, 22, 28, 36), kTagSetAside, 0, 1);
    EXPECT_TRUE(s.HasMarkBelow(&letter, -1, false));
    EXPECT_FALSE(s.HasAnyMark(&letter)); // not a mark above
    const RECT other = rc(60, 10, 70, 30);
    EXPECT_FALSE(s.HasMarkBelow(&other, -1, false));
    // A record with neither flag takes no part.
    OCR_CdetectTags t;
    add(t, rc(23, 22, 28, 36), kTagSetAside, 0, 0);
    EXPECT_FALSE(t.HasMarkBelow(&letter, -1, false));
}

TEST(OCR_CdetectTagsTest, MajorityPass) {
    struct Case {
        const char* name;
        std::vector<uint8_t> kinds;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"3 and 9 keep", {3, 9}, {3, 9}},
        {"3 3 9 become 3", {3, 3, 9}, {3, 3, 3}},
        {"9 9 3 3 tie to lower", {9, 9, 3, 3}, {3, 3, 3, 3}},
        {"kind 8 takes no part", {3, 8, 9}, {3, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_CdetectTags s;
        for (size_t i = 0; i < c.kinds.size(); ++i)
            add(s, rc(10, 10, 20, 60), c.kinds[i], i % 2 ? 0 : 1); // inactive records vote too
        s.SelectMajorityTags();
        for (size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(s.GetTags()[i].kind, c.expected[i]) << i;
    }
    // Boxes that overlap only within the 30 pixels above their bottoms form no group.
    OCR_CdetectTags s;
    add(s, rc(10, 10, 20, 45), 3);
    add(s, rc(10, 15, 20, 45), 9);
    add(s, rc(10, 15, 20, 45), 9);
    s.SelectMajorityTags();
    EXPECT_EQ(s.GetTags()[0].kind, 3);
}

TEST(OCR_CdetectTagsTest, SplitsTwoDotsOverTwoGlyphs) {
    // Use the global store's buffer 0 for the dot spots.
    mainContours.Heap_Clear(0);
    SPOT_INFO* sp = mainContours.pSpots[0];
    ASSERT_NE(sp, nullptr);
    std::memset(sp, 0, 2 * sizeof(SPOT_INFO));
    sp[0].Left = 30, sp[0].Right = 32, sp[0].Top = 5, sp[0].Bottom = 7;
    sp[1].Left = 40, sp[1].Right = 42, sp[1].Top = 5, sp[1].Bottom = 7;
    mainContours.nSpots[0] = 2;
    const RECT field = rc(20, 0, 120, 40);
    // Glyph columns map to image columns at left + 20 - 14.
    const OCR_RES glyphs[] = {
        {'a', 1, 0, 0, 10, 30}, {'b', 1, 20, 0, 30, 30}, {'c', 1, 31, 0, 40, 30}, {'d', 1, 41, 0, 50, 30}};
    for (int sameGlyph = 0; sameGlyph < 2; ++sameGlyph) {
        SCOPED_TRACE(sameGlyph);
        OCR_CdetectTags s;
        if (sameGlyph)
            sp[1].Left = 31, sp[1].Right = 32;
        const RECT box = rc(29, 4, 43, 40);
        s.AddTag(7, &box, 1, 0, kTagDiaeresis, 0, 0, 1);
        s.SplitDoubleDotTags(7, &field, glyphs, 4, 1.0f);
        if (sameGlyph) {
            EXPECT_EQ(s.GetCount(), 1);
            EXPECT_EQ(s.GetTags()[0].kind, kTagDiaeresis);
        } else {
            ASSERT_EQ(s.GetCount(), 2);
            EXPECT_EQ(s.GetTags()[0].kind, kTagDot);
            EXPECT_EQ(s.GetTags()[0].box.left, 29);
            EXPECT_EQ(s.GetTags()[0].box.right, 33);
            EXPECT_EQ(s.GetTags()[1].kind, kTagDot);
            EXPECT_EQ(s.GetTags()[1].spot, 1);
            EXPECT_EQ(s.GetTags()[1].box.left, 39);
        }
    }
    mainContours.nSpots[0] = 0;
}

TEST(OcrRecordsTest, MicrBandsAndAreaMembersAreBounded) {
    MICR_AOI m;
    for (int i = 0; i < 6; ++i)
        m.AddBand(rc(0, i * 100, 50, i * 100 + 20));
    EXPECT_EQ(m.nBands, 5);
    m.AddBand(rc(10, 5, 80, 25)); // overlaps the first band: merged
    EXPECT_EQ(m.nBands, 5);
    EXPECT_EQ(m.bands[0].right, 80);

    RECT_AOI a{};
    int added = 0;
    for (int i = 0; i < 40; ++i)
        added += AddAoiMember(a, i);
    EXPECT_EQ(added, 32);
    EXPECT_EQ(a.nMembers, 32);
    EXPECT_FALSE(AddAoiMember(a, 300));

    OCR_SEG_RESULTS seg; // glyph count 0: nothing to release
    EXPECT_EQ(seg.nGlyphs, 0);
    EXPECT_EQ(seg.pGlyphs, nullptr);
}
