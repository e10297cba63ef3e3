// Per-band binarisation of card field images through Canny contours: the level image is painted along
// the edge contours of each band from its grey-histogram threshold and smoothed, and the band is cut
// against it; round character spots can have their hole marked as background first.
#include "imaging/binarise/CNormalIDhandling.h"

#include "CContours.h"
#include "ImageAccess.h"
#include "imaging/edges/Canny.h"

#include "CRect.h"
#include "GvkMisc.h"
#include "QuindleColour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

constexpr int kMaxHills = 8;
// Spot limit of the edge detector while a band runs, and the one it is left with.
constexpr int kBandSpots = 250;
constexpr int kDefaultSpots = 4000;
constexpr BYTE kHoleValue = 250;

// True when the 64-sample direction function has no turn steeper than a round outline allows: the two
// largest rises (the sum of the increases over a start sample while the function stays above it) stay
// within 300 each and 290 together.
bool smoothDirections(const float* f) {
    constexpr int n = 64;
    float r1 = 0.0f, r2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        float rise = 0.0f;
        for (int j = i + 1; j < n && f[j] > f[i]; ++j)
            rise += f[j] - f[i];
        if (rise > r1) {
            r2 = r1;
            r1 = rise;
        } else if (rise > r2) {
            r2 = rise;
        }
        if (r1 > 300.0f || r2 > 300.0f || r1 + r2 > 290.0f)
            return false;
    }
    return true;
}

} // namespace

CNormalIDhandling::CNormalIDhandling(CContours* contours) : m_Hist{}, m_pContours(contours) {}

CNormalIDhandling::~CNormalIDhandling() = default;

void CNormalIDhandling::BinarizeByBands(CImage& image, int levels[3], BYTE bands[3], FIELD_INFO* params) {
    if (image.GetBitCount() != 24 || !image.GetBits() || !levels || !bands)
        return;
    Split_Image_RGB(image, m_Bands[0], m_Bands[1], m_Bands[2]);
    // bands is in the byte order of a pixel: bands[2] red, bands[1] green, bands[0] blue.
    for (int i = 0; i < 3; ++i) {
        if (bands[2 - i])
            BinarizeBand(m_Bands[i], levels[i], params, i);
        else
            m_Bands[i].Set(255);
    }
    Combine_Images_2RGB(m_Bands[0], m_Bands[1], m_Bands[2], image);
}

void CNormalIDhandling::BinarizeBand(CImage& band, int level, FIELD_INFO* params, int /*bandIndex*/) {
    if (!hasPixels(band, 8) || !m_pContours)
        return;
    const int w = band.GetWidth(), h = band.GetHeight();
    std::memset(m_Hist, 0, sizeof(m_Hist));
    g_Canny.m_nMaxSpots = kBandSpots;
    g_Canny.Edges2Contours(band, m_MagImg, m_EdgeImg, kBuffer, reinterpret_cast<uint32_t*>(m_Hist), 5,
                           h <= 100 ? 32 : 0, 1, 95, false, true, 4);
    m_pContours->Calc_Spots_Gvalues(kBuffer, band, -1, -1, -1, -1);
    if (roundSpotMarking(params))
        MarkRoundSpots(kBuffer, band, params);

    HIST_HILL hills[kMaxHills] = {};
    const CRect area(1, 1, w - 1, h - 1);
    const int nHills = m_Mat.FindImageHistHills(band, &area, hills, kMaxHills);
    if (nHills >= 1) {
        int confidence = 20;
        const int t = m_Mat.ThresholdFromHills(hills, nHills, 0, 150, &confidence);
        m_LevelImg.Reallocate(w, h, 8);
        m_LevelImg.Set(0);
        m_pContours->Draw_All_Contours_OnTimg(kBuffer, band, m_LevelImg, 0, t, std::max(20, h / 2), 0.0f,
                                              false);
        m_LevelImg.Smooth();
    }
    // Without a level image of this band's size (no hill in the first band of this object, or one left
    // by a band of another size) the level is 0 everywhere, which makes every pixel background.
    if (m_LevelImg.GetWidth() != w || m_LevelImg.GetHeight() != h || m_LevelImg.GetBitCount() != 8) {
        m_LevelImg.Reallocate(w, h, 8);
        m_LevelImg.Set(0);
    }

    RowTable<BYTE> px(band);
    RowTable<const BYTE> lv(m_LevelImg);
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict p = px[y];
        const BYTE* __restrict l = lv[y];
        for (int x = 0; x < w; ++x)
            p[x] = static_cast<int>(p[x]) < static_cast<int>(l[x]) - level ? 0 : 255;
    }
    g_Canny.m_nMaxSpots = kDefaultSpots;
}

void CNormalIDhandling::MarkRoundSpots(int buffer, CImage& band, FIELD_INFO* params) {
    if (!m_pContours || buffer < 0 || buffer >= CContours::kBuffers || !m_pContours->pSpots[buffer])
        return;
    const bool wide = wideRoundSpots(params);
    const int count = std::min(m_pContours->nSpots[buffer], m_pContours->maxSpotIdx[buffer] + 1);
    for (int i = 0; i < count; ++i)
        MarkRoundSpot(band, &m_pContours->pSpots[buffer][i], wide);
}

void CNormalIDhandling::MarkRoundSpot(CImage& band, SPOT_INFO* spot, bool wide) {
    if (!spot || !hasPixels(band, 8))
        return;
    const int bw = spot->Right - spot->Left, bh = spot->Bottom - spot->Top;
    const int cx = spot->Left + bw / 2, cy = spot->Top + bh / 2;
    const int W = band.GetWidth(), H = band.GetHeight();
    if (bw < 1)
        return;
    const float aspect = static_cast<float>(bh) / static_cast<float>(bw);
    const int third = bh / 3;
    // At least half the image high, and between one third and two thirds as wide as high.
    if (bh < H / 2 || bw > bh - third || bw < third)
        return;
    if (spot->Area < static_cast<int>(static_cast<float>(bw * bh) * 0.5f))
        return;
    if ((spot->Flags & 0x30) != 0x30)
        return;
    if (!smoothDirections(spot->DirAngles))
        return;

    const int r = wide ? 7 : 5;
    RowTable<BYTE> px(band);
    for (int k = 0; k < r; ++k) {
        if (cx - k < 0 || cx - k >= W - 1 || cx + k >= W - 1)
            continue;
        const double s = static_cast<double>(k) / r;
        const int e = gvkmisc::round(static_cast<float>(std::cos(std::asin(s)) * r * aspect));
        for (int y = std::max(cy - e, 0); y <= std::min(cy + e, H - 2); ++y) {
            px[y][cx - k] = kHoleValue;
            px[y][cx + k] = kHoleValue;
        }
    }
}
