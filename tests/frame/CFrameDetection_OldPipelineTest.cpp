// The older frame detection end to end: synthetic scans come out upright and cropped to the card, images
// without a dark bed or with a single grey level fail untouched, the depth error is thrown, the dilated
// retry runs only on wide scans without altMode, a crop too wide for an ID-1 card gets a further pass
// whose frame, angle and time add to the first (and a failing one keeps the first), the pass-2 sums, the
// re-apply, and the debug images.
#include "frame/CFrameDetection.h"

#include "contours/TraceCapture.h"

#include "QuindleFrame.h"

#include "support/SyntheticScan.h"

#include "frame/CardInCrop.h"
#include "frame/FrameFixtures.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using card_in_crop::CardInCrop;
using card_in_crop::measureCard;
using synthetic_scan::Scan;
using synthetic_scan::ScanOptions;

constexpr double kAngleTolerance = 0.3;
// The crop keeps 5 pixels around the frame, whose left and top lie up to about two quarter-size pixels
// outside the card and whose right and bottom gain 8 pixels: at most this much bed on each side.
constexpr int kMaxBed = 18;

// Largest errors over the scans, printed for the comparison with the current pipeline.
struct Accuracy {
    double angle = 0.0;
    int side[4] = {}; // largest |frame side - card edge| per side: left, top, right, bottom
    int runs = 0;
    void print(const char* what) const {
        std::printf(
            "[ accuracy ] %s: %d scans, angle error at most %.3f degrees, frame sides off the card by "
            "at most %d, %d, %d, %d px (left, top, right, bottom)\n",
            what, runs, angle, side[0], side[1], side[2], side[3]);
    }
};

void expectUprightCrop(const ScanOptions& o, bool old, Accuracy& acc) {
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
    CImage img(scan.image);
    g_FrameDetection.m_slot = 0;
    if (old)
        EXPECT_EQ(fnQuindle_FrameDetection_Old(img, false, true, false), 1);
    else
        EXPECT_NE(fnQuindle_FrameDetection(img, false, true, false, 0, 0), 0);
    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
    EXPECT_NEAR(angle, -o.angleDeg, kAngleTolerance);
    EXPECT_GT(ms, 0.0f);
    EXPECT_EQ(img.GetWidth(), frame.right - frame.left + 1);
    EXPECT_EQ(img.GetHeight(), frame.bottom - frame.top + 1);

    // Upright, the card lies where it was pasted: inside the crop, level, with a little bed around it.
    const int m = o.margin;
    const int card[4] = {m, m, m + o.cardWidth - 1, m + o.cardHeight - 1};
    const int off[4] = {card[0] - frame.left, card[1] - frame.top, frame.right - card[2],
                        frame.bottom - card[3]};
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(off[k], 0) << "side " << k;
        EXPECT_LE(off[k], kMaxBed) << "side " << k;
        acc.side[k] = std::max(acc.side[k], std::abs(off[k]));
    }
    acc.angle = std::max(acc.angle, std::fabs(angle + o.angleDeg));
    ++acc.runs;
    if (!old)
        return;
    const CardInCrop c = measureCard(img);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(c.left[k], card[0] - frame.left, 3);
        EXPECT_NEAR(c.top[k], card[1] - frame.top, 3);
        EXPECT_NEAR(c.right[k], card[2] - frame.left, 3);
        EXPECT_NEAR(c.bottom[k], card[3] - frame.top, 3);
    }
    EXPECT_LE(std::abs(c.left[0] - c.left[1]), 2);
    EXPECT_LE(std::abs(c.top[0] - c.top[1]), 2);
}

struct ScanCase {
    const char* name;
    double angle;
    bool shared;
    int bits;
};
const ScanCase kScans[] = {
    {"drawn 0", 0.0, false, 24},   {"drawn 1.5", 1.5, false, 24}, {"drawn -3", -3.0, false, 24},
    {"drawn 8", 8.0, false, 24},   {"grey -3", -3.0, false, 8},   {"shared 0", 0.0, true, 24},
    {"shared 1.5", 1.5, true, 24}, {"shared -3", -3.0, true, 24}, {"shared 8", 8.0, true, 24},
};

TEST(FrameOldPipelineTest, SyntheticScansComeOutUprightAndCropped) {
    // The same scans through both pipelines; the figures printed compare their accuracy.
    for (bool old : {true, false}) {
        Accuracy acc;
        for (const ScanCase& c : kScans) {
            SCOPED_TRACE(std::string(c.name) + (old ? " older" : " current"));
            ScanOptions o;
            o.angleDeg = c.angle;
            o.sharedCard = c.shared;
            o.bits = c.bits;
            if (c.shared && !std::filesystem::exists(synthetic_scan::sharedCardPath()))
                continue;
            expectUprightCrop(o, old, acc);
        }
        acc.print(old ? "older pipeline" : "current pipeline");
    }
}

TEST(FrameOldPipelineTest, ImagesWithoutACardFailUntouched) {
    struct Case {
        const char* name;
        int grey;
        int bits;
    };
    // A light ground everywhere fails the presence test; a dark image passes it but its histogram holds a
    // single hill.
    for (const Case& c : {Case{"light 24-bit", 200, 24}, Case{"light 8-bit", 200, 8}, Case{"dark", 12, 24}}) {
        SCOPED_TRACE(c.name);
        g_FrameDetection.m_slot = 0;
        CImage img(1300, 900, c.bits);
        img.Set(static_cast<BYTE>(c.grey));
        for (int x = 0; x < 1300; x += 7)
            img.GetPtrXY(x, 450)[0] = static_cast<BYTE>(c.grey + 5);
        img.SetDPI(300, 300);
        const CImage before(img);
        EXPECT_EQ(fnQuindle_FrameDetection_Old(img, false, true, false), 0);
        EXPECT_TRUE(fixtures::samePixels(img, before));
        CRect frame;
        float angle = 1.0f, ms = 1.0f;
        EXPECT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 0);
        EXPECT_EQ(g_FrameDetection.m_rect[0].right, 1300);
        EXPECT_EQ(g_FrameDetection.m_rect[0].bottom, 900);
    }
}

TEST(FrameOldPipelineTest, OtherDepthsThrowTheDepthText) {
    frame_fixtures::expectDepthTextThrown(
        [](CImage& img) { fnQuindle_FrameDetection_Old(img, false, true, false); });
}

TEST(FrameOldPipelineTest, FailedFirstPassIsRetriedDilatedOnlyOnWideScansWithoutAltMode) {
    struct Case {
        int width, xDpi;
        bool altMode;
        int passes;
    };
    // The larger of width and height in inches must exceed 5.5; 1650 pixels at 300 DPI are exactly 5.5.
    const Case cases[] = {{1800, 300, false, 2},
                          {1650, 300, false, 1},
                          {1800, 300, true, 1},
                          {1800, 400, false, 1},
                          {2300, 400, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.altMode ? " altMode" : ""));
        CImage img(c.width, 1400, 24);
        img.Set(200); // no dark band: every pass fails at the presence test
        img.SetDPI(c.xDpi, c.xDpi);
        TraceCapture trace;
        EXPECT_EQ(fnQuindle_FrameDetection_Old(img, true, true, c.altMode), 0);
        int passes = 0;
        for (size_t at = trace.text().find("\nFrame detection\n"); at != std::string::npos;
             at = trace.text().find("\nFrame detection\n", at + 1))
            ++passes;
        EXPECT_EQ(passes, c.passes);
        // The last pass ran on dilated regions when it was the retry (or with altMode).
        EXPECT_EQ(g_FrameDetection.m_wideDarkShare != 0, c.passes == 2 || c.altMode);
    }
}

// A card wider than an ID-1 card (1120 pixels at 300 DPI) crops 1139 wide and 659 high: a further pass
// runs on the crop.
Scan wideCardScan(int stripeWidth) {
    ScanOptions o;
    o.cardWidth = 1120;
    Scan scan;
    EXPECT_TRUE(synthetic_scan::makeScan(o, scan));
    // A grey stripe along the card's left edge: the first pass takes the bed's edge for the card's, the
    // pass on the crop (whose own bed is too narrow for the presence test) the stripe's inner edge.
    for (int y = o.margin; y < o.margin + o.cardHeight; ++y)
        for (int x = o.margin; x < o.margin + stripeWidth; ++x)
            std::memset(scan.image.GetPtrXY(x, y), 100, 3);
    return scan;
}

TEST(FrameOldPipelineTest, CropTooWideForACardGetsAFurtherPassThatAddsToTheFirst) {
    const Scan scan = wideCardScan(80);
    // The first pass alone, on the scan.
    CImage first(scan.image);
    g_FrameDetection.m_slot = 0;
    ASSERT_TRUE(g_FrameDetection.RunOldPipeline(first, false, false, false, 1));
    const RECT r1 = g_FrameDetection.m_rect[0];
    const float a1 = g_FrameDetection.m_angle[0];
    ASSERT_GE(first.GetWidth(), 1101);
    ASSERT_GE(first.GetHeight(), 626);
    ASSERT_LE(first.GetHeight(), 659);
    // The pass on its crop, alone.
    CImage second(first);
    g_FrameDetection.Reset(0, 0);
    ASSERT_TRUE(g_FrameDetection.RunOldPipeline(second, false, false, false, 1));
    const RECT r2 = g_FrameDetection.m_rect[0];
    const float a2 = g_FrameDetection.m_angle[0];

    // The entry runs both and reports their sum; the image is the second crop.
    CImage img(scan.image);
    ASSERT_EQ(fnQuindle_FrameDetection_Old(img, false, true, false), 1);
    EXPECT_EQ(img.GetWidth(), second.GetWidth());
    EXPECT_EQ(img.GetHeight(), second.GetHeight());
    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
    const int w1 = first.GetWidth(), h1 = first.GetHeight();
    EXPECT_EQ(frame.left, r2.left + r1.left);
    EXPECT_EQ(frame.top, r2.top + r1.top);
    EXPECT_EQ(frame.right, r2.right + r1.right - w1);
    EXPECT_EQ(frame.bottom, r2.bottom + r1.bottom - h1);
    EXPECT_NEAR(angle, a1 + a2, 1e-6);
    // The stripe is left out: the card's light part starts 80 pixels in.
    EXPECT_NEAR(frame.left, 120 + 80 - 13, 3);
    EXPECT_TRUE(g_FrameDetection.m_found);
    // A re-apply to the scan scales from the scan's own size.
    EXPECT_EQ(g_FrameDetection.m_detectSize[0][0], scan.image.GetWidth());
}

TEST(FrameOldPipelineTest, FailingFurtherPassKeepsTheFirstDetection) {
    // Without the stripe the crop's bed is too narrow for the presence test: the further pass fails.
    const Scan scan = wideCardScan(0);
    CImage first(scan.image);
    g_FrameDetection.m_slot = 0;
    ASSERT_TRUE(g_FrameDetection.RunOldPipeline(first, false, false, false, 1));
    const RECT r1 = g_FrameDetection.m_rect[0];
    ASSERT_GE(first.GetWidth(), 1101);

    CImage img(scan.image);
    ASSERT_EQ(fnQuindle_FrameDetection_Old(img, false, true, false), 1);
    EXPECT_TRUE(fixtures::samePixels(img, first));
    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
    EXPECT_EQ(frame.left, r1.left);
    EXPECT_EQ(frame.right, r1.right);
    EXPECT_EQ(frame.bottom, r1.bottom);
    EXPECT_GT(ms, 0.0f);
    // The kept detection re-applies.
    CImage again(scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection_Old(again, false, false, false), 1);
    EXPECT_TRUE(fixtures::samePixels(again, first));
}

TEST(FrameOldPipelineTest, SecondPassAddsTheKeptFrameAngleAndTime) {
    ScanOptions o;
    o.angleDeg = 1.5;
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
    // The slot in use holds the pass before and takes the sums; the other slot is left as it was.
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        const int other = 1 - slot;
        g_FrameDetection.m_slot = slot;
        g_FrameDetection.Reset(0, 0);
        g_FrameDetection.m_rect[slot] = RECT{40, 30, 1500, 1000};
        g_FrameDetection.m_angle[slot] = 0.5f;
        g_FrameDetection.m_rect[other] = RECT{1, 2, 3, 4};
        g_FrameDetection.m_angle[other] = 7.0f;
        g_FrameDetection.m_timeMs = 100.0f;
        CImage img(scan.image);
        ASSERT_TRUE(g_FrameDetection.RunOldPipeline(img, false, false, false, 2));
        const RECT r = g_FrameDetection.m_rect[slot];
        const float angle = g_FrameDetection.m_angle[slot], ms = g_FrameDetection.m_timeMs;
        EXPECT_EQ(g_FrameDetection.m_rect[other].right, 3);
        EXPECT_EQ(g_FrameDetection.m_angle[other], 7.0f);

        CImage alone(scan.image);
        ASSERT_TRUE(g_FrameDetection.RunOldPipeline(alone, false, false, false, 1));
        const RECT own = g_FrameDetection.m_rect[slot];
        EXPECT_NEAR(angle, g_FrameDetection.m_angle[slot] + 0.5f, 1e-5);
        EXPECT_GE(ms, 100.0f);
        const int W = scan.image.GetWidth(), H = scan.image.GetHeight();
        EXPECT_EQ(r.left, own.left + 40);
        EXPECT_EQ(r.top, own.top + 30);
        EXPECT_EQ(r.right, own.right + 1500 - W);
        EXPECT_EQ(r.bottom, own.bottom + 1000 - H);
    }
    g_FrameDetection.m_slot = 0;
}

TEST(FrameOldPipelineTest, ReapplyUsesTheStoredFrame) {
    ScanOptions o;
    o.angleDeg = -3.0;
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
    CImage detected(scan.image);
    g_FrameDetection.m_slot = 0;
    ASSERT_EQ(fnQuindle_FrameDetection_Old(detected, false, true, false), 1);
    CImage again(scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection_Old(again, false, false, false), 1);
    EXPECT_TRUE(fixtures::samePixels(again, detected));
    // After a failed detection there is nothing to re-apply.
    CImage flat(1300, 900, 24);
    flat.Set(200);
    EXPECT_EQ(fnQuindle_FrameDetection_Old(flat, false, true, false), 0);
    CImage untouched(scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection_Old(untouched, false, false, false), 0);
    EXPECT_TRUE(fixtures::samePixels(untouched, scan.image));
}

using FrameOldDumpsTest = frame_fixtures::DumpFolderTest;

TEST_F(FrameOldDumpsTest, DebugWritesTheStageImagesAndTimings) {
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(ScanOptions{}, scan));
    CImage img(scan.image);
    TraceCapture trace;
    ASSERT_EQ(fnQuindle_FrameDetection_Old(img, true, true, false), 1);
    const int qw = scan.image.GetWidth() / 4 - 1, qh = scan.image.GetHeight() / 4 - 1;
    const char* names[] = {"1_MinMax.bmp",        "2_Regions.bmp",     "3_Contours.bmp",   "4_Candidates.bmp",
                           "5_ContoursLines.bmp", "6_ExpandLines.bmp", "7_FilterLines.bmp"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        CImage dump;
        const std::filesystem::path path = m_dir / "results" / name;
        ASSERT_TRUE(std::filesystem::exists(path));
        ASSERT_NE(dump.ImportFile(path.wstring().c_str()), 0);
        EXPECT_EQ(dump.GetWidth(), qw);
        EXPECT_EQ(dump.GetHeight(), qh);
    }
    EXPECT_TRUE(std::filesystem::exists(m_dir / "results" / "8_Frame.bmp"));
    for (const char* text :
         {"\nFrame detection\n", "MinMax Time ", "Histogram peeks:\n",
          "Gray level regions:", "Top margin = ", "Gray level threshold: ", "Regions Time ",
          "CandidateContours Time ", "ContoursLines Time ", "ExpandLines Time ", "CalcBorderType Time ",
          "MergeLine Time ", "Plastic Card Has been found: ", "UpdatePlasticFrame Time ", "FilterLines Time ",
          "CalcCrop Time ", "FrameDetection Time ", "FrameDetection rot Angle = ", "FrameDet-Crop: ["})
        EXPECT_TRUE(trace.contains(text)) << text;
}

} // namespace
