// Trial rotation of chain geometry: point turns with their rounding and clamping, the least-squares line
// of point lists, and a turn of sloped text lines in three buffers that the restore undoes completely.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace chainstage_fixtures;

namespace {

// The drawn text covers x 150 to 373 and y 120 to at most 241, so it lies well inside this size
// and moderate turns about the centre do not push it into the clamping at the borders.
constexpr int kWidth = 600, kHeight = 400;
// As a float this is not exactly a quarter turn, so its cosine is tiny rather than zero. The
// integer cases hide that by rounding; the float test passes sine and cosine as literal 1 and 0
// instead.
constexpr float kHalfPi = 1.5707963f;

// Everything a trial rotation may change in buffers 0 to 2.
struct Snapshot {
    // Chains are copied by value, so a later turn of the store cannot change a snapshot taken
    // before it.
    std::vector<CHAIN_INFO> chains[3];
    std::vector<std::vector<UINT16>> boxes[3];
    float avSlope[3], contrastAv[3], slopeWeight[3];
    int neg[3], pos[3];

    // nChains and nSpots give the lengths to copy, so they must be valid for the arrays at the
    // time of the call.
    explicit Snapshot(const CContours& c) {
        for (int b = 0; b < 3; ++b) {
            chains[b].assign(c.pChains[b], c.pChains[b] + c.nChains[b]);
            for (int i = 0; i < c.nSpots[b]; ++i) {
                const SPOT_INFO& s = c.pSpots[b][i];
                // The order matters to readers of boxes: index 1 is Top.
                boxes[b].push_back({s.Left, s.Top, s.Right, s.Bottom});
            }
            avSlope[b] = c.AvSlope[b];
            contrastAv[b] = c.ContrastAv[b];
            slopeWeight[b] = c.SlopeWeight[b];
            neg[b] = c.nNegSlopes[b];
            pos[b] = c.nPosSlopes[b];
        }
    }

    void expectSame(const Snapshot& o) const {
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(testing::Message() << "buffer " << b);
            // The loop below indexes the other list with this list's length, so a size mismatch
            // has to stop here. ASSERT leaves only this function; the calling test goes on.
            ASSERT_EQ(chains[b].size(), o.chains[b].size());
            for (size_t i = 0; i < chains[b].size(); ++i)
                EXPECT_EQ(std::memcmp(&chains[b][i], &o.chains[b][i], sizeof(CHAIN_INFO)), 0)
                    << "chain " << i;
            EXPECT_EQ(boxes[b], o.boxes[b]);
            // Exact float equality is intended: a restore has to put back the saved values, and a
            // re-measurement that is merely close would fail here.
            EXPECT_EQ(avSlope[b], o.avSlope[b]);
            EXPECT_EQ(contrastAv[b], o.contrastAv[b]);
            EXPECT_EQ(slopeWeight[b], o.slopeWeight[b]);
            EXPECT_EQ(neg[b], o.neg[b]);
            EXPECT_EQ(pos[b], o.pos[b]);
        }
    }
};

// Two text lines per buffer of 8 glyphs 14 x 21 whose tops run along y = top + slope (x - left), then
// the buffer's chains re-measured so that AvSlope holds their slope.
void drawSlopedLines(CContours& c, float slope) {
    c.imgWidth = kWidth;
    c.imgHeight = kHeight;
    for (int b = 0; b < 3; ++b) {
        ChainBuilder cb(c, b);
        for (int line = 0; line < 2; ++line) {
            std::vector<int> ids;
            for (int i = 0; i < 8; ++i) {
                const int x = 150 + 30 * i,
                          y = 120 + 80 * line + static_cast<int>(std::lround(slope * 30 * i));
                // Right and bottom are inclusive, hence + 13 and + 20 for a 14 x 21 glyph.
                ids.push_back(cb.spots().rect(x, y, x + 13, y + 20));
            }
            cb.chainOf(ids);
        }
        // This runs once per buffer, after both chains exist, so that the buffer's averages take
        // in both lines.
        c.ReCalcChainsInfo(b, true);
    }
}

} // namespace

TEST(CContoursTrialRotationTest, IntegerPointTurnRoundsAndClamps) {
    auto store = spot_fixtures::makeStore();
    // With this size, turned points are clamped to x 0..199 and y 0..99.
    store->imgWidth = 200;
    store->imgHeight = 100;
    struct Case {
        const char* name;
        float angle;
        int x, y, cx, cy, wantX, wantY;
    };
    // The turn is x' = cx + dx cos - dy sin and y' = cy + dx sin + dy cos, with dx, dy measured
    // from the centre. For (180, 50) about (100, 50), a quarter turn gives dx = 80 and y' = 130,
    // which is clamped to 99. The -0.7 case tells rounding down after adding 0.5 (-1) from plain
    // truncation (0).
    const Case cases[] = {
        {"angle 0 leaves an inside point", 0.0f, 37, 81, 100, 50, 37, 81},
        {"quarter turn is clockwise on the screen", kHalfPi, 110, 50, 100, 50, 100, 60},
        {"past the left edge ends at 0", kHalfPi, 60, 90, 60, 20, 0, 20},
        {"past the bottom edge ends at the last row", kHalfPi, 180, 50, 100, 50, 100, 99},
        {"half turn", 2 * kHalfPi, 90, 40, 100, 50, 110, 60},
        {"angle 0 leaves a point left of and above the centre", 0.0f, 12, 3, 100, 50, 12, 3},
        {"offset -0.7 rounds to -1", -std::asin(0.07f), 110, 50, 100, 50, 110, 49},
        {"offset -0.5 rounds up to 0", -std::asin(0.05f), 110, 50, 100, 50, 110, 50},
        {"offset +0.7 rounds to 1", std::asin(0.07f), 110, 50, 100, 50, 110, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float s = std::sin(c.angle), co = std::cos(c.angle);
        short x = static_cast<short>(c.x), y = static_cast<short>(c.y);
        // This overload turns the point in place, while the one below leaves its input alone and
        // writes to separate outputs. Both must agree on each case.
        store->Rotate_Point(s, co, x, y, c.cx, c.cy);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
        // No expected coordinate is negative, so -1 exposes an output that was not written.
        int ox = -1, oy = -1;
        store->Rotate_Point_2_Point(s, co, static_cast<short>(c.x), static_cast<short>(c.y), c.cx, c.cy, ox,
                                    oy);
        EXPECT_EQ(ox, c.wantX);
        EXPECT_EQ(oy, c.wantY);
    }
}

TEST(CContoursTrialRotationTest, FloatPointTurnKeepsFractionsAndClamps) {
    auto store = spot_fixtures::makeStore();
    store->imgWidth = 200;
    store->imgHeight = 100;
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    float x = 120.0f, y = 55.0f;
    store->Rotate_Point(s, c, x, y, 100.0f, 50.0f);
    // With dx = 20 and dy = 5 the result is about (117.63, 60.69); integer rounding would miss the
    // tolerance by far.
    EXPECT_NEAR(x, 100.0f + 20 * c - 5 * s, 1e-4f);
    EXPECT_NEAR(y, 50.0f + 20 * s + 5 * c, 1e-4f);

    const float inX = 10.0f, inY = 10.0f;
    float outX = -1, outY = -1;
    store->Rotate_Point_2_Point(1.0f, 0.0f, inX, inY, 50.0f, 50.0f, outX, outY);
    EXPECT_EQ(outX, 90.0f);
    EXPECT_EQ(outY, 10.0f);
    // Here dx = -140 and dy = -40, so x' = 150 - 40 = 110 and y' = 50 + 140 = 190, beyond the last
    // row 99.
    store->Rotate_Point_2_Point(-1.0f, 0.0f, inX, inY, 150.0f, 50.0f, outX, outY);
    EXPECT_EQ(outX, 110.0f);
    EXPECT_EQ(outY, 99.0f) << "clamped to the last row";
}

TEST(CContoursTrialRotationTest, LeastSquaresLineOfPointLists) {
    auto store = spot_fixtures::makeStore();
    struct Case {
        const char* name;
        std::vector<float> x, y;
        float slope, offset;
    };
    // For the noisy line n = 4 and the sums are x 6, y 20, xy 44, xx 14, so the slope is (176 -
    // 120) / (56 - 36) = 2.8 and the offset (20 - 2.8 * 6) / 4 = 0.8. Equal x values would divide
    // by zero, so the slope is fixed at 1000 and the offset follows from it.
    const Case cases[] = {
        {"three points on y = 2x", {0, 1, 2}, {0, 2, 4}, 2.0f, 0.0f},
        {"noisy line", {0, 1, 2, 3}, {1, 3, 7, 9}, 2.8f, 0.8f},
        {"equal x is vertical", {5, 5, 5}, {1, 2, 3}, 1000.0f, (6.0f - 1000.0f * 15.0f) / 3.0f},
        {"negative y ignored", {0, 1, 7, 2}, {0, 2, -1, 4}, 2.0f, 0.0f},
        {"no usable point", {1, 2}, {-1, -5}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x = c.x, y = c.y;
        // The start value -7 matches no expected result, so the zero results must really be
        // written.
        float slope = -7, offset = -7;
        store->FindBestLine_LinarRegration(x.data(), y.data(), static_cast<int>(x.size()), slope, offset);
        EXPECT_NEAR(slope, c.slope, 1e-3f);
        EXPECT_NEAR(offset, c.offset, 1e-2f);
    }
    float slope = -7, offset = -7;
    // Null lists count as no points even with a count of 3, and both outputs are still set.
    store->FindBestLine_LinarRegration(nullptr, nullptr, 3, slope, offset);
    EXPECT_EQ(slope, 0.0f);
    EXPECT_EQ(offset, 0.0f);
}

TEST(CContoursTrialRotationTest, TurnStraightensSlopedLinesAndRestoreGivesBackEveryField) {
    auto store = spot_fixtures::makeStore();
    constexpr float kSlope = 0.1f;
    drawSlopedLines(*store, kSlope);
    for (int b = 0; b < 3; ++b)
        ASSERT_NEAR(store->AvSlope[b], kSlope, 0.01f);
    const Snapshot before(*store);

    // The copy has to be taken before the turn, because the restore reads back only what was kept.
    store->Keep_Chains_Info();
    // Turning by minus the angle of the slope should leave level lines; the return value is the
    // mean slope of the three buffers after the turn.
    const float straight = store->Rotate_Chains_Info(-std::atan(kSlope), kWidth / 2, kHeight / 2);
    EXPECT_NEAR(straight, 0.0f, 0.01f);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(testing::Message() << "buffer " << b);
        EXPECT_NEAR(store->AvSlope[b], 0.0f, 0.01f);
        const CHAIN_INFO& ch = store->pChains[b][0];
        EXPECT_LE(std::abs(ch.LTRB[0] - ch.LTRB[2]), 2) << "the turned line runs level";
        // The corner (150, 120) of the first glyph lands near y = 135, so a Top that still equals
        // 120 would mean that only the chains were turned.
        EXPECT_NE(store->pSpots[b][0].Top, before.boxes[b][0][1]) << "spot boxes are turned";
    }

    store->Recover_Chains_Info();
    Snapshot(*store).expectSame(before);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(store->pSavedChains[b], nullptr) << "the copy is released";
}

TEST(CContoursTrialRotationTest, TurnByZeroKeepsBoxesAndMeasuresTheSlope) {
    auto store = spot_fixtures::makeStore();
    drawSlopedLines(*store, 0.05f);
    const Snapshot before(*store);
    // No Keep comes first: a turn does not depend on a saved copy.
    const float mean = store->Rotate_Chains_Info(0.0f, 100, 100);
    EXPECT_NEAR(mean, (before.avSlope[0] + before.avSlope[1] + before.avSlope[2]) / 3, 1e-5f);
    const Snapshot after(*store);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(after.boxes[b], before.boxes[b]);
}

TEST(CContoursTrialRotationTest, RepeatedKeepAndUnmatchedRecover) {
    auto store = spot_fixtures::makeStore();
    drawSlopedLines(*store, 0.1f);

    // Recover without a saved copy changes nothing.
    store->Rotate_Chains_Info(0.2f, 300, 200);
    const Snapshot turned(*store);
    store->Recover_Chains_Info();
    Snapshot(*store).expectSame(turned);

    // A second Keep replaces the first copy (the sanitizer run checks that the first is released), and
    // Recover returns to the state of the second.
    store->Keep_Chains_Info();
    store->Keep_Chains_Info();
    store->Rotate_Chains_Info(-0.3f, 300, 200);
    store->Recover_Chains_Info();
    Snapshot(*store).expectSame(turned);

    // A store re-sized between Keep and Recover is restored only as far as both hold.
    store->Keep_Chains_Info();
    store->ReInitializMem(100, 8);
    store->Recover_Chains_Info();
    // Only the release of the copies is checked here, not the chain contents after the re-size.
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(store->pSavedChains[b], nullptr);
}
