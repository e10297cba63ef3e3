// The template matcher's state and field fit: the template list and its rescaling, the line-to-field
// score, overlapping fields and their height filter, the field matching and its iteration, the fit of a
// template to a plane by field roles, and a line's strength.
#include "CStatesId.h"

#include "contours/TraceCapture.h"
#include "support/MatcherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using matcher_fixtures::matcher;
using matcher_fixtures::MatcherScope;
using matcher_fixtures::PlantedLines;
using matcher_fixtures::selectForTest;
using matcher_fixtures::TemplateSet;

TEST(CStatesIdTest, RescaleTemplatesOnlyBeyondTwoPixelsOfTheReferenceWidth) {
    struct Case {
        const char* name;
        int refWidth, size;
        RECT want; // field (0, 0, 1009, 634) afterwards
        int refAfter;
    };
    const Case cases[] = {
        {"1010 on 1009 changes nothing", 1009, 1010, {0, 0, 1009, 634}, 1009},
        {"1007 on 1009 changes nothing", 1009, 1007, {0, 0, 1009, 634}, 1009},
        {"1012 on 1009 scales by 1012 / 1009", 1009, 1012, {0, 0, 1012, 636}, 1009},
        {"reference 0 reads as 1009", 0, 1012, {0, 0, 1012, 636}, 1009},
        {"halved", 2018, 1009, {0, 0, 505, 317}, 2018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        TemplateSet set(1);
        set[0].RefWidth = static_cast<INT16>(c.refWidth);
        set.field(0, 0, 0, 1009, 634);
        matcher().SetTemplateList(set.templates(), 1);
        matcher().RescaleTemplates(c.size);
        const FIELD_INFO& f = set[0].Fields[0];
        EXPECT_EQ(f.Left, c.want.left);
        EXPECT_EQ(f.Top, c.want.top);
        EXPECT_EQ(f.Right, c.want.right);
        EXPECT_EQ(f.Bottom, c.want.bottom);
        EXPECT_EQ(set[0].RefWidth, c.refAfter);
    }
}

TEST(CStatesIdTest, AListOfMoreThanSixtyTemplatesIsCutToSixty) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(61);
    for (int t = 0; t < 61; ++t) {
        // Only the last template fits the line; its field is the only one of its size.
        const int w = t == 60 ? 300 : 100 + t;
        FIELD_INFO& f = set.field(t, 0, 0, w - 1, 29);
        f.Anchor = 1;
    }
    lines.add(0, 100, 200, 399, 229);
    TraceCapture trace;
    matcher().SetTemplateList(set.templates(), 61);
    EXPECT_EQ(matcher().m_nTemplates, 60);
    EXPECT_TRUE(trace.contains("SetTemplateList: 61 templates, the first 60 are used\n")) << trace.text();
    matcher().GradeTemplatesOnPlane(0);
    EXPECT_EQ(matcher().m_bestTemplate[0], -1);
    EXPECT_EQ(matcher().MatchColorTemplate(1, false, 0.25f, false, nullptr), -1);
}

TEST(CStatesIdTest, LineToFieldScore) {
    struct Case {
        const char* name;
        RECT line;
        UINT16 flags2; // second flag word of the field (bit 1: overhang pulled back)
        int dx;        // found offset of the template
        int field;
        float score;
    };
    // Field 0: columns 100..299, rows 50..79 (200 x 30); field 1 the same rectangle; field 2 far right.
    const Case cases[] = {
        {"as tall as the field and inside it: (100 / 200)^2", {120, 50, 219, 79}, 0, 0, 0, 0.25f},
        {"half the field's height: 1500 / 6000 x 15 / 15 x 100 / 200", {120, 50, 219, 64}, 0, 0, 0, 0.125f},
        {"20 px over the left edge", {80, 50, 219, 79}, 0, 0, 0, 0.36f},
        {"20 px over the left edge, pulled back", {80, 50, 219, 79}, 0x2, 0, 0, 0.5f},
        {"at the found offset", {130, 50, 229, 79}, 0, 10, 0, 0.25f},
        {"outside every field", {0, 0, 50, 20}, 0, 0, -1, 0.0f},
        {"only the third field", {700, 50, 799, 79}, 0, 0, 2, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        TemplateSet set(1);
        set.field(0, 100, 50, 299, 79).Flags2 = c.flags2;
        set.field(0, 100, 50, 299, 79).Flags2 = c.flags2;
        set.field(0, 600, 50, 799, 79);
        selectForTest(set, 0, c.dx, 0);
        float score = -1.0f;
        EXPECT_EQ(
            matcher().FindBestFieldForChain(c.line.left, c.line.top, c.line.right, c.line.bottom, &score),
            c.field);
        EXPECT_NEAR(score, c.score, 1e-5f);
    }
}

TEST(CStatesIdTest, OverlappingFieldsAndTheirHeightFilter) {
    MatcherScope scope;
    TemplateSet set(1);
    set.field(0, 0, 0, 99, 29);       // 0: the line covers its right half
    set.field(0, 100, 0, 199, 29);    // 1: fully covered
    set.field(0, 200, 20, 299, 69);   // 2: covered 10 of 50 rows
    set.field(0, 300, 0, 399, 29, 0); // 3: no plane: never listed
    set.field(0, 400, 0, 402, 29);    // 4: 3 columns wide: overlap too thin
    selectForTest(set, 0);
    int fields[4];
    float scores[4];
    const int n = matcher().FindOverlappingFields(50, 0, 402, 29, fields, scores, 4);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(fields[0], 1);
    EXPECT_EQ(fields[1], 0);
    EXPECT_EQ(fields[2], 2);
    EXPECT_EQ(fields[3], -1);
    EXPECT_FLOAT_EQ(scores[0], 30.0f * 100 / 3000);
    EXPECT_FLOAT_EQ(scores[1], 30.0f * 50 / 3000);
    EXPECT_GT(scores[1], scores[2]);
    EXPECT_EQ(scores[3], 0.0f);
    // Only two slots: the weakest is not kept.
    EXPECT_EQ(matcher().FindOverlappingFields(50, 0, 402, 29, fields, scores, 2), 2);
    EXPECT_EQ(fields[1], 0);

    // Field 2 is covered 10 / 50 of its height, under the threshold 0.5; the rest left to right.
    int list[3] = {1, 2, 0};
    int count = 3;
    matcher().FilterFieldsByHeight(0, 29, list, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 1);
    // When no field is covered three quarters, the threshold is half the best cover: 0.2 / 2 keeps it.
    int alone[1] = {2};
    count = 1;
    matcher().FilterFieldsByHeight(0, 29, alone, count);
    EXPECT_EQ(count, 1);
}

TEST(CStatesIdTest, FitByFieldRoles) {
    struct Case {
        const char* name;
        int role;
        RECT line; // the line under the second field (columns 200..299, rows 0..19, area 2000)
        float fit;
    };
    // The first field (0..99, rows 0..19) is a text field filled by a line: 2000 of 2000.
    const Case cases[] = {
        {"0 text: c", 0, {200, 0, 249, 19}, (2000.0f + 1000) / 4000},
        {"6 text: c", 6, {200, 0, 249, 19}, (2000.0f + 1000) / 4000},
        {"1 must stay empty: -c, not in the total", 1, {200, 0, 249, 19}, (2000.0f - 1000) / 2000},
        {"2 rewards emptiness: A - c", 2, {200, 0, 249, 19}, (2000.0f + 1000) / 4000},
        {"2 empty: A", 2, {900, 0, 949, 19}, 1.0f},
        {"3 penalises ink: c - A", 3, {200, 0, 249, 19}, (2000.0f - 1000) / 4000},
        {"4 counts nowhere", 4, {200, 0, 249, 19}, 1.0f},
        {"5 inside its sides: c", 5, {220, 0, 269, 19}, (2000.0f + 1000) / 4000},
        {"5 running 30 px past the right: c - 19 x 30", 5, {200, 0, 329, 19}, (2000.0f + 2000 - 570) / 4000},
        {"a line whose middle lies on the field's bottom does not count",
         0,
         {200, 10, 249, 28},
         2000.0f / 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        set.field(0, 0, 0, 99, 19, 1);
        set.field(0, 200, 0, 299, 19, 1).Flags = static_cast<UINT8>(c.role);
        lines.add(0, 0, 0, 99, 19);
        lines.add(0, c.line.left, c.line.top, c.line.right, c.line.bottom);
        EXPECT_FLOAT_EQ(matcher().TemplateFitQuality(0, 0, 0, &set[0], false), c.fit);
    }
}

TEST(CStatesIdTest, FitCountsTheUnionOfOverlapsOrWeighsThem) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(1);
    set.field(0, 0, 20, 199, 39, 1);  // 200 x 20
    set.field(0, 0, 100, 99, 119, 2); // plane 1 only
    lines.add(0, 0, 20, 59, 39);
    lines.add(0, 40, 20, 99, 39); // overlaps the first by 20 columns
    // Mode 0: the union (100 columns), not the sum (120).
    EXPECT_FLOAT_EQ(matcher().TemplateFitQuality(0, 0, 0, &set[0], false), 0.5f);
    // Mode 1: overlaps added.
    matcher().m_areaMode = 1;
    EXPECT_FLOAT_EQ(matcher().TemplateFitQuality(0, 0, 0, &set[0], false), 0.6f);
    // Mode 1: a line reaching 10 rows above the field counts with its share inside (20 of 30 rows).
    lines.at(0, 1).Stat = 0;
    lines.at(0, 0).Right = 199;
    lines.at(0, 0).Top = 10;
    EXPECT_NEAR(matcher().TemplateFitQuality(0, 0, 0, &set[0], false), 2.0f / 3.0f, 1e-6f);
    matcher().m_areaMode = 0;
    EXPECT_FLOAT_EQ(matcher().TemplateFitQuality(0, 0, 0, &set[0], false), 1.0f);
    // No field of the template on plane 2, and a plane outside the three.
    EXPECT_EQ(matcher().TemplateFitQuality(0, 0, 2, &set[0], false), 0.0f);
    EXPECT_EQ(matcher().TemplateFitQuality(0, 0, 3, &set[0], false), 0.0f);
    // The trace line of each field of the plane.
    TraceCapture trace;
    matcher().TemplateFitQuality(0, 0, 0, &set[0], true);
    EXPECT_EQ(trace.text(),
              "Fld: 0  MaxA_Sum=  4000  TotArea_Sum=  4000  fldArea=  4000 / Area=  4000 =  1.0000\n");
}

TEST(CStatesIdTest, FieldMatchesAndTheirIteration) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(1);
    set.field(0, 100, 50, 299, 79, 7, L"Name").ChainMatch = 1;
    set.field(0, 100, 150, 299, 179, 7, L"Address1").ChainMatch = 1; // no line reaches it
    set.field(0, 100, 250, 299, 279, 1, L"Picture");                 // collects no lines
    set.field(0, 100, 350, 299, 379, 6, L"Expires").ChainMatch = 1;  // planes 1 and 2
    selectForTest(set, 0);
    lines.add(0, 100, 50, 199, 79, 900.0f); // score 0.25
    lines.add(1, 100, 50, 249, 79, 100.0f); // score 0.5625
    lines.add(2, 100, 50, 149, 79, 100.0f); // score 0.0625
    lines.add(0, 100, 250, 299, 279);
    lines.add(1, 100, 350, 299, 379, 9.0f);
    lines.add(2, 100, 350, 299, 379, 25.0f);
    lines.at(1, lines.add(1, 100, 50, 299, 79)).Sel = 0; // set aside: would fill the first field

    matcher().BuildFieldMatches(1);
    EXPECT_EQ(matcher().m_nResults, 2);
    EXPECT_EQ(lines.at(0, 1).Reserved3, 2); // best field stored in every usable line
    EXPECT_FLOAT_EQ(lines.at(0, 1).TemplateValue, 1.0f);
    EXPECT_EQ(lines.at(1, 2).Reserved3, -1);
    const MATCH_RESULT& first = matcher().m_results[0];
    EXPECT_EQ(first.field, 0);
    EXPECT_EQ(first.plane, 1);
    EXPECT_EQ(first.chain[0], 0);
    EXPECT_EQ(first.chain[1], 0);
    EXPECT_EQ(first.chain[2], 0);
    EXPECT_FLOAT_EQ(first.score, 0.5625f);
    EXPECT_EQ(lines.at(1, 0).Stat, 5);
    EXPECT_EQ(lines.at(0, 0).Stat, 1);
    EXPECT_EQ(matcher().m_results[1].field, 3);
    EXPECT_EQ(matcher().m_results[1].plane, 1); // equal scores: the first plane
    EXPECT_EQ(lines.at(2, 1).Stat, 1);
    EXPECT_EQ(matcher().m_results[2].field, -1);

    matcher().ResetMatchResults();
    int plane = -1, level = -1;
    RECT box{};
    FIELD_INFO* field = nullptr;
    CHAIN_INFO* line = nullptr;
    CString name;
    EXPECT_EQ(matcher().GetNextMatchedField(&plane, &box, &field, &line, name, &level), 0);
    EXPECT_EQ(plane, 1);
    EXPECT_EQ(box.right, 249);
    EXPECT_EQ(field, &matcher().m_workTemplate.Fields[0]);
    EXPECT_EQ(line, &lines.at(1, 0));
    EXPECT_EQ(name, CString(L"Name"));
    CHAIN_INFO* other = nullptr;
    EXPECT_EQ(matcher().GetMatchedChain(2, &other), 2);
    EXPECT_EQ(other, &lines.at(2, 0));
    EXPECT_EQ(matcher().GetNextMatchedField(&plane, &box, &field, &line, name, &level), 3);
    EXPECT_EQ(name, CString(L"Expires"));
    EXPECT_EQ(matcher().GetMatchedChain(0, &other), -1);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(matcher().GetNextMatchedField(&plane, &box, &field, &line, name, &level), -1);

    // Mode 2 weighs the scores by the square root of the lines' strengths: plane 0 (0.25 x 30) wins the
    // first field, plane 2 (1.0 x 5 against 1.0 x 3) the last.
    matcher().BuildFieldMatches(2);
    EXPECT_EQ(matcher().m_results[0].plane, 0);
    EXPECT_FLOAT_EQ(matcher().m_results[0].score, 7.5f);
    EXPECT_EQ(matcher().m_results[1].plane, 2);
    EXPECT_FLOAT_EQ(matcher().m_results[1].score, 5.0f);
}

TEST(CStatesIdTest, LineStrengthFromItsSpots) {
    MatcherScope scope;
    PlantedLines lines;
    const int a = lines.addSpot(0, 100.0f, -1);
    lines.addSpot(0, 50.0f, a);
    const int traced = lines.add(0, 0, 0, 10, 10);
    lines.at(0, traced).FirstSpot = static_cast<INT16>(a);
    const int madeUp = lines.add(0, 0, 0, 10, 10);
    lines.at(0, madeUp).FirstSpot = 4000;
    const int empty = lines.add(0, 0, 0, 10, 10);
    const int looped = lines.add(0, 0, 0, 10, 10);
    const int b = lines.addSpot(0, 30.0f, -1);
    mainContours.pSpots[0][b].NextInChain = static_cast<INT16>(b); // a link back to itself
    lines.at(0, looped).FirstSpot = static_cast<INT16>(b);
    struct Case {
        const char* name;
        int plane, line;
        float mean;
        int level;
    };
    const Case cases[] = {
        {"mean of its spots", 0, traced, 75.0f, 30},
        {"made-up line", 0, madeUp, 100.0f, 100},
        {"no spots", 0, empty, 0.0f, 0},
        {"a spot chain that loops ends", 0, looped, 30.0f, 12},
        {"line outside the table", 0, 99, 0.0f, 0},
        {"plane outside the three", 3, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float mean = -1.0f;
        int level = -1;
        matcher().GetChainStrength(c.plane, c.line, &mean, &level);
        EXPECT_FLOAT_EQ(mean, c.mean);
        EXPECT_EQ(level, c.level);
    }
}
