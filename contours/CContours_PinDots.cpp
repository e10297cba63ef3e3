// Pin dots of dot-matrix print: isolated dark dots a few pixels wide found by a fixed probe of eight
// rays around every pixel, added as delimiter candidates or as small closed spots.
#include "CContours.h"

#include "ImageAccess.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>

namespace {

constexpr int kPinDotKind = 24;  // delimiter kind of a pin dot
constexpr UINT16 kPinSpot = 30;  // Kind of a spot added for a pin dot
constexpr int kMargin = 4;       // dot centres keep this far from the top and left edges
constexpr int kFarMargin = 6;    // ... and x <= width - 6, y <= height - 6
constexpr int kSkipAfterHit = 5; // the next centre tried after a dot; dots are 5 pixels wide
constexpr int kPreContrast = 10; // the pixels two steps along the axes are at least this much brighter

// Ray directions in image coordinates (y downward) with the mode of their test.
struct Ray {
    int dx, dy, mode;
};
constexpr Ray kRays[8] = {{0, 1, 3},  {1, 1, 2},   {1, 0, 1},  {1, -1, 1},
                          {0, -1, 1}, {-1, -1, 1}, {-1, 0, 1}, {-1, 1, 2}};

// How much steeper than d1 the ray must grow; not positive for d1 >= 50, so a lone pixel that dark
// against its ground passes on any flat ray.
inline int rise(int d1) {
    if (d1 < 10)
        return 2 * (20 - d1);
    if (d1 < 35)
        return 40 - d1;
    return (50 - d1) >> 1;
}

inline bool rayTest(int d1, int d2, int d3, int mode) {
    switch (mode) {
    case 1:
        return d1 >= 1 && (d2 - d1 >= rise(d1) || d3 - d1 >= rise(d1));
    case 2:
        return (d1 > 5 && d2 > d1 + 10) || (d1 > 19 && d2 > 19);
    default:
        return (d1 >= 1 && d2 - d1 >= rise(d1)) ||
               (d3 < d2 && ((d1 > 10 && d2 > 10) || (d1 >= 1 && d2 > 24)));
    }
}

// Pair tests of the earlier probe (d1 against one pixel at distance 2).
inline bool pairTest0(int d1, int dk, int mode) {
    switch (mode) {
    case 1:
        return d1 >= 1 && dk - d1 >= rise(d1);
    case 2:
        return (d1 >= 6 && dk > d1 + 10) || (d1 >= 20 && dk >= 20);
    default:
        return (d1 >= 11 && dk >= 11) || (d1 >= 1 && dk >= 26);
    }
}

// Byte offsets of the probe from the centre pixel, for one image's row step (bytes from a row to the
// row below it, negative for bottom-up storage).
struct Probe {
    int pre[4];      // two steps left, right, up, down
    int d1[8];       // ray pixel at distance 1
    int d2[8][3];    // distance 2: the pixel and the two neighbours its sample takes the minimum of
    int d3[8][3];    // distance 3, likewise
    int d2old[8][3]; // the earlier probe: three pixels around distance 2
};

Probe makeProbe(int rowStep) {
    auto off = [rowStep](int dx, int dy) { return dx + dy * rowStep; };
    Probe p{};
    p.pre[0] = off(-2, 0), p.pre[1] = off(2, 0), p.pre[2] = off(0, -2), p.pre[3] = off(0, 2);
    for (int r = 0; r < 8; ++r) {
        const int dx = kRays[r].dx, dy = kRays[r].dy;
        p.d1[r] = off(dx, dy);
        for (int dist = 2; dist <= 3; ++dist) {
            int* o = dist == 2 ? p.d2[r] : p.d3[r];
            const int x = dist * dx, y = dist * dy;
            o[0] = off(x, y);
            if (dx == 0) { // up and down: left and right neighbours
                o[1] = off(x - 1, y), o[2] = off(x + 1, y);
            } else if (dy == 0) { // left and right: above and below
                o[1] = off(x, y - 1), o[2] = off(x, y + 1);
            } else { // diagonals: one row further on, one column back
                o[1] = off(x, y + dy), o[2] = off(x - dx, y);
            }
        }
    }
    // The earlier probe's three pixels at distance 2, per ray in table order.
    static constexpr int kOld[8][3][2] = {{{-1, 2}, {0, 2}, {1, 2}},    {{1, 2}, {2, 2}, {2, 1}},
                                          {{2, 1}, {2, 0}, {2, -1}},    {{2, -1}, {2, -2}, {1, -2}},
                                          {{1, -2}, {0, -2}, {-1, -2}}, {{-1, -2}, {-2, -2}, {-2, -1}},
                                          {{-2, -1}, {-2, 0}, {-2, 1}}, {{-2, 1}, {-2, 2}, {-1, 2}}};
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 3; ++i)
            p.d2old[r][i] = off(kOld[r][i][0], kOld[r][i][1]);
    return p;
}

inline int minOf3(const BYTE* c, const int* o) {
    return std::min<int>(c[o[0]], std::min<int>(c[o[1]], c[o[2]]));
}

inline bool preTest(const BYTE* c, const Probe& p) {
    const int lim = c[0] + kPreContrast;
    return c[p.pre[0]] >= lim && c[p.pre[1]] >= lim && c[p.pre[2]] >= lim && c[p.pre[3]] >= lim;
}

inline bool isPinDot(const BYTE* c, const Probe& p) {
    const int v = c[0];
    for (int r = 0; r < 8; ++r) {
        if (!rayTest(c[p.d1[r]] - v, minOf3(c, p.d2[r]) - v, minOf3(c, p.d3[r]) - v, kRays[r].mode))
            return false;
    }
    return true;
}

inline bool isPinDot0(const BYTE* c, const Probe& p) {
    // Modes of the three pairs of each ray: the down ray all 3, the lower diagonals 2 toward the down ray.
    static constexpr int kModes[8][3] = {{3, 3, 3}, {2, 1, 1}, {1, 1, 1}, {1, 1, 1},
                                         {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 2}};
    const int v = c[0];
    for (int r = 0; r < 8; ++r) {
        const int d1 = c[p.d1[r]] - v;
        for (int i = 0; i < 3; ++i)
            if (!pairTest0(d1, c[p.d2old[r][i]] - v, kModes[r][i]))
                return false;
    }
    return true;
}

// Scans the dot centres of an 8-bit image and calls found(x, y) for each dot; returns the count.
template <bool Earlier, typename Found> int scanPinDots(CImage& img, Found&& found) {
    const int width = img.GetWidth(), height = img.GetHeight();
    if (width <= kMargin + kFarMargin || height <= kMargin + kFarMargin)
        return 0;
    quindle::imaging::RowTable<const BYTE> rows(img);
    const Probe probe = makeProbe(static_cast<int>(rows[1] - rows[0]));
    int count = 0;
    for (int y = kMargin; y <= height - kFarMargin; ++y) {
        const BYTE* const row = rows[y];
        for (int x = kMargin; x <= width - kFarMargin; ++x) {
            const BYTE* const c = row + x;
            if (!preTest(c, probe))
                continue;
            if (!(Earlier ? isPinDot0(c, probe) : isPinDot(c, probe)))
                continue;
            found(x, y);
            ++count;
            x += kSkipAfterHit - 1;
        }
    }
    return count;
}

// The ring of an added spot: 12 points around the centre, closed by returning to the first, so the path
// has 12 steps.
constexpr int kRing[13][2] = {{0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-1, -2}, {0, -2},
                              {1, -2}, {2, -1}, {2, 0},  {2, 1},  {1, 2},   {0, 2}};

// Adds the spot of a dot at (x, y) to the buffer while it has room; false when it has none.
SPOT_INFO* addPinSpot(CContours& store, int bufN, int x, int y) {
    if (store.nSpots[bufN] >= store.maxSpotIdx[bufN])
        return nullptr;
    int pts[2 * 13];
    for (int i = 0; i < 13; ++i) {
        const int px = x + kRing[i][0], py = y + kRing[i][1];
        pts[2 * i] = (px & 0xFFFF) | (py << 16);
        pts[2 * i + 1] = 0;
    }
    SPOT_INFO* s = store.AddChainFromCoords(bufN, store.nSpots[bufN], pts, 2 * 13, nullptr, 0);
    if (!s)
        return nullptr;
    s->Kind = kPinSpot;
    s->AvGrey = 60;
    s->GradAv = 60.0f;
    s->Level = 1;
    return s;
}

} // namespace

void CContours::FindAndAddPinDotsDelimiters(int bufN, CImage& img, bool bAsDelimiters) {
    static CStopWatch watch;
    watch.Start();
    if (!validBuf(bufN) || img.GetBitCount() != 8 || !quindle::imaging::hasByteRows(img))
        return;
    const int found = scanPinDots<false>(img, [&](int x, int y) {
        if (bAsDelimiters) {
            delimiters[bufN].Add(CAND_SPOT_INFO{-1, x - 2, y - 2, x + 2, y + 2, x, y, -1, kPinDotKind});
        } else if (pSpots[bufN]) {
            if (SPOT_INFO* s = addPinSpot(*this, bufN, x, y)) {
                s->EndLink = s->StartLink = -1;
                s->Flags = (s->Flags & ~SF_UPTAG) | SF_CLOSED | SF_OUTER | SF_TRACED | 0x10000u;
            }
        }
    });
    Trace("FindAndAddPinDotsDelimiters time = %7.4f - found %4d pinSpots\n", watch.ElapsedMicro() / 1000.0,
          found);
}

void CContours::FindAndAddPinDotsDelimiters_0(int bufN, CImage& img, bool bAsDelimiters) {
    if (!validBuf(bufN) || img.GetBitCount() != 8 || !quindle::imaging::hasByteRows(img))
        return;
    scanPinDots<true>(img, [&](int x, int y) {
        if (bAsDelimiters) {
            delimiters[bufN].Add(CAND_SPOT_INFO{-1, x - 2, y - 2, x + 2, y + 2, x, y, -1, kPinDotKind});
        } else if (pSpots[bufN]) {
            if (SPOT_INFO* s = addPinSpot(*this, bufN, x, y))
                s->Flags = (s->Flags & ~SF_UPTAG) | SF_CLOSED | SF_OUTER | 0x10000u;
        }
    });
}
