// Trial rotation of the chain geometry of buffers 0 to 2 (save, turn the spot boxes and re-measure,
// restore), the point rotations it is built on and the least-squares line fit of point lists.
#include "CContours.h"

#include "GvkMisc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Buffers of the colour planes, the only ones a trial rotation touches.
constexpr int kPlaneBuffers = 3;

// v clamped to 0 .. hi; a store without an image size clamps to 0.
template <typename T> T clampTo(T v, T hi) {
    return std::max(std::min(v, hi), T(0));
}

// Turned offset rounded to the nearest pixel, halves upward. Adding 0.5 and truncating toward zero
// would move every point left of or above the centre by one pixel even at angle 0 (-63 + 0.5 truncates
// to -62), so the offset is floored instead.
int roundedOffset(float v) {
    return static_cast<int>(std::floor(v + 0.5f));
}

} // namespace

void CContours::Rotate_Point(float s, float c, short& x, short& y, int cx, int cy) {
    const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
    const int nx = cx + roundedOffset(dx * c - dy * s);
    const int ny = cy + roundedOffset(dx * s + dy * c);
    x = static_cast<short>(clampTo(nx, imgWidth - 1));
    y = static_cast<short>(clampTo(ny, imgHeight - 1));
}

void CContours::Rotate_Point(float s, float c, float& x, float& y, float cx, float cy) {
    const float dx = x - cx, dy = y - cy;
    x = clampTo(cx + dx * c - dy * s, static_cast<float>(imgWidth - 1));
    y = clampTo(cy + dx * s + dy * c, static_cast<float>(imgHeight - 1));
}

void CContours::Rotate_Point_2_Point(float s, float c, float x, float y, float cx, float cy, float& outX,
                                     float& outY) {
    outX = x;
    outY = y;
    Rotate_Point(s, c, outX, outY, cx, cy);
}

// Rounds as the in-place integer form does, so that both integer forms give one point.
void CContours::Rotate_Point_2_Point(float s, float c, short x, short y, int cx, int cy, int& outX,
                                     int& outY) {
    const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
    outX = clampTo(cx + roundedOffset(dx * c - dy * s), imgWidth - 1);
    outY = clampTo(cy + roundedOffset(dx * s + dy * c), imgHeight - 1);
}

void CContours::FindBestLine_LinarRegration(float* x, float* y, int n, float& slope, float& offset) {
    slope = 0;
    offset = 0;
    if (!x || !y || n <= 0)
        return;
    int m = 0;
    float sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i) {
        if (y[i] < 0)
            continue;
        ++m;
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    if (m == 0)
        return;
    const float fm = static_cast<float>(m);
    const float d = fm * sxx - sx * sx;
    if (std::fabs(d) <= 0.01f) {
        slope = 1000.0f;
        offset = (sy - 1000.0f * sx) / fm;
        return;
    }
    slope = (fm * sxy - sx * sy) / d;
    offset = (sy - slope * sx) / fm;
}

void CContours::Keep_Chains_Info() {
    for (int b = 0; b < kPlaneBuffers; ++b) {
        SavedChainState& st = savedChainState[b];
        // A copy left by an earlier Keep without Recover is replaced, not leaked.
        delete[] pSavedChains[b];
        pSavedChains[b] = nullptr;
        st.chains = 0;
        st.boxes.RemoveAll();
        if (!pChains[b] || maxChainIdx[b] < 0)
            continue;
        const int cap = maxChainIdx[b] + 1;
        pSavedChains[b] = new (std::nothrow) CHAIN_INFO[cap];
        if (!pSavedChains[b])
            continue;
        const int n = std::clamp(nChains[b], 0, cap);
        if (n > 0)
            std::memcpy(pSavedChains[b], pChains[b], static_cast<size_t>(n) * sizeof(CHAIN_INFO));
        st.chains = n;
        st.avSlope = AvSlope[b];
        st.contrastAv = ContrastAv[b];
        st.slopeWeight = SlopeWeight[b];
        st.negSlopes = nNegSlopes[b];
        st.posSlopes = nPosSlopes[b];

        const int spots = pSpots[b] ? std::clamp(nSpots[b], 0, maxSpotIdx[b] + 1) : 0;
        st.boxes.SetSize(spots);
        SavedSpotBox* boxes = st.boxes.GetData();
        for (int i = 0; i < spots; ++i) {
            const SPOT_INFO& sp = pSpots[b][i];
            boxes[i] = {sp.Left, sp.Right, sp.Top, sp.Bottom};
        }
    }
}

void CContours::Recover_Chains_Info() {
    for (int b = 0; b < kPlaneBuffers; ++b) {
        SavedChainState& st = savedChainState[b];
        if (!pSavedChains[b])
            continue;
        // The store may have been re-sized since the copy was made: restore only what both hold.
        if (pChains[b]) {
            const int n = std::min(st.chains, maxChainIdx[b] + 1);
            if (n > 0)
                std::memcpy(pChains[b], pSavedChains[b], static_cast<size_t>(n) * sizeof(CHAIN_INFO));
        }
        if (pSpots[b]) {
            const int n = std::min({st.boxes.count, nSpots[b], maxSpotIdx[b] + 1});
            const SavedSpotBox* boxes = st.boxes.GetData();
            for (int i = 0; i < n; ++i) {
                SPOT_INFO& sp = pSpots[b][i];
                sp.Left = boxes[i].Left;
                sp.Right = boxes[i].Right;
                sp.Top = boxes[i].Top;
                sp.Bottom = boxes[i].Bottom;
            }
        }
        AvSlope[b] = st.avSlope;
        ContrastAv[b] = st.contrastAv;
        SlopeWeight[b] = st.slopeWeight;
        nNegSlopes[b] = st.negSlopes;
        nPosSlopes[b] = st.posSlopes;

        delete[] pSavedChains[b];
        pSavedChains[b] = nullptr;
        st.chains = 0;
        st.boxes.RemoveAll();
    }
}

float CContours::Rotate_Chains_Info(float angle, int cx, int cy) {
    const float s = std::sin(angle), c = std::cos(angle);
    const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
    for (int b = 0; b < kPlaneBuffers; ++b) {
        if (!pSpots[b])
            continue;
        const int n = std::clamp(nSpots[b], 0, maxSpotIdx[b] + 1);
        for (int i = 0; i < n; ++i) {
            SPOT_INFO& sp = pSpots[b][i];
            const float l = sp.Left, r = sp.Right, t = sp.Top, bo = sp.Bottom;
            float ltX, ltY, lbX, lbY, rtX, rtY, rbX, rbY;
            Rotate_Point_2_Point(s, c, l, t, fcx, fcy, ltX, ltY);
            Rotate_Point_2_Point(s, c, l, bo, fcx, fcy, lbX, lbY);
            Rotate_Point_2_Point(s, c, r, t, fcx, fcy, rtX, rtY);
            Rotate_Point_2_Point(s, c, r, bo, fcx, fcy, rbX, rbY);
            // The turned points are clamped to the image, so the rounded values are never negative.
            sp.Left = static_cast<UINT16>(gvkmisc::round(std::min(ltX, lbX)));
            sp.Top = static_cast<UINT16>(gvkmisc::round(std::min(ltY, rtY)));
            sp.Right = static_cast<UINT16>(gvkmisc::round(std::max(rtX, rbX)));
            sp.Bottom = static_cast<UINT16>(gvkmisc::round(std::max(lbY, rbY)));
        }
        ReCalcChainsInfo(b, true);
    }
    return (AvSlope[0] + AvSlope[1] + AvSlope[2]) / 3.0f;
}
