// Hologram separation: identical captures change nothing, a shining spot is replaced by the second
// capture, small spots are dropped, and the per-band lines fitted along a region's edge.
#include "imaging/colour/HologramSeparation.h"

#include "QuindleColour.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// A 24-bit document-like capture: a soft colour ramp with darker print bars.
CImage capture(int w, int h) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool print = (y / 6) % 4 == 1 && (x / 5) % 3 != 0;
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = static_cast<BYTE>(print ? 40 + 10 * c : 110 + (x + 2 * y) % 60 + 20 * c);
        }
    return img;
}

void fillBox(CImage& img, int x0, int y0, int x1, int y1, int v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = static_cast<BYTE>(v);
}

} // namespace

TEST(HologramSeparationTest, IdenticalCapturesLeaveTheImageUnchanged) {
    struct Case {
        const char* name;
        CImage img;
    };
    std::vector<Case> cases;
    cases.push_back({"document", capture(150, 120)});
    cases.push_back({"noise", noise(150, 120, 24, 9)});
    CImage bright = capture(150, 120);
    fillBox(bright, 60, 45, 80, 65, 250);
    cases.push_back({"with a bright patch", std::move(bright)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage first(c.img), second(c.img), third;
        fnQuindle_HologramsSeperation(first, second, third);
        EXPECT_TRUE(samePixels(first, c.img));
    }
}

TEST(HologramSeparationTest, ShiningSpotIsReplacedBySecondCapture) {
    CImage second = capture(150, 120);
    CImage first(second);
    fillBox(first, 60, 45, 77, 62, 252); // 6 x 6 reduced pixels
    CImage third = noise(5, 5, 8, 1);
    fnQuindle_HologramsSeperation(first, second, third);
    // Along the spot's edge both captures agree, so the map is near the identity: the spot takes the
    // second capture's values.
    for (int y = 45; y <= 62; ++y)
        for (int x = 60; x <= 77; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(px24(first, x, y, c), px24(second, x, y, c), 3) << x << "," << y << "," << c;
    // Far from the spot nothing moves.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ(px24(first, x, y, 1), px24(second, x, y, 1)) << x << "," << y;
}

TEST(HologramSeparationTest, SpotsOfFewerThanFourReducedPixelsAreDropped) {
    CImage second = capture(150, 120);
    CImage first(second);
    fillBox(first, 60, 45, 65, 47, 252); // 2 x 1 reduced pixels
    const CImage before(first);
    CImage third;
    fnQuindle_HologramsSeperation(first, second, third);
    EXPECT_TRUE(samePixels(first, before));
}

TEST(HologramSeparationTest, EdgeLinesKeepSmallOffsetsAndFallBackToTheRatio) {
    // A 10 x 10 hologram grown by seven rings on a 40 x 40 reduced mask; along the outer ring the second
    // capture varies and the first is offset from it.
    struct Case {
        const char* name;
        int offset;
        bool keepsLine;
    };
    const Case cases[] = {{"offset 15 is kept", 15, true}, {"offset 25 falls back", 25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quindle_ImgCorrections corrections;
        HoloMask mask;
        mask.resize(40, 40);
        for (int y = 15; y <= 24; ++y)
            for (int x = 15; x <= 24; ++x)
                mask.at(x, y) = 250;
        for (int k = 0; k < 7; ++k)
            corrections.Grow_Mask_Ring(mask, static_cast<BYTE>(250 - k));
        EXPECT_EQ(mask.at(19, 8), 243);
        EXPECT_EQ(mask.at(19, 7), 0);
        HoloImage24 r, s;
        r.resize(40, 40);
        s.resize(40, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                for (int b = 0; b < 3; ++b) {
                    s.at(x, y)[b] = static_cast<BYTE>(60 + x + y + 10 * b);
                    r.at(x, y)[b] = static_cast<BYTE>(60 + x + y + 10 * b + c.offset);
                }
        corrections.Collect_Hologram_Blobs(mask, r, s);
        ASSERT_EQ(corrections.m_Blobs.GetSize(), 1);
        const CHologramBlob& blob = *corrections.m_Blobs[0];
        EXPECT_EQ(blob.m_nPixels, 24 * 24 - 4 * (1 + 2 + 3 + 4 + 5 + 6 + 7));
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(b);
            double sx = 0, sy = 0;
            for (int k = 0; k < blob.m_nEdges; ++k) {
                sx += s.px[static_cast<size_t>(blob.m_pEdges[k] + b)];
                sy += r.px[static_cast<size_t>(blob.m_pEdges[k] + b)];
            }
            if (c.keepsLine) {
                EXPECT_NEAR(blob.Gain(b), 65536, 2);
                EXPECT_NEAR(blob.Offset(b), 15 * 65536, 64);
            } else {
                EXPECT_NEAR(blob.Gain(b), sy / sx * 65536.0, 1.0);
                EXPECT_EQ(blob.Offset(b), 0);
            }
        }
    }
}

TEST(HologramSeparationTest, DegenerateEdgesGiveAUsableLine) {
    // A flat edge (every x the same) cannot be fitted: the ratio of the sums stands in; a black second
    // capture along the edge keeps the identity.
    for (int level : {0, 90}) {
        SCOPED_TRACE(level);
        Quindle_ImgCorrections corrections;
        HoloMask mask;
        mask.resize(30, 30);
        for (int y = 12; y <= 16; ++y)
            for (int x = 12; x <= 16; ++x)
                mask.at(x, y) = 250;
        HoloImage24 r, s;
        r.resize(30, 30);
        s.resize(30, 30);
        std::fill(s.px.begin(), s.px.end(), static_cast<BYTE>(level));
        std::fill(r.px.begin(), r.px.end(), static_cast<BYTE>(180));
        corrections.Collect_Hologram_Blobs(mask, r, s);
        ASSERT_EQ(corrections.m_Blobs.GetSize(), 1);
        const CHologramBlob& blob = *corrections.m_Blobs[0];
        EXPECT_EQ(blob.m_nPixels, 25);
        EXPECT_EQ(blob.m_nEdges, 16);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(blob.Gain(b), level ? 2 * 65536 : 65536);
            EXPECT_EQ(blob.Offset(b), 0);
        }
    }
}

TEST(HologramSeparationTest, MismatchedInputsChangeNothing) {
    const CImage base = capture(90, 90);
    struct Case {
        const char* name;
        CImage first, second;
    };
    std::vector<Case> cases;
    CImage spot(base);
    fillBox(spot, 30, 30, 50, 50, 252);
    cases.push_back({"other size", spot, capture(93, 90)});
    cases.push_back({"grey second", spot, constant(90, 90, 100)});
    cases.push_back({"grey first", constant(90, 90, 250), constant(90, 90, 100)});
    cases.push_back({"empty second", spot, CImage()});
    cases.push_back({"too small to analyse", capture(40, 40), capture(40, 40)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage before(c.first);
        CImage third;
        fnQuindle_HologramsSeperation(c.first, c.second, third);
        EXPECT_TRUE(samePixels(c.first, before));
    }
}

TEST(HologramSeparationTest, UnrelatedNoiseCapturesOfOddSizesStayInside) {
    // Sizes that are no multiple of three and captures that disagree everywhere: many blobs reaching the
    // border of the analysis; the sanitizer build checks the accesses.
    for (int w : {47, 100}) {
        SCOPED_TRACE(w);
        CImage first = noise(w, 71, 24, 5), second = noise(w, 71, 24, 6), third;
        fnQuindle_HologramsSeperation(first, second, third);
        EXPECT_EQ(first.GetWidth(), w);
        // The last full-size columns and rows outside the reduced blocks are never touched.
        const CImage original = noise(w, 71, 24, 5);
        EXPECT_EQ(px24(first, w - 1, 70, 1), px24(original, w - 1, 70, 1));
    }
}
