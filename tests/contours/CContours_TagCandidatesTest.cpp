// Tag candidates: a dot over a letter, two dots, a mark too strong to be a tag, the full table, a mark
// below the base line, and the decomposed-character check.
#include "CContours.h"

#include "ChainLocFixtures.h"
#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"

#include <gtest/gtest.h>

using namespace chainloc_fixtures;

namespace {

class TagCandidatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_detectTags.ClearTags();
        m_group = g_docGroup, m_state = g_docState;
        g_docGroup = 0, g_docState = 3; // a state without rules of its own
        store = makeStore();
        factory = std::make_unique<SpotFactory>(*store, 0);
        store->Clear_TagsCandidate();
        img = CImage(200, 100, 24);
        img.Set(220);
    }
    void TearDown() override {
        g_detectTags.ClearTags();
        g_docGroup = m_group, g_docState = m_state;
    }

    // A letter on (l, 30)-(l + 10, 50) and spots with straight direction functions (dots by shape).
    int letter(int l, float grad = 100) { return spot(l, 30, l + 10, 50, grad); }
    int spot(int l, int t, int r, int b, float grad = 100) {
        const int i = factory->rect(l, t, r, b, kOuter, grad);
        SPOT_INFO& s = factory->spot(i);
        s.Level = 1;
        for (int k = 0; k < 64; ++k)
            s.DirAngles[k] = k * 5.625f;
        return i;
    }
    void find(bool above = true, bool below = false) {
        RECT field{10, 28, 190, 52};
        store->Find_RectTagsCandidate(0, 5, img, above, below, field, 30, 50, false, 30);
    }
    unsigned upTag(int s) { return (store->pSpots[0][s].Flags & SF_UPTAG) >> 16; }

    std::unique_ptr<CContours> store;
    std::unique_ptr<SpotFactory> factory;
    CImage img;
    int m_group = -1, m_state = -1;
};

} // namespace

TEST_F(TagCandidatesTest, OneDotOverALetter) {
    const int l = letter(20);
    const int d = spot(24, 24, 26, 26);
    find();
    ASSERT_EQ(store->nTagCands, 1);
    EXPECT_EQ(store->tagCands[0].Kind, kTagDot);
    EXPECT_EQ(store->tagCands[0].MarkSpot, d);
    EXPECT_EQ(store->tagCands[0].CharSpot, l);
    EXPECT_EQ(store->tagCands[0].Box[0], 23);
    EXPECT_EQ(store->tagCands[0].Box[3], 27);
    ASSERT_EQ(g_detectTags.GetCount(), 1);
    const TAG_INFO& t = g_detectTags.GetTags()[0];
    EXPECT_EQ(t.kind, kTagDot);
    EXPECT_EQ(t.box.bottom, 26 + 30); // reaches 30 pixels below the dot
    EXPECT_EQ(t.fieldId, 5);
    EXPECT_EQ(t.spot, d);
    EXPECT_EQ(upTag(d), 1u);
}

TEST_F(TagCandidatesTest, TwoDotsOverOneLetter) {
    letter(20);
    const int d1 = spot(21, 24, 23, 26), d2 = spot(27, 24, 29, 26);
    find();
    ASSERT_EQ(store->nTagCands, 2);
    EXPECT_EQ(upTag(d1), 2u);
    EXPECT_EQ(upTag(d2), 2u);
    // The pair pass meets the pair twice and adds one tag each time, spots exchanged.
    ASSERT_EQ(g_detectTags.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g_detectTags.GetTags()[i].kind, kTagDiaeresis);
        EXPECT_EQ(g_detectTags.GetTags()[i].box.left, 21);
        EXPECT_EQ(g_detectTags.GetTags()[i].box.right, 29);
        EXPECT_EQ(g_detectTags.GetTags()[i].box.bottom, 50); // clipped to the base line
    }
    EXPECT_EQ(g_detectTags.GetTags()[0].spot, d1);
    EXPECT_EQ(g_detectTags.GetTags()[1].spot, d2);
}

TEST_F(TagCandidatesTest, ContrastUnlikeTheLetterIsNoTag) {
    struct Case {
        const char* name;
        float markGrad;
        int expected;
    };
    const Case cases[] = {{"similar", 120, 1}, {"2.5 times stronger", 250, 0}, {"a third", 33, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        letter(20, 100);
        spot(24, 24, 26, 26, c.markGrad);
        find();
        EXPECT_EQ(store->nTagCands, c.expected);
    }
}

TEST_F(TagCandidatesTest, FullTableRecordsNoMoreButFlagsTheSpot) {
    letter(20);
    const int d = spot(24, 24, 26, 26);
    store->nTagCands = CContours::kMaxTagCands;
    find();
    EXPECT_EQ(store->nTagCands, CContours::kMaxTagCands);
    EXPECT_EQ(upTag(d), 1u);
    EXPECT_EQ(g_detectTags.GetCount(), 0);
}

TEST_F(TagCandidatesTest, NeitherSideChangesNothing) {
    letter(20);
    spot(24, 24, 26, 26);
    find(false, false);
    EXPECT_EQ(store->nTagCands, 0);
    EXPECT_EQ(store->nLowTagCands, 0);
    EXPECT_EQ(g_detectTags.GetCount(), 0);
}

TEST_F(TagCandidatesTest, CedillaBelowTheBaseLine) {
    letter(20);
    const int c = spot(23, 52, 26, 56);
    find(false, true);
    ASSERT_EQ(store->nLowTagCands, 1);
    EXPECT_EQ(store->lowTagCands[0].Kind, kTagSetAside);
    EXPECT_EQ((store->pSpots[0][c].Flags & SF_LOWTAG) >> 19, 3u);
    ASSERT_EQ(g_detectTags.GetCount(), 1);
    const TAG_INFO& t = g_detectTags.GetTags()[0];
    EXPECT_EQ(t.kind, kTagSetAside);
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(t.flag, 1);
    // The letter passes find it as a mark below the letter.
    const RECT ch{20, 30, 30, 50};
    EXPECT_TRUE(g_detectTags.HasMarkBelow(&ch, -1, false));
}

TEST_F(TagCandidatesTest, DecomposedCharacter) {
    const int big = letter(20), inner = spot(22, 32, 28, 40), mark = spot(23, 34, 25, 36);
    store->tagCands[0] = {0, kTagAcute, static_cast<UINT16>(mark), static_cast<UINT16>(inner), {}};
    store->nTagCands = 1;
    // The earlier pair lies inside the new letter's box: withdrawn.
    int kind = kTagAcute;
    store->bCheckForDecomposedChar(store->pSpots[0], big, spot(24, 20, 26, 22), kind);
    EXPECT_EQ(kind, kTagAcute);
    EXPECT_EQ(store->tagCands[0].Kind, 0);
    // A new mark inside an earlier letter's box is part of it.
    store->tagCands[0] = {0, kTagAcute, static_cast<UINT16>(mark), static_cast<UINT16>(big), {}};
    store->bCheckForDecomposedChar(store->pSpots[0], inner, mark, kind);
    EXPECT_EQ(kind, 0);
}
