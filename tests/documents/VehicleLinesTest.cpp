// Ruling-line search and removal and slash separation of vehicle-document field images.
#include "documents/VehicleLines.h"

#include "QuindleDocuments.h"

#include "CVector.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

BYTE at(const CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}

void fill(CImage& img, int left, int top, int right, int bottom, BYTE v) {
    for (int y = std::max(top, 0); y <= std::min(bottom, img.GetHeight() - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, img.GetWidth() - 1); ++x)
            *img.GetPtrXY(x, y) = v;
}

CImage paper(int w, int h, BYTE v = 255) {
    CImage img(w, h, 8);
    img.Set(v);
    return img;
}

// Glyph blocks 10 wide with gaps of 8, rows top to bottom, from x = 10 to the right margin.
void drawTextBlocks(CImage& img, int top, int bottom) {
    for (int x = 10; x + 10 < img.GetWidth() - 10; x += 18)
        fill(img, x, top, x + 9, bottom, 0);
}

// 0 ink, 250 paper: the glyph cutting's binary image.
CImage binarised(const CImage& grey) {
    CImage out(grey.GetWidth(), grey.GetHeight(), 8);
    for (int y = 0; y < grey.GetHeight(); ++y)
        for (int x = 0; x < grey.GetWidth(); ++x)
            *out.GetPtrXY(x, y) = at(grey, x, y) < 128 ? 0 : 250;
    return out;
}

int inkCount(const CImage& img) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += at(img, x, y) < 128;
    return n;
}

// Digits at columns 2 .. 14 and 42 .. 53 over rows top .. top + 29 of a 64-pixel-wide field, and between
// them a 3-pixel stroke from row top + 1 to top + 29: slanted at 45 degrees from column 42 down to 17
// (touching the right digit at its top and the left one at its bottom), or vertical at columns 27 to 29
// with one-row bridges to both digits.
CImage drawSlashBetweenDigits(int height, int top, bool slanted) {
    CImage img = paper(64, height);
    fill(img, 2, top, 14, top + 29, 0);
    fill(img, 42, top, 53, top + 29, 0);
    for (int y = top + 1; y <= top + 29; ++y) {
        const int x = slanted ? 42 - (y - top - 1) : 28;
        fill(img, x - 1, y, x + 1, y, 0);
    }
    if (!slanted) {
        fill(img, 15, top + 8, 26, top + 8, 0);
        fill(img, 30, top + 22, 41, top + 22, 0);
    }
    return img;
}

// 8-connected groups of pixels darker than 128.
int darkComponents(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<int> seen(static_cast<size_t>(w) * h, 0);
    int groups = 0;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (at(img, x0, y0) >= 128 || seen[y0 * w + x0])
                continue;
            ++groups;
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            seen[y0 * w + x0] = 1;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] ||
                            at(img, nx, ny) >= 128)
                            continue;
                        seen[ny * w + nx] = 1;
                        stack.emplace_back(nx, ny);
                    }
            }
        }
    return groups;
}

int differingPixels(const CImage& a, const CImage& b) {
    int n = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            n += at(a, x, y) != at(b, x, y);
    return n;
}

} // namespace

TEST(VehicleLinesTest, UnderlineIsOneBandAndIsRemovedExceptUnderTheDescender) {
    CImage img = paper(200, 40);
    drawTextBlocks(img, 8, 24);
    fill(img, 0, 28, 199, 30, 0);  // the underline, 3 rows
    fill(img, 100, 8, 103, 35, 0); // a descender through it
    CVector<CPoint> lines;
    float angle = 99.0f;
    fnQuindle_LocateHLines(img, 0, lines, angle, false);
    // The band runs from the top edge's strongest row (the paper row above the line or its first row)
    // to the line's last row. Over 200 columns angles up to 0.29 degrees move no vote to another row, so
    // the first of them wins.
    ASSERT_EQ(lines.count, 1);
    EXPECT_GE(lines[0].x, 27);
    EXPECT_LE(lines[0].x, 28);
    EXPECT_EQ(lines[0].y, 30);
    EXPECT_LE(std::fabs(angle), 0.3f);

    CImage glyphs = binarised(img);
    fnQuindle_RemoveHLines(glyphs, lines, angle);
    for (int x = 0; x < 200; ++x)
        for (int y = 28; y <= 30; ++y) {
            const bool descender = x >= 100 && x <= 103;
            ASSERT_EQ(at(glyphs, x, y), descender ? 0 : 250) << x << "," << y;
        }
    // The glyphs above the line are untouched.
    EXPECT_EQ(at(glyphs, 12, 8), 0);
    EXPECT_EQ(at(glyphs, 12, 24), 0);
    EXPECT_EQ(at(glyphs, 101, 34), 0);
}

TEST(VehicleLinesTest, RenderedTyreSizeInARuledBoxLosesOnlyTheRules) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    CImage text;
    ASSERT_TRUE(RenderText(L"205/55 R16", kDejaVuSansFont, 40, text, 12));
    // The box: rules of 2 rows, 4 rows outside the text's line box and 6 inside the field's edges (the
    // glyph cutting searches a field cut with a margin), on a page-grey field.
    const int w = text.GetWidth() + 20, h = text.GetHeight() + 24;
    CImage field = paper(w, h, 240);
    for (int y = 0; y < text.GetHeight(); ++y)
        for (int x = 0; x < text.GetWidth(); ++x)
            *field.GetPtrXY(10 + x, 12 + y) = std::min<BYTE>(240, at(text, x, y));
    fill(field, 0, 6, w - 1, 7, 30);
    fill(field, 0, h - 8, w - 1, h - 7, 30);
    const int textInk = inkCount(binarised(field)) - 4 * w;

    CVector<CPoint> lines;
    float angle = 0.0f;
    fnQuindle_LocateHLines(field, 0, lines, angle, false);
    ASSERT_EQ(lines.count, 2);
    EXPECT_LE(lines[0].x, 6);
    EXPECT_GE(lines[0].y, 7);
    EXPECT_LE(lines[1].x, h - 8);
    EXPECT_GE(lines[1].y, h - 7);
    CImage glyphs = binarised(field);
    fnQuindle_RemoveHLines(glyphs, lines, angle);
    EXPECT_EQ(inkCount(glyphs), textInk);
}

TEST(VehicleLinesTest, TiltedLinesAreFoundAndRemovedWithTheirAngle) {
    // Lines of 3 rows tilted by about +-0.2 degrees across 400 columns (1.4 rows of drift): the angle
    // handed out must put the removal on the line at every column. A line rising to the right has a
    // negative angle.
    for (const double tiltDeg : {0.2, -0.2}) {
        SCOPED_TRACE(tiltDeg);
        CImage img = paper(400, 40, 230);
        const double slope = std::tan(tiltDeg * 0.017453292);
        for (int x = 0; x < 400; ++x) {
            const int y = static_cast<int>(std::lround(20 - (x - 200) * slope));
            fill(img, x, y - 1, x, y + 1, 20);
        }
        CVector<CPoint> lines;
        float angle = 0.0f;
        fnQuindle_LocateHLines(img, 0, lines, angle, false);
        ASSERT_EQ(lines.count, 1);
        EXPECT_NEAR(angle, -tiltDeg, 0.051);
        CImage glyphs = binarised(img);
        fnQuindle_RemoveHLines(glyphs, lines, angle);
        EXPECT_LE(inkCount(glyphs), 8);
    }
}

TEST(VehicleLinesTest, RemovalKeepsTheHalfOfTheLineOnTheSideOfTouchingInk) {
    // A line on rows 8 .. 11 (middle row 9) of a binary image; ink meets it from above at column 5,
    // from below at column 10 and from both sides at column 15. The line's rows handed out for a band
    // that reaches the image's first or last row are left.
    CImage img = paper(20, 20, 250);
    fill(img, 0, 8, 19, 11, 0);
    fill(img, 5, 7, 5, 7, 0);
    fill(img, 10, 12, 10, 12, 0);
    fill(img, 15, 7, 15, 12, 0);
    CVector<CPoint> lines;
    lines.Add(CPoint(8, 11));
    lines.Add(CPoint(0, 3));   // reaches row 0: no column is touched
    lines.Add(CPoint(18, 19)); // reaches the last row
    fill(img, 0, 0, 19, 3, 0);
    fill(img, 0, 18, 19, 19, 0);
    fnQuindle_RemoveHLines(img, lines, 0.0f);
    struct Column {
        int x;
        const char* rows8to11;
    } columns[] = {{2, "...."}, {5, "##.."}, {10, ".###"}, {15, "####"}};
    for (const Column& c : columns) {
        std::string rows;
        for (int y = 8; y <= 11; ++y)
            rows += at(img, c.x, y) == 0 ? '#' : (at(img, c.x, y) == 250 ? '.' : '?');
        EXPECT_EQ(rows, c.rows8to11) << "column " << c.x;
    }
    EXPECT_EQ(at(img, 2, 0), 0);
    EXPECT_EQ(at(img, 2, 3), 0);
    EXPECT_EQ(at(img, 2, 19), 0);
}

TEST(VehicleLinesTest, TextLineEdgesAndBlankFieldsGiveNoBands) {
    struct Case {
        const char* name;
        CImage img;
    };
    CImage text = paper(200, 40);
    drawTextBlocks(text, 10, 28);
    Case cases[] = {{"text without ruling", text}, {"blank", paper(200, 40)}, {"too small", paper(4, 8, 0)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector<CPoint> lines;
        lines.Add(CPoint(1, 2));
        float angle = 5.0f;
        fnQuindle_LocateHLines(c.img, 0, lines, angle, false);
        EXPECT_EQ(lines.count, 0);
    }
}

TEST(VehicleLinesTest, DrawingMarksBandEdgesInTheReservedEntries) {
    CImage img = paper(120, 30);
    fill(img, 0, 14, 119, 16, 0);
    CVector<CPoint> lines;
    float angle = 0.0f;
    fnQuindle_LocateHLines(img, 0, lines, angle, true);
    ASSERT_EQ(lines.count, 1);
    EXPECT_EQ(at(img, 50, lines[0].x), 254);
    EXPECT_EQ(at(img, 50, lines[0].y), 253);
    EXPECT_EQ(at(img, 50, 2), 252);         // paper limited below the marks
    EXPECT_NE(at(img, 1, lines[0].x), 254); // columns 2 .. w - 3 only
    EXPECT_NE(at(img, 118, lines[0].y), 253);
    const RGBQUAD yellow = img.GetPaletteColor(254);
    EXPECT_EQ(yellow.rgbRed, 0xFF);
    EXPECT_EQ(yellow.rgbGreen, 0xFF);
    EXPECT_EQ(yellow.rgbBlue, 0x00);
}

TEST(VehicleLinesTest, OtherDepthsAreLeftAndTheListEmptied) {
    CImage colour(60, 30, 24);
    colour.Set(255);
    CVector<CPoint> lines;
    lines.Add(CPoint(3, 5));
    float angle = 1.0f;
    fnQuindle_LocateHLines(colour, 4, lines, angle, true);
    EXPECT_EQ(lines.count, 0);
    EXPECT_EQ(colour.GetBitCount(), 24);
    lines.Add(CPoint(3, 5));
    fnQuindle_RemoveHLines(colour, lines, 0.0f);
    fnQuindle_SeparateSlash(colour);
    EXPECT_EQ(colour.GetPtrXY(10, 4)[0], 255);
    CImage empty;
    fnQuindle_LocateHLines(empty, 0, lines, angle, false);
    fnQuindle_RemoveHLines(empty, lines, 0.0f);
    fnQuindle_SeparateSlash(empty);
    EXPECT_EQ(lines.count, 0);
}

TEST(VehicleLinesTest, BandWidthFitting) {
    // Accumulator rows 0 .. 30: a band 10 .. 20, strong edges at both ends.
    auto accumulator = [](int quietRow) {
        std::vector<float> a(31, 0.0f);
        for (int k = 10; k <= 20; ++k)
            a[k] = k < 15 ? 100.0f - 10.0f * (k - 10) : -100.0f + 10.0f * (20 - k);
        a[quietRow] = 1.0f;
        return a;
    };
    struct Case {
        const char* name;
        int width;
        int quietRow;
        CPoint band;
    } cases[] = {
        {"width 4 around row 14", 4, 14, CPoint(12, 16)},
        {"width 4 does not fit around row 11", 4, 11, CPoint(10, 20)},
        {"width 10 is not narrower", 10, 14, CPoint(10, 20)},
        {"width 11 is wider than the band", 11, 14, CPoint(10, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> a = accumulator(c.quietRow);
        std::vector<CPoint> bands{CPoint(10, 20)};
        FitHLineBandWidths(bands, a.data(), 31, c.width);
        EXPECT_EQ(bands[0].x, c.band.x);
        EXPECT_EQ(bands[0].y, c.band.y);
    }
    // Below width 2 each edge moves in over the rows still within a fifth of the band's strength
    // (r = 200 here: the limit is 40 from either edge's value).
    std::vector<float> a(31, 0.0f);
    const float rows[] = {100, 90, 70, 55, 20, -20, -40, -60, -75, -100};
    for (int k = 0; k < 10; ++k)
        a[10 + k] = rows[k];
    std::vector<CPoint> bands{CPoint(10, 19), CPoint(10, 11)};
    FitHLineBandWidths(bands, a.data(), 31, 0);
    EXPECT_EQ(bands[0].x, 12);
    EXPECT_EQ(bands[0].y, 18);
    EXPECT_EQ(bands[1].x, 10); // a band of two rows stays
    EXPECT_EQ(bands[1].y, 11);
}

TEST(VehicleLinesTest, LocalExtremaOfProfiles) {
    struct Case {
        const char* name;
        std::vector<float> v;
        int i;
        bool max, min;
    } cases[] = {
        {"peak", {0, 1, 5, 2, 0}, 2, true, false},
        {"first of a plateau", {0, 1, 5, 5, 0}, 2, true, false},
        {"second of a plateau", {0, 1, 5, 5, 0}, 3, false, false},
        {"flat after", {0, 1, 5, 5, 5}, 2, false, false},
        {"zero peak", {-3, -2, 0, -2, -3}, 2, false, false},
        {"valley", {0, -1, -5, -2, 0}, 2, false, true},
        {"first index", {5, 1, 0}, 0, false, false},
        {"last index", {0, 1, 5}, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.v.size());
        EXPECT_EQ(CFloatProfile::IsLocalMax(c.i, 2, c.v.data(), n), c.max);
        EXPECT_EQ(CFloatProfile::IsLocalMin(c.i, 2, c.v.data(), n), c.min);
    }
}

TEST(VehicleLinesTest, InkRangeAndLevelClamp) {
    int top = 0, bottom = 0;
    CImage blank = paper(30, 20);
    AnalyzeImageYRange(blank, 128, top, bottom);
    EXPECT_EQ(top, -1);
    EXPECT_EQ(bottom, -1);

    CImage img = paper(30, 20);
    fill(img, 0, 5, 19, 15, 0);  // most columns: rows 5 .. 15
    fill(img, 22, 3, 25, 17, 0); // fewer columns: rows 3 .. 17
    AnalyzeImageYRange(img, 128, top, bottom);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(bottom, 15);

    CImage levels = paper(3, 1, 0);
    *levels.GetPtrXY(1, 0) = 100;
    *levels.GetPtrXY(2, 0) = 255;
    ClampImageLevels(levels, 10, 252);
    EXPECT_EQ(at(levels, 0, 0), 10);
    EXPECT_EQ(at(levels, 1, 0), 100);
    EXPECT_EQ(at(levels, 2, 0), 252);
}

TEST(VehicleLinesTest, SlashTouchingBothNeighboursIsFreedAtBothEnds) {
    // Two digits of 30 rows from row `top` and a 45-degree slash between them, merged with the right
    // digit over its top three rows and with the left digit over its bottom three, as a tightly set
    // "5/5" prints. The second case puts the digits against the top and bottom edges, where the gaps
    // would reach outside the image.
    struct Case {
        const char* name;
        int height, top;
    } cases[] = {{"inside", 40, 5}, {"against the edges", 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = drawSlashBetweenDigits(c.height, c.top, true);
        ASSERT_EQ(darkComponents(img), 1);
        const CImage before = img;
        fnQuindle_SeparateSlash(img);
        EXPECT_EQ(darkComponents(img), 3);
        // The gaps: rows 6 above to the trace's first row right of the slash's top end, and from the
        // trace's last row 6 down left of its bottom end.
        const int dy = c.top - 5;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < img.GetWidth(); ++x) {
                if (at(img, x, y) == at(before, x, y))
                    continue;
                const bool topGap = y >= 3 + dy && y <= 9 + dy && x >= 42 && x <= 45;
                const bool bottomGap = y >= 31 + dy && y <= 37 + dy && x >= 11 && x <= 14;
                ASSERT_TRUE(topGap || bottomGap) << x << "," << y;
                ASSERT_EQ(at(img, x, y), 255);
            }
    }
}

TEST(VehicleLinesTest, VerticalStrokesAndNarrowImagesAreLeft) {
    CImage bar = drawSlashBetweenDigits(40, 5, false);
    const CImage before = bar;
    fnQuindle_SeparateSlash(bar);
    EXPECT_EQ(differingPixels(bar, before), 0);

    CImage narrow = paper(4, 40);
    for (int y = 5; y < 35; ++y)
        fill(narrow, 3 - (y - 5) / 10, y, 3 - (y - 5) / 10, y, 0);
    const CImage narrowBefore = narrow;
    fnQuindle_SeparateSlash(narrow);
    EXPECT_EQ(differingPixels(narrow, narrowBefore), 0);
}
