// The whole output of the Canny road with its chain post-processing held against the values it had, on
// the three images the speed comparisons run on (the shared card, the eurotext page and the composed
// 300-DPI page), grey and colour: the stretched source, magnitude and edge images, the threshold and
// histogram, every spot with its path, direction signature and min/max records, and the line store. A
// faster stage that changes one bit anywhere changes a digest. Skipped without the shared material.
#include "imaging/edges/Canny.h"

#include "CContours.h"
#include "support/OutputDigest.h"
#include "support/SpeedImageSet.h"
#include "tools/TextLineStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class T> void addBytes(OutputDigest& d, const T* p, long long count) {
    const BYTE* b = reinterpret_cast<const BYTE*>(p);
    for (long long i = 0; i < count * static_cast<long long>(sizeof(T)); ++i)
        d.byte(b[i]);
}

void addFloat(OutputDigest& d, float v) {
    addBytes(d, &v, 1);
}

uint64_t roadDigest(const CImage& original) {
    auto store = std::make_unique<CContours>();
    const auto size =
        quindle_tools::text_lines_detail::storeSizeFor(original.GetWidth(), original.GetHeight());
    store->ReInitializMem(size.spots, size.chains);
    // A run leaves the fields it does not set (the features of unselected spots, the links of closed
    // ones) as the buffer held them: the buffer starts from zero.
    std::memset(static_cast<void*>(store->pSpots[0]), 0, sizeof(SPOT_INFO) * (store->maxSpotIdx[0] + 1));
    Canny canny(store.get());
    canny.m_nMaxSpots = store->maxSpotIdx[0] + 1;
    canny.SetPreventRepeatContoursSw(false);
    CImage source(original), magnitude, edges;
    std::vector<uint32_t> histogram(256, 0);
    canny.Edges2Contours(source, magnitude, edges, 0, histogram.data(), 5, 0, 1, 95, false, true, 4);

    OutputDigest d;
    d.add(source), d.add(magnitude), d.add(edges);
    d.add(canny.m_nEdgeThreshold);
    addBytes(d, histogram.data(), 256);
    d.add(store->nSpots[0]);
    for (int i = 0; i < store->nSpots[0]; ++i) {
        const SPOT_INFO& s = store->pSpots[0][i];
        for (long long v :
             {(long long)s.StartX,       (long long)s.StartY,     (long long)s.EndX,
              (long long)s.EndY,         (long long)s.OrgX,       (long long)s.OrgY,
              (long long)s.EndLink,      (long long)s.EndLinkCnt, (long long)s.StartLink,
              (long long)s.StartLinkCnt, (long long)s.PathLen,    (long long)s.Left,
              (long long)s.Right,        (long long)s.Top,        (long long)s.Bottom,
              (long long)s.Level,        (long long)s.Flags,      (long long)s.Area,
              (long long)s.Kind,         (long long)s.nCorners,   (long long)s.FirstCorner.index,
              (long long)s.nDiagUp,      (long long)s.nDiagDown,  (long long)s.nInnerSpots})
            d.add(v);
        addFloat(d, s.CenterX), addFloat(d, s.CenterY), addFloat(d, s.GradAv);
        addBytes(d, s.DirAngles, 64);
        addBytes(d, s.pPath, s.PathLen);
    }
    for (int k = 0; k < 3; ++k)
        d.add(store->nCorners[k][0]);
    addBytes(d, store->MinMaxPoints(0), store->nCorners[2][0]);
    d.add(store->tableLines[0].count);
    for (int i = 0; i < store->tableLines[0].count; ++i)
        addBytes(d, &store->tableLines[0][i], 1);
    d.add(store->nVLines[0]);
    addBytes(d, store->vLines[0], store->nVLines[0]);
    return d.h;
}

TEST(CannyRoadDigestTest, WholeOutputOfTheSpeedImagesKeepsItsDigest) {
    struct Case {
        const char* role;
        bool colour;
        uint64_t digest;
    };
    const Case cases[] = {
        {"card", false, 0x93330c269e04b7bcull},     {"card", true, 0x971db2c1819524aeull},
        {"eurotext", false, 0xab521e33cf884b7full}, {"eurotext", true, 0x9675f5be9ddb27e6ull},
        {"page", false, 0xed51ea3a225767aaull},     {"page", true, 0x9d2d6cfb77ffac41ull},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string name = std::string(c.role) + (c.colour ? "/colour" : "/grey");
        SCOPED_TRACE(name);
        const CImage* img = speed_image_set::load(c.role, c.colour);
        if (!img)
            continue;
        ++run;
        const uint64_t got = roadDigest(*img);
        EXPECT_EQ(got, c.digest) << name << " 0x" << std::hex << got;
    }
    if (run == 0)
        GTEST_SKIP() << "shared images not readable";
}

} // namespace
