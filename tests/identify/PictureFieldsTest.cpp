// Picture fields and the wipe image at the end of the location run: the stored wipe path over runs, and
// a picture field reaching outside the card cut at full size with its unclipped rectangle recorded.
#include "identify/PictureFields.h"

#include "CStatesId.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LocateRunGlobals.h"
#include "state/IdentifyGlobals.h"
#include "support/MatcherFixtures.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using matcher_fixtures::MatcherScope;
using matcher_fixtures::TemplateSet;

// The first three rows form a chain, each starting from the path the row before leaves: a stored
// path is written once, then loses its extension, then becomes empty. A name without a folder is
// not written at all.
TEST(PictureFieldsTest, TheStoredWipePathOverThreeRuns) {
    struct Case {
        const wchar_t* stored;
        bool writes;
        const wchar_t* after;
    };
    const Case cases[] = {
        {L"dir/card.bmp", true, L"dir/card_WipeF.jpg"},
        {L"dir/card_WipeF.jpg", false, L"dir/card_WipeF"},
        {L"dir/card_WipeF", false, L""},
        {L"card.bmp", false, L"card"},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.stored).ToUtf8());
        CString path(c.stored);
        EXPECT_EQ(NextWipePath(path), c.writes);
        EXPECT_EQ(std::wstring(path.GetString()), c.after);
    }
}

TEST(PictureFieldsTest, APictureFieldPartlyOutsideIsCutFullSizeAndWhiteOutside) {
    MatcherScope matcher;
    ScratchDir dir;
    const CString savedFolder = g_resultsFolder;
    // The picture's file name is joined straight to this folder, so it has to end in a slash.
    g_resultsFolder = dir.path("") + L"/";
    TemplateSet set(1);
    // Columns -20 to 80 and rows 10 to 60 on a card of 200 by 100, so the first 20 columns lie off
    // the card.
    FIELD_INFO& photo = set.field(0, -20, 10, 80, 60, 0, L"Picture");
    // Kind 0: a picture the photo-box finder does not cut down.
    photo.Kind = 0;
    photo.Flags1 = 0x400;
    matcher_fixtures::selectForTest(set, 0);
    CImage card(200, 100, 24), work(200, 100, 24);
    card.Set(40);
    work.Set(40);
    fnQuindle_Init_AOIs();
    AddPictureFields(card, work, false, SIGNATURE_CORNERS{}, 0);
    ASSERT_EQ(g_nAoiCount, 1);
    const AOI_INFO& a = g_aoiTable[0];
    EXPECT_EQ(a.rect.left, -20);
    EXPECT_EQ(a.rect.right, 80);
    EXPECT_TRUE(a.opMask & 0x4000000);
    EXPECT_TRUE(a.opMask & 0x20000);
    EXPECT_TRUE(std::filesystem::exists(dir.path("Picture.bmp").ToUtf8()));
    // The size is that of the unclipped field: 80 - (-20) = 100 by 60 - 10 = 50. Column 5 of the
    // cut is card column -15, off the card and so white; column 60 is card column 40, with the
    // card's grey of 40.
    ASSERT_EQ(a.fieldImage.GetWidth(), 100);
    ASSERT_EQ(a.fieldImage.GetHeight(), 50);
    EXPECT_EQ(a.fieldImage.GetPtrXY(5, 25)[1], 255) << "left of the card";
    EXPECT_EQ(a.fieldImage.GetPtrXY(60, 25)[1], 40);
    g_resultsFolder = savedFolder;
    // The table is global and still holds this test's field image; emptying it keeps the entry out
    // of later tests.
    fnQuindle_Init_AOIs();
}

TEST(PictureFieldsTest, TheWipeImageIsWrittenOnceForAStoredPath) {
    MatcherScope matcher;
    ScratchDir dir;
    TemplateSet set(1);
    matcher_fixtures::selectForTest(set, 0);
    const CString savedPath = g_wipeImagePath;
    const bool savedOn = g_bWipeImage;
    g_bWipeImage = true;
    g_wipeImagePath = dir.path("card.bmp");
    CImage card(60, 40, 24), work(60, 40, 24);
    card.Set(200);
    work.Set(200);
    g_wipeSourceImg = work;
    fnQuindle_Init_AOIs();
    AddPictureFields(card, work, false, SIGNATURE_CORNERS{}, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path("card_WipeF.jpg").ToUtf8()));
    EXPECT_EQ(std::wstring(g_wipeImagePath.GetString()),
              std::wstring(dir.path("card_WipeF.jpg").GetString()));
    // The first call moved the stored path on to card_WipeF.jpg. The file is removed so that its
    // absence after the second call proves that nothing was written again.
    std::filesystem::remove(dir.path("card_WipeF.jpg").ToUtf8());
    AddPictureFields(card, work, false, SIGNATURE_CORNERS{}, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("card_WipeF.jpg").ToUtf8()));
    g_wipeImagePath = savedPath;
    g_bWipeImage = savedOn;
    // The wipe source is a global image too; this drops the test's 60 by 40 pixels.
    g_wipeSourceImg.Reallocate(1, 1, 24);
}

TEST(PictureFieldsTest, DrawingLeavesTheTemplateFramesInTheImage) {
    MatcherScope matcher;
    TemplateSet set(1);
    set.field(0, 20, 10, 120, 40, 7, L"LastName");
    matcher_fixtures::selectForTest(set, 0);
    CImage card(200, 100, 24), work(200, 100, 24);
    card.Set(255);
    work.Set(255);
    fnQuindle_Init_AOIs();
    // Draw 0 has to come first: both passes use the same card, and a frame once drawn stays in it.
    // The pixel checked, (60, 10), lies on the top edge of a field that spans columns 20 to 120
    // from row 10.
    for (const int draw : {0, 1}) {
        SCOPED_TRACE(draw);
        AddPictureFields(card, work, false, SIGNATURE_CORNERS{}, draw);
        EXPECT_EQ(card.GetPtrXY(60, 10)[0] != 255, draw == 1) << "the field's top edge";
    }
    fnQuindle_Init_AOIs();
}
