// Template grading and selection: the offset a planted template is graded at, the plane's best template
// and its threshold, the plane vote, the offset consensus, the grading subset, and selection by a
// signature field.
#include "CStatesId.h"

#include "contours/TraceCapture.h"
#include "support/MatcherFixtures.h"

#include <gtest/gtest.h>

#include <string>

using matcher_fixtures::matcher;
using matcher_fixtures::MatcherScope;
using matcher_fixtures::PlantedLines;
using matcher_fixtures::TemplateSet;

namespace {

// Template t: an anchor field 200 x 30 at (100, 100) and a text field 100 x 30 below it, on the planes
// whose bits are set.
void addCardTemplate(TemplateSet& set, int t, int planes = 1) {
    // The two areas are 200 x 30 = 6000 and 100 x 30 = 3000 pixels. Lines that cover both fields
    // grade 9000 / 9000 = 1, while a line on the anchor alone grades 6000 / 9000 = 0.67, and the
    // tests below tell templates and offsets apart by that difference.
    set.field(t, 100, 100, 299, 129, planes, L"Name").Anchor = 1;
    set.field(t, 100, 150, 199, 179, planes, L"Birthdate");
}

} // namespace

// Each line of the anchor's size proposes an offset, and the offset with the best fit is kept. The
// line at (600, 400) proposes (500, 300) and reaches 0.67; the card's own line proposes (12, -7)
// and reaches 1. The poorer proposal is planted first, so a grader that stopped at the first one
// would fail here.
TEST(CStatesIdGradingTest, APlantedTemplateIsGradedAtItsOffset) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(1);
    addCardTemplate(set, 0);
    // The card's two lines at (+12, -7), and a line of the anchor's size elsewhere that proposes a worse
    // offset (it covers the anchor field only).
    lines.add(0, 600, 400, 799, 429);
    lines.add(0, 112, 93, 311, 122);
    lines.add(0, 112, 143, 211, 172);
    int dx = 0, dy = 0;
    EXPECT_FLOAT_EQ(matcher().GradeTemplateOnPlane(0, 0, &set[0], &dx, &dy), 1.0f);
    EXPECT_EQ(dx, 12);
    EXPECT_EQ(dy, -7);

    // The same grading run through the list also fills the per-template arrays, indexed by
    // template first and plane second. SelectTemplate reads those in mode 1, and the plane's best
    // values in mode 0.
    matcher().SetTemplateList(set.templates(), 1);
    matcher().GradeTemplatesOnPlane(0);
    EXPECT_EQ(matcher().m_bestTemplate[0], 0);
    EXPECT_FLOAT_EQ(matcher().m_bestGrade[0], 1.0f);
    EXPECT_EQ(matcher().m_bestDx[0], 12);
    EXPECT_EQ(matcher().m_bestDy[0], -7);
    EXPECT_FLOAT_EQ(matcher().m_gradeDy[0][0], -7.0f);

    // A line 10 % wider than the anchor (tolerance max(200 / 20, 4) = 10) proposes nothing.
    lines.at(0, 1).Right = 332;
    // State 3 takes the other line of the anchor's size out of play, and the widened one now has
    // 332 - 112 + 1 = 221 columns, 21 more than the anchor. With no proposal left, both outputs
    // must be written as 0 instead of keeping the 12 and -7 of the first call.
    lines.at(0, 0).Stat = 3;
    EXPECT_FLOAT_EQ(matcher().GradeTemplateOnPlane(0, 0, &set[0], &dx, &dy), 0.0f);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST(CStatesIdGradingTest, APlaneNeedsAGradeAboveAQuarter) {
    struct Case {
        const char* name;
        int coveredColumns; // of the second field, 100 wide
        int best;
    };
    // Four fields of 2000 pixels; the anchor covered: 2000 of 8000 is exactly 0.25.
    const Case cases[] = {{"exactly 0.25", 0, -1}, {"just above", 10, 0}};
    // Ten covered columns add 10 x 20 = 200 pixels, so the second case grades 2200 / 8000 = 0.275
    // and passes. The first case shows that the threshold itself is not enough.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        set.field(0, 0, 0, 99, 19, 1).Anchor = 1;
        for (int k = 1; k < 4; ++k)
            set.field(0, 0, 100 * k, 99, 100 * k + 19, 1);
        // This is the one line of the anchor's size, so (0, 0) is the one offset proposed. The
        // ten-column line below is far too narrow to propose another and just adds to the fit.
        lines.add(0, 0, 0, 99, 19);
        if (c.coveredColumns)
            lines.add(0, 0, 100, c.coveredColumns - 1, 119);
        matcher().SetTemplateList(set.templates(), 1);
        matcher().GradeTemplatesOnPlane(0);
        EXPECT_EQ(matcher().m_bestTemplate[0], c.best);
    }
    // An empty list: grade 0, no template.
    MatcherScope scope;
    // These stand for leftovers of an earlier run. Grading has to overwrite them even with nothing
    // to grade, or the plane vote would count a template that was not graded.
    matcher().m_bestGrade[1] = 0.9f;
    matcher().m_bestTemplate[1] = 4;
    matcher().GradeTemplatesOnPlane(1);
    EXPECT_EQ(matcher().m_bestGrade[1], 0.0f);
    EXPECT_EQ(matcher().m_bestTemplate[1], -1);
}

TEST(CStatesIdGradingTest, PlaneVote) {
    struct Case {
        const char* name;
        int best[3];
        float grade[3];
        int winner;
        int dx; // the plane offsets are 10, 20 and 31
    };
    // Two planes that agree win whatever the third one's grade, and the offset is the mean of
    // those two: planes 1 and 2 give (20 + 31) / 2 = 25.5, expected as 25. With three different
    // templates the strongest plane supplies both template and offset; if the top grade is shared,
    // plane 0 decides, here even with the lowest grade.
    const Case cases[] = {
        {"3, 3, 7", {3, 3, 7}, {0.5f, 0.5f, 0.9f}, 3, 15},
        {"3, 7, 7", {3, 7, 7}, {0.9f, 0.5f, 0.5f}, 7, 25},
        {"3, 7, 3", {3, 7, 3}, {0.5f, 0.9f, 0.5f}, 3, 20},
        {"3, 7, 9 with plane 1 strongest", {3, 7, 9}, {0.5f, 0.6f, 0.4f}, 7, 20},
        {"3, 7, 9 with plane 2 strongest", {3, 7, 9}, {0.5f, 0.4f, 0.6f}, 9, 31},
        {"3, 7, 9 with plane 0 strongest", {3, 7, 9}, {0.6f, 0.5f, 0.4f}, 3, 10},
        {"3, 7, 9 with a tie at the top", {3, 7, 9}, {0.4f, 0.6f, 0.6f}, 3, 10},
        {"no plane has a template", {-1, -1, -1}, {0.1f, 0.1f, 0.1f}, -1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        TemplateSet set(10);
        matcher().SetTemplateList(set.templates(), 10);
        // The odd 31 produces halves, which show how both signs are rounded: for planes 1 and 2 dy
        // is -51 / 2 = -25.5 and -25 is expected, so the fraction is cut toward zero.
        const int offsets[3] = {10, 20, 31};
        for (int p = 0; p < 3; ++p) {
            matcher().m_bestTemplate[p] = c.best[p];
            matcher().m_bestGrade[p] = c.grade[p];
            matcher().m_bestDx[p] = offsets[p];
            matcher().m_bestDy[p] = -offsets[p];
        }
        // Mode 0 works from the planes' best templates, grades and offsets, planted above in place
        // of a grading run.
        EXPECT_EQ(matcher().SelectTemplate(0, 0, nullptr), c.winner);
        EXPECT_EQ(matcher().m_selected, c.winner);
        EXPECT_EQ(matcher().m_dx, c.dx);
        EXPECT_EQ(matcher().m_dy, -c.dx);
        if (c.winner >= 0) {
            // The name shows that the work template was loaded from the winner, beyond the index
            // being stored.
            EXPECT_EQ(CString(matcher().m_workTemplate.Name),
                      CString((L"T" + std::to_wstring(c.winner)).c_str()));
        }
    }
}

TEST(CStatesIdGradingTest, OffsetConsensus) {
    struct Plane {
        float grade, dx, dy;
    };
    struct Case {
        const char* name;
        Plane planes[3];
        int dx, dy;
    };
    // The mean is weighted by grade. First case: (0.8 x 10 + 0.6 x 12 + 0.3 x 14) / 1.7 = 11.4, so
    // 11. Second case: the mean of all three is 27.2 / 1.7 = 16, plane 2 lies 24 away and is
    // dropped, and the other two give 15.2 / 1.4 = 10.9, again 11.
    const Case cases[] = {
        {"within 10 px of the weighted mean: all three",
         {{0.8f, 10, 0}, {0.6f, 12, 0}, {0.3f, 14, 0}},
         11,
         0},
        {"the lowest 30 px away is dropped", {{0.8f, 10, 0}, {0.6f, 12, 0}, {0.3f, 40, 0}}, 11, 0},
        {"planes at 0.2 or less do not weigh", {{0.8f, 10, 5}, {0.2f, 15, 5}, {0.1f, 12, 5}}, 10, 5},
        {"no plane above 0.2: the best one's offset", {{0.1f, 3, 3}, {0.2f, 6, 6}, {0.15f, 4, 4}}, 6, 6},
        {"negative offsets round to the nearest pixel",
         {{0.5f, -7, -3}, {0.5f, -7, -3}, {0.5f, -7, -3}},
         -7,
         -3},
        {"negative halves round up",
         {{0.5f, -7.5f, -2.4f}, {0.5f, -7.5f, -2.4f}, {0.5f, -7.5f, -2.4f}},
         -7,
         -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        TemplateSet set(2);
        matcher().SetTemplateList(set.templates(), 2);
        for (int p = 0; p < 3; ++p) {
            matcher().m_grade[1][p] = c.planes[p].grade;
            matcher().m_gradeDx[1][p] = c.planes[p].dx;
            matcher().m_gradeDy[1][p] = c.planes[p].dy;
            // Index 0 would also come out of a selection that took the first graded template, so
            // the case under test sits at index 1 behind a weaker one.
            matcher().m_grade[0][p] = 0.05f; // a weaker template before it
        }
        EXPECT_EQ(matcher().SelectTemplate(1, 0, nullptr), 1);
        EXPECT_EQ(matcher().m_dx, c.dx);
        EXPECT_EQ(matcher().m_dy, c.dy);
    }
    // The trace of each template: Q = sum of squared grades over their sum, and the settled offset.
    MatcherScope scope;
    TemplateSet set(1);
    matcher().SetTemplateList(set.templates(), 1);
    // Plane 2 is dropped from the offset but still counts in the quality: Q = (0.64 + 0.36 + 0.09)
    // / 1.7 = 0.641, while Xoff = (8 + 7.2) / 1.4 = 10.9. The trace numbers templates from 1, the
    // return value from 0.
    const float grades[3] = {0.8f, 0.6f, 0.3f}, xs[3] = {10, 12, 40};
    for (int p = 0; p < 3; ++p) {
        matcher().m_grade[0][p] = grades[p];
        matcher().m_gradeDx[0][p] = xs[p];
    }
    TraceCapture trace;
    EXPECT_EQ(matcher().SelectTemplate(1, 0, nullptr), 0);
    EXPECT_TRUE(trace.contains("Template # 1 - Q=0.641 ; Xoff=  10.9 ; Yoff=   0.0\n")) << trace.text();
    // The selected template's Q is the selection quality the last-template record reports.
    EXPECT_NEAR(matcher().m_quality, 0.641f, 0.0005f);
    // A template graded 0 on every plane is never selected, and nothing selected has no quality.
    for (int p = 0; p < 3; ++p)
        matcher().m_grade[0][p] = 0.0f;
    EXPECT_EQ(matcher().SelectTemplate(1, 0, nullptr), -1);
    EXPECT_EQ(matcher().m_quality, 0.0f);
}

TEST(CStatesIdGradingTest, TheSubsetByteChoosesWhichTemplatesAreGraded) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(2);
    addCardTemplate(set, 0, 7);
    addCardTemplate(set, 1, 7);
    set[0].Flags = 0x20; // second subset
    // A poorer fit: only the anchor is covered.
    set[1].Fields[1].Top = 400;
    // The field keeps its 30 rows, so the template's area is unchanged and its grade falls to
    // 0.67. Template 0 would win if it were graded, so the result depends on the subset alone.
    set[1].Fields[1].Bottom = 429;
    lines.addAll(100, 100, 299, 129);
    lines.addAll(100, 150, 199, 179);
    matcher().SetTemplateList(set.templates(), 2);
    for (int p = 0; p < 3; ++p)
        matcher().GradeTemplatesOnPlane(p);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(matcher().m_grade[0][p], 0.0f) << "plane " << p;
        EXPECT_EQ(matcher().m_bestTemplate[p], 1);
    }
    EXPECT_EQ(matcher().SelectTemplate(0, 0, nullptr), 1);
    EXPECT_EQ(matcher().SelectTemplate(1, 0, nullptr), 1);

    matcher().m_subsetMode = 1;
    // Template 1 holds grades from the first round; the zeros expected below show that they do not
    // survive the change of subset.
    matcher().SetTemplateList(set.templates(), 2);
    for (int p = 0; p < 3; ++p)
        matcher().GradeTemplatesOnPlane(p);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(matcher().m_grade[1][p], 0.0f);
        EXPECT_EQ(matcher().m_bestTemplate[p], 0);
    }
    EXPECT_EQ(matcher().SelectTemplate(1, 0, nullptr), 0);
}

TEST(CStatesIdGradingTest, SelectionTraceAndAnUnknownMode) {
    MatcherScope scope;
    TemplateSet set(3);
    matcher().SetTemplateList(set.templates(), 3);
    for (int p = 0; p < 3; ++p) {
        matcher().m_bestTemplate[p] = 1;
        matcher().m_bestDx[p] = 12;
        matcher().m_bestDy[p] = -7;
    }
    TraceCapture trace;
    EXPECT_EQ(matcher().SelectTemplate(0, 0, nullptr), 1);
    EXPECT_EQ(trace.text(), "Selected Template: 2 - x:12  y:-7  SelectedFld= 1 \n");
    // Quality and scale are set to values other than their defaults, so the checks after the
    // unknown mode prove that a failed selection resets them.
    matcher().m_quality = 0.7f;
    matcher().m_scaleX = 1.2f;
    trace.clear();
    EXPECT_EQ(matcher().SelectTemplate(5, 0, nullptr), -1);
    EXPECT_EQ(matcher().m_selected, -1);
    EXPECT_EQ(matcher().m_quality, 0.0f);
    EXPECT_EQ(matcher().m_scaleX, 1.0f);
    EXPECT_TRUE(trace.contains("Selected Template: 0 - ")) << trace.text();
    EXPECT_EQ(matcher().GetSelectedTemplateFlags(), -1);
    EXPECT_EQ(matcher().GetSelectedTemplateParam(), 0);
}

TEST(CStatesIdGradingTest, SelectionBySignatureField) {
    struct Case {
        const char* name;
        int n;
        int templateWithField; // -1: none has it
        const wchar_t* fieldName;
        int want;
    };
    // The number picks the template, held to the list (40 reads as the fourteenth, 0 as the
    // first), but the name is built from the number as given, with two digits. So 40 looks for
    // AutoDetSign40 in template 13, and a field of the right name elsewhere is ignored.
    const Case cases[] = {
        {"AutoDetSign12 in the twelfth template", 12, 11, L"AutoDetSign12", 11},
        {"AutoDetSign05 in the fifth", 5, 4, L"AutoDetSign05", 4},
        {"the name must match", 12, 11, L"AutoDetSign1", -1},
        {"another template's field does not count", 12, 3, L"AutoDetSign12", -1},
        {"beyond the list: the last template", 40, 13, L"AutoDetSign40", 13},
        {"below 1: the first template", 0, 0, L"AutoDetSign00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        TemplateSet set(14);
        for (int t = 0; t < 14; ++t)
            set.field(t, 10, 10, 49, 29, 1, L"Name");
        // Each template already has its Name field, so the signature becomes field 1, which
        // GetFieldName(1) reads back below. Its plane mask is 0, and the lookup by name finds it
        // all the same.
        set.field(c.templateWithField, 100, 100, 199, 129, 0, c.fieldName);
        set[c.templateWithField].Param = 77;
        matcher().SetTemplateList(set.templates(), 14);
        // The offset is the found corner minus the field's corner: 300 - 100 = 200 and 400 - 100 =
        // 300.
        RECT found{300, 400, 399, 429};
        EXPECT_EQ(matcher().SelectTemplateBySign(c.n, &found), c.want);
        if (c.want < 0)
            continue;
        EXPECT_EQ(matcher().m_selected, c.want);
        EXPECT_EQ(matcher().m_dx, 200);
        EXPECT_EQ(matcher().m_dy, 300);
        EXPECT_EQ(matcher().GetSelectedTemplateParam(), 77);
        EXPECT_EQ(CString(matcher().GetFieldName(1)), CString(c.fieldName));
    }
    MatcherScope scope;
    RECT found{0, 0, 1, 1};
    EXPECT_EQ(matcher().SelectTemplateBySign(1, &found), -1); // no list
}
