// The matcher's variants: bank-check fields from the lines of the three planes, the passport readers'
// line measurements, the non-text fields of the selected template, Draw_Template and field-edge
// cleaning.
#include "CStatesId.h"

#include "QuindleIdentify.h"
#include "contours/TraceCapture.h"
#include "support/MatcherFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using matcher_fixtures::matcher;
using matcher_fixtures::MatcherScope;
using matcher_fixtures::PlantedLines;
using matcher_fixtures::selectForTest;
using matcher_fixtures::TemplateSet;

namespace {

int countValue(CImage& img, int value) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += *img.GetPtrXY(x, y) == value;
    return n;
}

CImage whiteImage(int w, int h) {
    CImage img(w, h, 8);
    img.Set(255);
    return img;
}

bool rowWhite(CImage& img, int y) {
    for (int x = 0; x < img.GetWidth(); ++x)
        if (*img.GetPtrXY(x, y) != 255)
            return false;
    return true;
}

} // namespace

TEST(CStatesIdVariantsTest, BankCheckFieldsGroupTheLinesOfOneText) {
    MatcherScope scope;
    PlantedLines lines;
    // One text seen in planes 0 and 2 (overlap 0.9 of the width, 0.8 of the height), the plane-2 line
    // stronger; another seen in plane 1 only.
    lines.add(0, 0, 0, 99, 29, 50.0f);
    lines.add(2, 10, 6, 109, 35, 80.0f);
    lines.add(1, 300, 100, 399, 129, 60.0f);
    TraceCapture trace;
    matcher().FindCheckFields();
    EXPECT_EQ(trace.text(), "  2 Fields has been Found\n");
    ASSERT_EQ(matcher().m_nResults, 2);
    EXPECT_EQ(matcher().FindChainByLink(0, 0, 2), 0);
    EXPECT_EQ(matcher().FindChainByLink(2, 0, 0), 0);
    EXPECT_EQ(matcher().FindChainByLink(0, 0, 1), -1);

    int mainPlane = -1, altPlane = -1;
    CHAIN_INFO *main = nullptr, *alt = nullptr;
    RECT r{};
    CString name;
    EXPECT_EQ(matcher().GetCheckFieldRect(0, &mainPlane, &main, &altPlane, &alt, &r, name), 0);
    EXPECT_EQ(mainPlane, 2);
    EXPECT_EQ(altPlane, 0);
    EXPECT_EQ(main, &lines.at(2, 0));
    EXPECT_EQ(alt, &lines.at(0, 0));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 109);
    EXPECT_EQ(r.bottom, 29); // the alternate's bottom
    EXPECT_EQ(name, CString(L"F000.bmp"));
    EXPECT_EQ(matcher().m_results[0].altPlane, 0);

    EXPECT_EQ(matcher().GetCheckFieldRect(1, &mainPlane, &main, &altPlane, &alt, &r, name), 1);
    EXPECT_EQ(matcher().m_results[1].altPlane, -1);
    EXPECT_EQ(mainPlane, 1);
    EXPECT_EQ(alt, main); // no alternate: the main line again
    EXPECT_EQ(name, CString(L"F001.bmp"));
    EXPECT_EQ(matcher().GetCheckFieldRect(2, &mainPlane, &main, &altPlane, &alt, &r, name), -1);
    EXPECT_EQ(matcher().GetCheckFieldRect(-1, &mainPlane, &main, &altPlane, &alt, &r, name), -1);
}

TEST(CStatesIdVariantsTest, BankCheckMainAndAlternatePlanes) {
    struct Case {
        const char* name;
        float strength[3]; // 0: no line in that plane
        int main, alt;
    };
    const Case cases[] = {
        {"strongest main, second alternate", {30.0f, 50.0f, 40.0f}, 1, 2},
        {"all three equal: main 1, alternate 2", {40.0f, 40.0f, 40.0f}, 1, 2},
        {"the two weaker equal: alternate 1", {90.0f, 40.0f, 40.0f}, 0, 1},
        {"the two weaker equal, main 1: alternate 2", {40.0f, 90.0f, 40.0f}, 1, 2},
        {"two planes", {40.0f, 0.0f, 90.0f}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        for (int p = 0; p < 3; ++p)
            if (c.strength[p] > 0.0f)
                lines.add(p, 0, 0, 99, 29, c.strength[p]);
        matcher().FindCheckFields();
        ASSERT_EQ(matcher().m_nResults, 1);
        EXPECT_EQ(matcher().m_results[0].plane, c.main);
        EXPECT_EQ(matcher().m_results[0].altPlane, c.alt);
    }
}

TEST(CStatesIdVariantsTest, BankCheckListKeepsSixtyEntries) {
    MatcherScope scope;
    PlantedLines lines;
    for (int k = 0; k < 70; ++k)
        lines.add(0, 0, 40 * k, 99, 40 * k + 29);
    TraceCapture trace;
    matcher().FindCheckFields();
    EXPECT_EQ(matcher().m_nResults, 60);
    EXPECT_EQ(trace.text(), " 60 Fields has been Found\n");
    EXPECT_EQ(matcher().m_results[58].chain[0], 58);
    EXPECT_EQ(matcher().m_results[59].chain[0], 69); // overwritten by every later group
    EXPECT_EQ(matcher().m_results[59].field, 59);
}

TEST(CStatesIdVariantsTest, PassportMeasurementsOfMatchedFields) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(1);
    set.field(0, 100, 50, 299, 79, 3, L"MRZ1").ChainMatch = 1;
    set.field(0, 100, 150, 299, 179, 1, L"MRZ2").ChainMatch = 1;
    selectForTest(set, 0);
    const int a = lines.add(0, 100, 52, 290, 78);
    lines.at(0, a).LTRB[0] = 54;
    lines.at(0, a).LTRB[1] = 76;
    lines.at(0, a).LTRB[2] = 50;
    lines.at(0, a).LTRB[3] = 72;
    lines.at(0, a).Slope = -0.02f;
    lines.at(0, a).AvHeight = 20;
    lines.at(0, a).AvWidth = 9;
    const int b = lines.add(1, 120, 51, 280, 79, 20.0f);
    lines.at(1, b).AvHeight = 22;
    lines.at(1, b).LTRB[0] = 53;
    matcher().BuildFieldMatches(1);
    // The second field's line lies in plane 1, where the field is not enabled.
    lines.add(1, 100, 150, 299, 179);
    matcher().m_results[1] = MATCH_RESULT{1, 1, -1, {-1, 1, -1}, 1.0f};
    matcher().m_nResults = 2;
    matcher().ResetMatchResults();

    FIELD_INFO* field = nullptr;
    MATCHED_FIELD_STATS s{};
    CString name;
    EXPECT_EQ(matcher().GetNextMatchedFieldStats(&field, &s, name), 0);
    EXPECT_EQ(name, CString(L"MRZ1"));
    EXPECT_EQ(field, &matcher().m_workTemplate.Fields[0]);
    EXPECT_EQ(s.plane, 0);
    EXPECT_EQ(s.line, a);
    EXPECT_EQ(s.maxHeight, 22);
    EXPECT_EQ(s.minLeft, 100);
    EXPECT_EQ(s.maxRight, 290);
    EXPECT_EQ(s.leftTop, 53);
    EXPECT_EQ(s.leftBottom, 79);
    EXPECT_EQ(s.rightTop, 50);
    EXPECT_EQ(s.rightBottom, 79);
    EXPECT_EQ(s.area, 180);
    EXPECT_FLOAT_EQ(s.slope, -0.02f);
    EXPECT_FLOAT_EQ(s.intercept, ((61.0f + 290 * 0.02f) + (65.0f + 100 * 0.02f)) / 2);
    EXPECT_EQ(matcher().GetNextMatchedFieldStats(&field, &s, name), -1);
}

TEST(CStatesIdVariantsTest, NthNonTextField) {
    MatcherScope scope;
    TemplateSet set(1);
    for (int i = 0; i < 8; ++i)
        set.field(0, 10 * i, 0, 10 * i + 9, 9, i == 2 || i == 6 ? 0 : 1, (L"F" + std::to_wstring(i)).c_str());
    set[0].Fields[6].Kind = 3;
    set[0].Fields[6].Flags = 0x8;
    set[0].Fields[6].Flags4 = 0x1000;
    set[0].Fields[6].Params[12] = 0xAB;
    selectForTest(set, 0, 100, 200);
    struct Case {
        int n, index, flags, bit12;
    };
    const Case cases[] = {{1, 2, 0, 0}, {2, 6, 0x8003, 1}, {3, -1, 0, 0}, {0, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        RECT r{};
        FIELD_INFO* f = nullptr;
        CString name;
        int flags = -1, bit12 = -1;
        unsigned char value = 0;
        EXPECT_EQ(matcher().GetNthNonTextField(&r, &f, name, c.n, &flags, &bit12, &value), c.index);
        if (c.index < 0)
            continue;
        EXPECT_EQ(name, CString((L"F" + std::to_wstring(c.index)).c_str()));
        EXPECT_EQ(r.left, 10 * c.index + 100);
        EXPECT_EQ(r.bottom, 209);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(bit12, c.bit12);
        EXPECT_EQ(value, c.index == 6 ? 0xAB : 0);
    }
}

TEST(CStatesIdVariantsTest, DrawTemplateFramesTheFieldsAndTheBaseField) {
    MatcherScope scope;
    TemplateSet set(1);
    set.field(0, 20, 20, 59, 49); // 40 x 30
    set.field(0, 70, 60, 89, 69); // 20 x 10
    set[0].Flags = 1u << 10;      // base field 1
    CImage img = whiteImage(120, 100);
    Draw_Template(img, 0, true);
    EXPECT_EQ(countValue(img, 0), 0) << "nothing is selected";

    selectForTest(set, 0, 5, 5);
    Draw_Template(img, 0, false);
    EXPECT_EQ(countValue(img, 0), 136 + 56);
    img.Set(255);
    Draw_Template(img, 0, true);
    // Five frames round the base field (20 x 10, then 22 x 12, ... 28 x 18), one round the other.
    EXPECT_EQ(countValue(img, 0), 136 + 56 + 64 + 72 + 80 + 88);
    int across = 0;
    for (int x = 0; x < img.GetWidth(); ++x)
        across += *img.GetPtrXY(x, 70) == 0;
    EXPECT_EQ(across, 10); // row 70 crosses the five frames on each side
}

TEST(CStatesIdVariantsTest, EdgeCleaningWhitensARuledLineBesideTheText) {
    // A 120-column field image cut from the source rows 0 .. height - 1 around the field's rows. Its ink
    // is drawn so that row y holds counts[y] edges of the kind the cleaning counts: light pixels under
    // dark ones for the top edge (a dark pixel on row y - 1), dark under light for the bottom edge (a dark
    // pixel on row y); even rows use columns 0 to 59, odd rows 60 to 119, so no pixel serves two rows.
    struct Case {
        const char* name;
        int height, fieldTop, fieldBottom;
        bool top;
        std::vector<std::pair<int, std::vector<int>>> runs; // first row and the counts from it
        int whiteFrom, whiteTo; // rows whiteFrom .. whiteTo - 1 whitened; the rest unchanged
    };
    // Strokes of the text ending (top) or starting (bottom) over eleven rows.
    const std::vector<int> text{10, 20, 30, 40, 55, 60, 55, 40, 30, 20, 10};
    // Specks between a rule and the text, thinning out towards the rule.
    const std::vector<int> specks{3, 2, 1, 2, 3, 4, 5, 6, 8};
    const Case cases[] = {
        {"a 40-pixel rule above the text", 60, 20, 40, true, {{10, {40}}, {11, specks}, {20, text}}, 0, 11},
        {"no rule: nothing", 60, 20, 40, true, {{11, specks}, {20, text}}, 0, 0},
        {"a rule below the text, and the next line under it: the rows from the rule down",
         80,
         20,
         60,
         false,
         {{20, text}, {45, {40}}, {46, specks}, {55, text}},
         45,
         80},
        {"a rule above the text seen from the bottom edge: nothing",
         80,
         20,
         60,
         false,
         {{20, {40}}, {21, specks}, {30, text}},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        TemplateSet set(1);
        set.field(0, 0, c.fieldTop, 119, c.fieldBottom);
        selectForTest(set, 0);
        CImage img = whiteImage(120, c.height);
        for (const auto& [first, counts] : c.runs)
            for (size_t k = 0; k < counts.size(); ++k) {
                const int y = first + static_cast<int>(k);
                for (int n = 0; n < counts[k]; ++n)
                    *img.GetPtrXY((y % 2 ? 60 : 0) + n, c.top ? y - 1 : y) = 0;
            }
        CImage before(img);
        RECT columns{0, 0, 119, c.height - 1}, source{0, 0, 119, c.height - 1};
        matcher().CleanFieldEdgeRows(img, &columns, &source, false, 1.0f, 0, c.top, !c.top);
        for (int y = 0; y < c.height; ++y) {
            if (y >= c.whiteFrom && y < c.whiteTo) {
                EXPECT_TRUE(rowWhite(img, y)) << "row " << y;
                continue;
            }
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(*img.GetPtrXY(x, y), *before.GetPtrXY(x, y)) << x << ", " << y;
        }
    }
}
