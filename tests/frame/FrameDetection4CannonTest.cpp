// The single-scanner frame finder: a card on a bright lid is cut out by the row and column profiles,
// a narrow box widens to 33 pixels (lying against the far edge when it would run past it), a uniform
// image keeps its last 33 columns and rows, images of one row or column run clean, and another depth
// throws the depth text.
#include "QuindleFrame.h"

#include "contours/TraceCapture.h"
#include "frame/FrameFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A bright lid (230) of w x h with a darker card (100) at columns x0 to x1 and rows y0 to y1.
CImage cardOnLid(int w, int h, int bits, int x0, int x1, int y0, int y1) {
    CImage img(w, h, bits);
    img.Set(230);
    for (int y = y0; y <= y1; ++y)
        std::memset(img.GetPtrXY(x0, y), 100, static_cast<size_t>((x1 - x0 + 1) * bits / 8));
    return img;
}

std::string minMaxTrace(int minX, int maxX) {
    char text[64];
    std::snprintf(text, sizeof text, "MinX = %4d  - MaxX=%4d\n", minX, maxX);
    return text;
}

TEST(FrameDetection4CannonTest, CardIsCutOutByTheProfiles) {
    struct Case {
        const char* name;
        int bits;
        int x0, x1, y0, y1;
        int minX, maxX, top, bottom; // the box cut
    };
    const Case cases[] = {
        // The last card row and column fall on odd rows and bytes, which the profiles skip.
        {"24-bit", 24, 300, 899, 200, 599, 300, 899, 200, 598},
        {"8-bit", 8, 300, 899, 200, 599, 300, 898, 200, 598},
        // A card 20 pixels wide widens to 33, or lies against the right edge; its rows stay above the
        // threshold (a twentieth of a row is card), so the box's rows are the last 33.
        {"narrow", 8, 100, 119, 200, 599, 100, 132, 767, 799},
        {"narrow at the right edge", 8, 1180, 1199, 200, 599, 1167, 1199, 767, 799},
        // Ten rows along the bottom edge: rows 790 to 798 found, pushed back from the edge to 33.
        {"low at the bottom edge", 24, 300, 899, 790, 799, 1167, 1199, 767, 799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = cardOnLid(1200, 800, c.bits, c.x0, c.x1, c.y0, c.y1);
        const CImage scan(img);
        TraceCapture trace;
        fnQuindle_FrameDetection4Cannon(img, false);
        EXPECT_TRUE(trace.contains(minMaxTrace(c.minX, c.maxX))) << trace.text();
        EXPECT_TRUE(trace.contains("FrameDetection 4 Cannon Time "));
        ASSERT_EQ(img.GetWidth(), c.maxX - c.minX + 1);
        ASSERT_EQ(img.GetHeight(), c.bottom - c.top + 1);
        EXPECT_EQ(img.GetBitCount(), c.bits);
        // The cut is the scan's box (inside the scan: nothing filled).
        const int bpp = c.bits / 8;
        for (int y = 0; y < img.GetHeight(); y += 7)
            ASSERT_EQ(std::memcmp(img.GetPtrXY(0, y), scan.GetPtrXY(c.minX, c.top + y),
                                  static_cast<size_t>(img.GetWidth() * bpp)),
                      0)
                << y;
    }
}

TEST(FrameDetection4CannonTest, UniformImageKeepsItsLast33ColumnsAndRows) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CImage img(1200, 800, bits);
        img.Set(180);
        TraceCapture trace;
        fnQuindle_FrameDetection4Cannon(img, false);
        EXPECT_TRUE(trace.contains(minMaxTrace(1167, 1199))) << trace.text();
        EXPECT_EQ(img.GetWidth(), 33);
        EXPECT_EQ(img.GetHeight(), 33);
    }
}

TEST(FrameDetection4CannonTest, ImagesOfOneRowOrColumnRunClean) {
    struct Case {
        int w, h, bits;
    };
    // Under 2 rows or 2 bytes a profile is empty and nothing is divided by its zero count; the box
    // follows the smallest-box rule, and what it holds beyond the image is filled white. An odd last
    // row or byte has no profile entry of its own.
    for (const Case& c : {Case{1, 100, 8}, Case{100, 1, 8}, Case{1, 1, 8}, Case{1, 1, 24}, Case{3, 2, 8},
                          Case{5, 5, 8}, Case{7, 3, 24}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " x " + std::to_string(c.bits));
        CImage img(c.w, c.h, c.bits);
        img.Set(40);
        fnQuindle_FrameDetection4Cannon(img, false);
        EXPECT_GE(img.GetWidth(), 33);
        EXPECT_GE(img.GetHeight(), 33);
        EXPECT_EQ(img.GetBitCount(), c.bits);
    }
}

TEST(FrameDetection4CannonTest, OtherDepthsThrowTheDepthText) {
    frame_fixtures::expectDepthTextThrown([](CImage& img) { fnQuindle_FrameDetection4Cannon(img, false); });
}

} // namespace
