// The clean-ups of the passport field cutting: on a drawn field, a mark merged with its capital is cut off
// the character standing taller than the line and painted out of the page before the field is cut; the
// marks found above and below the letters are cleared from a field's glyph image at its scale.
#include "documents/PassportFieldCut.h"

#include "documents/PassportGlobals.h"
#include "identify/DocumentTemplates.h"

#include "CImage.h"
#include "DocumentGlobals.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "contours/ChainLocFixtures.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "support/MatcherFixtures.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

using chainloc_fixtures::SpotFactory;
using matcher_fixtures::matcher;
using matcher_fixtures::MatcherScope;
using matcher_fixtures::PlantedLines;
using matcher_fixtures::selectForTest;
using matcher_fixtures::TemplateSet;

namespace {

constexpr int kLetters = 5, kLeft = 100, kStep = 20, kTop = 40, kBottom = 59;

int letterLeft(int k) {
    return kLeft + kStep * k;
}

void fill(CImage& page, int l, int t, int r, int b, BYTE v) {
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            BYTE* p = page.GetPtrXY(x, y);
            p[0] = p[1] = p[2] = v;
        }
}

// Five dark capitals 11 x 20 on a light page, the middle one with a mark merged with it (6 rows taller);
// their spots and the line in plane 0 of the contour store, and one template field over them enabled for
// plane 0 with the given third flag word.
struct DrawnField {
    PlantedLines lines{400, 120};
    TemplateSet set{1};
    CImage page{400, 120, 24};
    ScratchDir dir;
    CString savedFolder = g_resultsFolder;
    int saveGroup = g_docGroup, saveState = g_docState;

    explicit DrawnField(UINT16 flags3) {
        page.Set(230);
        SpotFactory f(mainContours, 0);
        int spots[kLetters];
        for (int k = 0; k < kLetters; ++k) {
            const int l = letterLeft(k), t = k == 2 ? kTop - 6 : kTop;
            fill(page, l, t, l + 10, kBottom, 30);
            spots[k] = f.rect(l, t, l + 10, kBottom);
            f.spot(spots[k]).Level = 1;
        }
        for (int k = 0; k + 1 < kLetters; ++k)
            f.spot(spots[k]).NextInChain = static_cast<INT16>(spots[k + 1]);
        const int line = lines.add(0, kLeft, kTop, letterLeft(kLetters - 1) + 10, kBottom);
        CHAIN_INFO& c = lines.at(0, line);
        c.FirstSpot = static_cast<INT16>(spots[0]);
        c.nChars = kLetters;
        c.AvWidth = 11;
        c.CenterX = (kLeft + letterLeft(kLetters - 1) + 10) / 2.0f;
        c.avTopY = kTop, c.avBotY = kBottom;
        c.TopYAtCenter = kTop, c.BotYAtCenter = kBottom;
        c.BotModeYAtCenter = kBottom;
        FIELD_INFO& field =
            set.field(0, kLeft - 10, kTop - 10, letterLeft(kLetters - 1) + 20, kBottom + 10, 1);
        field.ChainMatch = 1;
        field.Flags3 = flags3;
        field.Value = 40;
        selectForTest(set, 0);
        matcher().BuildFieldMatches(1);
        g_PassportWorkImage = page;
        g_docGroup = 0, g_docState = 3;
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
    }
    ~DrawnField() {
        fnQuindle_Set_Results_Folder(savedFolder);
        fnQuindle_Init_AOIs();
        g_PassportWorkImage = CImage(1, 1, 8);
        g_docGroup = saveGroup, g_docState = saveState;
    }
};

// Dark pixels of one byte of a 24-bit image (0 blue, 1 green, 2 red) or of an 8-bit one (byte 0).
int darkPixels(CImage& img, int l, int t, int r, int b, int byte = 0) {
    int n = 0;
    for (int y = std::max(t, 0); y <= std::min(b, img.GetHeight() - 1); ++y)
        for (int x = std::max(l, 0); x <= std::min(r, img.GetWidth() - 1); ++x)
            n += img.GetPtrXY(x, y)[byte] < 128;
    return n;
}

} // namespace

TEST(PassportFieldCutTest, AMarkMergedWithItsCapitalIsPaintedOutOfThePage) {
    MatcherScope scope;
    const int l = letterLeft(2);
    struct Case {
        const char* name;
        UINT16 flags3;
        bool cut;
    };
    const Case cases[] = {
        {"tall characters and marks above", 0x140, true},
        {"marks above only", 0x40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnField field(c.flags3);
        ASSERT_EQ(darkPixels(field.page, l, kTop - 6, l + 10, kTop - 1), 66);
        CutPassportTextFields(field.page, 0.0f, 0.0f, PassportCutRoad::Passport);
        ASSERT_EQ(g_nAoiCount, 1);
        // The mark is painted out of the plane of the line (plane 0, the red byte) with the paper of its
        // area; the other planes and the letter itself stay.
        EXPECT_EQ(darkPixels(field.page, l, kTop - 6, l + 10, kTop - 1, 2), c.cut ? 0 : 66);
        EXPECT_EQ(darkPixels(field.page, l, kTop - 6, l + 10, kTop - 1, 0), 66);
        EXPECT_EQ(darkPixels(field.page, l, kTop, l + 10, kBottom, 2), 11 * 20);
    }
}

TEST(PassportFieldCutTest, MarksAboveAndBelowAreClearedAtTheGlyphImagesScale) {
    // Tag candidates as the mark search leaves them (page coordinates), a glyph image whose corner lies
    // at (300, 200) of the page, marks drawn where the candidates map.
    struct Case {
        const char* name;
        UINT16 flags2, flags3;
        bool planes;
        bool upperCleared, lowerCleared;
    };
    const Case cases[] = {
        {"no clean-up", 0, 0, true, false, false},
        {"above", 0, 0x40, true, true, false},
        {"below", 0, 0x80, true, false, true},
        {"both, scale 2", 0x80, 0xC0, true, true, true},
        {"no plane enabled", 0, 0xC0, false, false, false},
    };
    const RECT r{300, 200, 409, 229};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int s = (c.flags2 & 0x80) ? 2 : 1;
        CImage glyphs(110 * s, 30 * s, 8);
        glyphs.Set(255);
        auto block = [&](int l, int t) {
            for (int y = t * s; y < (t + 3) * s; ++y)
                for (int x = l * s; x < (l + 5) * s; ++x)
                    *glyphs.GetPtrXY(x, y) = 0;
        };
        block(50, 1);
        block(50, 26);
        mainContours.Clear_TagsCandidate();
        mainContours.nTagCands = 1;
        mainContours.tagCands[0] = TAG_CANDIDATE{0, 3, 0, 0, {350, 201, 354, 203}};
        mainContours.nLowTagCands = 1;
        // Below, the image's corner lies one row higher.
        mainContours.lowTagCands[0] = TAG_CANDIDATE{0, 3, 0, 0, {350, 225, 354, 227}};
        FIELD_INFO f{};
        f.Flags2 = c.flags2;
        f.Flags3 = c.flags3;
        f.PlaneEnable[0] = c.planes;
        ClearPassportFieldMarks(0, f, glyphs, r, 0);
        // The candidate's corners scaled: the area they map to.
        EXPECT_EQ(darkPixels(glyphs, 50 * s, 1 * s, 54 * s, 3 * s) == 0, c.upperCleared);
        EXPECT_EQ(darkPixels(glyphs, 50 * s, 26 * s, 54 * s, 28 * s) == 0, c.lowerCleared);
    }
    mainContours.Clear_TagsCandidate();
}
