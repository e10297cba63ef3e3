// The Turkish, Kosovar and Lithuanian letter fixers, each called after its country's mark-to-letter pass
// (over an empty tag store, so the pass leaves the reading as the engine gave it): glyphs drawn in code
// and DejaVu Sans letters boxed round their ink and read as an engine without these letters reads them.
#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"

#include "OCR_CdetectTags.h"

#include "support/FixerFields.h"
#include "support/GlyphBitmaps.h"
#include "support/RenderedLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fixer_fields::Field;
using glyph_bitmaps::Bitmap;

constexpr AOI_OperationMasks kAbove = 0x2000;
constexpr AOI_OperationMasks kBelow = 0x4000;

// The field origin of an unscaled field whose glyph boxes map onto document coordinates; the store is
// empty, so only the pass's own rules act.
RECT fieldRect() {
    return RECT{14, 14, 800, 200};
}

void turkey(CImage& img, Field& f, AOI_OperationMasks mask = kAbove | kBelow) {
    g_detectTags.ClearTags();
    RECT r = fieldRect();
    fnQuindle_AddTurkeyTags_2_Results(-1, r, f.text, f.data(), f.n, mask, 1.0f);
    wchar_t name[] = L"Name";
    fnQuindle_FixTurkey_OcrResults(img, name, L"", f.text, f.data(), f.n, mask);
}

void kosovo(CImage& img, Field& f, AOI_OperationMasks mask = kAbove | kBelow) {
    g_detectTags.ClearTags();
    RECT r = fieldRect();
    fnQuindle_AddKosovoTags_2_Results(-1, r, f.text, f.data(), f.n, mask, 1.0f);
    wchar_t name[] = L"Name";
    fnQuindle_FixKosovo_OcrResults(-1, img, name, f.text, f.data(), f.n, mask);
}

void lithuania(CImage& img, Field& f, const wchar_t* fieldName = L"Name") {
    g_detectTags.ClearTags();
    RECT r = fieldRect();
    AOI_OperationMasks mask = kAbove | kBelow;
    fnQuindle_AddLithuaniaTags_2_Results(-1, r, f.text, f.data(), f.n, mask, 1.0f);
    std::wstring name = fieldName;
    fnQuindle_FixLithuania_OcrResults(-1, img, name.data(), f.text, f.data(), f.n, mask);
}

// The box of glyph i cut to its first run of inked rows (the letter without a detached mark below or,
// with fromBottom, above it).
void cutToBody(const CImage& img, Field& f, int i, bool fromBottom = false) {
    OCR_RES& g = f.glyphs[static_cast<size_t>(i)];
    std::vector<bool> inked;
    for (int y = g.top; y <= g.bottom; ++y) {
        bool any = false;
        for (int x = g.left; x <= g.right; ++x)
            any = any || *const_cast<CImage&>(img).GetPtrXY(x, y) < 128;
        inked.push_back(any);
    }
    const int rows = static_cast<int>(inked.size());
    if (!fromBottom) {
        int k = 0;
        while (k < rows && inked[static_cast<size_t>(k)])
            ++k;
        g.bottom = static_cast<int16_t>(g.top + k - 1);
    } else {
        int k = rows - 1;
        while (k >= 0 && inked[static_cast<size_t>(k)])
            --k;
        g.top = static_cast<int16_t>(g.top + k + 1);
    }
}

// Glyphs from..to become one glyph read as code, boxed round all of them.
void merge(Field& f, int from, int to, wchar_t code) {
    OCR_RES m = f.glyphs[static_cast<size_t>(from)];
    for (int k = from + 1; k <= to; ++k) {
        const OCR_RES& g = f.glyphs[static_cast<size_t>(k)];
        m.left = std::min(m.left, g.left), m.right = std::max(m.right, g.right);
        m.top = std::min(m.top, g.top), m.bottom = std::max(m.bottom, g.bottom);
    }
    m.code = code;
    std::wstring s = f.str();
    s.replace(static_cast<size_t>(from), static_cast<size_t>(to - from + 1), 1, code);
    std::vector<OCR_RES> g(f.glyphs.begin(), f.glyphs.begin() + f.n);
    g.erase(g.begin() + from, g.begin() + to + 1);
    g.insert(g.begin() + from, m);
    f.text = CString(s.c_str());
    f.n = static_cast<int>(g.size());
    std::copy(g.begin(), g.end(), f.glyphs.begin());
}

#define RENDER_OR_SKIP(drawn, read, img, f)                                                                  \
    if (!fixer_fields::renderedField(drawn, read, img, f))                                                   \
    GTEST_SKIP() << "DejaVu Sans is missing"

// ---- Turkish

// A stem 4 columns wide and 24 rows high at (10, 4), in a field 40 wide and height rows high.
CImage stemField(int height, bool crossBar) {
    CImage img = fixer_fields::whiteField(40, height);
    fixer_fields::ink(img, 10, 4, 13, 27);
    if (crossBar)
        fixer_fields::ink(img, 6, 10, 19, 12);
    return img;
}

TEST(TurkishLetterFixerTest, DrawnGlyphsTakeCedillaOrLetterL) {
    struct Case {
        const char* name;
        wchar_t read;
        int height;    // of the field image
        bool crossBar; // a bar across the stem at rows 10 to 12
        int blobLeft;  // columns of a 3-row blob under the glyph (rows 30 to 32); -1 none
        int blobRight;
        int boxLeft; // the glyph box is (boxLeft, 4, 19, 27)
        wchar_t wantRecord;
    };
    const Case cases[] = {
        {"t without bar is l", 't', 40, false, -1, 0, 6, 'l'},
        {"t with bar stays", 't', 40, true, -1, 0, 6, 't'},
        {"t without bar, blob below: cedilla wins", 't', 40, false, 10, 13, 6, L'\u0163'},
        {"T with a small blob", 'T', 40, true, 10, 13, 6, L'\u0162'},
        {"s with a small blob", 's', 40, true, 11, 14, 6, L'\u015F'},
        {"blob as wide as the letter is no cedilla", 'S', 40, true, 6, 19, 6, 'S'},
        {"blob of one column is no cedilla", 'S', 40, true, 12, 12, 6, 'S'},
        {"image ends under the glyph", 'S', 28, true, -1, 0, 6, 'S'},
        {"wider than tall is left alone", 't', 40, false, 10, 13, -20, 't'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = stemField(c.height, c.crossBar);
        if (c.blobLeft >= 0)
            fixer_fields::ink(img, c.blobLeft, 30, c.blobRight, 32);
        Field f;
        f.add(c.read, c.boxLeft, 4, 19, 27);
        turkey(img, f);
        EXPECT_EQ(f.at(0).code, c.wantRecord);
        EXPECT_EQ(f.str(), std::wstring(1, c.read)); // the text is never changed
        EXPECT_EQ(f.n, 1);
    }
}

TEST(TurkishLetterFixerTest, RenderedCedillaSetsTheRecordOnly) {
    // The engine's boxes hold the letters, not the cedillas hanging from them: the boxes of the same
    // word drawn without cedillas (the letters keep their advances). The field is two-level, so the grey
    // fringe under a letter is paper.
    CImage img, plain;
    Field f, boxes;
    RENDER_OR_SKIP(L"\u015Ei\u015Fli", L"Sisli", img, f);
    RENDER_OR_SKIP(L"Sisli", L"Sisli", plain, boxes);
    ASSERT_EQ(img.GetWidth(), plain.GetWidth());
    rendered_line::twoLevel(img);
    ASSERT_LT(boxes.at(0).bottom + 1, img.GetHeight());
    turkey(img, boxes);
    EXPECT_EQ(boxes.str(), L"Sisli");
    EXPECT_EQ(boxes.codes(), L"\u015Ei\u015Fli");
}

TEST(TurkishLetterFixerTest, RenderedPlainLettersStay) {
    CImage img;
    Field f;
    RENDER_OR_SKIP(L"Stst", L"Stst", img, f);
    turkey(img, f);
    EXPECT_EQ(f.codes(), L"Stst");
    EXPECT_EQ(f.str(), L"Stst");
}

// ---- Kosovar

TEST(KosovarLetterFixerTest, RenderedLettersTakeTheirMarks) {
    struct Case {
        const char* name;
        const wchar_t* drawn;
        const wchar_t* read;
        int cutAbove; // glyph whose box is cut to the letter below its marks; -1 none
        AOI_OperationMasks mask;
        const wchar_t* want;
    };
    const Case cases[] = {
        {"E boxed with its dots", L"\u00CBNA", L"ENA", -1, kAbove, L"\u00CBNA"},
        {"E boxed without its dots", L"\u00CBNA", L"ENA", 0, kAbove, L"\u00CBNA"},
        {"plain E stays", L"ENA", L"ENA", -1, kAbove, L"ENA"},
        {"e with dots read as d", L"n\u00EBna", L"ndna", -1, kAbove, L"n\u00EBna"},
        {"a real d stays", L"nda", L"nda", -1, kAbove, L"nda"},
        {"s risen by its caron", L"a\u0161a", L"asa", -1, kAbove, L"a\u0161a"},
        {"an s level with the small letters", L"asa", L"asa", -1, kAbove, L"asa"},
        {"without other small letters no caron", L"\u0160\u0161", L"Ss", -1, kAbove, L"Ss"},
        {"mask bit clear changes nothing", L"\u00CBn\u00EBa\u0161a", L"Endasa", -1, kBelow, L"Endasa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img;
        Field f;
        RENDER_OR_SKIP(c.drawn, c.read, img, f);
        if (c.cutAbove >= 0)
            cutToBody(img, f, c.cutAbove, true);
        const int n = f.n;
        kosovo(img, f, c.mask);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
        EXPECT_EQ(f.n, n);
    }
}

// Drawn capital E, 16 columns wide and 21 rows high from row top; with tall dots over it that touch its
// top bar (rows top - 6 to top), so only the side by side test sees them.
void drawE(CImage& img, int left, int top, bool dots) {
    if (dots) {
        fixer_fields::ink(img, left + 2, top - 6, left + 4, top);
        fixer_fields::ink(img, left + 11, top - 6, left + 13, top);
    }
    fixer_fields::ink(img, left, top, left + 15, top + 2);       // top bar
    fixer_fields::ink(img, left, top, left + 2, top + 20);       // stem
    fixer_fields::ink(img, left, top + 9, left + 12, top + 11);  // middle bar
    fixer_fields::ink(img, left, top + 18, left + 15, top + 20); // bottom bar
}

TEST(KosovarLetterFixerTest, SideBySideStripStaysInTheImageAndTheLetterTop) {
    CImage img = fixer_fields::whiteField(64, 80);
    drawE(img, 6, 6, true);    // boxed from row 0, the first row of the image
    drawE(img, 30, 45, false); // lower in the field than its own height
    Field f;
    f.add('E', 6, 0, 21, 26);
    f.add('E', 30, 45, 45, 65);
    f.add('E', 6, 90, 21, 110); // a box lying below the image
    f.add('E', 50, 2, 60, 20);  // a box on bare paper
    f.add('d', 50, 30, 60, 60);
    kosovo(img, f);
    EXPECT_EQ(f.codes(), L"\u00CBEEEd");
    EXPECT_EQ(f.str(), L"\u00CBEEEd");
}

// ---- Lithuanian

TEST(LithuanianLetterFixerTest, SplitsUAndM) {
    struct Case {
        const char* name;
        const wchar_t* drawn;
        const wchar_t* read;
        int mergeFrom, mergeTo; // drawn letters read as one glyph
        wchar_t mergedAs;
        const wchar_t* fieldName;
        const wchar_t* want;
    };
    const Case cases[] = {
        {"LI read as U inside", L"ALIB", L"A??B", 1, 2, 'U', L"Name", L"ALIB"},
        {"LI read as U last", L"ALI", L"A??", 1, 2, 'U', L"Name", L"ALI"},
        {"IVI read as M", L"AIVIS", L"A???S", 1, 3, 'M', L"Name", L"AIVIS"},
        {"IVI read as M last", L"IVI", L"???", 0, 2, 'M', L"Surname", L"IVI"},
        {"M of the sex field stays", L"IVI", L"???", 0, 2, 'M', L"Sex", L"M"},
        {"IV read as M: one gap only", L"AIV", L"A??", 1, 2, 'M', L"Name", L"AM"},
        {"a real U stays", L"AUB", L"AUB", -1, -1, 0, L"Name", L"AUB"},
        {"a real M stays", L"AMB", L"AMB", -1, -1, 0, L"Name", L"AMB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img;
        Field f;
        RENDER_OR_SKIP(c.drawn, c.read, img, f);
        if (c.mergeFrom >= 0)
            merge(f, c.mergeFrom, c.mergeTo, c.mergedAs);
        lithuania(img, f, c.fieldName);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
        EXPECT_EQ(f.n, static_cast<int>(std::wstring(c.want).size()));
    }
}

TEST(LithuanianLetterFixerTest, SplitRecordsAreFullySet) {
    CImage img;
    Field lone;
    RENDER_OR_SKIP(L"LI", L"??", img, lone);
    const OCR_RES l = lone.at(0), i = lone.at(1);

    struct Case {
        const char* name;
        bool last; // the U ends the field, or a glyph read as B follows it
    };
    for (const Case& c : {Case{"U last", true}, Case{"U before another glyph", false}}) {
        SCOPED_TRACE(c.name);
        Field f = lone;
        merge(f, 0, 1, 'U');
        f.glyphs[0].confidence = 0.42f;
        const OCR_RES u = f.at(0);
        const OCR_RES after = glyph_bitmaps::record('B', img.GetWidth() - 2, 1, img.GetWidth() - 1, 3);
        if (!c.last) {
            f.add('B', after.left, after.top, after.right, after.bottom);
            f.glyphs[1].confidence = 0.77f;
        }
        f.glyphs[static_cast<size_t>(f.n)] = OCR_RES{'#', 0.0f, -1, -1, -1, -1}; // stale beyond the end
        f.glyphs[static_cast<size_t>(f.n) + 1] = OCR_RES{'#', 0.0f, -1, -1, -1, -1};
        lithuania(img, f);
        ASSERT_EQ(f.n, c.last ? 2 : 3);
        EXPECT_EQ(f.str(), c.last ? L"LI" : L"LIB");
        const OCR_RES& a = f.at(0);
        const OCR_RES& b = f.at(1);
        EXPECT_EQ(a.code, 'L');
        EXPECT_EQ(a.left, u.left);
        EXPECT_EQ(a.right, l.right); // the end of the first inked run
        EXPECT_EQ(b.code, 'I');
        EXPECT_EQ(b.left, l.right + 2);
        EXPECT_EQ(b.right, u.right);
        EXPECT_EQ(b.right, i.right);
        for (const OCR_RES* r : {&a, &b}) {
            EXPECT_EQ(r->top, u.top);
            EXPECT_EQ(r->bottom, u.bottom);
            EXPECT_FLOAT_EQ(r->confidence, 0.42f);
        }
        if (!c.last) {
            EXPECT_EQ(f.at(2).code, 'B');
            EXPECT_EQ(f.at(2).left, after.left);
            EXPECT_FLOAT_EQ(f.at(2).confidence, 0.77f);
        }
    }
}

TEST(LithuanianLetterFixerTest, ThreeLetterSplitRecords) {
    CImage img;
    Field f;
    RENDER_OR_SKIP(L"IVI", L"???", img, f);
    const OCR_RES i1 = f.at(0), v = f.at(1), i2 = f.at(2);
    merge(f, 0, 2, 'M');
    f.glyphs[0].confidence = 0.6f;
    const OCR_RES m = f.at(0);
    lithuania(img, f);
    ASSERT_EQ(f.n, 3);
    EXPECT_EQ(f.at(0).right, i1.right);
    EXPECT_EQ(f.at(1).left, i1.right + 3);
    EXPECT_EQ(f.at(1).right, m.right);
    EXPECT_EQ(f.at(2).left, v.right + 3);
    EXPECT_EQ(f.at(2).right, i2.right);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(f.at(k).top, m.top);
        EXPECT_EQ(f.at(k).bottom, m.bottom);
        EXPECT_FLOAT_EQ(f.at(k).confidence, 0.6f);
    }
}

TEST(LithuanianLetterFixerTest, GlyphsOffTheImageOrAFullArrayStay) {
    CImage img = fixer_fields::whiteField(30, 30);
    Field f;
    f.add('U', 40, 2, 60, 20); // right of the image: nothing there to split
    f.add('M', 5, 40, 25, 60); // below it
    lithuania(img, f);
    EXPECT_EQ(f.str(), L"UM");
    EXPECT_EQ(f.n, 2);

    CImage drawn;
    Field full;
    RENDER_OR_SKIP(L"LI", L"??", drawn, full);
    merge(full, 0, 1, 'U');
    const OCR_RES u = full.at(0);
    for (int k = 1; k < 512; ++k)
        full.add('x', u.left, u.top, u.left, u.top);
    lithuania(drawn, full);
    EXPECT_EQ(full.n, 512);
    EXPECT_EQ(full.at(0).code, 'U');
}

} // namespace

namespace {

TEST(TurkishBalticLetterFixersTest, ImagesTheyCannotReadChangeNothing) {
    CImage colour(40, 40, 24);
    CImage empty;
    for (CImage* img : {&colour, &empty}) {
        Field f;
        f.add('t', 6, 4, 19, 27);
        f.add('U', 20, 4, 39, 27);
        f.add('E', 0, 0, 15, 20);
        wchar_t name[] = L"Name";
        fnQuindle_FixTurkey_OcrResults(*img, name, L"", f.text, f.data(), f.n, kAbove | kBelow);
        fnQuindle_FixKosovo_OcrResults(0, *img, name, f.text, f.data(), f.n, kAbove | kBelow);
        fnQuindle_FixLithuania_OcrResults(0, *img, name, f.text, f.data(), f.n, 0);
        EXPECT_EQ(f.codes(), L"tUE");
        EXPECT_EQ(f.str(), L"tUE");
        EXPECT_EQ(f.n, 3);
    }
    CImage img = fixer_fields::whiteField(40, 40);
    CString text = L"U";
    int n = 1;
    wchar_t name[] = L"Name";
    fnQuindle_FixTurkey_OcrResults(img, name, L"", text, nullptr, 1, 0);
    fnQuindle_FixKosovo_OcrResults(0, img, name, text, nullptr, n, kAbove);
    fnQuindle_FixLithuania_OcrResults(0, img, name, text, nullptr, n, 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(std::wstring(text.GetString()), L"U");
}

} // namespace
