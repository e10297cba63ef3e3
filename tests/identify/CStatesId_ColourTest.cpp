// Colour-template matching: the colour fit's field roles, sides and image bounds, the lines that may
// anchor a field, the colour check, the unscaled search with its traces, and the scaled search's hill
// climb and its scaling by the image size.
#include "CStatesId.h"

#include "DocumentGlobals.h"
#include "QuindleColour.h"
#include "contours/TraceCapture.h"
#include "support/MatcherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using matcher_fixtures::matcher;
using matcher_fixtures::MatcherScope;
using matcher_fixtures::PlantedLines;
using matcher_fixtures::TemplateSet;

namespace {

// A 24-bit image of one colour (0xRRGGBB).
CImage filled(int w, int h, uint32_t rgb) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            // Bytes are stored blue, green, red: 0xFF0000 becomes 0, 0, 255.
            p[0] = static_cast<BYTE>(rgb);
            p[1] = static_cast<BYTE>(rgb >> 8);
            p[2] = static_cast<BYTE>(rgb >> 16);
        }
    return img;
}

// Classifies the whole image the way the colour check's classes are named. The lookup table has to
// be set up before the histogram is taken.
int dominantOf(CImage& img) {
    Init_BasicColorClasses_LUT();
    UINT32 counts[eNCOLORS] = {};
    // Right and bottom are inclusive, so a 60 x 40 image gives 59 and 39.
    RECT all{0, 0, img.GetWidth() - 1, img.GetHeight() - 1};
    ColorClasses_Histogram_Aoi(img, &all, counts);
    return Get_Dominant_ColorClass(counts);
}

// Scale step s of the scaled search, computed as the search computes it.
float stepScale(int s) {
    // Step 0 is 0.8, step 8 is 1.0 and step 15 is 1.175. As 0.025 has no exact float, a literal
    // could differ from this sum in its last bits.
    return 0.8f + 0.025f * static_cast<float>(s);
}

// Restores the current document group.
struct GroupScope {
    // The initializer runs before the constructor's body, so it still sees the old group.
    int saved = g_docGroup;
    explicit GroupScope(int group) { g_docGroup = group; }
    ~GroupScope() { g_docGroup = saved; }
};

// The anchor field 200 x 30 at (100, 100) and a text field 100 x 30 below it, on every plane.
void addCard(TemplateSet& set, int t) {
    // The anchor covers 200 x 30 = 6000 pixels and the text field 100 x 30 = 3000. A template with
    // only its anchor matched therefore grades 6000 / 9000.
    set.field(t, 100, 100, 299, 129, 7, L"Name").Anchor = 1;
    set.field(t, 100, 150, 199, 179, 7, L"Birthdate");
}

// The lines of addCard's fields scaled by s (rounded, as the search scales them) and moved by (dx, dy).
void plantCard(PlantedLines& lines, float s, int dx, int dy) {
    // Only the coordinate is scaled, the offset is added afterwards. At 1.175 the right edge 299
    // becomes 351.3 and rounds to 351; rounding differently from the search would put lines a
    // pixel off and spoil the perfect fit.
    auto at = [s](int v) { return static_cast<int>(std::lround(v * static_cast<double>(s))); };
    lines.addAll(at(100) + dx, at(100) + dy, at(299) + dx, at(129) + dy);
    lines.addAll(at(100) + dx, at(150) + dy, at(199) + dx, at(179) + dy);
}

} // namespace

TEST(CStatesIdColourTest, FitByColourRoles) {
    // The fit is the credit of all fields over their total area, and it may fall below zero. Each
    // field here has 100 x 20 = 2000 pixels, so two filled text fields give 4000 / 4000.
    struct Case {
        const char* name;
        int role;
        bool ink;       // a line fills the second field (columns 200..299, rows 0..19, 2000 pixels)
        float strength; // of that line
        float fit;
    };
    // The first field (columns 0..99) is a text field filled by a line of strength 100.
    const Case cases[] = {
        {"0 text", 0, true, 100.0f, 4000.0f / 4000},
        {"0 text, empty", 0, false, 0.0f, 2000.0f / 4000},
        {"1 must stay empty, strong ink: loses A", 1, true, 60.0f, (2000.0f - 2000) / 2000},
        {"2 must stay empty strongly: loses 50 v", 2, true, 40.0f, (2000.0f - 50 * 2000) / 2000},
        {"3 without ink: 10 A into the total only", 3, false, 0.0f, 2000.0f / 22000},
        {"3 with ink of strength 25 or more", 3, true, 25.0f, 4000.0f / 4000},
        {"3 with faint ink: loses 10 A", 3, true, 20.0f, (2000.0f - 20000) / 4000},
        {"6 takes no part", 6, true, 100.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared first, so it is destroyed last, after the lines and templates of this case.
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        set.field(0, 0, 0, 99, 19, 1);
        // The last argument of field selects the planes: 1 is plane 0 alone, where the lines below
        // are planted, and addCard's 7 is all three.
        set.field(0, 200, 0, 299, 19, 1).Flags = static_cast<UINT8>(c.role);
        lines.add(0, 0, 0, 99, 19);
        if (c.ink)
            lines.add(0, 200, 0, 299, 19, c.strength);
        EXPECT_FLOAT_EQ(matcher().ColourFitQuality(0, 0, &set[0], 1, false), c.fit);
    }
}

TEST(CStatesIdColourTest, SidesWidthAndImageBounds) {
    struct Case {
        const char* name;
        // Stays where it is when dx and dy move the field, so a moved field can lose its ink.
        RECT line; // under the field, columns 100..299, rows 100..129 (6000 pixels)
        int role, side;
        bool widthPenalty;
        // 0x8 demands that the field lies inside the image, 0x10 takes an empty text field out of
        // the total.
        UINT8 flags; // of the field
        // Chosen to cross one bound at a time in the 1011 x 638 image: the top goes to 100 - 101 =
        // -1, the middle to about 199 + 820 = 1019, the bottom to 129 + 510 = 639.
        int dx, dy;
        float fit;
    };
    // A line from column 110 covers 190 x 30 = 5700 pixels. Side 0 takes another 10 x 30 = 300 for
    // the late start, leaving 5400, and side 2 does the same at the right end. Roles 4 and 5 count
    // the height as 129 - 100 = 29: 40 columns off cost 10 x 40 x 29 = 11600, 20 columns past the
    // right cost 20 x 29 = 580. Role 4 forgives 30 columns.
    const Case cases[] = {
        {"side 0: starting 10 right of the left edge",
         {110, 100, 299, 129},
         0,
         0,
         false,
         0,
         0,
         0,
         5400.0f / 6000},
        {"side 1: no side penalty", {110, 100, 299, 129}, 0, 1, false, 0, 0, 0, 5700.0f / 6000},
        {"side 2: ending 10 left of the right edge",
         {100, 100, 289, 129},
         0,
         2,
         false,
         0,
         0,
         0,
         5400.0f / 6000},
        {"width penalty: lines 250 wide over 200", {50, 100, 299, 129}, 0, 1, true, 0, 0, 0, 200.0f / 250},
        {"4: a side 40 px off costs 10 x 40 x 29",
         {140, 100, 299, 129},
         4,
         1,
         false,
         0,
         0,
         0,
         (4800.0f - 11600) / 6000},
        {"4: 30 px off is free", {130, 100, 299, 129}, 4, 1, false, 0, 0, 0, 5100.0f / 6000},
        {"5: running 20 past the right", {100, 100, 319, 129}, 5, 1, false, 0, 0, 0, (6000.0f - 580) / 6000},
        {"must lie inside: above the image top",
         {100, 100, 299, 129},
         0,
         1,
         false,
         0x8,
         0,
         -101,
         -50000.0f / 6000},
        {"must lie inside: its middle beyond the width",
         {100, 100, 299, 129},
         0,
         1,
         false,
         0x8,
         820,
         0,
         -50000.0f / 6000},
        {"must lie inside: its bottom beyond the height",
         {100, 100, 299, 129},
         0,
         1,
         false,
         0x8,
         0,
         510,
         -50000.0f / 6000},
        {"must lie inside and does", {100, 100, 299, 129}, 0, 1, false, 0x8, 0, 0, 1.0f},
        {"an empty text field with bit 4 does not count",
         {900, 500, 999, 529},
         0,
         1,
         false,
         0x10,
         0,
         0,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines(1011, 638);
        TemplateSet set(1);
        // Role and flags share one byte: the role takes the low three bits, 0x8 and 0x10 lie above
        // them.
        set.field(0, 100, 100, 299, 129, 1).Flags = static_cast<UINT8>(c.role | c.flags);
        lines.add(0, c.line.left, c.line.top, c.line.right, c.line.bottom);
        EXPECT_NEAR(matcher().ColourFitQuality(c.dx, c.dy, &set[0], c.side, c.widthPenalty), c.fit, 1e-5f);
    }
}

TEST(CStatesIdColourTest, WhichLinesMayAnchorAField) {
    struct Case {
        const char* name;
        bool specialLine; // a light-on-dark line
        // With neither bit set only plain lines anchor the field, bit 1 admits only special lines,
        // and bit 0 admits both.
        UINT16 flags2;    // of the anchor field
        bool anchors;
    };
    const Case cases[] = {
        {"plain line, plain field", false, 0x0, true},  {"plain line, field bit 0", false, 0x1, true},
        {"plain line, field bit 1", false, 0x2, false}, {"special line, plain field", true, 0x0, false},
        {"special line, field bit 0", true, 0x1, true}, {"special line, field bit 1", true, 0x2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        addCard(set, 0);
        set[0].Fields[0].Flags2 = c.flags2;
        plantCard(lines, 1.0f, 20, 30);
        if (c.specialLine)
            for (int p = 0; p < 3; ++p)
                lines.at(p, 0).ChainFlags = 0x4;
        int dx = 0, dy = 0;
        const float q = matcher().ColourOffsetSearch(0, &set[0], &dx, &dy, 1, false);
        EXPECT_EQ(q > 0.0f, c.anchors);
        EXPECT_EQ(dx, c.anchors ? 20 : 0);
        // Bits 10 to 15 of the template's flags hold the number of the anchoring field; 63 stands
        // for none, and the offset then stays at 0.
        EXPECT_EQ((set[0].Flags >> 10) & 0x3F, c.anchors ? 0u : 63u);
    }
}

TEST(CStatesIdColourTest, ColourCheckOfTheColourFields) {
    CImage red = filled(60, 40, 0xFF0000), blue = filled(60, 40, 0x0000FF), white = filled(60, 40, 0xFFFFFF);
    // Checked first so that a change in the colour classes shows up here and not as a wrong grade
    // below.
    ASSERT_EQ(dominantOf(red), eRED);
    ASSERT_EQ(dominantOf(blue), eBLUE);
    ASSERT_EQ(dominantOf(white), eWHITE);
    struct Case {
        const char* name;
        CImage* image;
        int role;
        // 0x1000 asks for red and 0x4000 for blue. With both set red wins, so blue pixels cost
        // 0.1.
        UINT16 asked;
        // The grade is passed in and changed in place by 0.1 either way. It stops at zero: 0.05 -
        // 0.1 becomes 0.
        float grade, want;
    };
    const Case cases[] = {
        {"red asked, white under it: unchanged", &white, 7, 0x1000, 0.5f, 0.5f},
        {"red asked, blue under it: -0.1", &blue, 7, 0x1000, 0.5f, 0.4f},
        {"red asked, red under it: +0.1", &red, 7, 0x1000, 0.5f, 0.6f},
        {"red and blue asked: red is expected", &blue, 7, 0x5000, 0.5f, 0.4f},
        {"blue asked, blue under it", &blue, 7, 0x4000, 0.5f, 0.6f},
        {"no colour asked: unchanged", &blue, 7, 0x0, 0.5f, 0.5f},
        {"not a colour-check field: unchanged", &blue, 0, 0x1000, 0.5f, 0.5f},
        {"below 0 becomes 0", &blue, 7, 0x1000, 0.05f, 0.0f},
        {"no image: unchanged", nullptr, 7, 0x1000, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        TemplateSet set(1);
        // Moved by (10, 10) the field covers columns 15 to 34 and rows 15 to 29, well inside the
        // 60 x 40 images.
        FIELD_INFO& f = set.field(0, 5, 5, 24, 19);
        f.Flags = static_cast<UINT8>(c.role);
        f.Flags2 = c.asked;
        float grade = c.grade;
        matcher().ColourCheck(c.image, 10, 10, &set[0], &grade, 1.0f, 1.0f);
        EXPECT_NEAR(grade, c.want, 1e-6f);
    }
    // The field is scaled, moved and clamped to the image: a field reaching past the image's corner still
    // counts the pixels inside.
    MatcherScope scope;
    TemplateSet set(1);
    // Scaled by 2 and moved by -30 this spans columns -30 to 70 and rows -30 to 10; clamped,
    // columns 0 to 59 and rows 0 to 10 remain. They are blue where red is asked, so 0.5 becomes
    // 0.4.
    FIELD_INFO& f = set.field(0, 0, 0, 50, 20);
    f.Flags = 7;
    f.Flags2 = 0x1000;
    float grade = 0.5f;
    matcher().ColourCheck(&blue, -30, -30, &set[0], &grade, 2.0f, 2.0f);
    EXPECT_NEAR(grade, 0.4f, 1e-6f);
}

TEST(CStatesIdColourTest, UnscaledSearchSelectsAndTraces) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(3);
    addCard(set, 0);
    set[0].Fields[1].Top = 400; // only the anchor fits
    set[0].Fields[1].Bottom = 429;
    addCard(set, 1);
    set.field(2, 0, 0, 9, 9, 0); // no text field: no anchor
    plantCard(lines, 1.0f, 20, 30);
    // The matcher works on this array itself: the flag set on set[1] further down takes effect
    // without handing the list over again. The set has to outlive the searches.
    matcher().SetTemplateList(set.templates(), 3);
    TraceCapture trace;
    // The result counts templates from 0, the trace from 1, so index 1 appears there as template
    // 2.
    EXPECT_EQ(matcher().MatchColorTemplate(1, false, 0.25f, false, nullptr), 1);
    EXPECT_TRUE(
        trace.contains("Match 5 Template # 2: Q=  1.0000  delX=  20   delY=  30   baseFld=   0 / Name\n"))
        << trace.text();
    // A template without an anchor is still traced, with grade 0 and the field number 63 for none.
    EXPECT_TRUE(
        trace.contains("Match 5 Template # 3: Q=  0.0000  delX=   0   delY=   0   baseFld=  63 / XXXXXXX\n"))
        << trace.text();
    EXPECT_TRUE(trace.contains("Best color Template = 2: delX=  20 delY=  30\n")) << trace.text();
    EXPECT_EQ(matcher().m_selected, 1);
    EXPECT_EQ(matcher().m_dx, 20);
    EXPECT_EQ(matcher().m_dy, 30);
    EXPECT_FLOAT_EQ(matcher().m_quality, 1.0f);
    EXPECT_EQ(CString(matcher().m_workTemplate.Name), CString(L"T1"));
    // Template 0 lost its second field, so only the anchor's 6000 of 9000 pixels count.
    EXPECT_NEAR(matcher().m_grade[0][0], 6000.0f / 9000, 1e-6f);
    // Above the best grade nothing is selected.
    EXPECT_EQ(matcher().MatchColorTemplate(1, false, 1.0f, false, nullptr), -1);
    // A grade of 1.0 does not pass a limit of 1.0. The failed search also clears the selection and
    // quality left by the one before.
    EXPECT_EQ(matcher().m_selected, -1);
    EXPECT_EQ(matcher().m_quality, 0.0f);
    // With the subset in use, the second subset is left out.
    set[1].Flags |= 0x20;
    // 0x20 puts template 1 into the second subset. Template 0 is then the best, its 0.667 being
    // above the limit of 0.25.
    EXPECT_EQ(matcher().MatchColorTemplate(1, false, 0.25f, true, nullptr), 0);
    // An empty list.
    matcher().SetTemplateList(nullptr, 0);
    // The trace is compared as a whole below, so the lines of the earlier searches must go first.
    trace.clear();
    EXPECT_EQ(matcher().MatchColorTemplate(1, false, 0.25f, false, nullptr), -1);
    // The trace names template 1 even with an empty list; only the return value tells that nothing
    // was selected.
    EXPECT_EQ(trace.text(), "Best color Template = 1: delX=   0 delY=   0\n");
}

TEST(CStatesIdColourTest, ScaledSearchClimbsFromScaleOneAndFromBothEndsOfTheRange) {
    struct Case {
        const char* name;
        float planted; // scale of the planted lines
        // Scales in the order in which they are first graded.
        std::vector<std::string> graded;
        int selected;
        float scale;
    };
    // After the climb from 1.0, the climbs from 0.85 and 1.125 each grade their five steps.
    const std::vector<std::string> ends = {"0.850", "0.825", "0.875", "0.800", "0.900",
                                           "1.125", "1.100", "1.150", "1.075", "1.175"};
    // Takes its list by value, so each case gets its own copy with the ten steps of the two ends
    // appended.
    auto after = [&](std::vector<std::string> first) {
        first.insert(first.end(), ends.begin(), ends.end());
        return first;
    };
    // Each start grades itself, then one step down and up, then two down and up, and moves if one
    // is better. Planted at 1.05, the climb moves from step 8 to step 10 and has only 1.075 and
    // 1.100 left to grade around it. The start at 1.125 then skips these two and adds 1.150 and
    // 1.175. A climb also stops at the ends of the range, as at 1.175.
    const Case cases[] = {
        {"at scale 1: the five steps around it, then the two other starts", stepScale(8),
         after({"1.000", "0.975", "1.025", "0.950", "1.050"}), 0, stepScale(8)},
        {"at 1.05: moves to step 10 and looks on; a step graded once is not graded again",
         stepScale(10),
         {"1.000", "0.975", "1.025", "0.950", "1.050", "1.075", "1.100", "0.850", "0.825", "0.875", "0.800",
          "0.900", "1.125", "1.150", "1.175"},
         0,
         stepScale(10)},
        {"at 1.175: nothing near scale 1 improves; the climb from 1.125 reaches it",
         stepScale(15),
         {"1.000", "0.975", "1.025", "0.950", "1.050", "0.850", "0.825", "0.875", "0.800", "0.900", "1.125",
          "1.100", "1.150", "1.075", "1.175"},
         0,
         stepScale(15)},
        {"at 0.8: the climb from 0.85 reaches it", stepScale(0),
         after({"1.000", "0.975", "1.025", "0.950", "1.050"}), 0, stepScale(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        // Built anew for each case, because the search scales the selected template's fields in
        // place.
        TemplateSet set(1);
        addCard(set, 0);
        plantCard(lines, c.planted, 20, 30);
        matcher().SetTemplateList(set.templates(), 1);
        TraceCapture trace;
        EXPECT_EQ(matcher().MatchColorTemplateScaled(1, false, 0.25f, false, nullptr), c.selected);
        std::vector<std::string> graded;
        // The five characters after the marker are the scale, such as 0.975. The capital S keeps
        // the scaleX of the closing line out of the list.
        for (size_t at = trace.text().find("Scale:"); at != std::string::npos;
             at = trace.text().find("Scale:", at + 1))
            graded.push_back(trace.text().substr(at + 6, 5));
        EXPECT_EQ(graded, c.graded);
        EXPECT_FLOAT_EQ(matcher().m_scaleX, c.scale);
        EXPECT_FLOAT_EQ(matcher().m_scaleY, c.scale);
        if (c.selected < 0)
            continue;
        EXPECT_EQ(matcher().m_dx, 20);
        EXPECT_EQ(matcher().m_dy, 30);
        // The selected template's fields in the list are scaled before it is copied.
        EXPECT_EQ(matcher().m_workTemplate.Fields[0].Right, std::lround(299 * static_cast<double>(c.scale)));
        EXPECT_EQ(set[0].Fields[0].Right, matcher().m_workTemplate.Fields[0].Right);
        EXPECT_TRUE(trace.contains("Match 4 Best color Template = 1 Q= 1.00000: delX=  20 delY=  30 scaleX="))
            << trace.text();
    }
}

TEST(CStatesIdColourTest, ScaledSearchScalesByTheImageOnceOnly) {
    // A card image of 1500 columns against templates drawn at 1009: the fields are scaled by 1500 / 1009
    // after the search, unless RescaleTemplates already scaled them to the image.
    const double bySize = 1500.0 / 1009.0;
    // The lines are planted so that the climb ends at scale 1.0 in each case; any other final
    // scale comes from the image size alone.
    struct Case {
        const char* name;
        bool rescaled;
        int group;
        double scale;
    };
    const Case cases[] = {
        {"fields drawn at 1009: scaled by 1500 / 1009", false, 0, bySize},
        {"fields already rescaled to the image: not scaled again", true, 0, 1.0},
        {"another region than the card regions: not scaled", false, 9, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        GroupScope group(c.group);
        PlantedLines lines(1500, 945);
        TemplateSet set(1);
        addCard(set, 0);
        // The list has to be set before RescaleTemplates, which works on the templates in it.
        matcher().SetTemplateList(set.templates(), 1);
        if (c.rescaled) {
            // The fields now have the image's size, so the lines are planted larger by the same
            // factor to keep the best step at 1.0.
            matcher().RescaleTemplates(1500);
            plantCard(lines, static_cast<float>(bySize), 20, 30);
        } else {
            plantCard(lines, 1.0f, 20, 30);
        }
        // Read after the rescaling and before the search changes the field in place. Taken
        // earlier, it would miss the factor already applied in the second case.
        const int rightBefore = set[0].Fields[0].Right;
        CImage card = filled(1500, 945, 0xFFFFFF);
        ASSERT_EQ(matcher().MatchColorTemplateScaled(1, false, 0.25f, false, &card), 0);
        // The reported scale is the climb's result times the image factor, 1.0 x 1500 / 1009 =
        // 1.4866 in the first case. The right edge 299 then becomes 444.
        EXPECT_NEAR(matcher().m_scaleX, c.scale, 1e-5);
        EXPECT_EQ(matcher().m_workTemplate.Fields[0].Right, std::lround(rightBefore * c.scale));
    }
}
