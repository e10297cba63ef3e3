// Binarisation of a page against a level map built from its edges, and the process's one table finder.
#include "documents/Quindle_Tables.h"

#include "CImage.h"

Quindle_Tables& GlobalTables() {
    static Quindle_Tables tables;
    return tables;
}

void Quindle_Tables::BuildEdgeLevelMap(int /*buf*/, CImage& /*grey*/, CImage& /*levelMap*/, int /*minLength*/,
                                       int /*maxLength*/, int /*minArea*/, int /*maxWidth*/,
                                       int /*maxHeight*/, float /*minGradient*/) {}

void Quindle_Tables::BinarizeByLevelMap(CImage& image, CImage& levelMap) {
    if (image.GetBitCount() != 8 || levelMap.GetBitCount() != 8 || image.GetWidth() != levelMap.GetWidth() ||
        image.GetHeight() != levelMap.GetHeight() || !image.GetBits() || !levelMap.GetBits())
        return;
    const int w = image.GetWidth();
    for (int y = 0; y < image.GetHeight(); ++y) {
        BYTE* __restrict row = image.GetPtrXY(0, y);
        const BYTE* __restrict level = levelMap.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            row[x] = row[x] < level[x] ? 10 : 248;
    }
}
