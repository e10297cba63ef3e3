// Save and restore of the contour store: what an analysis in between overwrites comes back, paths and
// corner records included, also when the store was reallocated meanwhile.
#include "contours/ContourStoreCopy.h"

#include "identify/SignatureContours.h"

#include "CImage.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Holds copies of the path bytes, not pointers, so a snapshot stays valid after the store has been
// overwritten or reallocated.
struct Snapshot {
    int spots, corners;
    std::vector<std::vector<BYTE>> paths;
    std::vector<float> cornerX;
    int vLines, delimiters, tableLines;
};

Snapshot take(int buf) {
    Snapshot s{mainContours.nSpots[buf],
               mainContours.nCorners[2][buf],
               {},
               {},
               mainContours.nVLines[buf],
               mainContours.delimiters[buf].GetSize(),
               mainContours.tableLines[buf].GetSize()};
    for (int i = 0; i < s.spots; ++i) {
        const SPOT_INFO& spot = mainContours.pSpots[buf][i];
        s.paths.emplace_back(spot.pPath, spot.pPath + spot.PathLen);
    }
    for (int c = 0; c < s.corners; ++c)
        s.cornerX.push_back(mainContours.MinMaxPoints(buf)[c].X);
    return s;
}

void expectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.spots, b.spots);
    EXPECT_EQ(a.corners, b.corners);
    EXPECT_EQ(a.paths, b.paths);
    EXPECT_EQ(a.cornerX, b.cornerX);
    EXPECT_EQ(a.vLines, b.vLines);
    EXPECT_EQ(a.delimiters, b.delimiters);
    EXPECT_EQ(a.tableLines, b.tableLines);
}

TEST(ContourStoreCopyTest, RestoresWhatAnotherAnalysisOverwrote) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans not installed";
    CImage first, second;
    ASSERT_TRUE(RenderText(L"SAVED TEXT 123", kDejaVuSansFont, 40, first, 20));
    ASSERT_TRUE(RenderText(L"OTHER", kDejaVuSansFont, 60, second, 20));
    mainContours.ReInitializMem(quindle::banks::kStoreSpots, quindle::banks::kStoreChains);
    quindle::banks::ExtractSignatureContours(first, 1);
    // Puts a known entry into the delimiter list, so that the RemoveAll() below has something to
    // destroy.
    mainContours.delimiters[1].Add(CAND_SPOT_INFO{3, 1, 2, 3, 4, 2, 3, -1, 0});
    const Snapshot before = take(1);
    // Guards against comparing nearly empty snapshots, which would pass without proving much.
    ASSERT_GT(before.spots, 10);
    ASSERT_GT(before.corners, 10);

    for (const bool reallocate : {false, true}) {
        SCOPED_TRACE(reallocate ? "store reallocated" : "same store");
        // Save() has to come before the reallocation and the second extraction. One snapshot
        // serves both rounds, since the first round ends with the store restored.
        ContourStoreCopy saved;
        saved.Save(mainContours);
        if (reallocate) {
            // The sizes change and then return to the first ones, so the copy goes back into a
            // store of the same size that has been set up anew.
            mainContours.ReInitializMem(3000, 800);
            mainContours.ReInitializMem(quindle::banks::kStoreSpots, quindle::banks::kStoreChains);
        }
        quindle::banks::ExtractSignatureContours(second, 1);
        mainContours.delimiters[1].RemoveAll();
        // With an equal number of spots, a Restore() that does nothing could go unnoticed here.
        ASSERT_NE(mainContours.nSpots[1], before.spots);
        EXPECT_TRUE(saved.Restore(mainContours));
        expectSame(take(1), before);
    }
    // A copy that was never saved has nothing to give back and must say so by returning false.
    ContourStoreCopy never;
    EXPECT_FALSE(never.Restore(mainContours));
}

} // namespace
