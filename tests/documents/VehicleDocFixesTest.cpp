// German umlauts from the dot marks of the tag store.
#include "QuindleDocuments.h"

#include "OCR_CdetectTags.h"
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Marks are added under this number and the call asks for the same one; the case with kField + 1
// relies on the two differing.
constexpr int kField = 7;

// Glyphs 12 pixels apart, 10 wide, rows 10 to 30.
std::vector<OCR_RES> glyphsOf(const std::wstring& text) {
    std::vector<OCR_RES> g;
    for (size_t i = 0; i < text.size(); ++i) {
        const int left = static_cast<int>(12 * i);
        g.push_back(OCR_RES{static_cast<uint16_t>(text[i]), 0.9f, static_cast<int16_t>(left), 10,
                            static_cast<int16_t>(left + 10), 30});
    }
    return g;
}

// A mark of the kind above glyph i of the field (a two-dot mark over the glyph's middle, a dot in its
// left half).
void addMark(int field, size_t i, uint8_t kind) {
    // The 12-pixel step must match glyphsOf, or a mark would no longer stand over glyph i.
    const int left = static_cast<int>(12 * i);
    // For i = 1 the glyph spans columns 12 to 22: the two-dot box covers 14 to 20, centred on
    // column 17, and reaches row 11, just past the glyph's top at row 10. The single dot covers 13
    // to 15 and ends at row 9, above the glyph.
    const RECT box = kind == kTagDiaeresis ? RECT{left + 2, 6, left + 8, 11} : RECT{left + 1, 6, left + 3, 9};
    g_detectTags.AddTag(static_cast<uint16_t>(field), &box, 1, 0, kind, 0, -1, -1);
}

// The tag store is global, so it is emptied on entry and on exit; marks of one case cannot reach
// the next, even when a test returns early.
struct TagsScope {
    TagsScope() { g_detectTags.ClearTags(); }
    ~TagsScope() { g_detectTags.ClearTags(); }
};

} // namespace

TEST(VehicleDocFixesTest, UmlautsFromTheMarksAboveTheVowels) {
    struct Mark {
        size_t at;
        uint8_t kind;
        int field;
    };
    // Each result is as long as its text, since a vowel is replaced by one character; the glyph
    // loop below indexes the result by glyph number.
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<Mark> marks;
        std::wstring result;
    } cases[] = {
        {"two dots over U", L"MULLER", {{1, kTagDiaeresis, kField}}, L"M\u00DCLLER"},
        {"lower case", L"muller", {{1, kTagDiaeresis, kField}}, L"m\u00FCller"},
        {"E and O under one dot", L"EOI", {{0, kTagDot, kField}, {1, kTagDot, kField}}, L"\u00CB\u00D6I"},
        {"A needs two dots", L"AA", {{0, kTagDot, kField}, {1, kTagDiaeresis, kField}}, L"A\u00C4"},
        {"a mark of another field", L"U", {{0, kTagDiaeresis, kField + 1}}, L"U"},
        {"consonants are left", L"MXN", {{0, kTagDiaeresis, kField}, {1, kTagDiaeresis, kField}}, L"MXN"},
        {"no mark", L"OU", {}, L"OU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the marks are added, because its constructor clears the store.
        TagsScope tags;
        for (const Mark& m : c.marks)
            addMark(m.field, m.at, m.kind);
        CString text(c.text);
        std::vector<OCR_RES> g = glyphsOf(c.text);
        // Changes both the string and the glyph codes in place, so both are checked against the
        // same result.
        fnQuindle_Add_GE_DVLA_Tags_2_Results(kField, text, g.data(), static_cast<int>(g.size()));
        EXPECT_EQ(text.str(), c.result);
        for (size_t i = 0; i < g.size(); ++i)
            EXPECT_EQ(g[i].code, static_cast<uint16_t>(c.result[i])) << i;
    }
}

TEST(VehicleDocFixesTest, OnlyPositionsInBothTextAndGlyphsAreTouched) {
    TagsScope tags;
    addMark(kField, 0, kTagDiaeresis);
    // This mark stands over the third position, which lacks a character in the first call and a
    // glyph in the second, so it must change nothing.
    addMark(kField, 2, kTagDiaeresis);
    // More glyphs than text characters: the third glyph has no character.
    CString shortText(L"UU");
    std::vector<OCR_RES> g = glyphsOf(L"UUU");
    fnQuindle_Add_GE_DVLA_Tags_2_Results(kField, shortText, g.data(), 3);
    EXPECT_EQ(shortText.str(), L"\u00DCU");
    EXPECT_EQ(g[2].code, 'U');
    // More text than glyphs: the third character has no glyph.
    CString longText(L"UUU");
    std::vector<OCR_RES> two = glyphsOf(L"UU");
    fnQuindle_Add_GE_DVLA_Tags_2_Results(kField, longText, two.data(), 2);
    EXPECT_EQ(longText.str(), L"\u00DCUU");
    // With no glyph array or a negative count the text must stay as the call before left it.
    fnQuindle_Add_GE_DVLA_Tags_2_Results(kField, longText, nullptr, 3);
    fnQuindle_Add_GE_DVLA_Tags_2_Results(kField, longText, two.data(), -1);
    EXPECT_EQ(longText.str(), L"\u00DCUU");
}
