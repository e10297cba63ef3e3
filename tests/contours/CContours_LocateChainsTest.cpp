// Character-chain location: generated pages of glyph boxes (lines on a known slope, frames with text),
// linking at the gap and gradient limits, heads of earlier chains, the candidate size limits, the spot
// marks, the index-order and receipt locators (size-jump cuts, vertical chains) and the chain capacity.
#include "CContours.h"

#include "contours/ChainLocFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace chainloc_fixtures;

namespace {

constexpr float kGap = 1.5f;
constexpr float kOverlap = 0.5f;

void locate(CContours& c, int buf) {
    c.Locate_Characters_Chains_Optimized(buf, 1, 0, kGap, 0.0f, kOverlap);
}

std::vector<int> charsPerChain(const CContours& c, int buf) {
    std::vector<int> out;
    for (int i = 0; i < c.nChains[buf]; ++i)
        out.push_back(c.pChains[buf][i].nChars);
    return out;
}

TEST(CContoursLocateChainsTest, PreparationSetsKindsLinksAndTheGrid) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const int traced = f.rect(10, 10, 30, 30);
    const int open = f.rect(40, 10, 60, 30, SF_OUTER);
    f.spot(traced).PrevInChain = 5;
    f.spot(open).ChainIndex = 3;
    f.spot(traced).nInnerSpots = 7;
    store->bRegisterByCenter = 1;
    store->PrepareForLocateChars(0, 200, 100, true);
    EXPECT_EQ(store->imgWidth, 200);
    EXPECT_EQ(store->imgHeight, 100);
    EXPECT_EQ(f.spot(traced).Kind, kSpotTraced);
    EXPECT_EQ(f.spot(open).Kind, kSpotOpen);
    EXPECT_EQ(f.spot(traced).PrevInChain, -1);
    EXPECT_EQ(f.spot(open).ChainIndex, -1);
    EXPECT_EQ(f.spot(traced).nInnerSpots, 0);
    // Registered at the box centre: the cell of (20, 20) holds the first spot.
    store->SetScanBox(1, 2, 16, 23, 16, 23);
    EXPECT_EQ(store->GetNextBoxSpot(), traced);
    EXPECT_EQ(store->GetNextBoxSpot(), -1);
}

TEST(CContoursLocateChainsTest, GlyphLineOnAKnownSlopeIsOneChain) {
    auto store = makeStore();
    const auto glyphs = glyphLine(30, 100, 12, 14, 24, 24, 0.05f);
    for (int buf = 0; buf < 3; ++buf) {
        collectPage(*store, buf, page(800, 300, glyphs));
        locate(*store, buf);
        ASSERT_EQ(store->nChains[buf], 1);
        const CHAIN_INFO& r = store->pChains[buf][0];
        EXPECT_EQ(r.nChars, 12);
        EXPECT_EQ(r.Stat, kChainValid);
        EXPECT_EQ(r.FirstSpot, spotOfBox(*store, buf, glyphs[0]));
        EXPECT_EQ(r.LastSpot, spotOfBox(*store, buf, glyphs.back()));
        EXPECT_EQ(r.ColorClass, -1);
        EXPECT_NEAR(r.Slope, 0.05f, 0.01f);
        EXPECT_NEAR(store->AvSlope[buf], 0.05f, 0.01f);
    }
    // After the third plane, the mean over the planes.
    EXPECT_NEAR(store->m_AvSlope, 0.05f * 3 * 0.33333f, 0.01f);
    for (int buf = 0; buf < 3; ++buf)
        EXPECT_TRUE(store->pChains[buf][0].ChainFlags & CF_SLOPE_USED);
}

TEST(CContoursLocateChainsTest, LinesOfAPageAreSeparateChains) {
    auto store = makeStore();
    std::vector<Box> glyphs;
    for (int line = 0; line < 4; ++line)
        for (const Box& b : glyphLine(30, 40 + 50 * line, 8 + line, 14, 24, 22))
            glyphs.push_back(b);
    collectPage(*store, 0, page(600, 300, glyphs));
    TraceCapture trace;
    locate(*store, 0);
    std::vector<int> chars = charsPerChain(*store, 0);
    std::sort(chars.begin(), chars.end());
    EXPECT_EQ(chars, std::vector<int>({8, 9, 10, 11}));
    EXPECT_TRUE(trace.contains("Found: 38 Candidates\n"));
    EXPECT_TRUE(trace.contains("4 chaines was found.  Av Slope = "));
}

// Two spots of height 20 (Bottom - Top) side by side with the given gap and gradient difference.
int chainsOfPair(int gap, float gradDiff, float gapFactor) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    f.rect(20, 50, 30, 70, kOuter, 100.0f);
    f.rect(30 + gap, 50, 40 + gap, 70, kOuter, 100.0f + gradDiff);
    f.registerAll(300, 200);
    store->Locate_Characters_Chains_Optimized(0, 1, 0, gapFactor, 0.0f, kOverlap);
    return store->nChains[0];
}

TEST(CContoursLocateChainsTest, LinkingAtTheGapAndGradientLimits) {
    struct Case {
        const char* name;
        int gap;
        float gradDiff, gapFactor;
        int chains;
    };
    // Mean height 20 times gapFactor 0.5 is 10: a gap below it links, a gap of exactly 10 does not.
    const Case cases[] = {
        {"gap 9", 9, 0, 0.5f, 1},
        {"gap 10", 10, 0, 0.5f, 2},
        {"overlap", -3, 0, 0.5f, 1},
        {"gradient 50 apart", 5, 50.0f, 0.5f, 1},
        {"gradient 50.5 apart", 5, 50.5f, 0.5f, 2},
        {"gradient -50.5 apart", 5, -50.5f, 0.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chainsOfPair(c.gap, c.gradDiff, c.gapFactor), c.chains);
    }
}

TEST(CContoursLocateChainsTest, HeadOfAnEarlierChainBecomesTheTail) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    // C and D end lower (a later grid row from the bottom is walked first): they chain first, and the
    // walk from A meets C as the head of that chain.
    const int a = f.rect(20, 80, 30, 100);
    const int b = f.rect(36, 80, 46, 100);
    const int c = f.rect(52, 84, 62, 104);
    const int d = f.rect(68, 84, 78, 104);
    f.registerAll(300, 200);
    locate(*store, 0);
    ASSERT_EQ(store->nChains[0], 1);
    EXPECT_EQ(store->pChains[0][0].FirstSpot, a);
    EXPECT_EQ(store->pChains[0][0].nChars, 4);
    EXPECT_EQ(f.spot(b).NextInChain, c);
    EXPECT_EQ(f.spot(c).PrevInChain, b);
    EXPECT_EQ(f.spot(c).NextInChain, d);
}

TEST(CContoursLocateChainsTest, CandidateSizeLimitsFollowTheImageSize) {
    struct Case {
        const char* name;
        int width, height; // image
        int w, h;          // spot: Right - Left, Bottom - Top
        int scale;
        bool candidate;
    };
    const Case cases[] = {
        // A wide strip (over 1400 wide, under 700 high) allows spots as wide as the image; heights
        // stay within a quarter of the height once it exceeds 500.
        {"wide strip, wide spot", 1500, 600, 1400, 20, 1, true},
        {"wide strip, 150 high", 1500, 600, 20, 150, 1, true},
        {"wide strip, 151 high", 1500, 600, 20, 151, 1, false},
        {"square page, quarter width", 1000, 1000, 250, 20, 1, true},
        {"square page, past a quarter", 1000, 1000, 251, 20, 1, false},
        {"small image, full height", 400, 300, 20, 290, 1, true},
        {"lower limit 8", 400, 300, 10, 8, 1, true},
        {"below 8", 400, 300, 10, 7, 1, false},
        {"scale 2 needs 16", 400, 300, 10, 15, 2, false},
        {"scale 2, 16", 400, 300, 10, 16, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SpotFactory f(*store, 0);
        const int s = f.rect(5, 5, 5 + c.w, 5 + c.h);
        f.registerAll(c.width, c.height);
        store->Locate_Characters_Chains_Optimized(0, c.scale, 0, kGap, 0.0f, kOverlap);
        EXPECT_EQ(f.spot(s).Kind != kSpotTraced, c.candidate);
        EXPECT_EQ(store->nChains[0], c.candidate ? 1 : 0);
    }
}

TEST(CContoursLocateChainsTest, HolesOfLettersAreInternalSpots) {
    auto store = makeStore();
    // An 'o' (a ring 16 x 24, stroke 3) and a box holding four dots.
    std::vector<Box> dark = ring({40, 40, 55, 63}, 3);
    for (const Box& b : ring({80, 40, 119, 79}, 2))
        dark.push_back(b);
    for (int k = 0; k < 4; ++k)
        dark.push_back({86 + 7 * k, 56, 88 + 7 * k, 58});
    collectPage(*store, 0, page(300, 150, dark));
    locate(*store, 0);
    const int o = spotOfBox(*store, 0, {40, 40, 55, 63});
    const int hole = spotOfBox(*store, 0, {43, 43, 52, 60});
    ASSERT_GE(o, 0);
    ASSERT_GE(hole, 0);
    const SPOT_INFO& s = store->pSpots[0][o];
    EXPECT_EQ(s.nInnerSpots, 1);
    EXPECT_EQ(s.InnerSpot[0], hole);
    EXPECT_TRUE(store->pSpots[0][hole].Flags & SF_INTERNAL);
    EXPECT_EQ(store->pSpots[0][hole].OuterSpot, o);
    // Five spots inside the box (its hole and four dots): none is internal.
    const int box = spotOfBox(*store, 0, {80, 40, 119, 79});
    ASSERT_GE(box, 0);
    EXPECT_EQ(store->pSpots[0][box].nInnerSpots, 5);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(store->pSpots[0][spotOfBox(*store, 0, {86 + 7 * k, 56, 88 + 7 * k, 58})].Flags &
                     SF_INTERNAL);
}

TEST(CContoursLocateChainsTest, SpotsHoldingManyOthersAreNotCharacters) {
    // With spots registered at their centres (page layouts), a candidate holding more than four spots
    // is taken out of the candidates; registered at (Left, Bottom) it stays one.
    for (const int byCentre : {0, 1}) {
        SCOPED_TRACE(byCentre);
        auto store = makeStore();
        store->bRegisterByCenter = byCentre;
        SpotFactory f(*store, 0);
        const int box = f.rect(20, 20, 80, 60);
        for (int k = 0; k < 5; ++k)
            f.rect(25 + 10 * k, 30, 30 + 10 * k, 40);
        f.registerAll(200, 100);
        for (int i = 0; i < store->nSpots[0]; ++i)
            f.spot(i).Kind = kSpotCandidate;
        store->Mark_Internal_Spots(0);
        EXPECT_EQ(f.spot(box).nInnerSpots, 5);
        EXPECT_EQ(f.spot(box).Kind, byCentre ? kSpotOpen : kSpotCandidate);
        EXPECT_FALSE(f.spot(box + 1).Flags & SF_INTERNAL);
    }
}

TEST(CContoursLocateChainsTest, FrameAroundTextKeepsTheTextChained) {
    // A printed frame around two words: without the frame test its spots would be taken for the holes
    // of one huge letter.
    auto store = makeStore();
    std::vector<Box> dark = ring({40, 40, 279, 159}, 3);
    const auto word1 = glyphLine(70, 100, 4, 14, 24, 20);
    const auto word2 = glyphLine(170, 100, 4, 14, 24, 20);
    dark.push_back({word1[0].left, word1[0].top, word1.back().right, word1[0].bottom});
    dark.push_back({word2[0].left, word2[0].top, word2.back().right, word2[0].bottom});
    collectPage(*store, 0, page(500, 300, dark));
    store->Clear_V_Lines(0);
    locate(*store, 0);
    const int frame = spotOfBox(*store, 0, {40, 40, 279, 159});
    ASSERT_GE(frame, 0);
    EXPECT_EQ(store->pSpots[0][frame].nInnerSpots, 3); // its hole and the two words
    const int w1 = spotOfBox(*store, 0, {word1[0].left, word1[0].top, word1.back().right, word1[0].bottom});
    ASSERT_GE(w1, 0);
    EXPECT_FALSE(store->pSpots[0][w1].Flags & SF_INTERNAL);
    EXPECT_EQ(store->pSpots[0][w1].Kind, kSpotInChain);
    // The frame's sides are in the line store.
    ASSERT_EQ(store->nVLines[0], 2);
    EXPECT_EQ(store->vLines[0][0].X0, 39);
    EXPECT_EQ(store->vLines[0][1].X1, 279);
}

TEST(CContoursLocateChainsTest, SpotsFittingStoredBoxesAreBoxLike) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const int fits = f.rect(102, 52, 197, 98);    // two or more sides within 4 of the box
    const int small = f.rect(140, 70, 150, 80);   // centre inside, sides far
    const int outside = f.rect(300, 52, 396, 98); // centre outside
    for (int s : {fits, small, outside})
        f.spot(s).Kind = kSpotCandidate;
    store->nVLines[0] = 1;
    store->vLines[0][0] = VLINE_INFO{kVLineBox, 7, 100.0f, 0, 0, 100, 50, 200, 100, 0};
    store->MarkPartialRects_NearRects(0);
    EXPECT_EQ(f.spot(fits).Kind, kSpotBoxLike);
    EXPECT_TRUE(f.spot(fits).Flags & SF_BOX);
    EXPECT_EQ(f.spot(small).Kind, kSpotCandidate);
    EXPECT_EQ(f.spot(outside).Kind, kSpotCandidate);
    // A curved path (few straight steps) is not box-like.
    f.spot(fits).Kind = kSpotCandidate;
    f.spot(fits).Flags &= ~SF_BOX;
    f.spot(fits).nHorz = f.spot(fits).nVert = 10;
    store->MarkPartialRects_NearRects(0);
    EXPECT_EQ(f.spot(fits).Kind, kSpotCandidate);
}

TEST(CContoursLocateChainsTest, DoubleSizeSpotsBesideStackedCharacters) {
    for (const bool sameSizeNeighbour : {false, true}) {
        SCOPED_TRACE(sameSizeNeighbour);
        auto store = makeStore();
        store->delimiters[0].RemoveAll();
        SpotFactory f(*store, 0);
        const int big = f.rect(100, 100, 120, 139); // H 40
        f.rect(75, 100, 84, 115);                   // two small ones stacked on its left
        f.rect(75, 122, 84, 137);
        if (sameSizeNeighbour)
            f.rect(130, 100, 150, 139);
        f.registerAll(300, 300);
        for (int i = 0; i < store->nSpots[0]; ++i)
            f.spot(i).Kind = kSpotCandidate;
        store->MarkDoubleSizeSpots(0);
        EXPECT_EQ(f.spot(big).Kind == kSpotDoubleSize, !sameSizeNeighbour);
        ASSERT_EQ(store->delimiters[0].count, sameSizeNeighbour ? 0 : 1);
        if (!sameSizeNeighbour) {
            const CAND_SPOT_INFO& d = store->delimiters[0][0];
            EXPECT_EQ(d.spot, big);
            EXPECT_EQ(d.kind, 28);
            EXPECT_EQ(d.chain, -1);
            EXPECT_EQ(std::vector<int>({d.left, d.top, d.right, d.bottom, d.cx, d.cy}),
                      std::vector<int>({100, 100, 120, 139, 110, 119}));
        }
        store->delimiters[0].RemoveAll();
    }
}

TEST(CContoursLocateChainsTest, StackHeightsOfDoubleDecks) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const int upper = f.rect(10, 10, 20, 25);    // 16 high
    const int lower = f.rect(12, 30, 22, 45);    // 16 high, apart: 32
    const int touching = f.rect(12, 24, 22, 39); // overlaps upper by 2 rows (<= 16/4): 30
    const int deep = f.rect(12, 15, 22, 30);     // overlaps by 11 rows: not a stack
    const int beside = f.rect(40, 30, 50, 45);   // no horizontal overlap
    struct Case {
        const char* name;
        std::vector<int> list;
        int height;
    };
    const Case cases[] = {
        {"apart", {upper, lower}, 32},
        {"touching", {upper, touching}, 30},
        {"deep overlap", {upper, deep}, 0},
        {"side by side", {upper, beside}, 0},
        {"single", {upper}, 0},
        {"largest pair", {upper, beside, touching, lower}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> l = c.list;
        EXPECT_EQ(store->IsItDoubleDeckChars(store->pSpots[0], l.data(), static_cast<int>(l.size())),
                  c.height);
    }
}

TEST(CContoursLocateChainsTest, IndexOrderLocatorChainsALine) {
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        auto store = makeStore();
        const auto glyphs = glyphLine(30, 100, 10, 14, 24, 22);
        collectPage(*store, 0, page(600, 300, glyphs));
        TraceCapture trace;
        store->Locate_Characters_Chains(0, mode, 1);
        ASSERT_EQ(store->nChains[0], 1);
        EXPECT_EQ(store->pChains[0][0].nChars, 10);
        EXPECT_FLOAT_EQ(store->pChains[0][0].GradAv, 1.0f);
        EXPECT_TRUE(trace.contains("1 chaines was found.  Av Slope = "));
        EXPECT_TRUE(trace.contains("(Locate_Characters_Chains)\n"));
    }
}

TEST(CContoursLocateChainsTest, SizeLimitedLocatorExcludesFlaggedSpots) {
    auto store = makeStore();
    const auto glyphs = glyphLine(30, 100, 10, 14, 24, 22);
    collectPage(*store, 0, page(600, 300, glyphs));
    store->Locate_Characters_Chains_Optimized_HV(0, 1.0f, 0, kGap, 0.0f, kOverlap);
    ASSERT_EQ(store->nChains[0], 1);
    EXPECT_EQ(store->pChains[0][0].nChars, 10);
    EXPECT_FLOAT_EQ(store->scaleF, 1.0f);

    collectPage(*store, 0, page(600, 300, glyphs));
    for (int i = 0; i < store->nSpots[0]; ++i)
        store->pSpots[0][i].Flags |= SF_HLINE;
    store->Locate_Characters_Chains_Optimized_HV(0, 2.0f, SF_HLINE, kGap, 0.0f, kOverlap);
    EXPECT_EQ(store->nChains[0], 0);
    EXPECT_EQ(store->minHLineLen, 70);
    EXPECT_EQ(store->minVLineLen, 90);
}

// Receipt print: a logo letter 61 x 61 followed by four letters 10 x 15 standing on its baseline; the
// next group's logo letter follows 12 pixels after the last letter.
constexpr int kGroupPitch = 138;
std::vector<Box> logoGroup(int left) {
    std::vector<Box> out = {{left, 99, left + 60, 159}};
    int x = left + 80;
    for (int k = 0; k < 4; ++k, x += 12)
        out.push_back({x, 145, x + 9, 159});
    return out;
}

void placeSpots(SpotFactory& f, const std::vector<Box>& boxes) {
    for (const Box& b : boxes)
        f.rect(b.left, b.top, b.right, b.bottom, kOuter, 100.0f);
}

TEST(CContoursLocateChainsTest, ReceiptChainsAreCutWhereTheSpotSizeJumps) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    std::vector<Box> boxes;
    int left = 20;
    for (int g = 0; g < 3; ++g, left += kGroupPitch) {
        const auto group = logoGroup(left);
        boxes.insert(boxes.end(), group.begin(), group.end());
    }
    placeSpots(f, boxes);
    f.registerAll(1000, 400);
    TraceCapture trace;
    store->Locate_Characters_Chains_Optimized_4_Recipt(0, 1.0f, 0, 1.0f, 1.0f, 30.0f, 0.0f, 0);
    // The walk links all fifteen spots; the size jumps cut them into a piece per logo letter and one per
    // run of small letters, each recorded once.
    ASSERT_EQ(store->nChains[0], 6);
    std::vector<int> firsts;
    for (int i = 0; i < 6; ++i)
        firsts.push_back(store->pChains[0][i].FirstSpot);
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(std::unique(firsts.begin(), firsts.end()), firsts.end()) << "a piece recorded twice";
    // The letters next to a logo letter are marks and are not measured.
    EXPECT_EQ(charsPerChain(*store, 0), std::vector<int>({1, 2, 1, 2, 1, 3}));
    EXPECT_TRUE(trace.contains("6 chaines was found.  Av Slope = "));
    EXPECT_TRUE(trace.contains("(Locate_Characters_Chains_Optimized_4_Recipt) \n"));
}

TEST(CContoursLocateChainsTest, ChainRecordsNeverExceedTheCapacity) {
    struct Case {
        const char* name;
        int locator;
    };
    const Case cases[] = {{"main", 0}, {"size-limited", 1}, {"index order", 2}, {"receipt pieces", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        store->ReInitializMem(4000, 4); // buffer 0 holds 4 chain records
        ASSERT_EQ(store->maxChainIdx[0], 3);
        SpotFactory f(*store, 0);
        std::vector<Box> boxes;
        if (c.locator == 3) {
            int left = 20;
            for (int g = 0; g < 5; ++g, left += kGroupPitch) {
                const auto group = logoGroup(left);
                boxes.insert(boxes.end(), group.begin(), group.end());
            }
        } else {
            for (int line = 0; line < 10; ++line)
                for (const Box& b : glyphLine(30, 20 + 40 * line, 5, 14, 24, 22))
                    boxes.push_back(b);
        }
        placeSpots(f, boxes);
        f.registerAll(1200, 500);
        switch (c.locator) {
        case 0:
            locate(*store, 0);
            break;
        case 1:
            store->Locate_Characters_Chains_Optimized_HV(0, 1.0f, 0, kGap, 0.0f, kOverlap);
            break;
        case 2:
            store->Locate_Characters_Chains(0, 0, 1);
            break;
        default:
            store->Locate_Characters_Chains_Optimized_4_Recipt(0, 1.0f, 0, 1.0f, 1.0f, 30.0f, 0.0f, 0);
            break;
        }
        // One short of the capacity, whatever the number of chains or pieces.
        EXPECT_EQ(store->nChains[0], 3);
    }
}

TEST(CContoursLocateChainsTest, ReceiptFindsVerticalChains) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    // A column of six wide spots (20 x 12) running down, and a column of three beside it.
    std::vector<int> tall, shortCol;
    for (int k = 0; k < 6; ++k)
        tall.push_back(f.rect(100, 40 + 16 * k, 119, 51 + 16 * k, kOuter, 100.0f));
    for (int k = 0; k < 3; ++k)
        shortCol.push_back(f.rect(400, 40 + 16 * k, 419, 51 + 16 * k, kOuter, 100.0f));
    f.registerAll(600, 300);
    store->Locate_Characters_Chains_Optimized_4_Recipt(0, 1.0f, 0, 1.0f, 1.0f, 30.0f, 0.0f, 1);
    ASSERT_GE(store->nChains[0], 2);
    EXPECT_EQ(store->firstChain[0], 2);
    // Records in the order the runs were found, from the top rows down and left to right.
    const CHAIN_INFO& v = store->pChains[0][0];
    EXPECT_EQ(v.bVertical, 1);
    EXPECT_EQ(v.Stat, kChainValid);
    EXPECT_EQ(v.nChars, 6);
    EXPECT_EQ(v.Left, 40);
    EXPECT_EQ(v.Right, 131);
    for (int id : tall) {
        EXPECT_TRUE(f.spot(id).Flags & SF_VCHAIN);
        EXPECT_EQ(f.spot(id).OuterSpot, 6);
    }
    // The short run is given back and its spots become chains of their own.
    EXPECT_EQ(store->pChains[0][1].Stat, kChainDropped);
    for (int id : shortCol)
        EXPECT_FALSE(f.spot(id).Flags & SF_VCHAIN);
    EXPECT_EQ(store->nChains[0], 2 + 3);
}

TEST(CContoursLocateChainsTest, ReceiptTracePrintsThePlaneMeanLiterally) {
    auto store = makeStore();
    collectPage(*store, 2, page(600, 300, glyphLine(30, 100, 8, 14, 24, 22)));
    TraceCapture trace;
    store->Locate_Characters_Chains_Optimized_4_Recipt(2, 1.0f, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0);
    EXPECT_TRUE(trace.contains("%m_AvSlope (All Bands) = ")) << trace.text();
}

TEST(CContoursLocateChainsTest, DoubleSizeTestOfReceipts) {
    auto store = makeStore();
    store->delimiters[0].RemoveAll();
    SpotFactory f(*store, 0);
    const int big = f.rect(100, 100, 120, 139);
    const int a = f.rect(130, 100, 139, 115);
    const int b = f.rect(131, 122, 140, 137);
    const int same = f.rect(150, 101, 170, 139);
    std::vector<int> stacked = {a, b};
    store->MarkDoubleSizeSpots_4_Recipts(0, big, stacked.data(), 2);
    EXPECT_EQ(f.spot(big).Kind, kSpotDoubleSize);
    EXPECT_EQ(store->delimiters[0].count, 1);
    f.spot(big).Kind = kSpotInChain;
    std::vector<int> withSame = {a, same, b};
    store->MarkDoubleSizeSpots_4_Recipts(0, big, withSame.data(), 3);
    EXPECT_EQ(f.spot(big).Kind, kSpotInChain);
    store->delimiters[0].RemoveAll();
}

TEST(CContoursLocateChainsTest, SortSpotsOrdersKind13ByDescendingCentre) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const float ys[] = {10, 50, 30, 70, 20};
    const UINT16 kinds[] = {13, 13, 1, 13, 13};
    for (int i = 0; i < 5; ++i) {
        const int s = f.rect(10 * i, static_cast<int>(ys[i]), 10 * i + 5, static_cast<int>(ys[i]));
        f.spot(s).Kind = kinds[i];
    }
    store->SortSpots(0);
    std::vector<float> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(f.spot(i).CenterY);
    EXPECT_EQ(got, std::vector<float>({70, 50, 30, 20, 10}));
    EXPECT_EQ(f.spot(2).Kind, 1);

    // Without kind-13 spots nothing moves.
    for (int i = 0; i < 5; ++i)
        f.spot(i).Kind = 1;
    store->SortSpots(0);
    EXPECT_FLOAT_EQ(f.spot(0).CenterY, 70);
}

TEST(CContoursLocateChainsTest, EmptyAndBadBuffers) {
    auto store = makeStore();
    store->Heap_Clear(1);
    store->PrepareForLocateChars(1, 100, 100, true);
    TraceCapture trace;
    locate(*store, 1);
    EXPECT_EQ(store->nChains[1], 0);
    EXPECT_TRUE(trace.contains("0 chaines was found."));
    for (int buf : {-1, 4, 100}) {
        store->PrepareForLocateChars(buf, 100, 100, true);
        locate(*store, buf);
        store->Locate_Characters_Chains(buf, 0, 1);
        store->Locate_Characters_Chains_Optimized_HV(buf, 1.0f, 0, kGap, 0.0f, kOverlap);
        store->Locate_Characters_Chains_Optimized_4_Recipt(buf, 1.0f, 0, 1.0f, 1.0f, 0.0f, 0.0f, 1);
        store->Mark_Internal_Spots(buf);
        store->MarkPartialRects_NearRects(buf);
        store->MarkDoubleSizeSpots(buf);
        store->MarkVerticalCharsCand(buf, 1.0f, 1.0f);
        store->SortSpots(buf);
        store->MarkDoubleSizeSpots_4_Recipts(buf, 0, nullptr, 0);
    }
    // A grid built for another buffer holds ids beyond this buffer's spots: they are passed over.
    SpotFactory f(*store, 0);
    for (int i = 0; i < 40; ++i)
        f.rect(10 + 20 * i, 10, 22 + 20 * i, 34);
    f.registerAll(1000, 100);
    SpotFactory g(*store, 1);
    g.rect(10, 10, 22, 34);
    store->PrepareForLocateChars(1, 1000, 100, false);
    locate(*store, 1);
    EXPECT_EQ(store->nChains[1], 1);
}

} // namespace
