// Contour-store capacities for the image a benchmark runs on, by the rule the hosts size their stores
// with (tools/TextLineStore.h: room for 2,000 spots per million pixels, never below the 4,000 of the
// card pipelines), and the check that a run was not cut short by them: a figure measured on a store that
// filled up measures part of the image only.
#pragma once

#include "CContours.h"
#include "imaging/edges/Canny.h"
#include "tools/TextLineStore.h"

#include "CImage.h"

namespace bench_stores {

// Sizes store for an image of width x height; ReInitializMem keeps the buffers when they already fit.
inline void sizeFor(CContours& store, int width, int height) {
    const auto s = quindle_tools::text_lines_detail::storeSizeFor(width, height);
    store.ReInitializMem(s.spots, s.chains);
}

// The global store and the Canny spot limit sized for img.
inline void sizeCannyFor(const CImage& img) {
    sizeFor(mainContours, img.GetWidth(), img.GetHeight());
    g_Canny.m_nMaxSpots = mainContours.maxSpotIdx[0] + 1;
}

// True when buffer buf of store holds as many spots as it has room for (or the Canny limit allows).
inline bool filled(const CContours& store, int buf) {
    return store.nSpots[buf] >= store.maxSpotIdx[buf] + 1 ||
           (&store == &mainContours && store.nSpots[buf] >= g_Canny.m_nMaxSpots);
}

} // namespace bench_stores
