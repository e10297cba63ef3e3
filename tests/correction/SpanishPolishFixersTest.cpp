// The Spanish and Polish letter fixers, each run after its mark-to-letter pass (an empty tag store), on
// glyphs drawn in code and words drawn with FreeType whose codes are what an engine without these
// letters returns (Ł as L, Ó as O, Ż as Z with the box of its body).
#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"

#include "OCR_CdetectTags.h"
#include "correction/NationalLetterChecks.h"

#include "support/GlyphBitmaps.h"
#include "support/RenderedField.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

using glyph_bitmaps::Bitmap;
using rendered_field::Field;

constexpr AOI_OperationMasks kAbove = kAoiOpMarksAbove;
constexpr AOI_OperationMasks kShapes = 0x400;

class SpanishPolishFixersTest : public ::testing::Test {
protected:
    void SetUp() override { g_detectTags.ClearTags(); }
    void TearDown() override { g_detectTags.ClearTags(); }

    RECT m_rect{14, 14, 600, 120};

    void runSpain(Field& f, AOI_OperationMasks mask, const wchar_t* name) {
        wchar_t fieldName[32];
        std::wcsncpy(fieldName, name, 31);
        fieldName[31] = 0;
        fnQuindle_AddSpainTags_2_Results(-1, m_rect, f.text, f.glyphs.data(), f.count, mask, 1.0f);
        fnQuindle_FixSpain_OcrResults(-1, f.image, fieldName, L"", f.text, f.glyphs.data(), f.count, mask);
    }
    void runPoland(Field& f, AOI_OperationMasks mask, const wchar_t* name) {
        wchar_t fieldName[32];
        std::wcsncpy(fieldName, name, 31);
        fieldName[31] = 0;
        fnQuindle_AddPolandTags_2_Results(-1, m_rect, f.text, f.glyphs.data(), f.count, mask, L"", 1.0f);
        fnQuindle_FixPoland_OcrResults(f.image, fieldName, L"", f.text, f.glyphs.data(), f.count, mask);
    }
};

// Three drawn capitals standing on one bottom row: two plain bars beside the glyph under test.
Field drawnField(const Bitmap& glyph, wchar_t read, int bodyTop) {
    Field f;
    const int bottom = 50;
    const int gh = static_cast<int>(glyph.size());
    f.image = CImage(90, 70, 8);
    f.image.Set(255);
    const int barTop = bodyTop;
    const Bitmap tall(static_cast<size_t>(bottom - barTop + 1), std::string(4, '1'));
    glyph_bitmaps::draw(f.image, tall, 6, barTop);
    glyph_bitmaps::draw(f.image, glyph, 24, bottom - gh + 1);
    glyph_bitmaps::draw(f.image, tall, 70, barTop);
    f.glyphs[0] = glyph_bitmaps::recordOver('I', tall, 6, barTop);
    f.glyphs[1] = glyph_bitmaps::recordOver(read, glyph, 24, bottom - gh + 1);
    f.glyphs[2] = glyph_bitmaps::recordOver('I', tall, 70, barTop);
    f.text = L"III";
    f.text.SetAt(1, read);
    f.count = 3;
    return f;
}

// Spanish capitals: É and Ó read as A need mask bit 0x2000, Q read as G needs 0x400, and a 6 between
// capitals is Ó only in an address field and never first or last.
TEST_F(SpanishPolishFixersTest, SpainLettersByMaskAndField) {
    // An E whose arms stand out one column left of its stem, and an O under a separate acute.
    const Bitmap eShape = glyph_bitmaps::scaled(
        {"11111111", ".1......", ".1......", "1111111.", ".1......", ".1......", "11111111"}, 2);
    const Bitmap oAcute =
        glyph_bitmaps::scaled({"....11..", "...11...", "........", "........", "..1111..", ".11..11.",
                               "11....11", "11....11", "11....11", ".11..11.", "..1111.."},
                              2);
    struct Case {
        const char* name;
        const Bitmap* glyph;
        int bodyTop;
        AOI_OperationMasks mask;
        wchar_t want;
    };
    const int eTop = 50 - 14 + 1, oTop = 50 - 14 + 1;
    const Case cases[] = {
        {"E acute", &eShape, eTop, kAbove, L'É'},
        {"E acute, marks above not searched", &eShape, eTop, kShapes, L'A'},
        {"O acute", &oAcute, oTop, kAbove, L'Ó'},
        {"O acute, marks above not searched", &oAcute, oTop, 0, L'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f = drawnField(*c.glyph, L'A', c.bodyTop);
        runSpain(f, c.mask, L"Name");
        EXPECT_EQ(f.text[1], c.want);
        EXPECT_EQ(f.glyphs[1].code, c.want);
        EXPECT_EQ(f.str()[0], L'I');
    }

    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    struct WordCase {
        const char* name;
        const wchar_t* truth;
        int misread;
        wchar_t as;
        AOI_OperationMasks mask;
        const wchar_t* field;
        const wchar_t* want;
    };
    const WordCase words[] = {
        {"Q read as G", L"QUIM", 0, L'G', kShapes, L"Name", L"QUIM"},
        {"Q read as G without 0x400", L"QUIM", 0, L'G', kAbove, L"Name", L"GUIM"},
        {"a true G", L"GUIM", -1, 0, kShapes | kAbove, L"Name", L"GUIM"},
        {"6 for O in an address", L"ROSA", 1, L'6', kAbove, L"Address2", L"RÓSA"},
        {"6 for O in a name", L"ROSA", 1, L'6', kAbove, L"Name", L"R6SA"},
        {"6 for O, marks above not searched", L"ROSA", 1, L'6', kShapes, L"Address", L"R6SA"},
        {"6 first in an address", L"OSA", 0, L'6', kAbove, L"Address", L"6SA"},
        {"6 last in an address", L"SAO", 2, L'6', kAbove, L"Address", L"SA6"},
    };
    for (const WordCase& c : words) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(f.render(c.truth));
        if (c.misread >= 0)
            f.misread(c.misread, c.as);
        runSpain(f, c.mask, c.field);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.count, static_cast<int>(std::wcslen(c.want)));
    }
}

// Polish capitals: Ó rising above its capital neighbours, Ł crossed by its stroke (read as L or C), Ż
// under its dot. Fields whose name begins with "InfoLine" keep O, L and C but still gain Ż; an arched C
// stays C.
TEST_F(SpanishPolishFixersTest, PolandLettersByField) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    struct Case {
        const char* name;
        const wchar_t* field;
        AOI_OperationMasks mask;
        const wchar_t* want;
    };
    const Case cases[] = {
        {"name", L"Name", kAbove, L"ŁÓDŻ"},
        {"info line", L"InfoLine", kAbove, L"LODŻ"},
        {"info line 2", L"InfoLine2", kAbove, L"LODŻ"},
        {"name, marks above not searched", L"Name", 0, L"ŁÓDZ"},
    };
    Field plain;
    ASSERT_TRUE(plain.render(L"LODZ"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(f.render(L"ŁÓDŻ"));
        f.misread(0, L'L');
        f.misread(1, L'O');
        f.misread(3, L'Z');
        f.glyphs[3].top = plain.glyphs[3].top; // the engine's Z is the body without the dot
        runPoland(f, c.mask, c.field);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.count, 4);
        EXPECT_EQ(f.glyphs[1].code, static_cast<uint16_t>(c.want[1]));
    }

    struct Stroke {
        const char* name;
        const wchar_t* truth;
        int at;
        wchar_t as;
        const wchar_t* want;
    };
    const Stroke strokes[] = {
        {"L stays L", L"ALA", -1, 0, L"ALA"},
        {"arched C stays C", L"ACA", -1, 0, L"ACA"},
        {"stroked L read as C", L"AŁA", 1, L'C', L"AŁA"},
    };
    for (const Stroke& c : strokes) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(f.render(c.truth));
        if (c.at >= 0)
            f.misread(c.at, c.as);
        runPoland(f, kAbove, L"Name");
        EXPECT_EQ(f.str(), c.want);
    }
}

// The row-extent test of a plain L: a stroke across the stem's upper half makes it an Ł, but a box of
// fewer than 6 rows is always plain.
TEST_F(SpanishPolishFixersTest, PlainLByRowExtents) {
    const Bitmap stroked = {"..11......", "..11......", "..11.11...", "..1111....",
                            ".1111.....", "1111......", "..11......", "..11......",
                            "..11......", "..11111111", "..11111111"};
    const Bitmap plainL = {"..11......", "..11......", "..11......", "..11......", "..11......", "..11......",
                           "..11......", "..11......", "..11......", "..11111111", "..11111111"};
    const Bitmap shortStroked = {"..1111....", ".1111.....", "1111......", "..11111111", "..11111111"};
    struct Case {
        const char* name;
        Bitmap glyph;
        int scale;
        bool plain;
    };
    const Case cases[] = {
        {"stroked", stroked, 3, false},
        {"plain", plainL, 3, true},
        {"five rows", shortStroked, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap g = glyph_bitmaps::scaled(c.glyph, c.scale);
        CImage img = glyph_bitmaps::field(g, 4);
        const OCR_RES r = glyph_bitmaps::recordOver('L', g, 4, 4);
        EXPECT_EQ(bIsPlainLByRowExtents(img, r.left, r.top, r.right, r.bottom), c.plain);
        Field f;
        f.image = img;
        f.glyphs[0] = r;
        f.text = L"L";
        f.count = 1;
        runPoland(f, kAbove, L"Name");
        EXPECT_EQ(f.text[0], c.plain ? L'L' : L'Ł');
    }
    // Boxes past the image edges read paper there, in the test and in both fixers.
    CImage img = glyph_bitmaps::field(plainL, 0);
    EXPECT_TRUE(bIsPlainLByRowExtents(img, -20, -20, 40, 40));
    const wchar_t* reading = L"AGL6CZOA6";
    for (const wchar_t* name : {L"Address", L"Name"}) {
        Field f;
        f.image = img;
        f.text = reading;
        f.count = static_cast<int>(std::wcslen(reading));
        for (int k = 0; k < f.count; ++k)
            f.glyphs[static_cast<size_t>(k)] =
                glyph_bitmaps::record(reading[k], k % 2 ? -8 : 3, k % 3 ? -6 : 5, 14 + k, 16 + k);
        Field g = f;
        runSpain(f, kAbove | kShapes, name);
        runPoland(g, kAbove, name);
        for (const Field* r : {&f, &g}) {
            EXPECT_EQ(r->count, static_cast<int>(std::wcslen(reading)));
            for (int k = 0; k < r->count; ++k)
                EXPECT_EQ(r->glyphs[static_cast<size_t>(k)].code, static_cast<uint16_t>(r->text[k]));
        }
    }
}

} // namespace
