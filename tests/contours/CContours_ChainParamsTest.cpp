// Chain parameters: lines and slopes of chains on known slopes, the slope statistics and their
// outlier removal at its limit, the list-based measurement (mode bits, vertical chains, outlier spots,
// line top), the refinement for the glyph readers and the small chain services.
#include "CContours.h"

#include "contours/ChainLocFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace chainloc_fixtures;

namespace {

// Spots on the given boxes, linked in order; returns their indices.
std::vector<int> chainOf(SpotFactory& f, const std::vector<Box>& boxes, float grad = 100.0f,
                         DWORD flags = kOuter) {
    std::vector<int> ids;
    for (const Box& b : boxes)
        ids.push_back(f.rect(b.left, b.top, b.right, b.bottom, flags, grad));
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        f.spot(ids[i]).NextInChain = static_cast<INT16>(ids[i + 1]);
        f.spot(ids[i + 1]).PrevInChain = static_cast<INT16>(ids[i]);
    }
    return ids;
}

// n glyph boxes 12 x 20, pitch 20, tops on y = 100 + slope * (x - 20).
std::vector<Box> slopedLine(int n, float slope) {
    return glyphLine(20, 100, n, 12, 20, 20, slope);
}

void clearStats(CContours& c) {
    for (int b = 0; b < 4; ++b) {
        c.AvSlope[b] = c.SlopeWeight[b] = c.ContrastAv[b] = 0;
        c.nNegSlopes[b] = c.nPosSlopes[b] = 0;
    }
}

TEST(CContoursChainParamsTest, TwoSpotsGiveFlatLinesAtTheirMeans) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const auto ids = chainOf(f, {{20, 100, 31, 120}, {40, 104, 51, 126}});
    store->Calc_Chain_Parameters(0, ids[0], 0, true, 0.0f);
    const CHAIN_INFO& r = store->pChains[0][0];
    EXPECT_EQ(r.nChars, 2);
    EXPECT_EQ(r.Stat, kChainValid);
    EXPECT_EQ(r.Sel, 1);
    EXPECT_EQ(r.LastSpot, ids[1]);
    EXPECT_EQ(r.LinkedChain, -1);
    EXPECT_EQ(std::vector<int>({r.Left, r.Top, r.Right, r.Bottom}), std::vector<int>({20, 100, 51, 126}));
    EXPECT_EQ(r.avTopY, 102);
    EXPECT_EQ(r.avBotY, 123);
    EXPECT_EQ(r.AvHeight, 21);
    EXPECT_EQ(r.AvWidth, 16); // 32 wide over 2 spots
    EXPECT_FLOAT_EQ(r.Slope, 0.0f);
    EXPECT_FLOAT_EQ(r.Intercept, (102.0f + 123.0f) / 2); // mean of the mean top and mean bottom
    EXPECT_FLOAT_EQ(r.TopIntercept, 100.0f);             // through the highest top
    EXPECT_FLOAT_EQ(r.BotIntercept, 126.0f);             // through the lowest bottom
    EXPECT_EQ(f.spot(ids[0]).ChainIndex, 0);
    EXPECT_EQ(f.spot(ids[1]).ChainIndex, 0);
    EXPECT_FALSE(r.ChainFlags & CF_SLOPE_USED);
}

TEST(CContoursChainParamsTest, ChainsOnAKnownSlopeAndTheSlopeStatistics) {
    struct Case {
        const char* name;
        int n;
        float slope;
        float grad, minGrad;
        bool counted;
    };
    const Case cases[] = {
        {"0.1, strong enough", 8, 0.1f, 100, 50, true}, {"-0.1, strong enough", 8, -0.1f, 100, 50, true},
        {"0.1, too weak", 8, 0.1f, 40, 50, false},      {"0.31, too sloped", 8, 0.31f, 100, 50, false},
        {"five spots", 5, 0.1f, 100, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        clearStats(*store);
        SpotFactory f(*store, 1);
        const auto ids = chainOf(f, slopedLine(c.n, c.slope), c.grad);
        store->Calc_Chain_Parameters(1, ids[0], 3, true, c.minGrad);
        const CHAIN_INFO& r = store->pChains[1][3];
        EXPECT_NEAR(r.Slope, c.slope, 0.01);
        EXPECT_FLOAT_EQ(r.TopSlope, r.Slope);
        EXPECT_FLOAT_EQ(r.BotSlope, r.Slope);
        EXPECT_NEAR(r.TopIntercept + r.Slope * 20, 100.0f, 3.0f);
        EXPECT_NEAR(r.BotIntercept - r.TopIntercept, 20.0f, 3.0f);
        EXPECT_EQ(bool(r.ChainFlags & CF_SLOPE_USED), c.counted);
        const float weight = c.grad / 256 * c.n;
        EXPECT_FLOAT_EQ(store->SlopeWeight[1], c.counted ? weight : 0.0f);
        EXPECT_FLOAT_EQ(store->AvSlope[1], c.counted ? weight * r.Slope : 0.0f);
        EXPECT_EQ(store->nPosSlopes[1], c.counted && c.slope > 0 ? 1 : 0);
        EXPECT_EQ(store->nNegSlopes[1], c.counted && c.slope < 0 ? 1 : 0);
        // The sloped field box follows the top and bottom lines at the chain's ends.
        EXPECT_NEAR(r.LTRB[0], r.TopSlope * r.Left + r.TopIntercept, 0.5f);
        EXPECT_NEAR(r.LTRB[3], r.BotSlope * r.Right + r.BotIntercept, 0.5f);
    }
}

TEST(CContoursChainParamsTest, ShortChainsUseARegressionOrTheAverageSlope) {
    auto store = makeStore();
    store->m_AvSlope = 0.05f;
    SpotFactory f(*store, 0);
    const auto ids = chainOf(f, slopedLine(3, 0.2f));
    store->Calc_Chain_Parameters(0, ids[0], 0, true, 0.0f);
    EXPECT_NEAR(store->pChains[0][0].TopSlope, 0.2f, 0.02f);
    store->Calc_Chain_Parameters(0, ids[0], 1, false, 0.0f);
    EXPECT_FLOAT_EQ(store->pChains[0][1].Slope, 0.05f);
    EXPECT_FLOAT_EQ(store->pChains[0][1].TopSlope, 0.05f);
}

TEST(CContoursChainParamsTest, WalkCutsLoopsAndStopsAt256Spots) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    auto ids = chainOf(f, slopedLine(4, 0));
    f.spot(ids[3]).NextInChain = static_cast<INT16>(ids[1]);
    store->Calc_Chain_Parameters(0, ids[0], 0, true, 0.0f);
    EXPECT_EQ(store->pChains[0][0].nChars, 4);
    EXPECT_EQ(f.spot(ids[3]).NextInChain, -1);

    SpotFactory g(*store, 1);
    std::vector<Box> boxes;
    for (int i = 0; i < 300; ++i)
        boxes.push_back({10 + 8 * i, 50, 15 + 8 * i, 70});
    ids = chainOf(g, boxes);
    store->Calc_Chain_Parameters(1, ids[0], 0, true, 0.0f);
    EXPECT_EQ(store->pChains[1][0].nChars, 256);
    EXPECT_EQ(store->pChains[1][0].LastSpot, ids[255]);
    EXPECT_EQ(g.spot(ids[256]).ChainIndex, -1);
}

TEST(CContoursChainParamsTest, SmallInnerSpotsTakeTheirChainOutOfTheMeanSlope) {
    // With the inner-area weighting on, an inner spot of Area under 100 scales the chain's slope weight by
    // the integer quotient Area / 100: the edge detector's spots (Area = box, 1 or more) of 99 pixels and
    // fewer give 0, and the chain's slope no longer counts; from 100 pixels on, and for outer spots, the
    // weight stays whole. The chain is still marked as counted.
    struct Case {
        const char* name;
        DWORD flags;
        int area; // of the third spot
        float factor;
    };
    const Case cases[] = {
        {"outer spot, area 50", kOuter, 50, 1.0f}, {"inner, area 1", kInner, 1, 0.0f},
        {"inner, area 99", kInner, 99, 0.0f},      {"inner, area 100", kInner, 100, 1.0f},
        {"inner, area 150", kInner, 150, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        clearStats(*store);
        store->bInnerAreaWeight = 1;
        SpotFactory f(*store, 0);
        const auto ids = chainOf(f, slopedLine(6, 0.1f), 128.0f);
        f.spot(ids[2]).Flags = c.flags;
        f.spot(ids[2]).Area = c.area;
        store->Calc_Chain_Parameters(0, ids[0], 0, true, 0.0f);
        const CHAIN_INFO& r = store->pChains[0][0];
        EXPECT_TRUE(r.ChainFlags & CF_SLOPE_USED);
        const float weight = 128.0f / 256 * 6 * c.factor;
        EXPECT_NEAR(store->SlopeWeight[0], weight, 1e-5);
        EXPECT_NEAR(store->AvSlope[0], weight * r.Slope, 1e-5);
    }
    // Without the weighting the small inner spot changes nothing.
    auto store = makeStore();
    clearStats(*store);
    SpotFactory f(*store, 0);
    const auto ids = chainOf(f, slopedLine(6, 0.1f), 128.0f);
    f.spot(ids[2]).Flags = kInner;
    f.spot(ids[2]).Area = 99;
    store->Calc_Chain_Parameters(0, ids[0], 0, true, 0.0f);
    EXPECT_NEAR(store->SlopeWeight[0], 128.0f / 256 * 6, 1e-5);
}

TEST(CContoursChainParamsTest, AbnormalSlopesLeaveTheAverageAtTheirLimit) {
    auto store = makeStore();
    store->m_AvSlope = 0.1f;
    struct Rec {
        int buf;
        float slope;
        bool kept;
    };
    // |slope - 0.1| of exactly 0.04 (in single precision) already drops a chain.
    const Rec recs[] = {{0, 0.14f, false}, {0, 0.1399f, true}, {1, 0.06f, false},
                        {1, 0.1f, true},   {2, 0.0601f, true}, {2, 0.5f, false}};
    int count[3] = {};
    for (const Rec& r : recs) {
        CHAIN_INFO& c = store->pChains[r.buf][count[r.buf]++];
        c = CHAIN_INFO{};
        c.Slope = r.slope;
        c.GradAv = 128;
        c.nChars = 4;
        c.ChainFlags = CF_SLOPE_USED;
    }
    for (int b = 0; b < 3; ++b) {
        store->nChains[b] = count[b];
        store->firstChain[b] = 0;
    }
    store->RemoveAbNormalSlopesFromAv();
    int seen[3] = {};
    for (const Rec& r : recs) {
        SCOPED_TRACE(r.slope);
        EXPECT_EQ(bool(store->pChains[r.buf][seen[r.buf]++].ChainFlags & CF_SLOPE_USED), r.kept);
    }
    EXPECT_FLOAT_EQ(store->AvSlope[0], 0.1399f);
    EXPECT_FLOAT_EQ(store->AvSlope[1], 0.1f);
    EXPECT_FLOAT_EQ(store->AvSlope[2], 0.0601f);
    EXPECT_FLOAT_EQ(store->SlopeWeight[0], 2.0f);
    EXPECT_FLOAT_EQ(store->m_AvSlope, (0.1399f + 0.1f + 0.0601f) * 0.33333f);
}

TEST(CContoursChainParamsTest, ListMeasurementModeBits) {
    auto store = makeStore();
    clearStats(*store);
    SpotFactory f(*store, 0);
    const auto ids = chainOf(f, slopedLine(6, 0.05f));
    for (int id : ids)
        f.spot(id).Kind = kSpotInChain;
    CHAIN_INFO& r = store->pChains[0][2];
    r = CHAIN_INFO{};
    r.Stat = 0;
    r.ChainFlags = 0xFF;
    // 1 + 2 + 4: initialise, fit and count, refill from the first spot.
    g_chainSpotList.count = 0;
    store->Calc_Chain_Parameters_New(0, ids[0], 2, 7, 0.0f, 0);
    EXPECT_EQ(g_chainSpotList.count, 6);
    EXPECT_EQ(r.Stat, kChainValid);
    EXPECT_EQ(r.Sel, 1);
    EXPECT_EQ(r.FirstSpot, ids[0]);
    EXPECT_EQ(r.ColorClass, -1);
    EXPECT_EQ(r.nChars, 6);
    EXPECT_EQ(r.bVertical, 0);
    EXPECT_NEAR(r.Slope, 0.05f, 0.01f);
    EXPECT_TRUE(r.ChainFlags & CF_SLOPE_USED);
    EXPECT_GT(store->SlopeWeight[0], 0.0f);
    for (int id : ids)
        EXPECT_EQ(f.spot(id).Flags & (SF_HCHAIN | SF_VCHAIN), SF_HCHAIN);

    // Without bit 2 nothing is counted and the lines take the buffer's average slope... for n >= 5 the
    // pair slope still decides; without bit 4 the list is the caller's.
    clearStats(*store);
    g_chainSpotList.count = 3; // the first three spots only
    store->Calc_Chain_Parameters_New(0, ids[0], 3, 1, 0.0f, 0);
    EXPECT_EQ(store->pChains[0][3].nChars, 3);
    EXPECT_FLOAT_EQ(store->pChains[0][3].Slope, store->m_AvSlope);
    EXPECT_FLOAT_EQ(store->SlopeWeight[0], 0.0f);

    // Only spots of kind 3 are measured; none gives an empty measurement.
    for (int id : ids)
        f.spot(id).Kind = kSpotCandidate;
    store->Calc_Chain_Parameters_New(0, ids[0], 4, 7, 0.0f, 0);
    EXPECT_EQ(store->pChains[0][4].nChars, 0);
    EXPECT_FLOAT_EQ(store->pChains[0][4].GradAv, 0.0f);
}

TEST(CContoursChainParamsTest, VerticalChainsAreMeasuredWithAxesExchanged) {
    auto store = makeStore();
    clearStats(*store);
    SpotFactory f(*store, 0);
    // Six spots 20 wide x 12 tall stacked downward, drifting right by 2 pixels a spot.
    std::vector<Box> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back({100 + 2 * i, 50 + 16 * i, 119 + 2 * i, 61 + 16 * i});
    const auto ids = chainOf(f, boxes);
    for (int id : ids)
        f.spot(id).Kind = kSpotInChain;
    store->Calc_Chain_Parameters_New(0, ids[0], 0, 7, 0.0f, 1);
    const CHAIN_INFO& r = store->pChains[0][0];
    EXPECT_EQ(r.bVertical, 1);
    // Left..Right is the y extent, Top..Bottom the x extent.
    EXPECT_EQ(std::vector<int>({r.Left, r.Right, r.Top, r.Bottom}), std::vector<int>({50, 141, 100, 129}));
    EXPECT_NEAR(r.Slope, 2.0f / 16, 0.01f);
    // A vertical chain's weighted slope is taken off the buffer's sum.
    EXPECT_LT(store->AvSlope[0], 0.0f);
    for (int id : ids)
        EXPECT_EQ(f.spot(id).Flags & (SF_HCHAIN | SF_VCHAIN), SF_VCHAIN);
}

TEST(CContoursChainParamsTest, LineTopStandsAtTheLowerCaseTops) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    // Two capitals reaching to 100 among six lower-case letters reaching to 110; all end at 130.
    std::vector<Box> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.push_back({20 + 16 * i, i == 0 || i == 4 ? 100 : 110, 31 + 16 * i, 130});
    const auto ids = chainOf(f, boxes);
    for (int id : ids)
        f.spot(id).Kind = kSpotInChain;
    store->Calc_Chain_Parameters_New(0, ids[0], 0, 7, 0.0f, 0);
    const CHAIN_INFO& r = store->pChains[0][0];
    EXPECT_EQ(r.Top, 100);
    EXPECT_EQ(r.LineTop, 110);
    EXPECT_EQ(r.LineBottom, 130);
    EXPECT_NEAR(r.TopInterceptMode, 110.0f, 0.5f);
}

TEST(CContoursChainParamsTest, OutlyingSpotsLeaveAReceiptChain) {
    auto store = makeStore();
    store->bRegisterByCenter = 1;
    SpotFactory f(*store, 0);
    // Nine spots on one line, one of them rising 40 rows above it and one hanging 40 rows below (strokes
    // of the lines above and below caught in the chain).
    std::vector<Box> boxes = slopedLine(9, 0);
    boxes[2].top = 60;
    boxes[6].bottom = 159;
    const auto ids = chainOf(f, boxes);
    for (int id : ids)
        f.spot(id).Kind = kSpotInChain;
    store->Calc_Chain_Parameters_New(0, ids[0], 0, 7, 0.0f, 0);
    const CHAIN_INFO& r = store->pChains[0][0];
    EXPECT_EQ(r.Stat, kChainValid);
    EXPECT_EQ(r.nChars, 7);
    EXPECT_EQ(r.Top, 100);
    EXPECT_EQ(r.Bottom, 119);
    for (int k : {2, 6}) {
        EXPECT_EQ(f.spot(ids[k]).PrevInChain, -1);
        EXPECT_EQ(f.spot(ids[k]).NextInChain, -1);
        EXPECT_EQ(f.spot(ids[k - 1]).NextInChain, ids[k + 1]);
        EXPECT_EQ(f.spot(ids[k + 1]).PrevInChain, ids[k - 1]);
    }
}

TEST(CContoursChainParamsTest, OcrRefinementReadsTopsAndBottomsOfTheChainRows) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    // Tops at 100 with one at 104, bottoms at 130 with a descender to 140.
    const auto ids =
        chainOf(f, {{20, 100, 31, 130}, {40, 100, 51, 130}, {60, 104, 71, 140}, {80, 100, 91, 130}});
    CHAIN_INFO& r = store->pChains[0][0];
    r.FirstSpot = static_cast<INT16>(ids[0]);
    store->Calc_Chain_Parameters(0, ids[0], 0, true, 0.0f);
    ASSERT_EQ(r.avTopY, 101);
    ASSERT_EQ(r.avBotY, 133);
    // From the middle outward, the first tops and bottoms met: 104 - 1 and 130 + 2.
    store->Calc_Chain_Parameters_4_OCR(0, 0, 0.0f);
    EXPECT_EQ(r.avTopY, 103);
    EXPECT_EQ(r.avBotY, 132);

    // A spot reaching beyond the rows of the chain record (a record whose box no longer covers its
    // spots) is left out instead of being counted outside the histogram.
    f.spot(ids[2]).Top = 60;
    f.spot(ids[2]).Bottom = 190;
    r.avTopY = 101;
    r.avBotY = 131;
    store->Calc_Chain_Parameters_4_OCR(0, 0, 0.0f);
    EXPECT_EQ(r.avTopY, 99);
    EXPECT_EQ(r.avBotY, 132);
}

TEST(CContoursChainParamsTest, FixChainToRectDropsSpotsOutsideIt) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    // The first spot is too tall, the fourth lies far to the right of the rectangle.
    const auto ids =
        chainOf(f, {{20, 90, 31, 130}, {40, 100, 51, 120}, {60, 100, 71, 120}, {300, 100, 311, 120}});
    CHAIN_INFO& r = store->pChains[0][0];
    r.FirstSpot = static_cast<INT16>(ids[0]);
    EXPECT_EQ(store->Fix_Chain_2_Rect(20, 100, 200, 120, 0, 0), 1);
    EXPECT_EQ(r.FirstSpot, ids[1]);
    EXPECT_EQ(r.nChars, 2);
    EXPECT_EQ(r.Sel, 1);
    EXPECT_EQ(f.spot(ids[1]).PrevInChain, -1);
    EXPECT_EQ(f.spot(ids[2]).NextInChain, -1);

    r.FirstSpot = -1;
    EXPECT_EQ(store->Fix_Chain_2_Rect(20, 100, 200, 120, 0, 0), 0);
    EXPECT_EQ(r.Sel, 0);
    // Every spot outside: nothing is left to measure.
    r.FirstSpot = static_cast<INT16>(ids[1]);
    EXPECT_EQ(store->Fix_Chain_2_Rect(500, 300, 600, 320, 0, 0), 0);
    EXPECT_EQ(r.Sel, 0);
}

TEST(CContoursChainParamsTest, PartialGradientAveragesTheSpotsWalked) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const auto ids = chainOf(f, {{20, 100, 31, 120}, {40, 100, 51, 120}});
    f.spot(ids[0]).GradAv = 60;
    f.spot(ids[1]).GradAv = 100;
    CHAIN_INFO r{};
    r.FirstSpot = static_cast<INT16>(ids[0]);
    r.LastSpot = static_cast<INT16>(ids[1]);
    EXPECT_FLOAT_EQ(store->CalcChainPartialGrad(&r, 0, 3), 80.0f);
    EXPECT_FLOAT_EQ(store->CalcChainPartialGrad(&r, 0, 1), 60.0f);
    EXPECT_FLOAT_EQ(store->CalcChainPartialGrad(&r, 0, -1), 100.0f);
    EXPECT_FLOAT_EQ(store->CalcChainPartialGrad(&r, 0, 0), 0.0f);
    r.FirstSpot = -1;
    EXPECT_FLOAT_EQ(store->CalcChainPartialGrad(&r, 0, 2), 0.0f);
}

TEST(CContoursChainParamsTest, TextLineTypes) {
    auto store = makeStore();
    struct Case {
        float top, upper, lower, bottom;
        int type;
        float height, xHeight;
    };
    const Case cases[] = {
        {0, 0, 32, 32, 2, 32, 0},  // no ascender, no descender band
        {0, 8, 32, 32, 3, 32, 24}, // ascenders
        {0, 0, 24, 32, 3, 24, 24}, // descenders only
        {0, 8, 24, 32, 4, 24, 16}, // both
        {0, 2, 30, 32, 2, 32, 0},  // bands of at most a sixteenth do not count
    };
    for (const Case& c : cases) {
        float h = -1, x = -1, total = -1;
        EXPECT_EQ(store->FindTextLineType(c.top, c.upper, c.lower, c.bottom, h, x, total), c.type);
        EXPECT_FLOAT_EQ(h, c.height);
        EXPECT_FLOAT_EQ(x, c.xHeight);
        EXPECT_FLOAT_EQ(total, c.bottom - c.top);
    }
    EXPECT_FALSE(store->IsItSameLine(0, 8, 24, 32, 0, 8, 24, 32));
}

TEST(CContoursChainParamsTest, RecomputationKeepsValidChainsAndStatistics) {
    auto store = makeStore();
    clearStats(*store);
    SpotFactory f(*store, 0);
    const auto a = chainOf(f, glyphLine(20, 100, 6, 12, 20, 20, 0.05f), 90.0f);
    const auto b = chainOf(f, glyphLine(20, 200, 6, 12, 20, 20, 0.05f), 60.0f);
    for (int k = 0; k < 2; ++k) {
        CHAIN_INFO& r = store->pChains[0][k];
        r = CHAIN_INFO{};
        r.FirstSpot = static_cast<INT16>(k == 0 ? a[0] : b[0]);
        r.Stat = k == 0 ? kChainValid : kChainDropped;
    }
    store->nChains[0] = 2;
    store->firstChain[0] = 0;
    TraceCapture trace;
    store->ReCalcChainsInfo(0, true);
    EXPECT_EQ(store->pChains[0][0].nChars, 6);
    EXPECT_EQ(store->pChains[0][1].nChars, 0) << "an invalid chain is not recomputed";
    EXPECT_NEAR(store->AvSlope[0], 0.05f, 0.01f);
    EXPECT_FLOAT_EQ(store->ContrastAv[0], 50.0f); // (90 - 40) per character
    EXPECT_TRUE(trace.contains("2 chaines was found.  Av Slope = "));
    EXPECT_TRUE(trace.contains("(ReCalc)\n"));

    // The list form keeps the widest box and character count a chain had.
    store->pChains[0][0].Left = 5;
    store->pChains[0][0].Sel = 0;
    for (int id : a)
        f.spot(id).Kind = kSpotInChain;
    trace.clear();
    store->ReCalcChainsInfo_New(0, 7, 0.0f);
    EXPECT_EQ(store->pChains[0][0].Left, 5);
    EXPECT_EQ(store->pChains[0][0].nChars, 6);
    EXPECT_TRUE(trace.contains("ReCalcChainsInfo_New Problem - Please Check"));
    EXPECT_TRUE(trace.contains("(ReCalc) good=   1\n"));
}

TEST(CContoursChainParamsTest, ApostropheMarksWidenTheirChains) {
    auto store = makeStore();
    CHAIN_INFO& r = store->pChains[1][0];
    r = CHAIN_INFO{};
    r.Left = 100;
    r.Right = 200;
    store->nChains[1] = 1;
    store->delimiters[1].RemoveAll();
    store->delimiters[1].Add(CAND_SPOT_INFO{-1, 90, 50, 94, 55, 92, 52, 0, kSpotMarkAbove});
    store->delimiters[1].Add(CAND_SPOT_INFO{-1, 205, 50, 209, 55, 207, 52, 0, kSpotMarkAbove});
    store->delimiters[1].Add(CAND_SPOT_INFO{-1, 300, 50, 304, 55, 302, 52, 0, 19}); // not an apostrophe
    store->delimiters[1].Add(CAND_SPOT_INFO{-1, 10, 50, 14, 55, 12, 52, 5, kSpotMarkAbove}); // no such chain
    store->EnlargeChainsApostropheMarked();
    EXPECT_EQ(r.Left, 90);
    EXPECT_EQ(r.Right, 209);
    store->delimiters[1].RemoveAll();
}

TEST(CContoursChainParamsTest, BadBuffersChainsAndSpotsChangeNothing) {
    auto store = makeStore();
    SpotFactory f(*store, 3);
    const auto ids = chainOf(f, slopedLine(5, 0));
    const int cap = store->maxChainIdx[3] + 1;
    for (int buf : {-1, 4}) {
        store->Calc_Chain_Parameters(buf, 0, 0, true, 0.0f);
        store->Calc_Chain_Parameters_New(buf, 0, 0, 7, 0.0f, 0);
        store->ReCalcChainsInfo(buf, true);
        store->ReCalcChainsInfo_New(buf, 7, 0.0f);
        store->Calc_Chain_Parameters_4_OCR(buf, 0, 0.0f);
        EXPECT_EQ(store->Fix_Chain_2_Rect(0, 0, 10, 10, buf, 0), 0);
    }
    // Chain indices beyond the buffer's capacity are not written (buffer 3 holds 256 chains).
    for (int chain : {-1, cap, cap + 100}) {
        store->Calc_Chain_Parameters(3, ids[0], chain, true, 0.0f);
        store->Calc_Chain_Parameters_New(3, ids[0], chain, 7, 0.0f, 0);
        store->Calc_Chain_Parameters_4_OCR(3, chain, 0.0f);
    }
    for (int spot : {-1, 5, 9999})
        store->Calc_Chain_Parameters(3, spot, 0, true, 0.0f);
    EXPECT_EQ(f.spot(ids[0]).ChainIndex, -1);
}

} // namespace
