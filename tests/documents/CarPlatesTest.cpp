// Car-plate reading: the handle functions on bad handles and indices, the digit rule, the region fill
// (many regions, border and enclosed regions, the character-height test), the correction of OCR glyphs
// against the glyph image's contours, the drawing mode, and rendered plates (DejaVu Sans Bold) on a
// noisy, slightly tilted photo read through the OCR server's engine.
#include "QuindleDocuments.h"

#include "CContours.h"
#include "QuindleOcr.h"
#include "documents/CarPlates.h"
#include "ocr/EngineFixtures.h"
#include "ocr/OcrServerClient.h"
#include "ocr/OcrServerMessages.h"

#include "CImage.h"
#include "TextCodec.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ocrtest;

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Drive-rooted diagnostic paths land in a scratch folder for the test's life.
class PlateFolder {
public:
    PlateFolder() : m_old(GetPathBase()) {
        std::filesystem::create_directories(m_dir.file("Results"));
        SetPathBase(m_dir.wide().GetString());
    }
    ~PlateFolder() { SetPathBase(m_old.GetString()); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    TempFolder m_dir;
    CString m_old;
};

// A photo of plates: noisy grey surroundings, one white plate with a dark frame per text, the digits
// in DejaVu Sans Bold, the whole turned by tiltDeg. False when the font is missing.
bool drawPlates(const std::vector<std::wstring>& texts, float tiltDeg, CImage& photo, int pixelSize = 60) {
    const int w = 900, h = 190 * static_cast<int>(texts.size()) + 40;
    photo.Reallocate(w, h, 24);
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y) {
        BYTE* p = photo.GetPtrXY(0, y);
        for (int x = 0; x < 3 * w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            p[x] = static_cast<BYTE>(95 + (seed >> 24) % 40);
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        CImage t;
        if (!RenderText(texts[i].c_str(), kBoldFont, pixelSize, t, 20))
            return false;
        const int px = 150, py = 40 + 190 * static_cast<int>(i);
        for (int y = -8; y < t.GetHeight() + 8; ++y)
            for (int x = -8; x < t.GetWidth() + 8; ++x) {
                const bool frame = y < -2 || x < -2 || y >= t.GetHeight() + 2 || x >= t.GetWidth() + 2;
                const int v = frame ? 30
                              : (x < 0 || y < 0 || x >= t.GetWidth() || y >= t.GetHeight())
                                  ? 235
                                  : 20 + (*t.GetPtrXY(x, y) * 215) / 255;
                BYTE* p = photo.GetPtrXY(px + x, py + y);
                p[0] = p[1] = p[2] = static_cast<BYTE>(v);
            }
    }
    return tiltDeg == 0.0f || photo.Rotate(tiltDeg, 110, 1.0f);
}

TEST(CarPlatesTest, NullHandlesAndIndicesPastTheResults) {
    void* none = nullptr;
    EXPECT_EQ(fnQuindle_CarPlatesNum(none), -1);
    EXPECT_EQ(fnQuindle_CarPlatesGet(none, 0), nullptr);
    EXPECT_EQ(fnQuindle_CarPlatesHandleDelete(none), 0);
    CImage img(64, 64, 24);
    fnQuindle_LocateCarPlatesDetect(img, 0, 1, 1, none);

    void* handle = nullptr;
    CString folder(L"/nowhere");
    ASSERT_EQ(fnQuindle_CarPlatesHandleNew(handle, folder), 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(fnQuindle_CarPlatesNum(handle), 0);
    auto& h = *static_cast<CarPlatesHandle*>(handle);
    h.count = 3;
    h.results = {CString(L"12-34"), CString()};
    EXPECT_STREQ(fnQuindle_CarPlatesGet(handle, 0), L"12-34");
    EXPECT_EQ(fnQuindle_CarPlatesGet(handle, 1), nullptr); // no text for that plate
    EXPECT_EQ(fnQuindle_CarPlatesGet(handle, 2), nullptr); // within the count, past the results
    EXPECT_EQ(fnQuindle_CarPlatesGet(handle, 3), nullptr); // equal to the count
    // Other modes and other depths locate nothing.
    fnQuindle_LocateCarPlatesDetect(img, 0, 1, 2, handle);
    fnQuindle_LocateCarPlatesDetect(img, 0, 1, -1, handle);
    CImage deep(16, 16, 32);
    fnQuindle_LocateCarPlatesDetect(deep, 0, 0, 0, handle);
    EXPECT_FALSE(h.located);
    EXPECT_EQ(fnQuindle_CarPlatesNum(handle), 3);
    EXPECT_FALSE(PrepareCarPlateGlyphs(h));
    EXPECT_EQ(fnQuindle_CarPlatesHandleDelete(handle), 1);
    EXPECT_EQ(handle, nullptr);
}

TEST(CarPlatesTest, DigitRule) {
    const struct {
        wchar_t in;
        int holes;
        float ratio;
        wchar_t out;
    } cases[] = {{L'6', 0, 0.0f, L'4'},  {L'6', 1, 0.4f, L'6'}, {L'6', 1, 0.7f, L'0'},
                 {L'9', 1, 0.65f, L'0'}, {L'9', 1, 0.6f, L'9'}, {L'9', 0, 0.0f, L'9'},
                 {L'9', 2, 0.9f, L'9'},  {L'8', 1, 0.9f, L'8'}, {L'-', 0, 0.0f, L'-'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.in)) + " " + std::to_string(c.holes));
        EXPECT_EQ(PlateDigitRule(c.in, c.holes, c.ratio), c.out);
    }
}

// Outlines of rings drawn 0 on 255.
void ring(CImage& g, int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; ++x)
        *g.GetPtrXY(x, y0) = *g.GetPtrXY(x, y1) = 0;
    for (int y = y0; y <= y1; ++y)
        *g.GetPtrXY(x0, y) = *g.GetPtrXY(x1, y) = 0;
}

int inkIn(const CImage& g, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += *g.GetPtrXY(x, y) == 0;
    return n;
}

// Regions of the character height inside the border become ink; the surrounding paper region touches
// the border and stays paper; a region too short, and a region enclosed by an earlier one, stay paper.
TEST(CarPlatesTest, RegionFillKeepsCharacterHighRegions) {
    CImage g(120, 60, 8);
    g.Set(255);
    ring(g, 10, 10, 30, 50); // 39 inner rows: a character of line height 40
    ring(g, 40, 10, 60, 50); // another
    ring(g, 70, 40, 90, 50); // 9 inner rows: too short
    ring(g, 100, 10, 115, 50);
    CImage groups;
    FillPlateGlyph(g, 40, 10, &groups);
    EXPECT_EQ(inkIn(g, 11, 11, 29, 49), 19 * 39);
    EXPECT_EQ(inkIn(g, 41, 11, 59, 49), 19 * 39);
    EXPECT_EQ(inkIn(g, 71, 41, 89, 49), 0);
    EXPECT_EQ(inkIn(g, 0, 0, 119, 5), 0);
    EXPECT_EQ(groups.GetWidth(), 120);
    // Outline pixels are paper in the result.
    EXPECT_EQ(*g.GetPtrXY(10, 20), 255);
}

// The minus sign between digit groups: a region much wider than high and thinner than a third of the
// line, starting in the line's middle half, is kept as ink beside the digits (line height 40 from row 10);
// the same shape low on the line, and a short region no wider than high, stay paper.
TEST(CarPlatesTest, RegionFillKeepsAMinusSignInTheMiddleOfTheLine) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1; // the ring's outline
        bool ink;
    } cases[] = {
        {"minus sign", 40, 27, 62, 33, true},
        {"minus sign on the baseline", 40, 42, 62, 48, false},
        {"short square mid-line", 40, 25, 50, 35, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage g(100, 60, 8);
        g.Set(255);
        ring(g, 10, 10, 30, 50); // a digit
        ring(g, c.x0, c.y0, c.x1, c.y1);
        FillPlateGlyph(g, 40, 10, nullptr);
        EXPECT_EQ(inkIn(g, 11, 11, 29, 49), 19 * 39);
        const int inner = (c.x1 - c.x0 - 1) * (c.y1 - c.y0 - 1);
        EXPECT_EQ(inkIn(g, c.x0 + 1, c.y0 + 1, c.x1 - 1, c.y1 - 1), c.ink ? inner : 0);
    }
}

// More than 255 regions: each small cell of a grid gets its own label (labels wrap in the diagnostic
// image only) and tall cells all fill.
TEST(CarPlatesTest, RegionFillHandlesMoreThan255Regions) {
    const int cells = 300, pitch = 4;
    CImage g(cells * pitch + 2, 30, 8);
    g.Set(255);
    for (int i = 0; i <= cells; ++i)
        for (int y = 2; y <= 27; ++y)
            *g.GetPtrXY(1 + i * pitch, y) = 0;
    for (int x = 1; x <= cells * pitch + 1; ++x)
        *g.GetPtrXY(x, 2) = *g.GetPtrXY(x, 27) = 0;
    CImage groups;
    FillPlateGlyph(g, 24, 3, &groups);
    std::set<int> distinct;
    for (int i = 0; i < cells; ++i)
        distinct.insert(*groups.GetPtrXY(2 + i * pitch, 10));
    EXPECT_EQ(distinct.size(), 256u); // 300 labels modulo 256
    int filled = 0;
    for (int i = 0; i < cells; ++i)
        filled += *g.GetPtrXY(2 + i * pitch, 10) == 0 && *g.GetPtrXY(3 + i * pitch, 20) == 0;
    EXPECT_EQ(filled, cells);
}

// The correction on a drawn glyph image "69": a glyph whose OCR box is more than 5 pixels wider than its
// chain is removed and a space appended; a confirmed '6' with a tall hole reads '0'; a holeless 9 stays.
TEST(CarPlatesTest, CorrectionMatchesGlyphsToChains) {
    QUINDLE_SKIP_WITHOUT_FONT(kBoldFont);
    CImage text;
    ASSERT_TRUE(RenderText(L"0 7", kBoldFont, 60, text, 20));
    CImage g(text);
    // Chains of the rendered glyphs: find the ink columns of each.
    std::vector<std::pair<int, int>> cols;
    for (int x = 0, start = -1; x <= g.GetWidth(); ++x) {
        bool ink = false;
        for (int y = 0; x < g.GetWidth() && y < g.GetHeight(); ++y)
            ink = ink || *g.GetPtrXY(x, y) < 128;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            cols.emplace_back(start, x - 1);
            start = -1;
        }
    }
    ASSERT_EQ(cols.size(), 2u);
    const int16_t top = 0, bottom = static_cast<int16_t>(g.GetHeight() - 1);
    {
        // "6" over the zero (its hole is taller than 0.6 of it) becomes '0'.
        OCR_RES r[2] = {{L'6', 0.9f, int16_t(cols[0].first), top, int16_t(cols[0].second), bottom},
                        {L'1', 0.9f, int16_t(cols[1].first), top, int16_t(cols[1].second), bottom}};
        CString t(L"61");
        CorrectPlateText(t, r, 2, g);
        EXPECT_STREQ(t.GetString(), L"01");
    }
    {
        // The first OCR glyph spans more than 5 pixels to the left of the zero's chain: removed.
        OCR_RES r[2] = {{L'8', 0.9f, int16_t(cols[0].first - 12), top, int16_t(cols[0].second), bottom},
                        {L'9', 0.9f, int16_t(cols[1].first), top, int16_t(cols[1].second), bottom}};
        CString t(L"89");
        CorrectPlateText(t, r, 2, g);
        EXPECT_STREQ(t.GetString(), L"9 ");
    }
}

// A plate chain more than the located count (a stale selection): the glyph array is sized by the plate
// chains walked, and the count follows it.
TEST(CarPlatesTest, GlyphArrayFollowsThePlateChainsWalked) {
    QUINDLE_SKIP_WITHOUT_FONT(kBoldFont);
    PlateFolder dir;
    CImage photo;
    ASSERT_TRUE(drawPlates({L"1234567"}, 0.0f, photo));
    CarPlatesHandle h;
    LocateCarPlates(h, photo, false);
    ASSERT_EQ(h.count, 1);
    int extra = -1;
    for (int c = 0; c < mainContours.nChains[1] && extra < 0; ++c)
        if (mainContours.pChains[1][c].Sel != 1)
            extra = c;
    ASSERT_GE(extra, 0);
    mainContours.pChains[1][extra].Sel = 1;
    ASSERT_TRUE(PrepareCarPlateGlyphs(h));
    EXPECT_EQ(h.glyphs.size(), 2u);
    EXPECT_EQ(h.count, 2);
    for (const CImage& g : h.glyphs)
        EXPECT_EQ(g.GetBitCount(), 8);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Results/glyph1.bmp")));
}

TEST(CarPlatesTest, DrawingModeLeavesTheMarkedGreenPlane) {
    QUINDLE_SKIP_WITHOUT_FONT(kBoldFont);
    PlateFolder dir;
    CImage photo;
    ASSERT_TRUE(drawPlates({L"123-4567"}, 0.0f, photo));
    const int w = photo.GetWidth(), h = photo.GetHeight();
    void* handle = nullptr;
    CString folder(L"/nowhere");
    ASSERT_EQ(fnQuindle_CarPlatesHandleNew(handle, folder), 1);
    fnQuindle_LocateCarPlatesDetect(photo, 0, 1, 0, handle);
    EXPECT_GE(fnQuindle_CarPlatesNum(handle), 1);
    EXPECT_EQ(photo.GetBitCount(), 8);
    EXPECT_EQ(photo.GetWidth(), w);
    EXPECT_EQ(photo.GetHeight(), h);
    int boxes = 0, lines = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            boxes += *photo.GetPtrXY(x, y) == 253;
            lines += *photo.GetPtrXY(x, y) == 254;
        }
    EXPECT_GT(boxes, 100);
    EXPECT_GT(lines, 100);
    EXPECT_EQ(photo.GetPaletteColor(253).rgbRed, 0x00);
    EXPECT_EQ(photo.GetPaletteColor(253).rgbBlue, 0xF0);
    fnQuindle_CarPlatesHandleDelete(handle);
}

// Ten rendered plates of seven or eight digits (plate chains need that many characters on one line), slightly
// tilted on a noisy photo, read through the OCR server's engine: at least nine read exactly. The glyph images
// and the other diagnostics are written on the run.
TEST(CarPlatesTest, RenderedPlatesReadExactly) {
    QUINDLE_SKIP_WITHOUT_FONT(kBoldFont);
    PlateFolder dir;
    // The last three carry the minus sign between their digit groups, which the fill keeps beside the
    // glyphs of the line's height: without it the engine lost the digit after the gap ("1234 67").
    const std::vector<std::wstring> plates = {L"1234567",  L"7891234",  L"98765432", L"4567891", L"2345678",
                                              L"8912345",  L"6789123",  L"31642758", L"5678912", L"86427193",
                                              L"1234-567", L"123-4567", L"4567-891"};
    int exact = 0;
    std::wstring report;
    for (size_t i = 0; i < plates.size(); ++i) {
        CImage photo;
        ASSERT_TRUE(drawPlates({plates[i]}, i % 2 ? 1.2f : -0.8f, photo));
        void* handle = nullptr;
        CString folder = Wide(EnginesDir());
        ASSERT_EQ(fnQuindle_CarPlatesHandleNew(handle, folder), 1);
        fnQuindle_LocateCarPlatesDetect(photo, 0, 0, 1, handle);
        const wchar_t* read =
            fnQuindle_CarPlatesNum(handle) >= 1 ? fnQuindle_CarPlatesGet(handle, 0) : nullptr;
        std::wstring got = read ? read : L"";
        while (!got.empty() && got.back() == L' ')
            got.pop_back();
        exact += got == plates[i];
        report += got + L" / ";
        fnQuindle_CarPlatesHandleDelete(handle);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("Results/glyph0.bmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Results/tmpGroups.bmp")));
    EXPECT_GE(exact, 12) << std::string(report.begin(), report.end());
    const uint8_t leaving[4] = {quindle::ocrserver::kClientLeaving, 0, 0, 0};
    g_ocrClient64.Send(leaving, 4);
}

} // namespace

namespace {

// The mean absolute difference (255 when the sizes differ) between the diagnostic crop of plate 0 and the
// working image's window.
double cropDifference(const PlateFolder& dir, const CarPlatesHandle& h, const RECT& window) {
    CImage crop;
    if (!crop.ImportFile(Utf8ToWide(dir.file("Results/croppedRotated0.jpg")).c_str()))
        return -1.0;
    CImage grey(crop);
    if (grey.GetBitCount() != 8 && !grey.ColorToGray())
        return -1.0;
    const int w = window.right - window.left + 1, hgt = window.bottom - window.top + 1;
    if (grey.GetWidth() != w || grey.GetHeight() != hgt)
        return 255.0; // a turned crop of another size
    double sum = 0.0;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x)
            sum +=
                std::abs(int(*grey.GetPtrXY(x, y)) - int(*h.work.GetPtrXY(window.left + x, window.top + y)));
    return sum / (double(w) * hgt);
}

} // namespace

// Only a rising top line turns the diagnostic crop: a slope of -0.02 leaves it as the working image's
// window, one of +0.02 turns it.
TEST(CarPlatesTest, FallingTopLineLeavesTheCropUnrotated) {
    QUINDLE_SKIP_WITHOUT_FONT(kBoldFont);
    double diff[2] = {-1.0, -1.0};
    const float slopes[2] = {-0.02f, 0.02f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(slopes[k]);
        PlateFolder dir;
        CImage photo;
        ASSERT_TRUE(drawPlates({L"1234567"}, 0.0f, photo));
        CarPlatesHandle h;
        LocateCarPlates(h, photo, false);
        ASSERT_EQ(h.count, 1);
        int plate = -1;
        for (int c = 0; c < mainContours.nChains[1] && plate < 0; ++c)
            if (mainContours.pChains[1][c].Sel == 1)
                plate = c;
        ASSERT_GE(plate, 0);
        CHAIN_INFO& ch = mainContours.pChains[1][plate];
        ch.TopSlope = slopes[k];
        const RECT window{ch.Left - 5, ch.Top - 5, ch.Right + 5, ch.Bottom + 5};
        ASSERT_TRUE(PrepareCarPlateGlyphs(h));
        diff[k] = cropDifference(dir, h, window);
    }
    EXPECT_GE(diff[0], 0.0);
    EXPECT_LT(diff[0], 3.0);
    EXPECT_GT(diff[1], 2.0 * std::max(diff[0], 1.0));
}
