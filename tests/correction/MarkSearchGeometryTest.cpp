// Glyph-to-document mapping of the mark search, and the capital heights over a field's bottom line.
#include "correction/MarkSearchGeometry.h"

#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The coordinates arrive as int and are narrowed to the 16-bit fields of the record, so values
// must stay within -32768 to 32767. `g{}` zeroes the fields that are not set here. Right and
// bottom are the last row and column of the box, not one past it.
OCR_RES glyph(wchar_t code, int left, int top, int right, int bottom) {
    OCR_RES g{};
    g.code = static_cast<uint16_t>(code);
    g.confidence = 1.0f;
    g.left = static_cast<int16_t>(left);
    g.top = static_cast<int16_t>(top);
    g.right = static_cast<int16_t>(right);
    g.bottom = static_cast<int16_t>(bottom);
    return g;
}

// A field on one bottom line (y = 40): capitals 21 rows tall, small letters 11, every glyph 8 wide with
// a 2-pixel gap. `shortCaps` lists the indices of capitals drawn at small-letter height.
struct Field {
    CString text;
    std::vector<OCR_RES> glyphs;
};

// Glyph i starts at column 10 * i, and digits count as tall like capitals. For L"HeLlo" with
// shortCaps {2}, the second L spans columns 20 to 27 and gets top 30 instead of 20, so its height
// over the line drops from 20 to 10.
Field makeField(const std::wstring& s, std::vector<int> shortCaps = {}) {
    Field f;
    f.text = CString(s.c_str());
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        bool tall = (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        for (int k : shortCaps)
            if (static_cast<size_t>(k) == i)
                tall = false;
        const int left = static_cast<int>(i) * 10;
        f.glyphs.push_back(glyph(c, left, tall ? 20 : 30, left + 7, 40));
    }
    return f;
}

// Reads the string back from the glyph records, so a test can tell whether a fixer changed the
// records along with the text.
std::wstring codes(const Field& f) {
    std::wstring s;
    for (const OCR_RES& g : f.glyphs)
        s += static_cast<wchar_t>(g.code);
    return s;
}

TEST(MarkSearchGeometryTest, MapsGlyphBoxesIntoDocumentCoordinates) {
    struct Case {
        const char* name;
        AOI_OperationMasks mask;
        float scale;
        RECT want; // for a glyph box (100, 100, 120, 130) and origin (500, 300)
    };
    // With mask 0x2000 the scale of 2 has no effect: 100 + 500 - 14 = 586 and 100 + 300 - 14 =
    // 386. With 0x1000 the box is divided by the scale first, then moved by 6 and 7: 100 / 2 + 500
    // - 6 = 544 and 100 / 2 + 300 - 7 = 343. Bit 0x40000 takes 5 more from every edge in both
    // modes. At scale 3, 100 / 3 counts as 33, giving 527.
    const Case cases[] = {
        {"unscaled", 0x2000, 2.0f, {586, 386, 606, 416}},
        {"unscaled minima zones", 0x40000, 2.0f, {581, 381, 601, 411}},
        {"scale 2", 0x1000, 2.0f, {544, 343, 554, 358}},
        {"scale 2 minima zones", 0x1000 | 0x40000, 2.0f, {539, 338, 549, 353}},
        {"scale 3 rounded", 0x1000, 3.0f, {527, 326, 534, 336}},
        {"scale 0 taken as 1", 0x1000, 0.0f, {594, 393, 614, 423}},
        {"negative scale taken as 1", 0x1000, -2.0f, {594, 393, 614, 423}},
    };
    const OCR_RES g = glyph(L'A', 100, 100, 120, 130);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT out{};
        // The box comes back twice, through `out` and as the return value, and the two must agree.
        const RECT r = MapGlyphToSearchBox(&g, 500, 300, c.mask, &out, c.scale);
        EXPECT_EQ(out.left, c.want.left);
        EXPECT_EQ(out.top, c.want.top);
        EXPECT_EQ(out.right, c.want.right);
        EXPECT_EQ(out.bottom, c.want.bottom);
        EXPECT_EQ(r.left, out.left);
        EXPECT_EQ(r.bottom, out.bottom);
    }
}

TEST(MarkSearchGeometryTest, MeanCapitalHeightOverTheBottomLine) {
    const Field lower = makeField(L"abcdef");
    // With no capital to average, the mean is 0, and a null pointer with count 0 gives the same.
    EXPECT_EQ(MeanCapitalHeight(lower.glyphs.data(), 6), 0.0f);
    EXPECT_EQ(MeanCapitalHeight(nullptr, 0), 0.0f);

    // Capitals reach 20 rows over the line (bottom 40, top 20); a sloping line keeps that height.
    Field mixed = makeField(L"AbCdEf");
    EXPECT_NEAR(MeanCapitalHeight(mixed.glyphs.data(), 6), 20.0f, 0.01f);
    // Each glyph sinks one row more than the one before. The capitals at places 0, 2 and 4 get
    // tops 20, 22 and 24; measured from a level line at 40 they would average 18, so the result
    // stays at 20 only if the line follows the slope.
    for (size_t i = 0; i < mixed.glyphs.size(); ++i) {
        mixed.glyphs[i].top = static_cast<int16_t>(mixed.glyphs[i].top + i);
        mixed.glyphs[i].bottom = static_cast<int16_t>(mixed.glyphs[i].bottom + i);
    }
    EXPECT_NEAR(MeanCapitalHeight(mixed.glyphs.data(), 6), 20.0f, 0.5f);
}

TEST(MarkSearchGeometryTest, LowerShortCapitals) {
    struct Case {
        const char* name;
        const wchar_t* text;
        std::vector<int> shortCaps;
        const wchar_t* allowed;
        const wchar_t* want;
    };
    // HeLlo has two capitals among five letters, so its short L may be lowered. HEl has two among
    // three, and 2 + 1 = 3 leaves it alone. The 7 turns into i even with an empty allowed set,
    // while a null set leaves the short L as it is.
    const Case cases[] = {
        {"short capital lowered", L"HeLlo", {2}, L"abcdefghijklmnopqrstuvwxyz", L"Hello"},
        {"first glyph lowered too", L"HeLlo", {0}, L"abcdefghijklmnopqrstuvwxyz", L"heLlo"},
        {"small letter not allowed", L"HeLlo", {2}, L"abcdefghijk", L"HeLlo"},
        {"no allowed set", L"HeLlo", {2}, nullptr, L"HeLlo"},
        {"short 7 becomes i", L"M7ller", {1}, L"", L"Miller"},
        {"tall capitals kept", L"HeLlo", {}, L"abcdefghijklmnopqrstuvwxyz", L"HeLlo"},
        {"all capitals unchanged", L"HELLO", {2, 3}, L"abcdefghijklmnopqrstuvwxyz", L"HELLO"},
        {"capitals + 1 = letters unchanged", L"HEl", {1}, L"abcdefghijklmnopqrstuvwxyz", L"HEl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f = makeField(c.text, c.shortCaps);
        LowerShortCapitals(f.text, f.glyphs.data(), static_cast<int>(f.glyphs.size()), c.allowed);
        // Text and records are compared separately, since a letter changed in one alone would
        // leave them out of step.
        EXPECT_EQ(std::wstring(f.text.GetString()), c.want);
        EXPECT_EQ(codes(f), c.want);
    }
}

TEST(MarkSearchGeometryTest, LowerShortCapitalsInWords) {
    const wchar_t* az = L"abcdefghijklmnopqrstuvwxyz";
    struct Case {
        const char* name;
        const wchar_t* text;
        std::vector<int> shortCaps;
        const wchar_t* want;
    };
    // Unlike LowerShortCapitals, the place decides here too: a short capital is lowered when a
    // letter stands before it, but not at the start or after a space.
    const Case cases[] = {
        {"capital inside a word lowered", L"HeLlo", {2}, L"Hello"},
        {"first glyph keeps its case", L"HeLlo", {0}, L"HeLlo"},
        {"capital after a space keeps its case", L"Ab Cde fgh", {3}, L"Ab Cde fgh"},
        {"capital after a letter lowered", L"Ab xCde fgh", {4}, L"Ab xcde fgh"},
        {"tall capital kept", L"HeLlo", {}, L"HeLlo"},
        {"all capitals unchanged", L"HELLO", {2, 3}, L"HELLO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f = makeField(c.text, c.shortCaps);
        LowerShortCapitalsInWords(f.text, f.glyphs.data(), static_cast<int>(f.glyphs.size()), az);
        EXPECT_EQ(std::wstring(f.text.GetString()), c.want);
        EXPECT_EQ(codes(f), c.want);
    }
    // A capital a little short of the tallest one (hb = 18 against Hmax = Ht = 20): 18 + 2 <= 20.
    Field f = makeField(L"HeLlo");
    f.glyphs[2].top = 22;
    LowerShortCapitalsInWords(f.text, f.glyphs.data(), 5, az);
    EXPECT_EQ(std::wstring(f.text.GetString()), L"Hello");
    // hb = 19 is within a tenth of both heights: kept.
    Field g = makeField(L"HeLlo");
    // 40 - 21 gives 19, and 19 + 2 = 21 is over 20, so one row more than in the case above is
    // enough to keep the capital.
    g.glyphs[2].top = 21;
    LowerShortCapitalsInWords(g.text, g.glyphs.data(), 5, az);
    EXPECT_EQ(std::wstring(g.text.GetString()), L"HeLlo");
}

} // namespace
