// The background-texture map: the colour classes and local gradient strengths common over an image are
// taken as its printed background pattern, and the places where both are uncommon are marked.
#pragma once

#include "CImage.h"

class CMapBgTexture {
public:
    static constexpr int kColorRangeMax = 255;
    // The largest gradient strength: three times a full step of 255 under the 1, 2, 0, -2, -1 taps.
    static constexpr int kGradRangeMax = 765;

    CMapBgTexture();
    virtual ~CMapBgTexture();

    // map becomes an 8-bit image of src's size: 255 over the 5 x 5 block around every pixel of rows and
    // columns 2 to size - 3 whose class share is below 1 % and whose gradient strength is at least the
    // 60 % level of the strengths and uncommon (below 0.5 % or outside the gradient range); the rest
    // keeps the zeros of the new image. When the dark and light classes are balanced the whole map is
    // 255. An 8-bit src without a grey palette is turned into 24 bits in place first. False, with map
    // untouched, for an empty src or one of another depth.
    bool BuildMap(CImage& src, CImage& map);

    int m_nWidth;
    int m_nHeight;
    int m_nColorMin;
    int m_nColorMax;
    int m_nGradMin;
    int m_nGradMax;
};

extern CMapBgTexture g_MapBgTexture;
