// Tall characters cut into tag areas, and the painting of the areas out of a colour image.
#include "CContours.h"

#include "ChainLocFixtures.h"
#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

using namespace chainloc_fixtures;

// The tag bounds are private operations of the store.
struct CContoursPrivateAccess {
    static std::pair<int, int> tagX0X1(CContours& c, SPOT_INFO* spots, int s, int yFrom, int yTo) {
        int x0 = 0, x1 = 0;
        c.Get_Tag_X0X1(spots, s, 0, 0, yFrom, yTo, x0, x1);
        return {x0, x1};
    }
    static std::pair<int, int> upperTagX0X1(CContours& c, SPOT_INFO* spots, int s, int yFrom, int yTo) {
        int x0 = 0, x1 = 0;
        c.Get_UpperTag_X0X1(spots, s, 0, 0, yFrom, yTo, x0, x1);
        return {x0, x1};
    }
};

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

namespace {

// A closed outer contour from (0, 0) shaped like a U: down the outer side of the left arm, along the
// bottom (row 20) to column 10, up the right arm to row rightTop, two pixels left, down the inner side to
// row 18, left to column 2 and up the left arm's inner side to row 0, then back to the start.
std::vector<BYTE> uCodes(int rightTop) {
    std::vector<BYTE> c;
    auto run = [&](BYTE code, int n) { c.insert(c.end(), static_cast<size_t>(n), code); };
    run(kCodeDown, 20), run(kCodeRight, 10), run(kCodeUp, 20 - rightTop), run(kCodeLeft, 2);
    run(kCodeDown, 18 - rightTop), run(kCodeLeft, 6), run(kCodeUp, 18), run(kCodeLeft, 2);
    return c;
}

// The U as a group of spots: the path cut before the code positions of cuts, each piece starting where
// the one before ended, linked forward by EndLink and backward by StartLink; closed links the last piece
// back to the first. Returns the first member.
int uGroup(SpotFactory& f, int rightTop, const std::vector<size_t>& cuts, bool closed) {
    const std::vector<BYTE> codes = uCodes(rightTop);
    std::vector<size_t> bounds{0};
    bounds.insert(bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back(codes.size());
    std::vector<int> ids;
    int x = 0, y = 0;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::vector<BYTE> piece(codes.begin() + static_cast<long>(bounds[i]),
                                      codes.begin() + static_cast<long>(bounds[i + 1]));
        ids.push_back(f.path(x, y, piece));
        for (BYTE b : piece)
            x += quindle::contours::kSteps.dx[b], y += quindle::contours::kSteps.dy[b];
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const bool last = i + 1 == ids.size(), first = i == 0;
        f.spot(ids[i]).EndLink = static_cast<INT16>(last ? (closed ? ids[0] : -1) : ids[i + 1]);
        f.spot(ids[i]).StartLink = static_cast<INT16>(first ? (closed ? ids.back() : -1) : ids[i - 1]);
        f.spot(ids[i]).Level = 0;
    }
    f.spot(ids[0]).Level = static_cast<UINT16>(ids.size());
    return ids[0];
}

} // namespace

// Get_Tag_X0X1 takes every point of the group on the rows; Get_UpperTag_X0X1 only the stretch of path
// joined to the group's topmost point (the first point of smallest y). The same U is given whole or cut
// into pieces (the topmost point in the last piece, the walk back crossing into the pieces before).
TEST(CContours_TallCharsTest, TagBoundsOfTheGroupAndOfTheStretchAtItsTop) {
    using Bounds = std::pair<int, int>;
    struct Case {
        const char* name;
        int rightTop; // the right arm's top row; the left arm reaches row 0
        int yFrom, yTo;
        Bounds tag, upper;
    };
    const Case cases[] = {
        {"left arm taller, top band", 5, 0, 6, {0, 10}, {0, 2}},
        {"left arm taller, band above the right arm", 5, 0, 3, {0, 2}, {0, 2}},
        {"left arm taller, the whole U", 5, 0, 20, {0, 10}, {0, 10}},
        {"band below the topmost point", 5, 5, 20, {0, 10}, {-1, -1}},
        {"band below the U", 5, 30, 40, {-1, -1}, {-1, -1}},
        // Both arms reach row 0: the right arm's top is met first on the path.
        {"arms of one height", 0, 0, 6, {0, 10}, {8, 10}},
    };
    struct Split {
        const char* name;
        std::vector<size_t> cuts;
        bool closed;
    };
    // Code positions: 0..19 down, 20..29 right, then the right arm; the last run of up-steps ends 2 codes
    // before the end.
    const Split splits[] = {
        {"one spot", {}, false},
        {"two pieces cut at the bottom", {25}, false},
        {"three pieces, the last cut 4 codes before the top", {25, 60}, false},
        {"three pieces linked round", {25, 60}, true},
    };
    for (const Case& c : cases)
        for (const Split& sp : splits) {
            SCOPED_TRACE(std::string(c.name) + ", " + sp.name);
            auto store = makeStore();
            SpotFactory f(*store, 0);
            const int s = uGroup(f, c.rightTop, sp.cuts, sp.closed);
            SPOT_INFO* spots = store->pSpots[0];
            EXPECT_EQ(CContoursPrivateAccess::tagX0X1(*store, spots, s, c.yFrom, c.yTo), c.tag);
            EXPECT_EQ(CContoursPrivateAccess::upperTagX0X1(*store, spots, s, c.yFrom, c.yTo), c.upper);
        }
}

TEST(CContours_TallCharsTest, UpperTagBoundsOfGroupsWithoutPointsOrWithStrayLinks) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    SPOT_INFO* spots = store->pSpots[0];
    // A group of level 0 and one of an empty path have no point.
    const int lone = uGroup(f, 5, {}, false);
    spots[lone].Level = 0;
    EXPECT_EQ(CContoursPrivateAccess::upperTagX0X1(*store, spots, lone, 0, 20), std::make_pair(-1, -1));
    const int empty = f.path(3, 3, {});
    spots[empty].Level = 1;
    spots[empty].EndLink = spots[empty].StartLink = -1;
    EXPECT_EQ(CContoursPrivateAccess::upperTagX0X1(*store, spots, empty, 0, 20), std::make_pair(-1, -1));
    // Links to spots outside the group are not followed, and empty members linked in a ring do not hold
    // the walk: a one-step spot whose links go round two empty members still ends.
    const int step = f.path(4, 4, {kCodeUp});
    const int e1 = f.path(4, 3, {}), e2 = f.path(4, 3, {});
    spots[step].Level = 3;
    spots[step].EndLink = static_cast<INT16>(e1), spots[e1].EndLink = static_cast<INT16>(e2);
    spots[e2].EndLink = static_cast<INT16>(e1);
    spots[step].StartLink = static_cast<INT16>(lone);
    spots[e1].StartLink = spots[e2].StartLink = static_cast<INT16>(e1);
    EXPECT_EQ(CContoursPrivateAccess::upperTagX0X1(*store, spots, step, 0, 20), std::make_pair(4, 4));
}
