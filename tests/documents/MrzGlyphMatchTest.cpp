// The OCR-B glyphs the MRZ line reader matches on its cells: what a cell's sampling refuses, and that
// the glyphs tell apart the characters of print they were not made from (another face, bold, at other
// sizes and squeezed), which is what they must do on real zones.
#include "documents/MrzGlyphMatch.h"

#include "QuindleOcr.h"
#include "tools/render/GlyphCells.h"
#include "tools/render/TextRender.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

OCR_RES boxOf(int left, int top, int right, int bottom) {
    return OCR_RES{L'?',
                   1.0f,
                   static_cast<int16_t>(left),
                   static_cast<int16_t>(top),
                   static_cast<int16_t>(right),
                   static_cast<int16_t>(bottom)};
}

TEST(MrzGlyphMatchTest, ACellWithoutInkOrOfAnotherDepthIsNotSampled) {
    CImage blank(40, 40, 8);
    blank.Set(255);
    CImage inked(40, 40, 8);
    inked.Set(0);
    CImage colour(40, 40, 24);
    struct Case {
        const char* what;
        const CImage* image;
        OCR_RES box;
    };
    const Case cases[] = {
        {"paper only", &blank, boxOf(0, 0, 39, 39)},
        {"a colour image", &colour, boxOf(0, 0, 39, 39)},
        {"a box outside the image", &inked, boxOf(50, 50, 60, 60)},
        {"a box turned inside out", &inked, boxOf(30, 30, 10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MRZGlyphGrid grid;
        grid.fill(7);
        EXPECT_FALSE(SampleMRZGlyph(*c.image, c.box, grid));
        EXPECT_EQ(grid[0], 0);
    }
    // An image without pixels is refused as well.
    MRZGlyphGrid grid;
    EXPECT_FALSE(SampleMRZGlyph(CImage(), boxOf(0, 0, 3, 3), grid));
}

// A monospaced bold face, not OCR-B, drawn at two cap heights and squeezed across: most of its digits,
// capitals and its filler must come out as themselves; glyphs the two faces draw apart may miss, and the
// count read is held as a floor. Floor of the characters read as themselves: 33 and 32 of 37 reached (the
// face draws 0, 1, 6, O and Q apart from OCR-B).
constexpr int kOtherFaceFloor = 32;

TEST(MrzGlyphMatchTest, GlyphsOfAnotherFaceAreToldApart) {
    if (!FontAvailable(kDejaVuSansMonoBoldFont))
        GTEST_SKIP() << "no DejaVu Sans Mono Bold";
    struct Size {
        int cap, width;
    };
    const Size sizes[] = {{30, 20}, {56, 30}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.cap);
        CellFont font;
        ASSERT_TRUE(FitFontToCell(kDejaVuSansMonoBoldFont, kMRZGlyphChars, s.width, s.cap, 300, 300, font));
        int right = 0;
        std::wstring misread;
        for (const wchar_t* c = kMRZGlyphChars; *c; ++c) {
            CImage img(3 * s.cap, 3 * s.cap, 8);
            img.Set(255);
            const wchar_t text[2] = {*c, 0};
            ASSERT_TRUE(
                DrawGlyphCells(font, 300, 300, text, kMRZGlyphChars, s.cap, s.cap, s.cap, s.width, img));
            MRZGlyphGrid grid;
            ASSERT_TRUE(SampleMRZGlyph(img, boxOf(0, 0, img.GetWidth() - 1, img.GetHeight() - 1), grid));
            const MRZGlyphMatch m = MatchMRZGlyph(grid);
            EXPECT_GE(m.bestScore, m.nextScore);
            EXPECT_FLOAT_EQ(m.scoreOf(m.best), m.bestScore);
            if (m.best == *c)
                ++right;
            else
                misread += *c;
        }
        std::printf("cap %d: %d of 37 read as themselves (missed: %ls)\n", s.cap, right, misread.c_str());
        EXPECT_GE(right, kOtherFaceFloor) << "missed " << std::string(misread.begin(), misread.end());
    }
    EXPECT_EQ(MatchMRZGlyph(MRZGlyphGrid{}).scoreOf(L'a'), -1.0f);
}

} // namespace
