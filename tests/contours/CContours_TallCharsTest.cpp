// Tall characters cut into tag areas, and the painting of the areas out of a colour image.
#include "contours/CContours.h"

#include "ChainLocFixtures.h"
#include "identify/DocumentGlobals.h"
#include "ocr/OCR_CdetectTags.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace chainloc_fixtures;

namespace {

// A chain of five characters 10 x 20 on one line; the middle one's top and bottom as given.
struct Chain {
    std::unique_ptr<CContours> store = makeStore();
    CHAIN_INFO chain{};
    int spots[5] = {};

    Chain(int midTop, int midBottom) {
        SpotFactory f(*store, 0);
        for (int k = 0; k < 5; ++k) {
            const int l = 20 + 14 * k;
            spots[k] = k == 2 ? f.rect(l, midTop, l + 10, midBottom) : f.rect(l, 30, l + 10, 49);
            f.spot(spots[k]).Level = 1;
        }
        for (int k = 0; k < 4; ++k)
            f.spot(spots[k]).NextInChain = static_cast<INT16>(spots[k + 1]);
        chain.FirstSpot = static_cast<INT16>(spots[0]);
        chain.nChars = 5;
        chain.AvWidth = 11;
        chain.CenterX = 53;
        chain.avTopY = 30, chain.avBotY = 49;
        chain.BotModeYAtCenter = 49;
    }
};

} // namespace

TEST(CContours_TallCharsTest, AccentedCapitalIsCutAndNearMissesAreNot) {
    struct Case {
        const char* name;
        int midTop, midBottom;
        bool cut;
    };
    const Case cases[] = {
        {"6 rows taller, level bottom", 24, 49, true},
        {"bottom 3 rows lower", 24, 52, false},
        {"only 2 rows taller", 28, 49, false},
    };
    const int saveGroup = g_docGroup, saveState = g_docState;
    g_docGroup = 0, g_docState = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain ch(c.midTop, c.midBottom);
        CImage img(200, 100, 24);
        img.Set(220);
        ch.store->CutTallChars(0, 1, img, &ch.chain, true, false, false, 0, 0);
        ASSERT_EQ(ch.store->tagAoiRects.count, c.cut ? 1 : 0);
        if (!c.cut)
            continue;
        const RECT r = ch.store->tagAoiRects[0];
        const int rise = 30 - c.midTop; // against the neighbours
        EXPECT_EQ(r.top, c.midTop - 1);
        EXPECT_EQ(r.bottom, c.midTop - 1 + rise); // less pad = 1 after classification
        EXPECT_EQ(ch.store->tagCodes[0], 250u);
    }
    g_docGroup = saveGroup, g_docState = saveState;
}

TEST(CContours_TallCharsTest, ShortChainsAndCyclesAreLeftAlone) {
    Chain ch(24, 49);
    CImage img(200, 100, 24);
    ch.chain.nChars = 2;
    ch.store->CutTallChars(0, 1, img, &ch.chain, true, true, true, 0, 0);
    EXPECT_EQ(ch.store->tagAoiRects.count, 0);
    // A link back to the first spot is cut and the walk ends.
    ch.chain.nChars = 5;
    ch.store->pSpots[0][ch.spots[4]].NextInChain = static_cast<INT16>(ch.spots[0]);
    ch.store->CutTallChars(0, 1, img, &ch.chain, false, false, false, 0, 0);
    EXPECT_EQ(ch.store->pSpots[0][ch.spots[4]].NextInChain, -1);
}

TEST(CContours_TallCharsTest, ClearTagsAOIsPaintsOnlyColourImages) {
    auto store = makeStore();
    RECT r{2, 2, 4, 3};
    store->AddTagsAOIpInfo(r, 0, 250); // red plane
    RECT outside{-5, -5, 1000, 1};
    store->AddTagsAOIpInfo(outside, 1, 251);

    CImage grey(6, 6, 8);
    grey.Set(10);
    const CImage greyCopy(grey);
    store->ClearTagsAOIs(grey);
    EXPECT_EQ(0, std::memcmp(grey.GetBits(), greyCopy.GetBits(), grey.GetSize()));
    EXPECT_EQ(store->tagAoiRects.count, 0);
    EXPECT_EQ(store->tagCodes.count, 0);

    store->AddTagsAOIpInfo(r, 0, 250);
    CImage img(6, 6, 24);
    img.Set(10);
    img.GetPtrXY(3, 3)[2] = 90; // brightest red in the area
    img.GetPtrXY(2, 2)[0] = 77; // blue plane: untouched
    store->ClearTagsAOIs(img);
    EXPECT_EQ(img.GetPtrXY(2, 2)[2], 90);
    EXPECT_EQ(img.GetPtrXY(4, 3)[2], 90);
    EXPECT_EQ(img.GetPtrXY(5, 3)[2], 10);
    EXPECT_EQ(img.GetPtrXY(2, 2)[0], 77);
    EXPECT_EQ(store->tagAoiRects.count, 0);
}
