// Delimiter search on a drawn text line: dots, colons, commas, semicolons, apostrophes and minus signs
// beside or under a chain of glyph boxes, the clean-up of candidates inside letters, the scale guard,
// the separate-spot rules and the dots painted into glyph images.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"
#include "imaging/ImageFixtures.h"

#include "CImage.h"
#include "QuindleIdentify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using chainloc_fixtures::kOuter;
using chainstage_fixtures::ChainBuilder;

constexpr int kBuf = 1;

float circleDir(int k) {
    return 360.0f - k * 5.625f;
}
float bump(int k, int c, float height) {
    const int d = std::abs(k - c);
    return d >= 4 ? 0.0f : height * (4 - d) / 4.0f;
}
// A comma's outline: the round head with the turns of its tail.
float commaDir(int k) {
    return circleDir(k) + bump(k, 45, 80) - bump(k, 55, 80);
}
float minusDir(int k) {
    if (k < 8)
        return 360.0f;
    if (k < 24)
        return 360.0f - 11.25f * (k - 7);
    if (k < 40)
        return 180.0f;
    if (k < 56)
        return 180.0f - 11.25f * (k - 39);
    return 0.0f;
}

// A line of five glyphs 12 x 20 at (10, 20) with a pitch of 16 (x 10..85, rows 20..39) on a 200 x 80
// page, and helpers that add small spots the way the edge pipeline leaves them.
class FindDelimitersTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = chainloc_fixtures::makeStore();
        b = std::make_unique<ChainBuilder>(*store, kBuf);
        line = b->line(10, 20, 5, 12, 20, 16);
        page = fixtures::constant(200, 80, 220);
    }

    // A small traced spot on the box with the given path length and direction function.
    int mark(int l, int t, int r, int bt, int pathLen, float (*dir)(int), float grad = 100.0f) {
        const int s = b->spots().rect(l, t, r, bt, kOuter, grad);
        SPOT_INFO& sp = b->spot(s);
        sp.PathLen = static_cast<UINT32>(pathLen);
        sp.Level = 1;
        sp.Kind = 0;
        sp.Area = (r - l + 1) * (bt - t + 1);
        for (int k = 0; k < 64; ++k)
            sp.DirAngles[k] = dir(k);
        return s;
    }
    // A round dot of 5 x 5 pixels (box sides 4) with its top-left corner at (x, y).
    int dot(int x, int y) { return mark(x, y, x + 4, y + 4, 12, circleDir); }

    std::vector<int> kinds() {
        std::vector<int> out;
        for (int i = 0; i < store->delimiters[kBuf].count; ++i)
            out.push_back(store->delimiters[kBuf][i].kind);
        return out;
    }
    void run(int scale = 1) { store->MarkDelimitersCandidates(kBuf, page, scale, false, 1.0f); }

    std::unique_ptr<CContours> store;
    std::unique_ptr<ChainBuilder> b;
    int line = -1;
    CImage page;
};

} // namespace

TEST_F(FindDelimitersTest, DotAfterTheLineIsAFullStop) {
    const int s = dot(90, 35);
    run();
    ASSERT_EQ(kinds(), std::vector<int>{19});
    const CAND_SPOT_INFO& d = store->delimiters[kBuf][0];
    EXPECT_EQ(d.spot, s);
    EXPECT_EQ(d.chain, line);
    EXPECT_EQ(d.left, 90);
    EXPECT_EQ(d.top, 35);
    EXPECT_EQ(d.right, 94);
    EXPECT_EQ(d.bottom, 39);
    EXPECT_EQ(d.cx, 92);
    EXPECT_EQ(d.cy, 37);
    EXPECT_EQ(b->spot(s).Kind, 19); // the run's mark is gone
    EXPECT_TRUE(store->LocateDelimiter(kBuf, 86, 20, 100, 39));
}

TEST_F(FindDelimitersTest, StackedDotsGiveAColon) {
    const int top = dot(90, 25), bottom = dot(90, 35);
    run();
    // The upper dot lies nearest the middle of the line, the lower on the base line, and the pair
    // adds a colon with the union box and the mean centre.
    ASSERT_EQ(kinds(), (std::vector<int>{26, 19, 21}));
    const CAND_SPOT_INFO& colon = store->delimiters[kBuf][2];
    EXPECT_EQ(colon.spot, top);
    EXPECT_EQ(colon.top, 25);
    EXPECT_EQ(colon.bottom, 39);
    EXPECT_EQ(colon.cx, 92);
    EXPECT_EQ(colon.cy, (27 + 37) >> 1);
    EXPECT_EQ(colon.chain, line);
    EXPECT_EQ(b->spot(top).Kind, 26);
    EXPECT_EQ(b->spot(bottom).Kind, 19);
}

TEST_F(FindDelimitersTest, DotOverACommaGivesASemicolon) {
    dot(90, 25);
    mark(90, 35, 94, 43, 19, commaDir);
    run();
    EXPECT_EQ(kinds(), (std::vector<int>{26, 22, 23}));
}

TEST_F(FindDelimitersTest, ShapesBesideTheLine) {
    struct Case {
        const char* name;
        int l, t, r, bt, pathLen;
        float (*dir)(int);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"round dot at the base line", 90, 35, 94, 39, 12, circleDir, {19}},
        // Side ratio 4 / 5: a truncating division would make it 0 and lose the dot.
        {"slightly oval dot", 90, 34, 94, 39, 13, circleDir, {19}},
        {"comma below the middle", 90, 35, 94, 43, 19, commaDir, {22}},
        {"apostrophe above the middle", 90, 18, 94, 26, 19, commaDir, {25}},
        {"tall spot with a round outline", 90, 35, 94, 43, 19, circleDir, {}},
        {"minus sign in the middle of the line", 90, 28, 100, 31, 21, minusDir, {24}},
        {"minus shape on the base line", 90, 36, 100, 39, 21, minusDir, {}},
        {"bar with the wrong direction function", 90, 28, 100, 31, 21, commaDir, {}},
        {"too large", 90, 10, 150, 40, 200, circleDir, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        mark(c.l, c.t, c.r, c.bt, c.pathLen, c.dir);
        run();
        EXPECT_EQ(kinds(), c.expected);
    }
}

TEST_F(FindDelimitersTest, WeakOrUntracedSpots) {
    const int weak = dot(90, 35);
    b->spot(weak).GradAv = 45; // below 50: not looked at
    const int untraced = dot(100, 35);
    b->spot(untraced).Flags &= ~SF_TRACED; // traced or short: this one is neither
    run();
    EXPECT_TRUE(kinds().empty());
    // A short untraced spot is taken, and without a direction function it counts as round.
    b->spot(untraced).PathLen = 7;
    b->spot(untraced).GradAv = 100;
    run();
    EXPECT_EQ(kinds(), std::vector<int>{19});
}

TEST_F(FindDelimitersTest, DotBetweenTwoChainsCountsForBoth) {
    const int right = b->line(110, 20, 3, 12, 20, 16);
    dot(94, 35);
    run();
    ASSERT_EQ(kinds(), (std::vector<int>{19, 19}));
    EXPECT_EQ(store->delimiters[kBuf][0].chain, right);
    EXPECT_EQ(store->delimiters[kBuf][1].chain, line);
}

TEST_F(FindDelimitersTest, CandidateInsideALetterIsRemoved) {
    // A weak-edged merged box after the line with a dot inside it: the separate-spot test passes over
    // weak spots, so the dot is found and then dropped as part of the letter.
    const int letter = b->spots().rect(88, 20, 110, 39, kOuter, 30.0f);
    b->spot(letter).Level = 1;
    const int s = dot(96, 35);
    // A pin dot recorded earlier inside the same box has no spot to mark.
    store->delimiters[kBuf].Add(CAND_SPOT_INFO{-1, 100, 30, 104, 34, 102, 32, -1, 24});
    // A double-size spot stays.
    store->delimiters[kBuf].Add(CAND_SPOT_INFO{-1, 89, 21, 109, 38, 99, 30, line, 28});
    std::vector<UINT16> before;
    for (int i = 0; i < store->nSpots[kBuf]; ++i)
        before.push_back(b->spot(i).Kind);
    run();
    EXPECT_EQ(kinds(), std::vector<int>{28});
    EXPECT_EQ(b->spot(s).Kind, 3);
    for (int i = 0; i < store->nSpots[kBuf]; ++i) {
        if (i != s) {
            EXPECT_EQ(b->spot(i).Kind, before[static_cast<size_t>(i)]) << "spot " << i;
        }
    }
}

TEST_F(FindDelimitersTest, ScaleZeroCountsAsOne) {
    // A line only 8 rows high (too low for any delimiter) with a dot beside it, and a short untraced dot
    // beside the main line: a scale of 0 would accept the low line and skip the short spot.
    b->line(10, 60, 4, 6, 8, 10);
    mark(55, 62, 59, 66, 12, circleDir);
    const int shortDot = dot(90, 35);
    b->spot(shortDot).Flags &= ~SF_TRACED;
    b->spot(shortDot).PathLen = 7;
    run(1);
    const std::vector<int> atOne = kinds();
    EXPECT_EQ(atOne, std::vector<int>{19});
    SetUp();
    b->line(10, 60, 4, 6, 8, 10);
    mark(55, 62, 59, 66, 12, circleDir);
    const int shortDot2 = dot(90, 35);
    b->spot(shortDot2).Flags &= ~SF_TRACED;
    b->spot(shortDot2).PathLen = 7;
    run(0);
    EXPECT_EQ(kinds(), atOne);
}

TEST_F(FindDelimitersTest, DepthAndClamp) {
    dot(90, 35);
    CImage colour(200, 80, 24);
    colour.Set(250);
    store->MarkDelimitersCandidates(kBuf, colour, 1, true, 1.0f);
    EXPECT_TRUE(kinds().empty()); // the dot's pixel test wants an 8-bit image
    EXPECT_EQ(fixtures::px24(colour, 3, 3, 0), 250);

    CImage grey = fixtures::gray(200, 80, [](int x, int) { return x; });
    store->MarkDelimitersCandidates(kBuf, grey, 1, true, 1.0f);
    EXPECT_EQ(kinds(), std::vector<int>{19});
    EXPECT_EQ(fixtures::px8(grey, 199, 5), 199);
    store->delimiters[kBuf].RemoveAll();
    CImage bright = fixtures::constant(200, 80, 255);
    store->MarkDelimitersCandidates(kBuf, bright, 1, true, 1.0f);
    EXPECT_EQ(fixtures::px8(bright, 10, 10), 247);
    // Bad buffers change nothing.
    store->MarkDelimitersCandidates(-1, grey, 1, false, 1.0f);
    store->MarkDelimitersCandidates(4, grey, 1, false, 1.0f);
}

TEST_F(FindDelimitersTest, SeparateSpotRules) {
    const int glyph = 0;             // first glyph of the line: x 10..21, rows 20..39
    const int above = dot(13, 12);   // over the first glyph
    const int inside = dot(13, 25);  // inside its box
    const int beside = dot(90, 25);  // beside the line
    const int overlap = dot(21, 30); // one column over the glyph's right edge
    ASSERT_EQ(b->spot(glyph).Left, 10);
    struct Case {
        const char* name;
        int spot, kind;
        bool expected;
    };
    const Case cases[] = {
        {"top dot over a letter", above, 20, true},
        {"top dot with no letter below", beside, 20, false},
        {"base dot inside a letter", inside, 19, false},
        {"base dot beside the line", beside, 19, true},
        {"middle dot within a letter's rows", inside, 26, false},
        {"middle dot only partly over a letter", overlap, 26, true},
        {"apostrophe above a letter", above, 25, false},
        {"apostrophe beside the line", beside, 25, true},
        {"other kinds", inside, 22, true},
        {"spot out of range", 999, 19, false},
        {"negative spot", -1, 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->bIsItSeparateSpotInChain(kBuf, c.spot, c.kind, 12, 39), c.expected);
    }
    EXPECT_FALSE(store->bIsItSeparateSpotInChain(7, beside, 19, 12, 39));
}

TEST_F(FindDelimitersTest, DelimiterChains) {
    const int s = dot(90, 35);
    const int single = b->chainOf({s});
    b->spot(s).Kind = 19;
    EXPECT_TRUE(store->IsItDelimiterChain(kBuf, single));
    b->spot(s).Kind = 18;
    EXPECT_FALSE(store->IsItDelimiterChain(kBuf, single));
    EXPECT_FALSE(store->IsItDelimiterChain(kBuf, line)); // five spots
    EXPECT_FALSE(store->IsItDelimiterChain(kBuf, -1));
    EXPECT_FALSE(store->IsItDelimiterChain(kBuf, store->nChains[kBuf]));
    EXPECT_FALSE(store->IsItDelimiterChain(-1, single));
    int l = 1, t = 2, r = 3, bt = 4;
    EXPECT_TRUE(store->bIsItSeparatePerimeter(page, l, t, r, bt));
}

TEST_F(FindDelimitersTest, DotsPaintedIntoGlyphImages) {
    const int oldScale = fnQuindle_GetGliphsScale();
    store->delimiters[kBuf].Add(CAND_SPOT_INFO{-1, 8, 8, 12, 12, 10, 10, -1, 19});
    store->delimiters[kBuf].Add(CAND_SPOT_INFO{-1, 0, 0, 1, 1, 0, 0, -1, 26});    // clipped at the corner
    store->delimiters[kBuf].Add(CAND_SPOT_INFO{-1, 20, 5, 24, 9, 22, 7, -1, 24}); // not a dot
    struct Case {
        const char* name;
        int scale, cx, cy; // expected centre of the painted dot
    };
    const Case cases[] = {{"scale 1", 1, 11, 11}, {"scale 2", 2, 21, 21}, {"scale 0 as 1", 0, 11, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnQuindle_SetGliphsScale(c.scale);
        store->glyphSin = 0, store->glyphCos = 1;
        CImage glyph = fixtures::constant(32, 24, 200);
        store->DrawDelimitersOnGlyphImg(kBuf, glyph);
        int painted = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                painted += fixtures::px8(glyph, x, y) == 9;
        EXPECT_EQ(fixtures::px8(glyph, c.cx, c.cy), 9);
        EXPECT_EQ(fixtures::px8(glyph, c.cx + 2, c.cy + 1), 9);
        EXPECT_EQ(fixtures::px8(glyph, c.cx + 2, c.cy + 2), 200); // corners stay
        EXPECT_EQ(fixtures::px8(glyph, c.cx - 3, c.cy), 200);
        // 21 pixels for the first dot, 15 of the corner dot at (1, 1) inside the image.
        EXPECT_EQ(painted, 21 + 15);
    }
    CImage colour(32, 24, 24);
    colour.Set(200);
    store->DrawDelimitersOnGlyphImg(kBuf, colour);
    EXPECT_EQ(fixtures::px24(colour, 11, 11, 0), 200);
    fnQuindle_SetGliphsScale(oldScale);
}
