// Line records and drawing helpers shared by the frame-detection tests.
#pragma once

#include "frame/CFrameDetection.h"

#include "CContours.h"

#include "support/SpotFixtures.h"

#include "CImage.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace frame_fixtures {

// A line record of buffer 3 as the edge stage leaves it (spot 0, no flags).
inline TABLE_LINE lineRecord(UINT16 kind, int x1, int y1, int x2, int y2, int length, float slope,
                             float intercept, float grad = 100.0f, UINT16 mark = kMarkCandidate) {
    TABLE_LINE l;
    std::memset(&l, 0, sizeof l);
    l.Kind = kind;
    l.Orient = mark;
    l.X1 = static_cast<INT16>(x1), l.Y1 = static_cast<INT16>(y1);
    l.X2 = static_cast<INT16>(x2), l.Y2 = static_cast<INT16>(y2);
    l.Points = static_cast<UINT16>(length);
    l.Slope = slope;
    l.Intercept = intercept;
    l.AvGrad = grad;
    return l;
}

// A record already marked with a side (its kind follows the side), with its mean grey.
inline TABLE_LINE sideRecord(UINT16 mark, int x1, int y1, int x2, int y2, int length, float grad,
                             float slope = 0.0f, float grey = 100.0f) {
    TABLE_LINE l = lineRecord(isVerticalMark(mark) ? kLineDir90 : kLineDir0, x1, y1, x2, y2, length, slope,
                              0.0f, grad, mark);
    l.MeanGrey = grey;
    return l;
}

// A side record along the straight line through its two ends (slope and intercept fitted to them), its
// length the extent along the line's direction plus one.
inline TABLE_LINE edgeRecord(UINT16 mark, int x1, int y1, int x2, int y2, float grad = 100.0f) {
    const bool vertical = isVerticalMark(mark);
    const int along = vertical ? y2 - y1 : x2 - x1, across = vertical ? x2 - x1 : y2 - y1;
    const float slope = along ? static_cast<float>(across) / static_cast<float>(along) : 0.0f;
    const float intercept = vertical ? static_cast<float>(x1) - slope * static_cast<float>(y1)
                                     : static_cast<float>(y1) - slope * static_cast<float>(x1);
    TABLE_LINE l = lineRecord(vertical ? kLineDir90 : kLineDir0, x1, y1, x2, y2, along + 1, slope, intercept,
                              grad, mark);
    l.MeanGrey = 100.0f;
    return l;
}

// The detector set up as after the line filters of a 300-DPI scan whose reduced image is w x h: card
// formats in image and reduced pixels, margins at the image bounds, no tight flags.
inline void setReducedScan(CFrameDetection& det, int w, int h, int type = 0, int device = 0) {
    det.m_type = type;
    det.m_device = device;
    det.m_reducedW = w, det.m_reducedH = h;
    det.m_cardW = 300 * 3.385f, det.m_cardH = 300 * 2.125f;
    det.m_largeW = 300 * 4.833f, det.m_largeH = 300 * 3.0f;
    det.m_mediumW = 300 * 3.95f, det.m_mediumH = 300 * 2.733f;
    det.m_cardWr = det.m_cardW / 8, det.m_cardHr = det.m_cardH / 8;
    det.m_largeWr = det.m_largeW / 8, det.m_largeHr = det.m_largeH / 8;
    det.m_mediumWr = det.m_mediumW / 8, det.m_mediumHr = det.m_mediumH / 8;
    det.m_marginL = det.m_marginT = 0;
    det.m_marginR = w, det.m_marginB = h;
    det.m_tightLandscape = det.m_tightPortrait = 0;
    det.m_trimCrop = 0;
    det.m_topLimit = 0.0f;
    for (int s = 0; s < 4; ++s) {
        det.m_best[s] = -1;
        det.m_altCount[s] = 0;
    }
}

// The reduced image of a 1256 x 878 scan.
constexpr int kReducedScanW = 157, kReducedScanH = 110;

// A detector and a contour store of their own for the tests of the stages after the line filters, set up
// for a 300-DPI scan whose reduced image is kReducedScanW x kReducedScanH.
class ReducedScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = spot_fixtures::makeStore();
        det = std::make_unique<CFrameDetection>();
        setReducedScan(*det, kReducedScanW, kReducedScanH);
        g_nFrameEdgeThreshold = 35;
    }
    CVector<TABLE_LINE>& lines() { return store->tableLines[kFrameBuffer]; }
    // Appends a line record; its index.
    int add(const TABLE_LINE& l) {
        lines().Add(l);
        return lines().count - 1;
    }
    // Appends a spot of buffer 3 with the box and edge strength, every other field clear.
    void addSpot(int left, int top, int right, int bottom, float strength) {
        SPOT_INFO& s = store->pSpots[kFrameBuffer][store->nSpots[kFrameBuffer]++];
        std::memset(&s, 0, sizeof s);
        s.Left = static_cast<UINT16>(left), s.Top = static_cast<UINT16>(top);
        s.Right = static_cast<UINT16>(right), s.Bottom = static_cast<UINT16>(bottom);
        s.GradAv = strength;
    }
    std::unique_ptr<CContours> store;
    std::unique_ptr<CFrameDetection> det;
};

// Every channel of the 24-bit pixels of the inclusive rectangle becomes v.
inline void fillGrey24(CImage& img, int x0, int y0, int x1, int y1, int v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            std::memset(img.GetPtrXY(x, y), v, 3);
}

// A results folder of its own in a fresh temporary path base, for the tests of the debug images.
class DumpFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("quindle_frame_dumps_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "results");
        SetPathBase(m_dir.wstring().c_str());
    }
    void TearDown() override {
        SetPathBase(nullptr);
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

// Runs call(img) on images of the depths that are neither 8 nor 24 bits: each throws the narrow depth
// text and leaves the image as it was.
template <class Call> void expectDepthTextThrown(Call call) {
    for (int bits : {1, 16, 32}) {
        SCOPED_TRACE(bits);
        CImage img(1200, 800, bits);
        img.Set(7);
        const CImage before(img);
        try {
            call(img);
            ADD_FAILURE() << "no exception";
        } catch (const char* text) {
            EXPECT_STREQ(text, "Must be 24-bit or 8-bit per pixel image");
        }
        EXPECT_EQ(img.GetWidth(), before.GetWidth());
        EXPECT_EQ(std::memcmp(img.GetBits(), before.GetBits(), before.GetSize()), 0);
    }
}

} // namespace frame_fixtures
