// Path coordinates of a contour around a point: the first traced spot of a contour-store buffer whose
// path passes through the point gives a window of its path coordinates centred there, with the point's
// fitted slope values and direction.
#include "QuindleColour.h"

#include "CChains.h"
#include "CContours.h"
#include "EntryGuard.h"

#include <climits>
#include <cmath>

namespace {

// The grid size the chain object is made for; the path buffer grows with the path, whatever the image.
constexpr int kChainsWidth = 1024;
constexpr int kChainsHeight = 512;

int roundCoord(float v) {
    return static_cast<int>(std::trunc(v + 0.5f));
}

int locateAndGetPathCoords(int buf, int x, int y, int half, int* xs, int* ys, float* slopesA, float* slopesB,
                           float& angle, float& tangent) {
    angle = 0;
    tangent = 0;
    if (buf < 0 || buf >= CContours::kBuffers || half < 0 || half > (INT_MAX - 1) / 2 || !xs || !ys ||
        !slopesA || !slopesB)
        return 0;
    SPOT_INFO* spots = mainContours.pSpots[buf];
    const int nSpots = mainContours.nSpots[buf];
    if (!spots || nSpots <= 0)
        return 0;
    const int window = 2 * half + 1;
    CChains chains(kChainsWidth, kChainsHeight);
    for (int s = 0; s < nSpots; ++s) {
        if (!(spots[s].Flags & SF_TRACED))
            continue;
        int total = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        mainContours.Get_Spot_RectParams(spots, s, total, x0, y0, x1, y1);
        if (x < x0 || x > x1 || y < y0 || y > y1)
            continue;
        int n = 0;
        chains.Path2Coords(spots, s, n);
        if (n < window)
            return 0;
        chains.Set_VectorLength(n);
        chains.m_bClosedPath = 1;
        chains.CalcPathSlopsK4_N3(spots, s, n);
        const CHAIN_COORD_PARAMS* pts = chains.GetChainsParRef();
        int k = 0;
        while (k < n && (roundCoord(pts[k].x) != x || roundCoord(pts[k].y) != y))
            ++k;
        if (k == n)
            continue;
        // The path is closed: the window wraps around its start.
        for (int j = -half; j <= half; ++j) {
            const CHAIN_COORD_PARAMS& p = pts[((k + j) % n + n) % n];
            xs[half + j] = roundCoord(p.x);
            ys[half + j] = roundCoord(p.y);
        }
        for (int i = 0; i < 4; ++i) {
            slopesA[i] = pts[k].xFit[i];
            slopesB[i] = pts[k].yFit[i];
        }
        angle = pts[k].ang;
        tangent = std::tan(angle * 0.017453292f);
        return window;
    }
    return 0;
}

} // namespace

int LocateAndGetPathCoords(int buf, int x, int y, int half, int* xs, int* ys, float* slopesA, float* slopesB,
                           float& angle, float& tangent) {
    return QUINDLE_GUARDED_ENTRY("LocateAndGetPathCoords", 0, [&] {
        return locateAndGetPathCoords(buf, x, y, half, xs, ys, slopesA, slopesB, angle, tangent);
    });
}
