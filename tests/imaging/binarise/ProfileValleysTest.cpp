// Glyph cutting at profile valleys: the line finders, the record filters, the cut between extremes, and
// the image operations on short and tall images.
#include "imaging/binarise/ProfileValleys.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "state/IdentifyGlobals.h"

#include "QuindleThresholds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

std::vector<unsigned char> bytes(std::initializer_list<int> v) {
    return std::vector<unsigned char>(v.begin(), v.end());
}

struct Turn {
    int pos, level, kind;
};

std::vector<Turn> turns(const std::vector<PROFILE_EXTREMUM>& r, int n) {
    std::vector<Turn> t;
    for (int i = 0; i < n; ++i)
        t.push_back({r[i].pos, r[i].level, r[i].kind});
    return t;
}

bool operator==(const Turn& a, const Turn& b) {
    return a.pos == b.pos && a.level == b.level && a.kind == b.kind;
}

PROFILE_EXTREMUM rec(int pos, int level, int kind) {
    PROFILE_EXTREMUM r{};
    r.pos = pos;
    r.width = 1;
    r.level = static_cast<UINT16>(level);
    r.kind = kind;
    return r;
}

// A grey row of text: dark bars (30) six pixels wide every 16 pixels on paper (220).
int textGrey(int x) {
    return (x % 16) >= 5 && (x % 16) < 11 ? 30 : 220;
}

} // namespace

TEST(ProfileValleysTest, ExtremaOfLines) {
    const int H = kHillExtremum, V = kValleyExtremum;
    const struct {
        const char* name;
        std::vector<unsigned char> line;
        std::vector<Turn> profile; // FindProfileExtrema: on the last sample of a plateau
        std::vector<Turn> middle;  // FindLineExtrema8 (start 0, step 1): on its middle
    } cases[] = {
        {"plateau hill", bytes({1, 2, 2, 2, 1}), {{3, 2, H}}, {{2, 2, H}}},
        {"valley then hill", bytes({5, 3, 3, 6, 6, 6, 6, 2}), {{2, 3, V}, {6, 6, H}}, {{2, 3, V}, {5, 6, H}}},
        {"first and last runs give nothing", bytes({4, 4, 4, 7, 7}), {}, {}},
        {"flat", bytes({9, 9, 9}), {}, {}},
        {"one sample", bytes({3}), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.line.size());
        std::vector<PROFILE_EXTREMUM> out(n + 1);
        int count = -1;
        FindProfileExtrema(c.line.data(), n, 1, out.data(), &count);
        EXPECT_EQ(turns(out, count), c.profile);
        count = -1;
        FindLineExtrema8(c.line.data(), 0, 1, n, out.data(), &count);
        EXPECT_EQ(turns(out, count), c.middle);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(out[i].index, out[i].pos);
    }
}

TEST(ProfileValleysTest, LineExtremaAlongAStepGiveMemoryOffsets) {
    // A column of a 16-bit image: every fourth sample from offset 2, values 8 5 5 5 9.
    std::vector<unsigned short> mem(40, 0);
    const unsigned short column[5] = {8, 5, 5, 5, 9};
    for (int k = 0; k < 5; ++k)
        mem[2 + 4 * k] = column[k];
    std::vector<PROFILE_EXTREMUM> out(5);
    int count = 0;
    FindLineExtrema16(mem.data(), 2, 4, 5, out.data(), &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].index, 2);
    EXPECT_EQ(out[0].pos, 2 + 4 * 2);
    EXPECT_EQ(out[0].level, 5);
    EXPECT_EQ(out[0].kind, kValleyExtremum);
    // A step across a 24-bit row: channel bytes 3 apart.
    const auto row = bytes({0, 9, 9, 50, 9, 9, 7, 9, 9, 60, 9, 9});
    FindProfileExtrema(row.data(), 4, 3, out.data(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0].pos, 1);
    EXPECT_EQ(out[0].kind, kHillExtremum);
    EXPECT_EQ(out[1].pos, 2);
    EXPECT_EQ(out[1].level, 7);
}

TEST(ProfileValleysTest, DarkRunsEndAtTheFirstBrightSample) {
    const auto line = bytes({200, 10, 10, 10, 200, 200, 20, 200, 30, 30});
    std::vector<PROFILE_EXTREMUM> out(10);
    int count = 0;
    FindDarkRuns(line.data(), 10, 1, 100, out.data(), &count);
    // The last run is still open at the end and not written.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0].pos, (1 + 4) / 2);
    EXPECT_EQ(out[0].width, 3);
    EXPECT_EQ(out[0].kind, kValleyExtremum);
    EXPECT_EQ(out[1].pos, (6 + 7) / 2);
    EXPECT_EQ(out[1].width, 1);
    FindDarkRunsF(line.data(), 10, 1, 100, out.data(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_FLOAT_EQ(out[0].posF, 2.5f);
    EXPECT_FLOAT_EQ(out[1].posF, 6.5f);
}

TEST(ProfileValleysTest, RecordFilters) {
    const int H = kHillExtremum, V = kValleyExtremum, C = kCancelledExtremum;
    // Shallow valleys: less than 20 below both neighbours; the ends take their one neighbour twice.
    std::vector<PROFILE_EXTREMUM> r = {rec(0, 90, V),  rec(1, 100, H), rec(2, 85, V), rec(3, 140, H),
                                       rec(4, 135, V), rec(5, 150, H), rec(6, 60, V)};
    CancelShallowValleys(r.data(), 7, 20);
    const int wantShallow[] = {C, H, V, H, C, H, V};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r[i].kind, wantShallow[i]) << i;
    std::vector<PROFILE_EXTREMUM> lone = {rec(0, 10, V)};
    CancelShallowValleys(lone.data(), 1, 50);
    EXPECT_EQ(lone[0].kind, V);

    // Flat pairs: 100, 120, 105, 200 with 30 cancels 0 and 1; record 3 is never examined.
    std::vector<PROFILE_EXTREMUM> f = {rec(0, 100, H), rec(1, 120, V), rec(2, 105, H), rec(3, 200, V)};
    CancelFlatPairs(f.data(), 4, 30);
    EXPECT_EQ(f[0].kind, C);
    EXPECT_EQ(f[1].kind, C);
    EXPECT_EQ(f[2].kind, H);
    EXPECT_EQ(f[3].kind, V);
    std::vector<PROFILE_EXTREMUM> g = {rec(0, 100, H), rec(1, 20, V), rec(2, 30, H), rec(3, 200, V),
                                       rec(4, 10, H)};
    CancelFlatPairs(g.data(), 5, 30);
    const int wantFlat[] = {H, C, C, V, H};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g[i].kind, wantFlat[i]) << i;

    // Masks: the width samples of valleys from pos on, along the step.
    std::vector<unsigned char> map(12, 255);
    std::vector<PROFILE_EXTREMUM> m = {rec(1, 0, V), rec(2, 0, H), rec(3, 0, C)};
    m[0].width = 2;
    MaskValleys(m.data(), 3, map.data(), 3, 3);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(map[i], (i == 3 || i == 6) ? 3 : 255) << i;
}

TEST(ProfileValleysTest, CutBetweenExtremaInterpolatesTheMidLevels) {
    // Hill 200 at 2, valley 40 at 6, hill 180 at 10, valley 60 at 14; mid-points 4, 8, 12 with
    // mid-levels 120, 110, 120.
    std::vector<PROFILE_EXTREMUM> r = {rec(2, 200, kHillExtremum), rec(6, 40, kValleyExtremum),
                                       rec(10, 180, kHillExtremum), rec(14, 60, kValleyExtremum)};
    std::vector<unsigned char> line(18, 115);
    line[17] = 3;
    std::vector<float> thr(18, -1.0f);
    BinarizeBetweenExtrema(r.data(), 4, line.data(), 18, thr.data(), 5);
    const float want[17] = {125,    125, 125,    125, 125, 122.5f, 120, 117.5f, 115,
                            117.5f, 120, 122.5f, 125, 125, 125,    125, 125};
    for (int i = 0; i < 17; ++i) {
        EXPECT_FLOAT_EQ(thr[i], want[i]) << i;
        EXPECT_EQ(line[i], 115 < static_cast<int>(want[i]) ? 10 : 248) << i;
    }
    EXPECT_EQ(line[17], 3); // the last sample keeps its value
    EXPECT_EQ(thr[17], -1.0f);

    // Cancelled records are stepped over; two usable ones at the end of the list fall back to 128.
    std::vector<PROFILE_EXTREMUM> two = {rec(1, 90, kCancelledExtremum), rec(3, 100, kCancelledExtremum),
                                         rec(5, 200, kHillExtremum), rec(7, 20, kValleyExtremum)};
    std::vector<unsigned char> l2 = bytes({127, 128, 0, 255, 60, 200, 140, 100});
    BinarizeBetweenExtrema(two.data(), 4, l2.data(), 8, thr.data(), 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(thr[i], 128.0f);
        EXPECT_EQ(l2[i], i == 0 || i == 2 || i == 4 || i == 7 ? 10 : 248) << i;
    }
    std::vector<unsigned char> l3 = bytes({1, 200});
    BinarizeBetweenExtrema(nullptr, 0, l3.data(), 2, thr.data(), 0);
    EXPECT_EQ(l3[0], 10);
    EXPECT_EQ(l3[1], 248);
}

TEST(ProfileValleysTest, ImageCutOfShortAndTallImages) {
    // Four rows: nothing is cut.
    CImage four = gray(64, 4, [](int x, int) { return textGrey(x); });
    const CImage fourCopy(four);
    CutImage_ByVallys(four);
    EXPECT_TRUE(samePixels(four, fourCopy));

    for (int h : {5, 6, 8, 13, 40}) {
        SCOPED_TRACE(::testing::Message() << h << " rows");
        const int w = 64;
        CImage img = gray(w, h, [](int x, int y) { return textGrey(x) + (y % 3); });
        const CImage original(img);
        CutImage_ByVallys(img);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(px8(img, x, y), px8(original, x, y));
        // Every band below row 3: its mean row (the band and the four rows before it) cut by its own
        // profile, and every row of the band cut by that row's thresholds.
        for (int y = 4; y < h; y += 4) {
            const int last = std::min(y + 3, h - 1);
            std::vector<unsigned char> mean(w);
            for (int x = 0; x < w; ++x) {
                unsigned sum = 0;
                for (int r = y - 4; r <= last; ++r)
                    sum += px8(original, x, r);
                mean[x] = static_cast<unsigned char>(sum / static_cast<unsigned>(last - y + 5));
            }
            std::vector<PROFILE_EXTREMUM> recs(w);
            int count = 0;
            FindProfileExtrema(mean.data(), w, 1, recs.data(), &count);
            CancelFlatPairs(recs.data(), count, 30);
            std::vector<unsigned char> row(original.GetPtrXY(0, y), original.GetPtrXY(0, y) + w);
            std::vector<float> thr(w);
            BinarizeBetweenExtrema(recs.data(), count, row.data(), w, thr.data(), 0);
            thr[w - 1] = thr[w - 2];
            for (int r = y; r <= last; ++r)
                for (int x = 0; x < w; ++x) {
                    const int p = r == y ? row[x] : px8(original, x, r);
                    ASSERT_EQ(px8(img, x, r), thr[x] > p ? 10 : 248) << x << "," << r;
                }
        }
        // Below row 3 the bars are ink and the paper is paper.
        for (int y = 4; y < h; ++y) {
            EXPECT_EQ(px8(img, 16 + 7, y), 10);
            EXPECT_EQ(px8(img, 16 + 13, y), 248);
        }
    }
}

TEST(ProfileValleysTest, SingleLineAndRowCuts) {
    std::vector<unsigned char> line(80), out(80, 0);
    for (int x = 0; x < 80; ++x)
        line[x] = static_cast<unsigned char>(textGrey(x));
    const std::vector<unsigned char> before(line);
    CutSingleLine_ByVallys(line.data(), 80, out.data(), 0);
    EXPECT_EQ(line, before);
    for (int x = 0; x < 79; ++x)
        EXPECT_EQ(out[x], textGrey(x) < 100 ? 10 : 248) << x;
    EXPECT_EQ(out[79], line[79]);

    // A row of an image, with the four rows above and the three below; columns beyond the image are
    // not written and the image is unchanged.
    CImage img = gray(80, 12, [](int x, int) { return textGrey(x); });
    const CImage original(img);
    std::vector<unsigned char> cut(30, 77);
    CutLines_ByVallys(img, 60, 89, 5, cut.data(), 0);
    EXPECT_TRUE(samePixels(img, original));
    for (int i = 0; i < 30; ++i) {
        const int x = 60 + i;
        if (x < 79) {
            EXPECT_EQ(cut[i], textGrey(x) < 100 ? 10 : 248) << x;
        } else if (x > 79) {
            EXPECT_EQ(cut[i], 77) << x;
        }
    }
    // Rows near the top take rows 0 to 3 as the band above; a row outside the image writes nothing.
    CutLines_ByVallys(img, 0, 29, 1, cut.data(), 0);
    EXPECT_EQ(cut[7], 10);
    std::vector<unsigned char> untouched(10, 77);
    CutLines_ByVallys(img, 0, 9, 12, untouched.data(), 0);
    CutLines_ByVallys(img, 5, 4, 3, untouched.data(), 0);
    EXPECT_EQ(untouched, std::vector<unsigned char>(10, 77));
}

TEST(ProfileValleysTest, ValleyMapOfTheColourBytes) {
    // Dark vertical lines in the blue byte at columns 10 and 16 and a dark horizontal line in the red
    // byte at row 7, on a flat ground.
    CImage img(24, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            px24(img, x, y, 0) = x == 10 || x == 16 ? 20 : 200;
            px24(img, x, y, 1) = 150;
            px24(img, x, y, 2) = y == 7 ? 30 : 210;
        }
    CImage map(img);
    Mark_Valys(map, 40, 1, 1, 1);
    ASSERT_EQ(map.GetBitCount(), 8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // Row scans find the blue valley at column 10, column scans the red valley at row 7.
            int want = 255;
            if (x == 10 || x == 16)
                want &= 7;
            if (y == 7)
                want &= 1;
            ASSERT_EQ(px8(map, x, y), want) << x << "," << y;
        }
    // Unselected bytes find nothing; the two blue valleys lie 180 below the hill between them, so a
    // depth of 200 drops them (the lone red valley of each column has no neighbour to be measured by).
    CImage none(img);
    Mark_Valys(none, 40, 0, 1, 0);
    EXPECT_EQ(px8(none, 10, 7), 255);
    CImage deep(img);
    Mark_Valys(deep, 200, 1, 1, 1);
    EXPECT_EQ(px8(deep, 10, 3), 255);

    CImage grey = constant(8, 8, 5);
    Mark_Valys(grey, 10, 1, 1, 1);
    EXPECT_EQ(grey.GetBitCount(), 8);
    EXPECT_EQ(px8(grey, 0, 0), 5);
}

TEST(ProfileValleysTest, ContrastTraceOfEverySecondRow) {
    CImage img = gray(64, 5, [](int x, int y) { return y == 2 ? 128 : textGrey(x); });
    TraceCapture trace;
    EXPECT_EQ(Find_image_Contrast(img), 0);
    // Row 0 alternates 220 / 30 hills and valleys: each taken record adds 190 (the first hill adds its
    // distance to record 0, itself).
    EXPECT_TRUE(trace.contains("bestDelY for   0 = ")) << trace.text();
    EXPECT_TRUE(trace.contains("bestDelY for   2 = 0\n")) << trace.text();
    EXPECT_TRUE(trace.contains("bestDelY for   4 = ")) << trace.text();
    EXPECT_FALSE(trace.contains("bestDelY for   1 ="));
}

TEST(ProfileValleysTest, CaptureDevicesKeepShallowerValleys) {
    // Deep valleys (30) between paper (220) and one valley only 25 deep at columns 25 to 29: the scanner
    // drops extremes closer than 30 in pairs, the other capture devices only those closer than 20.
    std::vector<unsigned char> line(70, 220);
    for (int x = 10; x < 15; ++x)
        line[x] = 30;
    for (int x = 25; x < 30; ++x)
        line[x] = 195;
    for (int x = 40; x < 45; ++x)
        line[x] = 30;
    for (int x = 55; x < 60; ++x)
        line[x] = 30;
    const int saved = g_nConnectedDevice;
    for (int device : {0, 1, 5}) {
        SCOPED_TRACE(device);
        g_nConnectedDevice = device;
        std::vector<unsigned char> out(70);
        CutSingleLine_ByVallys(line.data(), 70, out.data(), 0);
        EXPECT_EQ(out[27], device == 0 ? 248 : 10);
        EXPECT_EQ(out[12], 10);
        EXPECT_EQ(out[20], 248);
        CImage img = gray(70, 8, [&](int x, int) { return line[x]; });
        std::vector<unsigned char> row(70);
        CutLines_ByVallys(img, 0, 69, 4, row.data(), 0);
        EXPECT_EQ(row[27], device == 0 ? 248 : 10);
    }
    g_nConnectedDevice = saved;
}
