// The band scan of chain location against the grid's own band scan: the same spots in the same order,
// the same early stop, and with the reading restricted to the cells of use, the same spots of use.
#include "CContours.h"

#include "contours/ChainLocFixtures.h"
#include "contours/ChainScans.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace chainloc_fixtures;
using quindle::contours::BandUse;
using quindle::contours::scanBandAround;

namespace {

// The grid's band scan with the early stop of the chain stages, as a plain reference.
std::vector<int> referenceBand(CContours& c, int buf, const SPOT_INFO& s) {
    const SPOT_INFO* spots = c.pSpots[buf];
    const int n = c.nSpots[buf];
    std::vector<int> out;
    c.SetRowsBand(0, 2 * s.Top - s.Bottom, 2 * s.Bottom - s.Top);
    for (int q = c.GetNextBoxSpot(); q != -1; q = c.GetNextBoxSpot()) {
        if (spots[q].Bottom < s.Top && q != n - 1 && spots[q + 1].Bottom < s.Top)
            break;
        out.push_back(q);
    }
    return out;
}

bool ofUse(const SPOT_INFO& q, const SPOT_INFO& s, const BandUse& u) {
    return q.Left >= u.colFrom && q.Left <= u.colTo && q.Bottom <= u.bottomTo && q.Bottom >= s.Top;
}

TEST(CContoursChainScansTest, BandScanMatchesTheGridScan) {
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        auto store = makeStore();
        store->bRegisterByCenter = round % 3 == 2;
        SpotFactory f(*store, 0);
        std::uniform_int_distribution<int> x(0, 380), y(0, 280), size(2, 40);
        // Spots in raster order of their tops, as collection numbers them.
        std::vector<Box> boxes;
        for (int i = 0; i < 400; ++i) {
            const int l = x(rng), t = y(rng);
            boxes.push_back({l, t, std::min(l + size(rng), 399), std::min(t + size(rng), 299)});
        }
        std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
        for (const Box& b : boxes)
            f.rect(b.left, b.top, b.right, b.bottom);
        f.registerAll(400, 300);
        const SPOT_INFO* spots = store->pSpots[0];
        for (int i = 0; i < store->nSpots[0]; ++i) {
            const SPOT_INFO& s = spots[i];
            const std::vector<int> expected = referenceBand(*store, 0, s);
            std::vector<int> all;
            scanBandAround(*store, spots, store->nSpots[0], s, [&](int q) {
                all.push_back(q);
                return true;
            });
            ASSERT_EQ(all, expected) << "spot " << i;

            // The restricted reading: the same spots of use, in the same order.
            BandUse use;
            use.colFrom = s.Left - static_cast<int>(rng() % 30);
            use.colTo = s.Right + static_cast<int>(rng() % 60);
            use.bottomTo = round % 2 ? s.Bottom : 0x7FFFFFFF;
            std::vector<int> wanted, got;
            for (int q : expected)
                if (ofUse(spots[q], s, use))
                    wanted.push_back(q);
            scanBandAround(
                *store, spots, store->nSpots[0], s,
                [&](int q) {
                    if (ofUse(spots[q], s, use))
                        got.push_back(q);
                    return true;
                },
                &use);
            ASSERT_EQ(got, wanted) << "spot " << i;
        }
    }
}

} // namespace
