// The text-field step of the location run: the decisions of the field's flag words (table), the files
// and records a run on a drawn card leaves, and the final filters by engine type.
#include "identify/TextFieldImages.h"

#include "CStatesId.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "identify/LocateRun.h"
#include "identify/LocateRunGlobals.h"
#include "state/IdentifyGlobals.h"
#include "support/MatcherFixtures.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

using matcher_fixtures::MatcherScope;
using matcher_fixtures::TemplateSet;

namespace {

// Everything not passed is zero, Params included, and no text buffers are allocated. Note the
// order of the last two arguments: Flags5 comes before Value.
FIELD_INFO fieldOf(UINT16 f1, UINT16 f2, UINT16 f3, UINT16 f4, UINT32 f5 = 0, UINT32 value = 0) {
    FIELD_INFO f{};
    f.Flags1 = f1;
    f.Flags2 = f2;
    f.Flags3 = f3;
    f.Flags4 = f4;
    f.Flags5 = f5;
    f.Value = value;
    return f;
}

// Three dark text lines on a white 1011 x 638 card at 300 DPI; the template's fields are their ink boxes.
struct DrawnLine {
    // The box is only where the text is laid out; the template's rectangle is measured from the
    // ink later.
    const wchar_t* text;
    RECT box;
    const wchar_t* field;
};
// The order fixes the field indexes that the run test uses: 0 is LastName, 1 DocumentNumber, 2
// Birthdate.
const DrawnLine kLines[] = {
    {L"SMITH JOHN", {380, 120, 760, 160}, L"LastName"},
    {L"123456789", {380, 220, 700, 260}, L"DocumentNumber"},
    {L"01 02 1990", {380, 320, 700, 360}, L"Birthdate"},
};

// Drawn once to measure the ink boxes and again for each run, so it has to come out the same every
// time. The ink is 0x20 in each channel, well under the limit of 128 in inkBox.
CImage drawnCard() {
    CImage card(1011, 638, 24);
    card.Set(255);
    for (const DrawnLine& l : kLines)
        card.AddText(l.text, l.box, 0, 0x202020, 36);
    card.SetDPI(300, 300);
    return card;
}

// Smallest rectangle around the dark pixels of the box, with right and bottom inclusive. It starts
// inside out, so the first dark pixel sets all four sides; a box without ink returns it that way,
// left 10000 and right -1.
RECT inkBox(const CImage& card, const RECT& box) {
    RECT ink{10000, 10000, -1, -1};
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            if (card.GetPtrXY(x, y)[0] < 128) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.right = std::max<LONG>(ink.right, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.bottom = std::max<LONG>(ink.bottom, y);
            }
    return ink;
}

// A run on the drawn card with the results folder in a scratch folder; the globals put back afterwards.
struct DrawnRun {
    MatcherScope matcher;
    ScratchDir dir;
    TemplateSet set{1};
    // Members are initialised before the constructor body runs, so this still catches the old
    // folder. The scratch folder, being a member too, outlives the destructor body that puts the
    // old one back.
    CString savedFolder = g_resultsFolder;
    DrawnRun() {
        STATES_LIST_ITEM& s = *set.state();
        CTemplateMem().CopyText(s.Name, L"Utopia", kTemplateStringChars);
        s.Param1 = 90;
        s.Param2 = 0;
        s.Param3 = 2;
        s.Param4 = 1;
        const CImage card = drawnCard();
        for (const DrawnLine& l : kLines) {
            // Measuring the drawing ties the template to the glyphs really drawn, not to the
            // looser layout boxes.
            const RECT r = inkBox(card, l.box);
            FIELD_INFO& f = set.field(0, r.left, r.top, r.right, r.bottom, 7, l.field);
            f.Anchor = 1;
            f.ChainMatch = 1;
            CTemplateMem().CopyText(f.CharSet, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ ",
                                    kTemplateStringChars);
        }
        // The folder is put directly in front of the file name, as "/r/" and "/r/Name.bmp" show
        // further down, so it has to end in a slash.
        g_resultsFolder = dir.path("") + L"/";
        // Areas left by an earlier test would otherwise add to the three that the run is expected
        // to record.
        fnQuindle_Init_AOIs();
    }
    ~DrawnRun() {
        g_resultsFolder = savedFolder;
        fnQuindle_Init_AOIs();
        ResetLastTemplateInfo(&g_LastTemplateInfo);
    }
    // Returned by reference so that a test can set flag bits; that has to happen before run().
    FIELD_INFO& field(int i) { return set[0].Fields[i]; }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path(name).ToUtf8()); }
    // Points into the global table, so it is good only until the table is set up again; null when
    // no area has the name.
    const AOI_INFO* area(const wchar_t* name) const {
        const int i = FindFieldArea(name);
        return i < 0 ? nullptr : &g_aoiTable[i];
    }
    void run() {
        CImage card = drawnCard();
        DoLocateTemplate(card, set.state(), 0, 0, 0, nullptr, nullptr);
    }
};

} // namespace

TEST(TextFieldImagesTest, FlagWordDecisions) {
    struct Case {
        const char* name;
        FIELD_INFO f;
        unsigned int selection;
        bool colourField;
    };
    // The selection bits are not the flag bits: red ink 0x1000 becomes 0x1, black 0x20 becomes
    // 0x8, and the three filters 0x3800 become 0x700. With all three ink colours set the selection
    // is 0, even though the black bit is set as well.
    const Case cases[] = {
        {"nothing", fieldOf(0, 0, 0, 0), 0, false},
        {"red ink", fieldOf(0, 0x1000, 0, 0), 0x1, false},
        {"red green blue: the colour field", fieldOf(0, 0x7000 | 0x20, 0, 0), 0, true},
        {"black ink", fieldOf(0, 0x20, 0, 0), 0x8, false},
        {"red, green, blue filters", fieldOf(0, 0, 0x3800, 0), 0x700, false},
        {"yellow and coloured filters", fieldOf(0, 0, 0x4400, 0), 0x9000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the function has to write it in both
        // cases.
        bool colour = !c.colourField;
        EXPECT_EQ(FieldPreProcessingSelection(c.f, &colour), c.selection);
        EXPECT_EQ(colour, c.colourField);
    }

    FIELD_INFO plain = fieldOf(0, 0, 0, 0), enlarged = fieldOf(0, 0x80, 0, 0),
               byByte = fieldOf(0, 0, 0, 0x80);
    // 40 is expected to give 2.5, which is 40 / 16, in place of the fixed 2.0 of the enlarged
    // field.
    byByte.Params[7] = 40;
    EXPECT_FLOAT_EQ(FieldCutScale(plain), 1.0f);
    EXPECT_FLOAT_EQ(FieldCutScale(enlarged), 2.0f);
    EXPECT_FLOAT_EQ(FieldCutScale(byByte), 2.5f);
    // FieldCutScale changes the field it is given: Flags2 started as 0, so this check holds only
    // after the call above.
    EXPECT_TRUE(byByte.Flags2 & 0x80) << "the scale byte makes the field an enlarged one for good";

    // The last argument is the radius asked for: 70 is held to 60, and 40 stays. Flags5 bit 0x20
    // turns the same 70 into 124, unless Flags1 has 0x1000 or 0x80, which bring back 60.
    EXPECT_EQ(FieldMinimaZoneRadius(fieldOf(0, 0, 0, 0x200, 0, 70)), 60);
    EXPECT_EQ(FieldMinimaZoneRadius(fieldOf(0, 0, 0, 0x200, 0, 40)), 40);
    EXPECT_EQ(FieldMinimaZoneRadius(fieldOf(0, 0, 0, 0x200, 0x20, 70)), 124);
    EXPECT_EQ(FieldMinimaZoneRadius(fieldOf(0x1000, 0, 0, 0x200, 0x20, 70)), 60);
    EXPECT_EQ(FieldMinimaZoneRadius(fieldOf(0x80, 0, 0, 0x200, 0x20, 70)), 60);

    FIELD_INFO turns = fieldOf(0, 0, 0, 0x1000);
    turns.Params[12] = 7;
    // Both sizes count: 30 by 200 is turned once, but 20 by 200 and 30 by 120 are not. With Flags4
    // bit 0x1000 the byte decides instead, and its 7 comes out as 3, the remainder after full
    // turns of four.
    EXPECT_EQ(FieldQuarterTurns(plain, 30, 200), 1);
    EXPECT_EQ(FieldQuarterTurns(plain, 20, 200), 0);
    EXPECT_EQ(FieldQuarterTurns(plain, 30, 120), 0);
    EXPECT_EQ(FieldQuarterTurns(turns, 30, 200), 3);
}

TEST(TextFieldImagesTest, ResolutionOfTheFieldImages) {
    struct Case {
        const char* name;
        int dpiX, dpiY, templateDpi;
        LONG x, y;
    };
    // The expected values are pixels per metre, DPI / 0.0254 without the fraction: 300 gives
    // 11811.02, so 11811, and 400 gives 15748.
    const Case cases[] = {
        {"300 DPI kept", 300, 300, 0, 11811, 11811},
        {"72 DPI is taken as 300", 72, 72, 0, 11811, 11811},
        {"600 DPI kept", 600, 600, 0, 23622, 23622},
        {"unequal axes: vertical as 300", 400, 300, 0, 15748, 11811},
        {"the template's 600 DPI", 72, 72, 600, 23622, 23622},
        {"a template value below 50 is not a resolution", 200, 200, 49, 7874, 7874},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(4, 4, 8);
        img.SetDPI(c.dpiX, c.dpiY);
        LONG x = 0, y = 0;
        FieldImageResolution(img, c.templateDpi, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(TextFieldImagesTest, AFieldNameNeverLeavesTheResultsFolder) {
    const CString saved = g_resultsFolder;
    g_resultsFolder = L"/r/";
    struct Case {
        const wchar_t* name;
        const wchar_t* path;
    };
    // A pair of dots becomes one underscore, and so does each slash, backslash or colon: "../../"
    // turns into four. A single dot stays, which is why "No." ends up with two dots before bmp.
    const Case cases[] = {
        {L"Name", L"/r/Name.bmp"},
        {L"../../etc/x", L"/r/____etc_x.bmp"},
        {L"a\\b:c", L"/r/a_b_c.bmp"},
        {L"No.", L"/r/No..bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(FieldImagePath(c.name, L".bmp").GetString()), c.path);
    g_resultsFolder = saved;
    // The lookups find the area by the same file name.
    fnQuindle_Init_AOIs();
    CImage field(4, 4, 8), colour(4, 4, 24);
    fnQuindle_Add_AOI(RECT{0, 0, 3, 3}, 0, 0, L"/r/____etc_x.bmp", L"../../etc/x", L"A", 0, 0, 0.0f, field,
                      colour, 1.0f, 0, nullptr);
    // Index 0 is the one area just added to the emptied table, found by its raw name although its
    // path holds the cleaned one.
    EXPECT_EQ(FindFieldArea(L"../../etc/x"), 0);
    fnQuindle_Init_AOIs();
}

TEST(TextFieldImagesTest, InversionByTheFlagWords) {
    CImage dark(60, 30, 24);
    dark.Set(255);
    const RECT r{0, 0, 59, 29};
    // Dark ink on white: the test (F2 bit 0) finds no light text; F2 bit 1 inverts without it.
    EXPECT_FALSE(FieldIsInverted(dark, fieldOf(0, 0, 0, 0), r));
    EXPECT_FALSE(FieldIsInverted(dark, fieldOf(0, 0x1, 0, 0), r));
    EXPECT_TRUE(FieldIsInverted(dark, fieldOf(0, 0x2, 0, 0), r));
    // With both bits set, bit 1 decides, although the test alone would have said no.
    EXPECT_TRUE(FieldIsInverted(dark, fieldOf(0, 0x3, 0, 0), r));
}

TEST(TextFieldImagesTest, TheVornEngineKeepsTheMiddleBars) {
    // Two letters joined by a thin bar at mid-height: the bar removal detaches it unless the engine is VORN.
    CImage fin(120, 60, 8);
    fin.Set(255);
    // The letters cover x 30 to 37 and 80 to 87, and the one-pixel bar at y 30 fills the gap from
    // 38 to 79.
    for (int y = 15; y < 45; ++y)
        for (int x = 0; x < 8; ++x) {
            fin.GetPtrXY(30 + x, y)[0] = 0;
            fin.GetPtrXY(80 + x, y)[0] = 0;
        }
    for (int x = 38; x < 80; ++x)
        fin.GetPtrXY(x, 30)[0] = 0;
    const FIELD_INFO f = fieldOf(0x1, 0, 0, 0);
    ScriptedOcrEngine engine({7});
    CImage cut(fin), kept(fin);
    // The engine type is global state, so the order matters: this copy is filtered before engine 7
    // is set up, the other one after it.
    FilterFinalFieldImage(f, cut, 2);
    ASSERT_TRUE(fnQuindle_InitOcr(7, CString(L"/ocr")));
    FilterFinalFieldImage(f, kept, 2);
    auto differs = [&](const CImage& img) {
        return std::memcmp(img.GetBits(), fin.GetBits(), fin.GetSize()) != 0;
    };
    EXPECT_TRUE(differs(cut)) << "the bar is detached from its letters";
    EXPECT_FALSE(differs(kept));
}

TEST(TextFieldImagesTest, ARunWritesAndRecordsEachField) {
    DrawnRun run;
    run.field(0).Flags1 |= 0x400;  // LastName: may be read again
    run.field(1).Flags2 |= 0x80;   // DocumentNumber: enlarged
    run.field(2).Flags2 |= 0x7000; // Birthdate: a colour field
    run.run();
    // The rest reads what a successful match leaves behind, so the test ends here if template 0
    // was not chosen.
    ASSERT_EQ(quindle::identify::g_lastLocateRun.selected, 0);
    ASSERT_EQ(g_nAoiCount, 3);
    EXPECT_TRUE(run.exists("Timg.bmp"));
    for (const DrawnLine& l : kLines) {
        const std::string name = CString(l.field).ToUtf8();
        SCOPED_TRACE(name);
        EXPECT_TRUE(run.exists(name + ".bmp"));
        EXPECT_TRUE(run.exists(name + "_color.bmp"));
        const AOI_INFO* a = run.area(l.field);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::wstring(a->fieldName.GetString()), std::wstring(l.field));
        EXPECT_FALSE(a->charSet.IsEmpty());
        EXPECT_GE(a->rect.right, a->rect.left);
        EXPECT_EQ(a->fieldImage.GetXPelsPerMeter(), 11811);
    }
    // Only the field with Flags1 bit 0x400 gets this second file; DocumentNumber lacks the bit and
    // must not have one.
    EXPECT_TRUE(run.exists("LastName_ReDo.bmp"));
    EXPECT_FALSE(run.exists("DocumentNumber_ReDo.bmp"));

    const AOI_INFO* name = run.area(L"LastName");
    EXPECT_TRUE(name->opMask & 0x20000);
    EXPECT_FLOAT_EQ(name->scale, 1.0f);
    EXPECT_EQ(name->fieldImage.GetBitCount(), 8);
    // The mask of the field's rectangle framed by 10 white pixels on each side.
    EXPECT_GE(name->fieldImage.GetWidth(), name->rect.right - name->rect.left + 20);

    const AOI_INFO* number = run.area(L"DocumentNumber");
    EXPECT_FLOAT_EQ(number->scale, 2.0f);
    EXPECT_TRUE(number->opMask & 0x1000);
    EXPECT_GE(number->fieldImage.GetWidth(), 2 * (number->rect.right - number->rect.left));

    const AOI_INFO* date = run.area(L"Birthdate");
    EXPECT_EQ(date->fieldImage.GetBitCount(), 24);
    // A colour field is cut out unscaled and without a frame, so its size is exactly that of the
    // rectangle, plus 1 because the edges are inclusive.
    EXPECT_EQ(date->fieldImage.GetWidth(), date->rect.right - date->rect.left + 1);
    EXPECT_EQ(date->fieldImage.GetHeight(), date->rect.bottom - date->rect.top + 1);
}
