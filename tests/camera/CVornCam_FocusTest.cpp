// The camera focus measure: its order over blur, the line sharpness of single profiles, weak cells and
// weak rows, rows that leave the image, and the results without a chart or without measurable lines.
#include "camera/CVornCam_Utils.h"

#include "camera/CameraFixtures.h"
#include "contours/TraceCapture.h"
#include "support/CalibrationChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

using namespace camera_fixtures;
using namespace chart_fixtures;

namespace {

// A board of nine rows of dark vertical lines whose cell centres are known exactly: centres at
// x = 100 + 90 c, y = 100 + 60 r; line i crosses row r's band at x = 55 + 90 i. Lines start on whole
// pixels, so every segment between two centres samples the same profile and gets the same sharpness.
constexpr int kBoardW = 1000, kBoardH = 700;

struct SoftLine {
    int row, line;
};

float boxBlur(float d, float sigma) {
    const float s = sigma * std::sqrt(2.0f);
    return 0.5f * (std::erf((d + 3.0f) / s) - std::erf((d - 3.0f) / s));
}

// Sharp lines: contrast 200, sigma 0.8; soft ones: contrast 80, sigma 5 (still a clear dip, but weak).
CImage drawBoard(const std::vector<SoftLine>& soft = {}) {
    CImage img(kBoardW, kBoardH, 24);
    for (int y = 0; y < kBoardH; ++y) {
        const int row = std::clamp((y - 70) / 60, 0, 8);
        BYTE* p = img.GetPtrXY(0, y);
        for (int x = 0; x < kBoardW; ++x) {
            float value = 250.0f;
            for (int i = 0; i < 10; ++i) {
                bool weak = false;
                for (const SoftLine& s : soft)
                    weak = weak || (s.row == row && s.line == i);
                const float d = static_cast<float>(x - (55 + 90 * i));
                value -= weak ? 80.0f * boxBlur(d, 5.0f) : 200.0f * boxBlur(d, 0.8f);
            }
            const BYTE v = static_cast<BYTE>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = v;
        }
    }
    return img;
}

// The board's centres as the located chart; rows listed in outside are moved above the image.
void locateBoard(const std::set<int>& outside = {}) {
    resetCalibration();
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 0; c < kChartSide; ++c) {
            const float y = outside.count(r) ? -50.0f : 100.0f + 60.0f * static_cast<float>(r);
            g_VornCamUtils.m_cells[r * kChartSide + c].centre =
                SPoint{100.0f + 90.0f * static_cast<float>(c), y};
        }
    g_VornCamUtils.m_bChartLocated = true;
}

} // namespace

TEST(CVornCam_FocusTest, ValueFallsAtEveryStepOfBlur) {
    ChartLayout s;
    s.width = 1280, s.height = 960, s.pitchX = 110.0f, s.pitchY = 70.0f;
    s.blurSigma = 0.5f;
    CImage located = drawChart(s);
    resetCalibration();
    ASSERT_EQ(fnQuindle_LocateFocusRectangles(located, 0, 1, nullptr), 0.0f);
    float previous = 1e9f;
    for (float sigma : {0.5f, 1.0f, 1.5f, 2.0f, 3.0f}) {
        SCOPED_TRACE(sigma);
        s.blurSigma = sigma;
        CImage img = drawChart(s);
        int problems = -1;
        const float focus = fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0);
        EXPECT_GT(focus, 0.0f);
        EXPECT_LT(focus, previous);
        EXPECT_GE(problems, 0);
        previous = focus;
    }
}

TEST(CVornCam_FocusTest, EdgeSharpnessOfSingleProfiles) {
    auto cam = std::make_unique<CVornCam_Utils>();
    const auto profile = [](int n, int at, int width, int dark) {
        std::vector<int> p(static_cast<size_t>(n), 200);
        for (int i = at; i < at + width && i < n; ++i)
            p[static_cast<size_t>(i)] = dark;
        return p;
    };
    // A three-sample dark line with a half-tone sample on each side: the steepest rise sits on the
    // half-tone, and the pair one sample to each side of it (200 against 20) weighs most: 180 / 3 on both
    // edges.
    std::vector<int> line = profile(40, 18, 3, 20);
    line[17] = line[21] = 100;
    line[19] = 10;
    EXPECT_NEAR(cam->EdgeSharpness(line.data(), 40, false), 60.0f, 1e-4);

    struct Case {
        const char* name;
        std::vector<int> p;
        bool last;
    } cases[] = {
        {"13 samples", profile(13, 5, 2, 20), false},
        {"no dark minimum", profile(40, 0, 0, 0), false},
        {"flat-bottomed line", profile(40, 16, 8, 20), false},
        {"rise below 25", profile(40, 19, 1, 180), false},
        {"line not at the end", profile(40, 19, 1, 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cam->EdgeSharpness(c.p.data(), static_cast<int>(c.p.size()), c.last), -1.0f);
    }
}

TEST(CVornCam_FocusTest, SegmentProfilesRunAlongTheLongerAxis) {
    // Pixel (x, y) holds x + 2 y, so every sample tells where it was read.
    CImage band(100, 60, 8);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            *band.GetPtrXY(x, y) = static_cast<BYTE>(x + 2 * y);
    auto cam = std::make_unique<CVornCam_Utils>();
    std::vector<int> p;
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        std::vector<int> samples;
    } cases[] = {
        // Columns 10 to 15 (x2 + 0.9 truncated), y from 5 stepping 0.5 per column.
        {"along x", 10.0f, 5.0f, 14.2f, 7.1f, {20, 21, 24, 25, 28, 29}},
        // Rows 3 to 6, x from 40 stepping 0.25 per row.
        {"along y", 40.0f, 3.0f, 40.75f, 6.0f, {46, 48, 50, 52}},
        {"end outside", 90.0f, 10.0f, 100.0f, 10.0f, {}},
        {"start outside", -1.0f, 10.0f, 10.0f, 10.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cam->SampleSegmentProfile(band, c.x1, c.y1, c.x2, c.y2, p),
                  static_cast<int>(c.samples.size()));
        EXPECT_EQ(p, c.samples);
    }
    CImage colour(100, 60, 24);
    EXPECT_EQ(cam->SampleSegmentProfile(colour, 10.0f, 5.0f, 20.0f, 5.0f, p), 0);
}

TEST(CVornCam_FocusTest, SoftLinesCountAsWeakCellsAndWeakRows) {
    struct Case {
        const char* name;
        std::vector<SoftLine> soft;
        int mode;
        int problems;
    } cases[] = {
        {"sharp board", {}, 0, 0},
        // One soft line in a middle cell: weak against its row's maximum and its row weak against the
        // band, in each of the three bands.
        {"one soft line", {{2, 5}}, 0, 6},
        {"sharp board, mode 3", {}, 3, 0},
        // Mode 3 counts rows with a weak minimum: 5 rows x 3 bands = 15 is not more than 15.
        {"five weak rows, mode 3", {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}, 3, 0},
        {"six weak rows, mode 3", {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}, 3, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = drawBoard(c.soft);
        locateBoard();
        int problems = -1;
        EXPECT_GT(fnQuindle_CalcCameraFocus(img, problems, 0, 0, c.mode), 0.0f);
        EXPECT_EQ(problems, c.problems);
    }
}

TEST(CVornCam_FocusTest, RowLeavingTheImageDoesNotMakeTheOthersWeak) {
    // Row 0 lies above the image and is not measured; the band's level comes from the rows that are.
    CImage img = drawBoard();
    locateBoard({0});
    int problems = -1;
    EXPECT_GT(fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0), 0.0f);
    EXPECT_EQ(problems, 0);
}

TEST(CVornCam_FocusTest, ResultsWithoutEnoughMeasurableLines) {
    CImage blank(kBoardW, kBoardH, 24);
    blank.Set(250);
    struct Case {
        const char* name;
        std::set<int> outside;
        float focus;
    } cases[] = {
        // 9 segments x 9 rows x 3 bands without a line: more than 100 that cannot be measured.
        {"nine blank rows", {}, -1.0f},
        // One blank row: 27 that cannot be measured, none measured.
        {"one blank row", {0, 1, 2, 3, 4, 5, 6, 7}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        locateBoard(c.outside);
        int problems = -1;
        EXPECT_EQ(fnQuindle_CalcCameraFocus(blank, problems, 0, 0, 0), c.focus);
        EXPECT_EQ(problems, 0);
    }
}

TEST(CVornCam_FocusTest, WithoutLocatedChartOrColourImageTheResultIsMinusOne) {
    CImage img = drawBoard();
    resetCalibration();
    int problems = -1;
    {
        TraceCapture trace;
        EXPECT_EQ(fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0), -1.0f);
        EXPECT_TRUE(trace.contains("Neg: 1000, Problematic focus: 0, Dorn problematic focus: 0\n"));
    }
    EXPECT_EQ(problems, 0);

    locateBoard();
    CImage grey(img);
    grey.ColorToGray(0);
    problems = -1;
    EXPECT_EQ(fnQuindle_CalcCameraFocus(grey, problems, 0, 0, 0), -1.0f);
    EXPECT_EQ(problems, 0);
    CImage empty;
    EXPECT_EQ(fnQuindle_CalcCameraFocus(empty, problems, 0, 0, 0), -1.0f);
}

TEST(CVornCam_FocusTest, RowTraceGivesTenValuesPerRow) {
    CImage img = drawBoard();
    locateBoard();
    TraceCapture trace;
    int problems = 0;
    fnQuindle_CalcCameraFocus(img, problems, 1, 0, 0);
    // 27 rows (9 per band) of ten "%f " values each.
    const std::regex row("^([0-9]+\\.[0-9]{6} ){10}$");
    std::istringstream lines(trace.text());
    int rows = 0;
    for (std::string line; std::getline(lines, line);)
        rows += std::regex_match(line, row);
    EXPECT_EQ(rows, 27);
    EXPECT_TRUE(trace.contains("Dorn: 0\n"));
}

TEST(CVornCam_FocusTest, ZeroLengthSegmentIsDumpedOncePerProcess) {
    ScratchDrive drive("focus_zero");
    CImage img = drawBoard();
    locateBoard();
    g_VornCamUtils.m_cells[31].centre = g_VornCamUtils.m_cells[30].centre;
    int problems = 0;
    fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0);
    ASSERT_TRUE(drive.exists("Results", "ZeroRect.jpg"));
    std::filesystem::remove(drive.file("Results", "ZeroRect.jpg"));
    fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0);
    EXPECT_FALSE(drive.exists("Results", "ZeroRect.jpg"));
}
