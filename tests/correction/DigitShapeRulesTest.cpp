// Digit shape rules on drawn glyphs and blots: digits read out of unread ink before a leading '1', after
// the last glyph and in a space, the column-balance rules of '0', and what the per-fixer table changes.
#include "correction/DigitShapeRules.h"

#include "support/GlyphBitmaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glyph_bitmaps;

namespace {

// A blot of ink given as its column heights, drawn from row top down at column x0.
void drawBlot(CImage& img, int x0, int top, const std::vector<int>& heights) {
    for (size_t k = 0; k < heights.size(); ++k)
        for (int y = 0; y < heights[k]; ++y)
            *img.GetPtrXY(x0 + static_cast<int>(k), top + y) = 0;
}

void drawBar(CImage& img, int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = 0;
}

struct Reading {
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int count = 0;
    void add(int code, int left, int top, int right, int bottom, float confidence = 0.9f) {
        glyphs[static_cast<size_t>(count)] = record(code, left, top, right, bottom);
        glyphs[static_cast<size_t>(count)].confidence = confidence;
        text += static_cast<wchar_t>(code);
        ++count;
    }
    DigitField field(CImage& img, int avgDigitHeight = 0) {
        return DigitField{img, L"0123456789", text, glyphs.data(), count, 512, avgDigitHeight};
    }
};

CImage blank(int w = 80, int h = 30) {
    CImage img(w, h, 8);
    img.Set(255);
    return img;
}

// Heights of a blot whose right part is a stem over twice as tall as its left part, a flat one, and one
// dense on the left but short of twice its right half.
const std::vector<int> kRightDense = {3, 3, 3, 3, 12, 12};
const std::vector<int> kFlat8 = std::vector<int>(8, 6);
const std::vector<int> kFlat12 = std::vector<int>(12, 6);
const std::vector<int> kLeftShort = {8, 8, 5, 5, 5, 5};

} // namespace

TEST(DigitShapeRulesTest, LeadingInkBeforeAOneIsInsertedAsItsDigit) {
    struct Case {
        const char* name;
        std::vector<int> blot;
        int inserted; // 0: nothing inserted
    } cases[] = {{"right dense gives 9", kRightDense, '9'},
                 {"flat gives 4 at any width", {6, 6, 6}, '4'},
                 {"left dense short of twice gives nothing", kLeftShort, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = blank();
        drawBlot(img, 3, 5, c.blot);
        drawBar(img, 20, 22, 5, 20);
        Reading r;
        r.add('1', 20, 5, 22, 20, 0.7f);
        r.add('2', 26, 5, 33, 20);
        DigitField f = r.field(img);
        const DigitRuleResult res = ApplyLeadingInkRule(f, 0);
        if (c.inserted) {
            EXPECT_EQ(res, DigitRuleResult::Changed);
            ASSERT_EQ(r.count, 3);
            EXPECT_EQ(std::wstring(r.text.GetString()), std::wstring(1, wchar_t(c.inserted)) + L"12");
            const OCR_RES& g = r.glyphs[0];
            EXPECT_EQ(g.left, 3);
            EXPECT_EQ(g.right, 3 + static_cast<int>(c.blot.size()) - 1);
            EXPECT_EQ(g.top, 5);
            EXPECT_EQ(g.bottom, 20);
            EXPECT_FLOAT_EQ(g.confidence, 0.7f); // the '1''s
            EXPECT_EQ(r.glyphs[1].code, '1');
        } else {
            EXPECT_EQ(res, DigitRuleResult::PlaceDone); // ink found, no verdict: the place is done
            EXPECT_EQ(r.count, 2);
            EXPECT_EQ(std::wstring(r.text.GetString()), L"12");
        }
    }
}

TEST(DigitShapeRulesTest, TrailingInkGivesFourOnlyFromElevenColumns) {
    struct Case {
        const char* name;
        std::vector<int> blot;
        const wchar_t* text;
    } cases[] = {{"flat 8 columns", kFlat8, L"12"},
                 {"flat 12 columns", kFlat12, L"124"},
                 {"right dense", kRightDense, L"129"},
                 {"left dense short of twice", kLeftShort, L"12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = blank();
        drawBlot(img, 50, 8, c.blot);
        Reading r;
        r.add('1', 20, 5, 22, 20);
        r.add('2', 26, 6, 33, 21, 0.6f);
        DigitField f = r.field(img);
        ApplyTrailingInkRule(f, 1, kIndonesianLicenceDigitRules);
        EXPECT_EQ(std::wstring(r.text.GetString()), c.text);
        if (r.count == 3) {
            const OCR_RES& g = r.glyphs[2];
            EXPECT_EQ(g.left, 50);
            EXPECT_EQ(g.right, 50 + static_cast<int>(c.blot.size()) - 1);
            EXPECT_EQ(g.top, 6); // the last glyph's rows
            EXPECT_EQ(g.bottom, 21);
            EXPECT_FLOAT_EQ(g.confidence, 0.6f); // the neighbour's
        }
    }
}

TEST(DigitShapeRulesTest, TrailingInkNeedsRoomRightOfTheLastGlyph) {
    // The last glyph touches the image's right edge: the trailing box is empty.
    CImage img = blank(40, 30);
    drawBar(img, 30, 39, 5, 20);
    Reading r;
    r.add('1', 20, 5, 22, 20);
    r.add('2', 30, 5, 39, 20);
    DigitField f = r.field(img);
    EXPECT_EQ(ApplyTrailingInkRule(f, 1, kIndonesianLicenceDigitRules), DigitRuleResult::None);
    EXPECT_EQ(r.count, 2);
}

TEST(DigitShapeRulesTest, PhilippineGatesAskForInkAsTallAsHalfADigit) {
    // The same 12-column flat blot, 6 rows tall: 2 x 6 reaches an average digit height of 12, not of 13.
    for (const int avg : {12, 13}) {
        SCOPED_TRACE(avg);
        CImage img = blank();
        drawBlot(img, 50, 8, kFlat12);
        Reading r;
        r.add('1', 20, 5, 22, 20);
        r.add('2', 26, 6, 33, 21);
        DigitField f = r.field(img, avg);
        ApplyTrailingInkRule(f, 1, kPhilippineDigitRules);
        EXPECT_EQ(r.count, avg == 12 ? 3 : 2);
    }
}

TEST(DigitShapeRulesTest, SpaceTakesTheDigitOfItsInk) {
    struct Case {
        const char* name;
        std::vector<int> blot;
        int code;
    } cases[] = {{"right dense", {3, 3, 3, 3, 3, 3, 12, 12, 12, 12, 12}, '9'},
                 {"left dense short of twice", kLeftShort, ' '}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = blank();
        drawBar(img, 10, 17, 5, 20);
        drawBlot(img, 24, 5, c.blot);
        drawBar(img, 45, 52, 5, 20);
        Reading r;
        r.add('1', 10, 5, 17, 20);
        r.add(' ', 20, 5, 40, 20);
        r.add('2', 45, 5, 52, 20);
        DigitField f = r.field(img);
        ApplySpaceRule(f, 1, kIndonesianLicenceDigitRules);
        EXPECT_EQ(r.glyphs[1].code, c.code);
        EXPECT_EQ(r.text.GetAt(1), static_cast<wchar_t>(c.code));
        EXPECT_EQ(r.glyphs[1].left, 24); // the box of the ink, whatever the verdict
    }
}

TEST(DigitShapeRulesTest, ZeroDenseOnOneSideBecomesSixOrNine) {
    const Bitmap leftDense = {
        "1111111111", "1111111111", "1100000000", "1100000000", "1100000000", "1100000000", "1100000000",
        "1100000000", "1100000000", "1100000000", "1100000000", "1100000000", "1100000000", "1100000000",
        "1100000000", "1100000000", "1100000000", "1100000000", "1111111111", "1111111111",
    };
    Bitmap rightDense;
    for (const std::string& row : leftDense)
        rightDense.push_back(std::string(row.rbegin(), row.rend()));
    // The densest column of the left part is searched over [0, w/2] and the last of equal ones is taken:
    // column w/2 is kept lighter so that the left part's densest lies left of it.
    rightDense[0][5] = '0';
    for (const auto& [glyph, expected] : {std::pair{leftDense, '6'}, std::pair{rightDense, '9'}}) {
        SCOPED_TRACE(expected);
        CImage img = field(glyph, 5);
        Reading r;
        r.add('0', 5, 5, 14, 24);
        DigitField f = r.field(img);
        EXPECT_EQ(ApplyZeroRule(f, 0, kPhilippineDigitRules), DigitRuleResult::Changed);
        EXPECT_EQ(r.glyphs[0].code, expected);
        EXPECT_EQ(r.text.GetAt(0), static_cast<wchar_t>(expected));
    }
}

TEST(DigitShapeRulesTest, TableRunsTheRulesInItsOrder) {
    // The Indonesian order runs the leading-ink rule for a '1' at place 0.
    CImage img = blank();
    drawBlot(img, 3, 5, kRightDense);
    drawBar(img, 20, 22, 5, 20);
    Reading r;
    r.add('1', 20, 5, 22, 20);
    DigitField f = r.field(img);
    EXPECT_EQ(ApplyDigitRules(f, 0, kIndonesianLicenceDigitRules), DigitRuleResult::Changed);
    EXPECT_EQ(std::wstring(r.text.GetString()), L"91");
}
