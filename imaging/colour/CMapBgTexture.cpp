// Background-texture map: histograms of the colour classes and of the gradient strength (the larger of
// the 1, 2, 0, -2, -1 derivatives along the row and the column of the first byte of each pixel) over the
// image; pixels whose class and strength are both rare are marked as lying off the background pattern.
#include "imaging/colour/CMapBgTexture.h"

#include "ImageAccess.h"

#include "EntryGuard.h"
#include "InitOrder.h"
#include "QuindleColour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using quindle::imaging::RowTable;

CMapBgTexture g_MapBgTexture QUINDLE_INIT_ORDER(QUINDLE_ORDER_BG_TEXTURE);

namespace {

// Pixels this far from every edge are measured: the reach of the 5-tap derivative and of the 5 x 5 mark.
constexpr int kMargin = 2;
constexpr int kClasses = 24;
// Class groups: black, grey and the dark colours; the light colours, light greys and white.
constexpr int kDarkFirst = eBLACK, kDarkLast = eDARKYEL;
constexpr int kLightFirst = eLIGHTRED, kLightLast = eWHITE;
// Balanced groups (closer than kBalance, the larger above kBalancedShare) mean no pattern stands out.
constexpr float kBalance = 0.2f;
constexpr float kBalancedShare = 0.4f;
// The strengths below the level holding kCommonGrad of the pixels are never marks.
constexpr float kCommonGrad = 0.6f;
constexpr float kRareGrad = 0.005f;
constexpr float kRareClass = 0.01f;

// Gradient strengths of the measured pixels, row by row (width - 2 * kMargin per row).
std::vector<uint16_t> gradientStrengths(const CImage& src, int w, int h) {
    const int bpp = src.GetBitCount() / 8;
    const int inner = w - 2 * kMargin;
    std::vector<uint16_t> out(static_cast<size_t>(inner) * static_cast<size_t>(h - 2 * kMargin));
    RowTable<const BYTE> rows(src);
    uint16_t* o = out.data();
    for (int y = kMargin; y < h - kMargin; ++y) {
        const BYTE* __restrict up2 = rows[y - 2];
        const BYTE* __restrict up1 = rows[y - 1];
        const BYTE* __restrict mid = rows[y];
        const BYTE* __restrict dn1 = rows[y + 1];
        const BYTE* __restrict dn2 = rows[y + 2];
        for (int x = kMargin; x < w - kMargin; ++x) {
            const int i = x * bpp;
            const int gx = mid[i - 2 * bpp] + 2 * mid[i - bpp] - 2 * mid[i + bpp] - mid[i + 2 * bpp];
            const int gy = up2[i] + 2 * up1[i] - 2 * dn1[i] - dn2[i];
            *o++ = static_cast<uint16_t>(std::max(std::abs(gx), std::abs(gy)));
        }
    }
    return out;
}

} // namespace

CMapBgTexture::CMapBgTexture()
    : m_nWidth(0), m_nHeight(0), m_nColorMin(0), m_nColorMax(kColorRangeMax), m_nGradMin(0),
      m_nGradMax(kGradRangeMax) {}

CMapBgTexture::~CMapBgTexture() = default;

bool CMapBgTexture::BuildMap(CImage& src, CImage& map) {
    const int bits = src.GetBitCount();
    if ((bits != 8 && bits != 24) || !src.GetBits() || src.GetWidth() <= 0 || src.GetHeight() <= 0)
        return false;
    if (bits == 8 && !src.IsItGrayScaleImg())
        src.DitherTo24Bit();
    const int w = src.GetWidth(), h = src.GetHeight();
    m_nWidth = w;
    m_nHeight = h;

    // The map may be the source itself: everything read from the source is taken before the map is made.
    CImage classes(src);
    fnQuindle_DoColorMapImg(classes);
    std::vector<uint16_t> grads;
    const bool measured = w > 2 * kMargin && h > 2 * kMargin && classes.GetBitCount() == 8 &&
                          classes.GetWidth() == w && classes.GetHeight() == h;
    if (measured)
        grads = gradientStrengths(src, w, h);
    if (!map.Reallocate(w, h, 8))
        return true;
    if (!measured)
        return true;

    const int inner = w - 2 * kMargin;
    RowTable<const BYTE> cRows(classes);
    int64_t classCount[256] = {};
    int64_t gradCount[kGradRangeMax + 1] = {};
    int64_t total = 0;
    {
        const uint16_t* g = grads.data();
        for (int y = kMargin; y < h - kMargin; ++y) {
            const BYTE* c = cRows[y];
            for (int x = kMargin; x < w - kMargin; ++x) {
                ++classCount[c[x]];
                ++gradCount[*g++];
            }
            total += inner;
        }
    }
    float classShare[256] = {};
    float gradShare[kGradRangeMax + 1] = {};
    for (int c = 0; c < kClasses; ++c)
        classShare[c] = static_cast<float>(classCount[c]) / static_cast<float>(total);
    for (int g = 0; g <= kGradRangeMax; ++g)
        gradShare[g] = static_cast<float>(gradCount[g]) / static_cast<float>(total);

    float dark = 0.0f, light = 0.0f;
    for (int c = kDarkFirst; c <= kDarkLast; ++c)
        dark += classShare[c];
    for (int c = kLightFirst; c <= kLightLast; ++c)
        light += classShare[c];
    // Only the larger group can hold the pattern: the other group's classes all count as rare.
    if (dark >= light)
        std::fill(classShare + kLightFirst, classShare + kLightLast + 1, 0.0f);
    else
        std::fill(classShare + kDarkFirst, classShare + kDarkLast + 1, 0.0f);
    const bool uniform = std::fabs(dark - light) < kBalance && std::max(dark, light) > kBalancedShare;

    int gLimit = 0;
    float cumulative = 0.0f;
    for (int g = 0; g <= kGradRangeMax; ++g) {
        cumulative += gradShare[g];
        if (cumulative >= kCommonGrad)
            break;
        gLimit = g;
    }
    if (uniform) {
        map.Set(255);
        return true;
    }

    bool rareClass[256];
    for (int c = 0; c < 256; ++c)
        rareClass[c] = classShare[c] < kRareClass;
    bool markGrad[kGradRangeMax + 1];
    for (int g = 0; g <= kGradRangeMax; ++g)
        markGrad[g] = (g < m_nGradMin || g > m_nGradMax || gradShare[g] < kRareGrad) && g >= gLimit;

    RowTable<BYTE> mRows(map);
    const uint16_t* g = grads.data();
    for (int y = kMargin; y < h - kMargin; ++y) {
        const BYTE* c = cRows[y];
        for (int x = kMargin; x < w - kMargin; ++x, ++g) {
            if (!(rareClass[c[x]] && markGrad[*g]))
                continue;
            for (int dy = -kMargin; dy <= kMargin; ++dy)
                std::fill_n(mRows[y + dy] + x - kMargin, 2 * kMargin + 1, BYTE(255));
        }
    }
    return true;
}

int fnQuindle_BackgroundTexture(CImage& src, CImage& map) {
    return QUINDLE_GUARDED_ENTRY("BackgroundTexture", 0, [&] {
        if (!g_MapBgTexture.BuildMap(src, map))
            return 0;
        int xDpi = 0, yDpi = 0;
        src.GetDPI(xDpi, yDpi);
        map.SetDPI(xDpi, yDpi);
        return 1;
    });
}

void fnQuindle_BackgroundTextureSetColorRange(int lo, int hi) {
    g_MapBgTexture.m_nColorMin = std::max(lo, 0);
    g_MapBgTexture.m_nColorMax = std::min(hi, CMapBgTexture::kColorRangeMax);
}

void fnQuindle_BackgroundTextureSetGradientRange(int lo, int hi) {
    g_MapBgTexture.m_nGradMin = std::max(lo, 0);
    g_MapBgTexture.m_nGradMax = std::min(hi, CMapBgTexture::kGradRangeMax);
}
