// The card image the benchmarks share: the first 24-bit "*_front.png" card of the shared material and
// its green band, read once; and the skip of a benchmark when the shared folder is absent.
#pragma once

#include "CImage.h"
#include "QuindleColour.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

namespace bench_images {

// The first card front that reads as 24 bits; an empty image when there is none.
inline const CImage& sharedCard() {
    static const CImage img = [] {
        for (const std::string& name : sharedCardFronts()) {
            CImage c;
            if (importShared(c, name) && c.GetBitCount() == 24)
                return c;
        }
        return CImage();
    }();
    return img;
}

// Its green band; empty without a card.
inline const CImage& sharedCardGreen() {
    static const CImage band = [] {
        if (sharedCard().GetBitCount() != 24)
            return CImage();
        CImage src(sharedCard()), r, g, b;
        Split_Image_RGB(src, r, g, b);
        return g;
    }();
    return band;
}

// True when there is a card; otherwise marks the benchmark skipped.
inline bool haveSharedCard(benchmark::State& state) {
    if (sharedCard().GetBitCount() == 24)
        return true;
    state.SkipWithError("no card image under shared/data/cards");
    return false;
}

} // namespace bench_images
