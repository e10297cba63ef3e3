// Latin tag clearing: the diaeresis made consistent, dots redrawn with and without a gap row, marks
// below cut at the base line, and accepted marks painted from their own buffers.
#include "CContours.h"

#include "ChainLocFixtures.h"
#include "OCR_CdetectTags.h"

#include <gtest/gtest.h>

using namespace chainloc_fixtures;

namespace {

// The casts are needed because braces refuse to narrow an int. Values must fit the field types, as
// larger ones would be cut silently.
TAG_CANDIDATE cand(int buf, int kind, int mark, int chr, int l, int t, int r, int b) {
    return TAG_CANDIDATE{
        static_cast<UINT8>(buf),
        static_cast<UINT8>(kind),
        static_cast<UINT16>(mark),
        static_cast<UINT16>(chr),
        {static_cast<INT16>(l), static_cast<INT16>(t), static_cast<INT16>(r), static_cast<INT16>(b)}};
}

// An even grey of 100, so a pixel still at 100 later on was not painted.
CImage field(int w, int h) {
    CImage img(w, h, 8);
    img.Set(100);
    return img;
}

} // namespace

TEST(CContours_LatinTagsTest, DiaeresisTakesOverlappingMarks) {
    // The tag list is shared by the whole process, so records left by another test would spoil the
    // count below.
    g_detectTags.ClearTags();
    auto store = makeStore();
    store->tagCands[0] = cand(0, kTagDiaeresis, 1, 9, 20, 20, 30, 26);
    // Same letter (9) as the first mark and overlapping it in columns 24..30, so it becomes part
    // of the diaeresis. The third mark has another letter and lies apart, so it keeps its kind.
    store->tagCands[1] = cand(0, kTagAcute, 2, 9, 24, 18, 34, 24);
    store->tagCands[2] = cand(0, kTagAcute, 3, 8, 50, 18, 56, 24);
    store->nTagCands = 3;
    CImage img = field(80, 60);
    store->ClearLatinUpperTags2(4, img, 0, 0, true, 0, 1.0f);
    EXPECT_EQ(store->tagCands[1].Kind, kTagDiaeresis);
    EXPECT_EQ(store->tagCands[2].Kind, kTagAcute);
    // The two marks yield one record whose box spans both, columns 20..34. The check is fatal
    // because the next line reads the first record.
    ASSERT_EQ(g_detectTags.GetCount(), 1);
    const TAG_INFO& t = g_detectTags.GetTags()[0];
    EXPECT_EQ(t.kind, kTagDiaeresis);
    EXPECT_EQ(t.box.left, 20);
    EXPECT_EQ(t.box.right, 34);
    EXPECT_EQ(t.box.bottom, 56);
    EXPECT_EQ(t.spot, 1);
    EXPECT_EQ(t.spot2, 2);
    // Pairs only: the two-dot marks are painted, the acute is not.
    EXPECT_EQ(*img.GetPtrXY(25, 22), 252);
    EXPECT_EQ(*img.GetPtrXY(53, 20), 100);
    g_detectTags.ClearTags();
}

TEST(CContours_LatinTagsTest, DotIsRedrawnWithGapRowOnlyWhenClose) {
    struct Case {
        const char* name;
        int letterTop;
        bool gap;
    };
    const Case cases[] = {{"touching its stem", 27, true}, {"five rows above", 31, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SpotFactory f(*store, 1);
        // The dot ends at row 26, so a letter top of 27 leaves no free row between them, while 31
        // leaves rows 27..30.
        const int dot = f.rect(23, 22, 26, 26), letter = f.rect(22, c.letterTop, 27, 50);
        store->tagCands[0] = cand(1, kTagDot, dot, letter, 22, 21, 27, 27);
        store->nTagCands = 1;
        CImage img = field(60, 60);
        store->ClearLatinUpperTags2(4, img, 0, 0, false, 0, 1.0f);
        // Centre (24, 24): the 5 x 5 square less its corners centred on (23, 24).
        EXPECT_EQ(*img.GetPtrXY(23, 24), 33);
        EXPECT_EQ(*img.GetPtrXY(21, 23), 33);
        EXPECT_EQ(*img.GetPtrXY(21, 22), 100); // a corner
        // Row 27 lies just below the redrawn dot, whose last row is 26. The value 254 marks the
        // cleared gap, as opposed to 33 for the dot itself.
        EXPECT_EQ(*img.GetPtrXY(24, 27), c.gap ? 254 : 100);
        EXPECT_EQ(*img.GetPtrXY(28, 28), c.gap ? 254 : 100);
    }
}

TEST(CContours_LatinTagsTest, MarkBelowIsCutAtTheBaseLine) {
    auto store = makeStore();
    store->lowTagCands[0] = cand(0, kTagSetAside, 0, 0, 20, 45, 30, 60);
    // Its mapped box would cover columns 35..45, so the untouched pixel at (40, 50) shows that
    // kind 0 is skipped.
    store->lowTagCands[1] = cand(0, 0, 0, 0, 40, 45, 50, 60); // withdrawn
    store->nLowTagCands = 2;
    CImage img = field(60, 58);
    store->ClearLatinLowerTags2(0, img, 5, 2, false, 52, 1.0f);
    // Box mapped to columns 15..25, rows 43..57 (clipped); cut from row 52 - 2 - 1 = 49.
    EXPECT_EQ(*img.GetPtrXY(20, 48), 100);
    EXPECT_EQ(*img.GetPtrXY(20, 49), 252);
    EXPECT_EQ(*img.GetPtrXY(25, 57), 252);
    EXPECT_EQ(*img.GetPtrXY(26, 50), 100);
    EXPECT_EQ(*img.GetPtrXY(40, 50), 100);
}

TEST(CContours_LatinTagsTest, ClearLatineTagsReadsEachCandidateFromItsOwnBuffer) {
    auto store = makeStore();
    SpotFactory f0(*store, 0);
    const int wrong = f0.rect(40, 40, 44, 44); // same index in buffer 0
    SpotFactory f2(*store, 2);
    const int mark = f2.rect(10, 10, 13, 12);
    // The test works only if both spots have the same index: a lookup in buffer 0 would then paint
    // (42, 42) instead of the mark.
    ASSERT_EQ(wrong, mark);
    store->pSpots[2][mark].Flags |= 3u << 16; // accepted mark
    store->tagCands[0] = cand(2, kTagAcute, mark, mark, 9, 9, 14, 13);
    store->nTagCands = 1;
    CImage img = field(60, 60);
    store->ClearLatineTags(img, 0);
    EXPECT_EQ(*img.GetPtrXY(11, 11), 250);
    EXPECT_EQ(*img.GetPtrXY(42, 42), 100);
    // The old state must be cleared first, since setting 1 on top of 3 would leave 3 and the mark
    // would still count as accepted.
    store->pSpots[2][mark].Flags &= ~SF_UPTAG;
    store->pSpots[2][mark].Flags |= 1u << 16; // only a candidate: kept
    CImage img2 = field(60, 60);
    store->ClearLatineTags(img2, 2);
    EXPECT_EQ(*img2.GetPtrXY(11, 11), 100);
}

TEST(CContours_LatinTagsTest, ConnectedAcuteOverACapital) {
    g_detectTags.ClearTags();
    auto store = makeStore();
    CImage img = field(40, 40);
    // Replaces the grey of 100 with bright paper, so that the stroke of 20 stands out clearly.
    img.Set(230);
    // A stroke climbing to the right from the capital's top (row 20) for eight rows.
    for (int k = 0; k < 8; ++k)
        for (int d = 0; d < 2; ++d)
            *img.GetPtrXY(10 + k + d, 18 - k) = 20;
    store->ClearLatineUpperConnectedTags(3, img, 0, 0, false, 1, 20);
    ASSERT_EQ(g_detectTags.GetCount(), 1);
    EXPECT_EQ(g_detectTags.GetTags()[0].kind, kTagAcute);
    // This pixel belonged to the stroke (k = 2, d = 0), so 252 shows that the ink itself was
    // painted over.
    EXPECT_EQ(*img.GetPtrXY(12, 16), 252);
    g_detectTags.ClearTags();
}
