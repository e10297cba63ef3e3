// Pin-dot scan: single dark pixels and small dots on drawn grounds, the skip after a hit, the scan
// margins, both outputs (delimiter candidates and ring spots) and a plain reference of the probe.
#include "CContours.h"

#include "contours/ChainLocFixtures.h"
#include "imaging/ImageFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using fixtures::px8;
using Dots = std::vector<std::pair<int, int>>;

CImage ground(int w, int h, int v, const Dots& dark, int ink) {
    CImage img = fixtures::constant(w, h, v);
    for (auto [x, y] : dark)
        px8(img, x, y) = static_cast<BYTE>(ink);
    return img;
}

Dots candidateCentres(CContours& store, int buf) {
    Dots out;
    const CVector<CAND_SPOT_INFO>& list = store.delimiters[buf];
    for (int i = 0; i < list.count; ++i)
        out.emplace_back(list[i].cx, list[i].cy);
    return out;
}

Dots scan(CImage& img, bool earlier = false) {
    auto store = chainloc_fixtures::makeStore();
    if (earlier)
        store->FindAndAddPinDotsDelimiters_0(0, img, true);
    else
        store->FindAndAddPinDotsDelimiters(0, img, true);
    return candidateCentres(*store, 0);
}

// The probe written out with coordinates, as the scan is described: a slow reference.
int lim(int d1) {
    // Gives the further rise in brightness a ray needs after a first step of d1. A weak first step
    // needs much more: 1 asks for 38, 9 for 22, 10 for 30, 34 for 6. From 49 on the limit is 0 or
    // negative, so a strong first step is enough by itself.
    return d1 < 10 ? 2 * (20 - d1) : d1 < 35 ? 40 - d1 : (50 - d1) >> 1;
}

Dots referenceScan(const CImage& img) {
    const int W = img.GetWidth(), H = img.GetHeight();
    auto at = [&](int x, int y) { return static_cast<int>(px8(img, x, y)); };
    // Each row is a step (dx, dy) and the number of the rule that judges the ray: 3 for straight
    // down, 2 for the two lower diagonals, 1 for the other five.
    const int dirs[8][3] = {{0, 1, 3},  {1, 1, 2},   {1, 0, 1},  {1, -1, 1},
                            {0, -1, 1}, {-1, -1, 1}, {-1, 0, 1}, {-1, 1, 2}};
    Dots out;
    // A ray reaches three pixels out and its side neighbours one more, so a centre needs four
    // pixels around it. In a 40 x 30 image the centres run over columns 4 to 34 and rows 4 to 24;
    // below 10 pixels a side the loops are empty.
    for (int y = 4; y <= H - 6; ++y) {
        for (int x = 4; x <= W - 6; ++x) {
            const int v = at(x, y);
            if (at(x - 2, y) < v + 10 || at(x + 2, y) < v + 10 || at(x, y - 2) < v + 10 ||
                at(x, y + 2) < v + 10)
                continue;
            bool dot = true;
            for (const auto& d : dirs) {
                const int dx = d[0], dy = d[1];
                // Takes the darkest of the ray pixel and two pixels beside it, so a dark mark just
                // off the ray also counts against the dot. For the step (1, 1) from (20, 15), i =
                // 2 reads (22, 17), (22, 18) and (21, 17).
                auto sample = [&](int i) {
                    const int px = x + i * dx, py = y + i * dy;
                    int a, b;
                    if (dx == 0)
                        a = at(px - 1, py), b = at(px + 1, py);
                    else if (dy == 0)
                        a = at(px, py - 1), b = at(px, py + 1);
                    else
                        a = at(px, py + dy), b = at(px - dx, py);
                    return std::min({at(px, py), a, b});
                };
                const int d1 = at(x + dx, y + dy) - v, d2 = sample(2) - v, d3 = sample(3) - v;
                bool ok;
                // For a single dark pixel on an even ground d1, d2 and d3 all equal the contrast.
                // With 50, lim is 0 and the rise of 0 satisfies it; with 48, lim is 1 and the ray
                // fails. All eight rays must pass for a dot.
                if (d[2] == 1)
                    ok = d1 >= 1 && (d2 - d1 >= lim(d1) || d3 - d1 >= lim(d1));
                else if (d[2] == 2)
                    ok = (d1 > 5 && d2 > d1 + 10) || (d1 > 19 && d2 > 19);
                else
                    ok = (d1 >= 1 && d2 - d1 >= lim(d1)) ||
                         (d3 < d2 && ((d1 > 10 && d2 > 10) || (d1 >= 1 && d2 > 24)));
                dot = dot && ok;
            }
            if (dot) {
                out.emplace_back(x, y);
                // Together with the loop's own increment the next centre tried is x + 5, in this
                // row only. After a hit at column 20, column 23 is never tested but column 25 is.
                x += 4;
            }
        }
    }
    return out;
}

} // namespace

TEST(CContoursPinDotsTest, SingleDarkPixelIsADotCandidate) {
    CImage img = ground(40, 30, 200, {{20, 15}}, 140);
    auto store = chainloc_fixtures::makeStore();
    store->FindAndAddPinDotsDelimiters(1, img, true);
    ASSERT_EQ(store->delimiters[1].count, 1);
    const CAND_SPOT_INFO& d = store->delimiters[1][0];
    EXPECT_EQ(d.spot, -1);
    EXPECT_EQ(d.chain, -1);
    EXPECT_EQ(d.kind, 24);
    EXPECT_EQ(d.cx, 20);
    EXPECT_EQ(d.cy, 15);
    EXPECT_EQ(d.left, 18);
    EXPECT_EQ(d.top, 13);
    EXPECT_EQ(d.right, 22);
    EXPECT_EQ(d.bottom, 17);
    EXPECT_EQ(store->nSpots[1], 0);
}

TEST(CContoursPinDotsTest, WhichPixelsAreDots) {
    struct Case {
        const char* name;
        Dots dark;
        int ink;
        Dots expected;
    };
    const Case cases[] = {
        {"contrast 50 is enough", {{20, 15}}, 150, {{20, 15}}},
        {"contrast 9 fails the pre-test", {{20, 15}}, 191, {}},
        {"two dots 3 columns apart give one", {{20, 15}, {23, 15}}, 100, {{20, 15}}},
        {"two dots 5 columns apart give two", {{20, 15}, {25, 15}}, 100, {{20, 15}, {25, 15}}},
        {"dark pixel inside a stroke",
         {{16, 15}, {17, 15}, {18, 15}, {19, 15}, {20, 15}, {21, 15}, {22, 15}, {23, 15}},
         60,
         {}},
        {"nearest centres to the top-left", {{4, 4}}, 100, {{4, 4}}},
        {"nearest centres to the bottom-right", {{34, 24}}, 100, {{34, 24}}},
        {"column 3", {{3, 15}}, 100, {}},
        {"row 3", {{20, 3}}, 100, {}},
        {"column width - 5", {{35, 15}}, 100, {}},
        {"row height - 5", {{20, 25}}, 100, {}},
    };
    // The reference is held to the same hand-written lists as the scan, so its agreement with the
    // scan on the noisy image below carries weight. In the stroke case each dark pixel has another
    // one two columns away and already fails the pre-test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = ground(40, 30, 200, c.dark, c.ink);
        EXPECT_EQ(scan(img), c.expected);
        EXPECT_EQ(referenceScan(img), c.expected);
    }
}

TEST(CContoursPinDotsTest, ScanMatchesThePlainProbe) {
    // Blurred dots of several sizes and contrasts on a textured ground, and a few strokes.
    std::mt19937 rng(7);
    CImage img = fixtures::gray(203, 117, [&](int, int) { return 170 + static_cast<int>(rng() % 40); });
    std::uniform_int_distribution<int> px(2, 200), py(2, 114), ink(40, 190);
    for (int i = 0; i < 300; ++i) {
        const int x = px(rng), y = py(rng), v = ink(rng), r = static_cast<int>(rng() % 3);
        // Each dot is darkest in the middle and 15 lighter per step, and the minimum keeps
        // whatever darker ink is already there. The largest value, 190 + 15 * 4 = 250, still fits
        // a byte.
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (x + dx >= 0 && x + dx < 203 && y + dy >= 0 && y + dy < 117)
                    px8(img, x + dx, y + dy) = static_cast<BYTE>(
                        std::min<int>(px8(img, x + dx, y + dy), v + 15 * (std::abs(dx) + std::abs(dy))));
    }
    const Dots expected = referenceScan(img);
    // Two empty lists would also be equal, so the image must yield a fair number of dots.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(scan(img), expected);
}

TEST(CContoursPinDotsTest, SpotModeAddsAClosedRingOfTwelveSteps) {
    CImage img = ground(40, 30, 200, {{20, 15}, {10, 8}}, 100);
    auto store = chainloc_fixtures::makeStore();
    store->FindAndAddPinDotsDelimiters(2, img, false);
    EXPECT_EQ(store->delimiters[2].count, 0);
    ASSERT_EQ(store->nSpots[2], 2);
    const SPOT_INFO& s = store->pSpots[2][1]; // rows are scanned top-down: (10, 8) first
    EXPECT_EQ(s.Kind, 30);
    EXPECT_EQ(s.PathLen, 12u);
    EXPECT_EQ(s.StartX, 20);
    EXPECT_EQ(s.StartY, 17);
    EXPECT_EQ(s.Left, 18);
    EXPECT_EQ(s.Right, 22);
    EXPECT_EQ(s.Top, 13);
    EXPECT_EQ(s.Bottom, 17);
    EXPECT_EQ(s.AvGrey, 60);
    EXPECT_FLOAT_EQ(s.GradAv, 60.0f);
    EXPECT_EQ(s.Level, 1);
    EXPECT_EQ(s.EndLink, -1);
    EXPECT_EQ(s.StartLink, -1);
    EXPECT_EQ(s.Flags & (SF_CLOSED | SF_OUTER | SF_TRACED), SF_CLOSED | SF_OUTER | SF_TRACED);
    EXPECT_EQ(s.Flags & SF_UPTAG, 0x10000u);
    // The path walks the ring and comes back to its start.
    int x = s.StartX, y = s.StartY;
    for (UINT32 i = 0; i < s.PathLen; ++i) {
        const BYTE c = s.pPath[i];
        x += (c == kCodeRight || c == kCodeUpRight || c == kCodeDownRight) -
             (c == kCodeLeft || c == kCodeUpLeft || c == kCodeDownLeft);
        y += (c == kCodeDown || c == kCodeDownLeft || c == kCodeDownRight) -
             (c == kCodeUp || c == kCodeUpLeft || c == kCodeUpRight);
        // Every point stays within two columns and rows of the centre (20, 15) and never touches
        // the centre or its four direct neighbours.
        EXPECT_LE(std::max(std::abs(x - 20), std::abs(y - 15)), 2);
        EXPECT_GE(std::abs(x - 20) + std::abs(y - 15), 2);
    }
    EXPECT_EQ(x, s.StartX);
    EXPECT_EQ(y, s.StartY);
}

TEST(CContoursPinDotsTest, FullBufferOnlyCountsDots) {
    CImage img = ground(40, 30, 200, {{20, 15}}, 100);
    auto store = chainloc_fixtures::makeStore();
    // The count is put at its limit before the scan; the dot in the image is still found, but no
    // spot may be added for it.
    store->nSpots[0] = store->maxSpotIdx[0];
    store->FindAndAddPinDotsDelimiters(0, img, false);
    EXPECT_EQ(store->nSpots[0], store->maxSpotIdx[0]);
}

TEST(CContoursPinDotsTest, EarlierProbeAndItsSpots) {
    CImage img = ground(40, 30, 200, {{20, 15}}, 140);
    EXPECT_EQ(scan(img, true), (Dots{{20, 15}}));
    auto store = chainloc_fixtures::makeStore();
    store->FindAndAddPinDotsDelimiters_0(0, img, false);
    ASSERT_EQ(store->nSpots[0], 1);
    const SPOT_INFO& s = store->pSpots[0][0];
    EXPECT_EQ(s.Kind, 30);
    EXPECT_EQ(s.PathLen, 12u);
    // The spots of this scan lack SF_TRACED, which those of FindAndAddPinDotsDelimiters carry;
    // kind and path length are the same.
    EXPECT_EQ(s.Flags & (SF_CLOSED | SF_OUTER | SF_TRACED), SF_CLOSED | SF_OUTER);
}

TEST(CContoursPinDotsTest, BadInputChangesNothing) {
    auto store = chainloc_fixtures::makeStore();
    CImage colour(40, 30, 24);
    colour.Set(200);
    fixtures::px24(colour, 20, 15, 0) = fixtures::px24(colour, 20, 15, 1) =
        fixtures::px24(colour, 20, 15, 2) = 50;
    // Each image with pixels holds a dark dot, so it is the depth, the size or the buffer number
    // that stops the scan. In the 9 x 9 image even the middle, column 4, is beyond the last
    // allowed column, 3.
    CImage empty, tiny = ground(9, 9, 200, {{4, 4}}, 50);
    CImage grey = ground(40, 30, 200, {{20, 15}}, 50);
    for (bool asDelims : {true, false}) {
        store->FindAndAddPinDotsDelimiters(0, colour, asDelims);
        store->FindAndAddPinDotsDelimiters(0, empty, asDelims);
        store->FindAndAddPinDotsDelimiters(0, tiny, asDelims);
        store->FindAndAddPinDotsDelimiters_0(0, colour, asDelims);
        store->FindAndAddPinDotsDelimiters(-1, grey, asDelims);
        store->FindAndAddPinDotsDelimiters(4, grey, asDelims);
    }
    for (int b = 0; b < CContours::kBuffers; ++b) {
        EXPECT_EQ(store->delimiters[b].count, 0);
        EXPECT_EQ(store->nSpots[b], 0);
    }
}
