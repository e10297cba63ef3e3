// The stages of the frame pipeline in order on synthetic scans: each side of the card keeps an edge line
// through the filters and the choice, the margins hold the card and the slope is the card's; the tuning
// types that skip stages, and the debug dumps and traces.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "contours/TraceCapture.h"

#include "QuindleFrame.h"
#include "QuindleIdentify.h"

#include "support/SyntheticScan.h"

#include "frame/FrameFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using synthetic_scan::Scan;
using synthetic_scan::ScanOptions;
using synthetic_scan::toReduced;

struct ReducedPoint {
    double x, y;
};

// The card's corners in reduced pixels: top-left, top-right, bottom-right, bottom-left.
std::vector<ReducedPoint> reducedCorners(const Scan& s) {
    std::vector<ReducedPoint> c;
    for (int k = 0; k < 4; ++k)
        c.push_back(
            {toReduced(s.cornerX[k], s.image.GetWidth()), toReduced(s.cornerY[k], s.image.GetHeight())});
    return c;
}

// The largest distance, across the record's direction, between the record's line and the card edge from
// corner a to corner b, measured at both corners.
double offsetFromEdge(const TABLE_LINE& l, const ReducedPoint& a, const ReducedPoint& b) {
    const bool vertical = isVerticalMark(l.Orient);
    double worst = 0;
    for (const ReducedPoint& p : {a, b}) {
        const double along = vertical ? p.y : p.x, across = vertical ? p.x : p.y;
        worst = std::max(worst, std::fabs(l.Slope * along + l.Intercept - across));
    }
    return worst;
}

// Whether a record of the side lies within tol reduced pixels of the card's edge along its whole length.
bool sideHasEdgeLine(UINT16 mark, const std::vector<ReducedPoint>& c, double tol) {
    int a = 0, b = 1;
    switch (mark) {
    case kMarkLeft:
        a = 0, b = 3;
        break;
    case kMarkTop:
        a = 0, b = 1;
        break;
    case kMarkRight:
        a = 1, b = 2;
        break;
    default:
        a = 3, b = 2;
        break;
    }
    const CVector<TABLE_LINE>& lines = mainContours.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i)
        if (lines[i].Orient == mark && offsetFromEdge(lines[i], c[a], c[b]) <= tol)
            return true;
    return false;
}

void expectCardFound(const Scan& scan, int device) {
    const std::vector<ReducedPoint> c = reducedCorners(scan);
    for (UINT16 mark : {kMarkLeft, kMarkTop, kMarkRight, kMarkBottom})
        EXPECT_TRUE(sideHasEdgeLine(mark, c, 2.0)) << "side mark " << mark;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const ReducedPoint& p : c) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The margins hold the card, cutting at most 3 reduced pixels off its outermost corners, and lie close
    // around it.
    const CFrameDetection& f = g_FrameDetection;
    EXPECT_LE(f.m_marginL, minX + 3);
    EXPECT_LE(f.m_marginT, minY + 3);
    EXPECT_GE(f.m_marginR, maxX - 3);
    EXPECT_GE(f.m_marginB, maxY - 3);
    EXPECT_GE(f.m_marginL, minX - 8);
    EXPECT_GE(f.m_marginT, minY - 8);
    EXPECT_LE(f.m_marginR, maxX + 8);
    EXPECT_LE(f.m_marginB, maxY + 8);
    if (device != 0)
        EXPECT_NEAR(f.m_avgSlope, scan.slope, 0.01);
    else
        EXPECT_EQ(f.m_avgSlope, 0.0f);
}

struct PipelineCase {
    double angle;
    int device;
    int bits;
};

std::string caseName(const PipelineCase& c) {
    return "angle " + std::to_string(c.angle) + " device " + std::to_string(c.device) + " bits " +
           std::to_string(c.bits);
}

const PipelineCase kPipelineCases[] = {
    {0.0, 0, 24}, {1.5, 0, 24},  {-3.0, 0, 24}, {8.0, 0, 24}, {0.0, 1, 24},
    {1.5, 1, 24}, {-3.0, 1, 24}, {8.0, 1, 24},  {-3.0, 0, 8}, {8.0, 1, 8},
};

TEST(FramePipelineTest, DrawnCardKeepsItsEdgesAfterTheFilters) {
    for (const PipelineCase& c : kPipelineCases) {
        SCOPED_TRACE(caseName(c));
        ScanOptions o;
        o.angleDeg = c.angle;
        o.bits = c.bits;
        Scan scan;
        ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
        CImage img(scan.image);
        EXPECT_NE(fnQuindle_FrameDetection(img, false, true, false, c.device, 0), 0);
        EXPECT_EQ(g_FrameDetection.m_reducedW, (scan.image.GetWidth() + 4) / 8);
        expectCardFound(scan, c.device);
    }
}

TEST(FramePipelineTest, SharedCardKeepsItsEdgesAfterTheFilters) {
    if (!std::filesystem::exists(synthetic_scan::sharedCardPath()))
        GTEST_SKIP() << "no shared card";
    for (const PipelineCase& c : kPipelineCases) {
        if (c.bits != 24)
            continue;
        SCOPED_TRACE(caseName(c));
        ScanOptions o;
        o.angleDeg = c.angle;
        o.sharedCard = true;
        Scan scan;
        ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
        CImage img(scan.image);
        EXPECT_NE(fnQuindle_FrameDetection(img, false, true, false, c.device, 0), 0);
        expectCardFound(scan, c.device);
    }
}

// Marks of the records left after one pass of the pipeline with the given tuning.
std::vector<UINT16> marksAfterPipeline(const CImage& scan, int device, int type, int edgeThreshold) {
    CImage img(scan);
    CFrameDetection& f = g_FrameDetection;
    f.m_device = device;
    f.m_type = type;
    f.m_trimCrop = 0;
    f.m_slot = 0;
    g_nFrameEdgeThreshold = edgeThreshold;
    f.RunPipeline(img, false, false, false, 1);
    std::vector<UINT16> marks;
    const CVector<TABLE_LINE>& lines = mainContours.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i)
        marks.push_back(lines[i].Orient);
    return marks;
}

TEST(FramePipelineTest, TuningType1SkipsTheSpotTests) {
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(ScanOptions{}, scan));
    // A dark bar just inside the card's left edge: its right edge looks like a left card edge, on the
    // far end of the bar's own closed contour.
    const int m = ScanOptions{}.margin;
    frame_fixtures::fillGrey24(scan.image, m + 15, m + 140, m + 45, m + 560, 40);
    // Types 1 and 3 differ in no other stage on a card that is not red.
    const std::vector<UINT16> type1 = marksAfterPipeline(scan.image, 1, 1, 25);
    const std::vector<UINT16> type3 = marksAfterPipeline(scan.image, 1, 3, 25);
    ASSERT_EQ(type1.size(), type3.size());
    int droppedBySpots = 0;
    for (size_t i = 0; i < type1.size(); ++i) {
        if (type3[i] != type1[i]) {
            EXPECT_EQ(type3[i], kMarkDropped);
            ++droppedBySpots;
        }
    }
    EXPECT_GT(droppedBySpots, 0);
    const int barEdges = static_cast<int>(std::count(type1.begin(), type1.end(), kMarkLeft));
    EXPECT_GE(barEdges, 2); // the card's left edge and the bar's right edge
}

TEST(FramePipelineTest, BandFiltersRunOnlyForTuningType2) {
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(ScanOptions{}, scan));
    // A light strip on the bed along the top of the scan: a top and a bottom line four reduced pixels
    // apart.
    frame_fixtures::fillGrey24(scan.image, 150, 24, 1100, 56, 200);
    marksAfterPipeline(scan.image, 1, 0, 35);
    EXPECT_EQ(g_FrameDetection.m_topLimit, 0.0f);
    marksAfterPipeline(scan.image, 1, 2, 25);
    EXPECT_GT(g_FrameDetection.m_topLimit, 0.0f);
    EXPECT_LT(g_FrameDetection.m_topLimit, 8.0f);
}

using FrameDumpsTest = frame_fixtures::DumpFolderTest;

TEST_F(FrameDumpsTest, DebugWritesTheStageImagesAndTracesTheLines) {
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(ScanOptions{}, scan));
    CImage img(scan.image);
    TraceCapture trace;
    EXPECT_NE(fnQuindle_FrameDetection(img, true, true, false, 0, 0), 0);
    const char* names[] = {"1_SmlImgOrg.bmp", "2_SmlImg.bmp", "3_Spots.bmp", "4_Lines.bmp"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        CImage dump;
        const std::filesystem::path path = m_dir / "results" / name;
        ASSERT_TRUE(std::filesystem::exists(path));
        ASSERT_NE(dump.ImportFile(path.wstring().c_str()), 0);
        EXPECT_EQ(dump.GetWidth(), (scan.image.GetWidth() + 4) / 8);
        EXPECT_EQ(dump.GetHeight(), (scan.image.GetHeight() + 4) / 8);
    }
    // The chosen border lines drawn into the scan itself, in 0xAFAF00 (bytes blue, green, red).
    CImage frame;
    const std::filesystem::path framePath = m_dir / "results" / "5_Frame.bmp";
    ASSERT_TRUE(std::filesystem::exists(framePath));
    ASSERT_NE(frame.ImportFile(framePath.wstring().c_str()), 0);
    ASSERT_EQ(frame.GetWidth(), scan.image.GetWidth());
    ASSERT_EQ(frame.GetHeight(), scan.image.GetHeight());
    int drawn = 0;
    for (int y = 0; y < frame.GetHeight(); ++y)
        for (int x = 0; x < frame.GetWidth(); ++x) {
            const BYTE* p = frame.GetPtrXY(x, y);
            drawn += p[0] == 0x00 && p[1] == 0xAF && p[2] == 0xAF;
        }
    EXPECT_GE(drawn, 2 * (frame.GetWidth() + frame.GetHeight()) - 8);

    EXPECT_TRUE(trace.contains("\nFrame detection\n"));
    for (const char* side : {"LEFT Frame   * ", "TOP Frame    * ", "RIGHT Frame  * ", "BOT Frame    * "})
        EXPECT_TRUE(trace.contains(side)) << side;
    EXPECT_TRUE(trace.contains("ln:  0 - ["));
    for (const char* text : {"CalcCrop Time ", "FrameDetection Time ", "FrameDetection rot Angle = ",
                             "FrameDet-Crop: [", "FrameDetection Time (Plus Rot&Crop) "})
        EXPECT_TRUE(trace.contains(text)) << text;

    // Without debug nothing is written.
    std::filesystem::remove_all(m_dir / "results");
    std::filesystem::create_directories(m_dir / "results");
    CImage again(scan.image);
    fnQuindle_FrameDetection(again, false, true, false, 0, 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "results"));
}

} // namespace
