// Smaller edge recipes beside the drivers: the classic Canny chain (7-tap Gaussian, central differences,
// suppression by interpolation between neighbours, hysteresis between a low and a high threshold), two
// directional tracers that draw edges without storing spots, suppression by ring means and thinning.
#include "Canny.h"

#include "CannyWalk.h"
#include "ImageAccess.h"

#include "CContours.h"

#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <vector>

using quindle::imaging::RowTable;
using namespace quindle::imaging::canny_detail;

namespace {

// Compares width and height alone; bit depth is tested by the callers, and those that step both
// images by one pixel index also need equal spans.
bool sameSize(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// Histogram of the 8-bit magnitudes of the candidates of an edge image (same size and span).
void candidateHistogram8(const CImage& magnitude8, const CImage& edges, uint32_t* hist) {
    // hist is cleared here, so callers may pass an uninitialised array of 256 counters. The loop
    // takes its extent from the edge image, so the magnitude image must have been found to be of
    // the same size before.
    std::memset(hist, 0, 256 * sizeof(uint32_t));
    const RowTable<const BYTE> mRows(magnitude8), eRows(edges);
    const int w = edges.GetWidth();
    for (int y = 0; y < eRows.height(); ++y) {
        const BYTE* __restrict m = mRows[y];
        const BYTE* __restrict e = eRows[y];
        for (int x = 0; x < w; ++x)
            if (e[x] == Canny::kCandidate)
                ++hist[m[x]];
    }
}

// Bins from `from` to 255 whose 7 neighbours on each side (those inside 1..255) are all greater, traced
// with their running number; at most kMaxMinima are kept. Returns the first, or -1.
int traceMinima(const uint32_t* s, int from) {
    // The comparison is strict, so a flat valley yields no minimum: 9 5 5 9 has none, while 9 5 9
    // can have one. Bin 0 is never used as a neighbour, yet it can be a minimum itself when bins 1
    // to 7 all exceed it; a result of 0 is therefore valid, and callers must test for >= 0.
    int count = 0, first = -1;
    for (int i = std::max(from, 0); i <= 255 && count < Canny::kMaxMinima; ++i) {
        bool minimum = true;
        for (int k = 1; k <= 7 && minimum; ++k) {
            if (i + k <= 255)
                minimum = s[i + k] > s[i];
            // The lower side is read only while the upper side still holds, and it stops at bin 1,
            // so bins near either end are judged by fewer than 14 neighbours.
            if (minimum && i - k >= 1)
                minimum = s[i - k] > s[i];
        }
        if (!minimum)
            continue;
        Trace("Min: %2d = %3d(%d)\n", count, i, static_cast<int>(s[i]));
        if (first < 0)
            first = i;
        ++count;
    }
    return first;
}

// Every pixel below 255 becomes 0.
void keepEdges(CImage& edges) {
    // Runs last in a tracer: candidates that no walk reached are still in the image and would
    // otherwise pass as part of the result.
    const RowTable<BYTE> rows(edges);
    const int w = edges.GetWidth();
    for (int y = 0; y < rows.height(); ++y) {
        BYTE* __restrict e = rows[y];
        for (int x = 0; x < w; ++x)
            e[x] = e[x] == Canny::kEdge ? Canny::kEdge : 0;
    }
}

// The offset of NonMaxSuppress8 for direction bytes 0 to 17, as (dx, dy) with y downward.
constexpr int kNms8Step[18][2] = {{0, 0},  {0, 0},  {0, -1}, {0, -1}, {1, -1},  {1, -1},
                                  {1, 0},  {1, 0},  {1, 1},  {1, 1},  {0, 1},   {0, 1},
                                  {-1, 1}, {-1, 1}, {-1, 0}, {-1, 0}, {-1, -1}, {-1, -1}};

// The 8 neighbours of NonMaxSuppress8's tracer: 0 up, 1 up-right, 2 right, ... 7 up-left.
constexpr int kTrace8Step[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

} // namespace

// Smooths in place with a separable kernel, first along the rows into rowPass and then down the
// columns back into the image. The test written as !(sigma > 0) also turns away a NaN. On an early
// return the pixels are unchanged.
void Canny::GaussianSmooth(CImage& image, float sigma) {
    if (image.GetBitCount() != 8 || image.GetWidth() <= 0 || image.GetHeight() <= 0 || !(sigma > 0.0f))
        return;
    MakeGaussianKernel(sigma, 7);
    // The loops below have a fixed reach of 3 pixels, so any other kernel size is refused.
    if (m_nKernelSize != 7)
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    const RowTable<BYTE> rows(image);
    const size_t n = static_cast<size_t>(w);
    // The row pass goes to a separate, tightly packed buffer (w bytes per row, no span padding).
    // The column pass can therefore overwrite the image while still reading unsmoothed-by-column
    // values from the rows above.
    std::vector<BYTE> rowPass(n * static_cast<size_t>(h));
    int k[7];
    std::copy(m_Kernel, m_Kernel + 7, k);
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict src = rows[y];
        BYTE* __restrict dst = rowPass.data() + static_cast<size_t>(y) * n;
        // The copy supplies the three columns on each side where the kernel does not fit; with w
        // below 7 the inner loop is empty and the whole row stays as copied.
        std::memcpy(dst, src, n);
        for (int x = 3; x <= w - 4; ++x) {
            int sum = 0;
            for (int i = 0; i < 7; ++i)
                sum += k[i] * src[x - 3 + i];
            // The shift divides by 256, so weights that sum to 256 keep a flat area: 100 x 256 =
            // 25,600, and 25,600 >> 8 = 100. The min holds the result to 255 if the weights sum to
            // more.
            dst[x] = static_cast<BYTE>(std::min(sum >> 8, 255));
        }
    }
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict dst = rows[y];
        // The three rows at the top and bottom have no full column of seven and keep the result of
        // the row pass.
        if (y < 3 || y > h - 4) {
            std::memcpy(dst, rowPass.data() + static_cast<size_t>(y) * n, n);
            continue;
        }
        // base is the topmost of the seven rows, so k[3] falls on row y itself.
        const BYTE* base = rowPass.data() + static_cast<size_t>(y - 3) * n;
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int i = 0; i < 7; ++i)
                sum += k[i] * base[static_cast<size_t>(i) * n + x];
            dst[x] = static_cast<BYTE>(std::min(sum >> 8, 255));
        }
    }
}

// Fills the 8-bit magnitude and the two signed 16-bit components that NonMaxSuppressInterp takes.
// The outputs are reallocated before the source depth is tested, so a source that is not 8-bit
// still changes them. The loops skip the one-pixel border, where a neighbour would be missing.
void Canny::CentralGradient(CImage& source, CImage& magnitude8, CImage& gx16, CImage& gy16) {
    const int w = source.GetWidth(), h = source.GetHeight();
    if (w <= 0 || h <= 0 || !magnitude8.Reallocate(w, h, 8, 0) || !gx16.Reallocate(w, h, 16, 0) ||
        !gy16.Reallocate(w, h, 16, 0))
        return;
    if (source.GetBitCount() != 8)
        return;
    const RowTable<const BYTE> src(source);
    const RowTable<BYTE> mag(magnitude8);
    const RowTable<int16_t> gxr(gx16), gyr(gy16);
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* __restrict u = src[y - 1];
        const BYTE* __restrict c = src[y];
        const BYTE* __restrict d = src[y + 1];
        BYTE* __restrict m = mag[y];
        int16_t* __restrict gx = gxr[y];
        int16_t* __restrict gy = gyr[y];
        for (int x = 1; x <= w - 2; ++x) {
            // a grows to the right and b grows upward in the picture (row above minus row below),
            // each from -255 to 255. NonMaxSuppressInterp depends on these signs to choose its
            // sector.
            const int a = c[x + 1] - c[x - 1];
            const int b = u[x] - d[x];
            gx[x] = static_cast<int16_t>(a);
            gy[x] = static_cast<int16_t>(b);
            // (a^2 + b^2) / 2 is at most 65,025, inside the table.
            m[x] = m_MagTable[(a * a + b * b) >> 1];
        }
    }
}

// Marks a pixel when its magnitude peaks along the gradient. The gradient line passes between two
// neighbours on each side, so the value there is interpolated from an axis neighbour and a
// diagonal one. m1 belongs to the side the gradient comes from (darker), m2 to the side it points
// to (brighter); each is the interpolated value minus m, times a positive factor.
void Canny::NonMaxSuppressInterp(CImage& magnitude8, CImage& gx16, CImage& gy16, CImage& edges) {
    const int w = magnitude8.GetWidth(), h = magnitude8.GetHeight();
    if (w <= 0 || h <= 0 || !edges.Reallocate(w, h, 8, 0))
        return;
    if (magnitude8.GetBitCount() != 8 || gx16.GetBitCount() != 16 || gy16.GetBitCount() != 16 ||
        !sameSize(magnitude8, gx16) || !sameSize(magnitude8, gy16))
        return;
    const RowTable<const BYTE> mag(magnitude8);
    const RowTable<const int16_t> gxr(gx16), gyr(gy16);
    const RowTable<BYTE> out(edges);
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* up = mag[y - 1];
        const BYTE* mid = mag[y];
        const BYTE* dn = mag[y + 1];
        const int16_t* gxs = gxr[y];
        const int16_t* gys = gyr[y];
        BYTE* e = out[y];
        for (int x = 1; x <= w - 2; ++x) {
            const int mi = mid[x];
            // Besides saving work, this keeps the divisions by m below from dividing by zero.
            if (mi == 0)
                continue;
            const int gx = gxs[x], gy = gys[x];
            const float m = static_cast<float>(mi);
            // Dividing by m scales m1 and m2 by the same positive factor, so their signs, which
            // are all that is tested, do not depend on it.
            const float X = -static_cast<float>(gx) / m, Y = static_cast<float>(gy) / m;
            const float u = up[x], d = dn[x], l = mid[x - 1], r = mid[x + 1];
            const float ul = up[x - 1], ur = up[x + 1], dl = dn[x - 1], dr = dn[x + 1];
            float m1, m2;
            // The signs of gx and gy and the larger of the two pick one of eight sectors, and so
            // the neighbours to interpolate. Example: gx = -30, gy = -40, m = 50 give X = 0.6 and
            // Y = -0.8; with u = 40 and ur = 30, m1 = 10 x -0.8 + -10 x 0.6 = -14, so the pixel is
            // higher on that side.
            if (gx < 0) {
                if (gy < 0) {
                    if (-gx <= -gy) {
                        m1 = (m - u) * Y + (ur - u) * X;
                        m2 = (m - d) * Y + (dl - d) * X;
                    } else {
                        m1 = (r - ur) * Y + (r - m) * X;
                        m2 = (l - dl) * Y + (l - m) * X;
                    }
                } else if (-gx < gy) {
                    m1 = (d - m) * Y + (dr - d) * X;
                    m2 = (u - m) * Y + (ul - u) * X;
                } else {
                    m1 = (dr - r) * Y + (r - m) * X;
                    m2 = (ul - l) * Y + (l - m) * X;
                }
            } else if (gy < 0) {
                if (gx < -gy) {
                    m1 = (m - u) * Y + (u - ul) * X;
                    m2 = (m - d) * Y + (d - dr) * X;
                } else {
                    m1 = (l - ul) * Y + (m - l) * X;
                    m2 = (r - dr) * Y + (m - r) * X;
                }
            } else if (gx < gy) {
                m1 = (d - m) * Y + (d - dl) * X;
                m2 = (u - m) * Y + (u - ur) * X;
            } else {
                m1 = (dl - l) * Y + (m - l) * X;
                m2 = (ur - r) * Y + (m - r) * X;
            }
            // The unequal tests settle ties: of two equal pixels across an edge, the one on the
            // darker side has m2 = 0 and fails, the one on the brighter side has m1 = 0 and may
            // pass, so the ridge stays one pixel wide. A pixel with gx = gy = 0 has m2 = 0 and is
            // not marked.
            if (m1 <= 0.0f && m2 < 0.0f)
                e[x] = kCandidate;
        }
    }
}

// Floods from one pixel through the 8-connected candidates whose magnitude is above low, turning
// them into 255. The start pixel is not marked here: ApplyHysteresis does so before the call, or
// the flood could come back to it as a candidate.
void Canny::FollowEdges(CImage& magnitude8, CImage& edges, int index, int low) {
    const int w = edges.GetWidth(), h = edges.GetHeight(), span = edges.GetSpan();
    if (w < 3 || h < 3 || magnitude8.GetBitCount() != 8 || edges.GetBitCount() != 8 ||
        !sameSize(magnitude8, edges))
        return;
    // One index for both images: an offset into the pixel memory, whose rows run from the bottom of the
    // picture up.
    BYTE* edge = edges.GetBits();
    const BYTE* mag = magnitude8.GetBits();
    // Takes an index apart into stored row and column and accepts it only off the one-pixel
    // border, so that all eight neighbours of an accepted pixel are inside the image.
    auto inside = [&](int p) {
        const int r = p / span, x = p % span;
        return p >= 0 && r >= 1 && r <= h - 2 && x >= 1 && x <= w - 2;
    };
    if (!inside(index))
        return;
    // Clockwise from up in the picture; adding span moves up because stored rows run from the
    // bottom.
    const int offsets[8] = {span, span + 1, 1, 1 - span, -span, -span - 1, -1, span - 1};
    // An explicit stack: every pixel is pushed once, when it turns 255, so it never holds more than the
    // candidates of the image.
    std::vector<int> stack{index};
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        for (int k = 0; k < 8; ++k) {
            const int q = p + offsets[k];
            // Reading at q before inside(q) is allowed because p itself is off the border. low is
            // exclusive here, while high in ApplyHysteresis is inclusive: with 10 and 40, a
            // magnitude of 40 starts an edge, 11 extends one and 10 does not.
            if (edge[q] == kCandidate && mag[q] > low && inside(q)) {
                edge[q] = kEdge;
                stack.push_back(q);
            }
        }
    }
}

// Keeps the candidates connected to a strong one and clears the rest. edges must hold the
// candidates of a suppression step on the same magnitudes; it is changed in place.
void Canny::ApplyHysteresis(CImage& magnitude8, uint32_t* histogramOut, int low, int high, CImage& edges) {
    const int w = edges.GetWidth(), h = edges.GetHeight();
    if (w <= 0 || h <= 0 || edges.GetBitCount() != 8 || magnitude8.GetBitCount() != 8 ||
        !sameSize(magnitude8, edges))
        return;
    // Must come before the histogram and the walks: border candidates would be counted, though no
    // walk can take them.
    clearBorder(edges);
    uint32_t hist[256], smoothed[256] = {};
    candidateHistogram8(magnitude8, edges, hist);
    // Bins 0 and 255 lack a neighbour and stay 0. The integer division drops remainders, so a lone
    // count of 2 smooths to 0 in all three bins it touches.
    for (int i = 1; i <= 254; ++i)
        smoothed[i] = (hist[i - 1] + hist[i] + hist[i + 1]) / 3;
    for (int i = 0; i < std::min(low, 256); ++i)
        smoothed[i] = 0;
    if (histogramOut) {
        // Entries 1 to 254 are copied. Entry 0 is written only when low is at least 1, and entry
        // 255 only when low is above 255; otherwise both keep the caller's values.
        std::memcpy(histogramOut + 1, smoothed + 1, 254 * sizeof(uint32_t));
        for (int i = 0; i < std::min(low, 256); ++i)
            histogramOut[i] = 0;
    }
    // The return value is not used: the minima go to the trace output, and the thresholds remain
    // those passed in. Zeroed bins below low also bar the bins just above: with low = 10, bins 10
    // to 16 have bin 9 within reach, so 17 is the earliest minimum.
    traceMinima(smoothed, low);

    const RowTable<BYTE> eRows(edges);
    const RowTable<const BYTE> mRows(magnitude8);
    const BYTE* const memory = edges.GetBits();
    for (int y = 1; y <= h - 2; ++y) {
        BYTE* e = eRows[y];
        const BYTE* m = mRows[y];
        for (int x = 1; x <= w - 2; ++x) {
            // Each strong candidate is flooded before the scan moves on, so pixels already taken
            // read 255 here and do not start a second flood.
            if (e[x] == kCandidate && m[x] >= high) {
                e[x] = kEdge;
                // The index is counted from GetBits(), the same base FollowEdges adds it to.
                FollowEdges(magnitude8, edges, static_cast<int>(e + x - memory), low);
            }
        }
    }
    keepEdges(edges);
}

void Canny::ClassicCanny(CImage& source, float sigma, float low, float high, CImage& edges) {
    if (source.GetBitCount() != 8)
        return;
    GaussianSmooth(source, sigma);
    CImage magnitude, gx, gy;
    CentralGradient(source, magnitude, gx, gy);
    NonMaxSuppressInterp(magnitude, gx, gy, edges);
    uint32_t hist[256];
    ApplyHysteresis(magnitude, hist, static_cast<int>(low), static_cast<int>(high), edges);
}

// Like ClassicCanny, but with the image's own Smooth, Sobel gradients and fixed thresholds of 10
// and 40.
void Canny::SmoothedCanny(CImage& source, CImage& edges, uint32_t* histogramOut) {
    if (source.GetBitCount() != 8)
        return;
    source.Smooth();
    CImage magnitude, gx, gy;
    SobelMagAndComponents(source, magnitude, gx, gy);
    NonMaxSuppressInterp(magnitude, gx, gy, edges);
    ApplyHysteresis(magnitude, histogramOut, 10, 40, edges);
    // The caller's source is replaced by the gradient magnitudes, so it no longer holds the
    // picture on return.
    source = magnitude;
}

// Marks pixels that exceed the first differing value on both sides along their direction. Because
// equal neighbours are stepped over, a narrow plateau is marked in full: in 20 50 50 20 both 50s
// become candidates. edges is reallocated even when the format test then fails.
void Canny::NonMaxSuppress8(CImage& magnitude8, CImage& direction8, CImage& edges, int threshold) {
    const int w = magnitude8.GetWidth(), h = magnitude8.GetHeight();
    if (w <= 0 || h <= 0 || !edges.Reallocate(w, h, 8, 0))
        return;
    if (magnitude8.GetBitCount() != 8 || direction8.GetBitCount() != 8 || !sameSize(magnitude8, direction8))
        return;
    const RowTable<const BYTE> mag(magnitude8), dir(direction8);
    const RowTable<BYTE> out(edges);
    // Value at k steps along (dx, dy) from (x, y), or -1 outside the image.
    auto at = [&](int x, int y, int dx, int dy, int k) {
        const int nx = x + k * dx, ny = y + k * dy;
        return nx < 0 || nx >= w || ny < 0 || ny >= h ? -1 : static_cast<int>(mag[ny][nx]);
    };
    // The first value along (dx, dy) that differs from v, looking up to 3 steps; a step outside the image
    // ends the walk on the last value read.
    auto walk = [&](int x, int y, int dx, int dy, int v) {
        // The callers' loops stay two pixels off the border, so steps 1 and 2 are inside the image
        // and only step 3 can leave it.
        int a = at(x, y, dx, dy, 1);
        for (int k = 2; k <= 3 && a == v; ++k) {
            const int next = at(x, y, dx, dy, k);
            if (next < 0)
                break;
            a = next;
        }
        // If all steps read equal v, the result is v and the caller's strict comparison fails, so
        // a pixel with three equals on one side is not marked.
        return a;
    };
    for (int y = 2; y <= h - 3; ++y) {
        const BYTE* m = mag[y];
        const BYTE* dr = dir[y];
        BYTE* e = out[y];
        for (int x = 2; x <= w - 3; ++x) {
            const int v = m[x], d = dr[x];
            // Bytes above 17 have no offset and are never marked.
            if (v < threshold || d > 17)
                continue;
            // Bytes 0 and 1 have the step (0, 0): both walks read the pixel itself, return v, and
            // the pixel is not marked.
            const int dx = kNms8Step[d][0], dy = kNms8Step[d][1];
            if (v > walk(x, y, dx, dy, v) && v > walk(x, y, -dx, -dy, v))
                e[x] = kCandidate;
        }
    }
}

// Starts at candidates of at least the seed magnitude and follows each one way, from candidate to
// strongest candidate, until none is left. The seed level is the first minimum of the smoothed
// histogram, or defaultSeed when there is none.
void Canny::TraceEdges8(CImage& magnitude8, CImage& direction8, CImage& edges, uint32_t* histogramOut,
                        int defaultSeed) {
    const int w = edges.GetWidth(), h = edges.GetHeight();
    if (w <= 0 || h <= 0 || edges.GetBitCount() != 8 || magnitude8.GetBitCount() != 8 ||
        direction8.GetBitCount() != 8 || !sameSize(magnitude8, edges) || !sameSize(direction8, edges))
        return;
    clearBorder(edges);
    uint32_t hist[256], smoothed[256] = {};
    candidateHistogram8(magnitude8, edges, hist);
    for (int i = 1; i <= 254; ++i)
        smoothed[i] = (hist[i - 1] + hist[i] + hist[i + 1]) / 3;
    // Copies entries 0 to 254, of which entry 0 is 0; histogramOut needs room for 255 counters.
    if (histogramOut)
        std::memcpy(histogramOut, smoothed, 255 * sizeof(uint32_t));
    const int firstMinimum = traceMinima(smoothed, 0);
    // sum and bins average the non-empty smoothed counts, not the gradients, and serve the trace
    // line alone.
    long long sum = 0;
    int bins = 0;
    for (int i = 0; i < 256; ++i) {
        if (smoothed[i]) {
            sum += smoothed[i];
            ++bins;
        }
    }
    Trace("Average Grad = %d\n", bins ? static_cast<int>(sum / bins) : 0);
    const int seed = firstMinimum >= 0 ? firstMinimum : defaultSeed;

    const RowTable<BYTE> eRows(edges);
    const RowTable<const BYTE> mRows(magnitude8), dRows(direction8);
    // Raster order from the bottom row of the picture; candidates lie off the border.
    for (int y0 = h - 1; y0 >= 0; --y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (eRows[y0][x0] != kCandidate || mRows[y0][x0] < seed)
                continue;
            eRows[y0][x0] = kEdge;
            int x = x0, y = y0;
            // Each step turns one candidate into 255, so the loop must end. The seed level is not
            // applied to followed pixels: any candidate with a magnitude above 0 can extend the
            // edge.
            for (;;) {
                // The low three bits of the direction byte name the first of three successive
                // neighbours, wrapping at 8: 7 tries up-left, up and up-right. On equal magnitudes
                // the first one tried wins.
                const int c = dRows[y][x] & 7;
                int best = 0, bx = -1, by = -1;
                for (int k = 0; k < 3; ++k) {
                    const int nx = x + kTrace8Step[(c + k) & 7][0], ny = y + kTrace8Step[(c + k) & 7][1];
                    if (eRows[ny][nx] == kCandidate && mRows[ny][nx] > best) {
                        best = mRows[ny][nx];
                        bx = nx;
                        by = ny;
                    }
                }
                if (bx < 0)
                    break;
                x = bx;
                y = by;
                eRows[y][x] = kEdge;
            }
        }
    }
    keepEdges(edges);
}

// Smooths the source in place, then runs compass gradient, suppression and tracing. threshold
// limits which pixels become candidates; 32 is the seed level when the histogram has no minimum.
void Canny::DirectionalCanny8(CImage& source, CImage& magnitude, CImage& edges, int /*buffer*/,
                              uint32_t* histogramOut, int threshold) {
    if (source.GetBitCount() != 8)
        return;
    source.Smooth();
    CImage direction;
    GradImgCompass3(source, magnitude, direction);
    NonMaxSuppress8(magnitude, direction, edges, threshold);
    TraceEdges8(magnitude, direction, edges, histogramOut, 32);
}

// Traces chains of at least five points through the 16-code directions, each from a seed in two
// halves by walkHalf. The pixels are marked in the edge image, but no points are handed on: the
// two lists serve only to find the ends and to undo short chains.
void Canny::TraceEdges16(CImage& magnitude16, CImage& direction16, CImage& edges, uint32_t* histogramOut) {
    EdgeMaps maps;
    if (!maps.bind(magnitude16, direction16, edges))
        return;
    m_nPixelCount = maps.width * maps.height;
    clearBorder(edges);
    {
        // The block releases both histograms before the tracing begins.
        std::vector<uint32_t> hist(kHistBins), smoothed(kHistBins);
        candidateHistogram(maps, hist.data());
        FindEdgeThreshold(hist.data(), smoothed.data(), kThresholdBins);
        if (histogramOut)
            std::memcpy(histogramOut, smoothed.data(), 256 * sizeof(uint32_t));
    }
    // Read after FindEdgeThreshold has been given this image's histogram.
    const int threshold = m_nEdgeThreshold;
    // Both lists are allocated once and reused for every seed by resetting count. For 640 x 480
    // each has room for 11,200 points, and a half that fills its list stops there.
    const int room = 10 * (maps.width + maps.height);
    PointList fwd(room), back(room);
    for (int r = 0; r < maps.height; ++r) {
        const int y = maps.height - 1 - r;
        for (int x = 0; x < maps.width; ++x) {
            const int p = r * maps.span + x;
            if (maps.edge[p] != kCandidate || maps.mag[p] < threshold)
                continue;
            fwd.count = back.count = 0;
            // The seed is entry 0 of the forward list and is absent from the backward one, so n
            // equals the two counts together.
            fwd.push(x, y, p);
            // Marked before the walks, which take only candidates, so neither half can run through
            // the seed again.
            maps.edge[p] = kChainStart;
            int n = 1;
            long long sum = 0;
            // walkHalf takes x, y and p by value, so the backward half below starts from the seed
            // again, while n carries on counting.
            walkHalf<false, false>(maps, fwd, 0, n, sum, x, y, p, x, y);
            // With no forward step the last entry is the seed itself, whose start mark must not be
            // overwritten.
            if (fwd.count > 1)
                maps.edge[fwd.index(fwd.count - 1)] = kChainEnd;
            walkHalf<false, false>(maps, back, 8, n, sum, x, y, p, x, y);
            // A chain of 4 points is erased, one of 5 stays. Erased pixels become 0 rather than
            // candidates, so later seeds cannot pick them up again.
            if (n < 5) {
                for (int i = 0; i < fwd.count; ++i)
                    maps.edge[fwd.index(i)] = 0;
                for (int i = 0; i < back.count; ++i)
                    maps.edge[back.index(i)] = 0;
            } else if (back.count > 0) {
                // When both halves moved, both ends carry kChainEnd and kChainStart lies inside
                // the chain.
                maps.edge[back.index(back.count - 1)] = kChainEnd;
            }
        }
    }
    // keepEdges would not do here: it would erase the start and end marks, which are not 255.
    finishEdgeImage(edges, maps);
}

// A buffer outside 0 to 2 means suppression without tracing: edges then holds the untraced
// candidates, and histogramOut is not written.
void Canny::DirectionalCanny16(CImage& source, CImage& magnitude, CImage& edges, int buffer,
                               uint32_t* histogramOut, int threshold) {
    const bool tracing = buffer >= 0 && buffer <= 2;
    // Must precede the uses of buffer below, which index m_RepeatKeys; a call without tracing thus
    // clears the lines and the repeat key of buffer 0.
    if (!tracing)
        buffer = 0;
    if (m_pContours)
        m_pContours->Clear_V_Lines(buffer);
    // The buffer's lines are gone: a repeat of the last main run into it no longer holds.
    m_RepeatKeys[buffer].width = m_RepeatKeys[buffer].height = -1;
    source.Smooth();
    CImage direction;
    GradMagDir4x4(source, magnitude, direction);
    NonMaxSuppress16Plain(magnitude, direction, edges, threshold);
    if (tracing)
        TraceEdges16(magnitude, direction, edges, histogramOut);
}

// Turns the ring steps into pixel offsets for one span, counted in 16-bit values, and redoes them
// only when the span changes.
void Canny::InitRingOffsets(int span16) {
    if (span16 != m_nRingSpan) {
        for (auto& rings : m_Rings)
            for (NMS_RING& ring : rings)
                for (int i = 0; i < 2; ++i)
                    ring.offset[i] = ring.step[i][0] - ring.step[i][1] * span16;
        m_nRingSpan = span16;
    }
    InitNmsOffsets(span16);
}

// Marks a pixel when the ring means fall away from it on both sides of its direction or of one of
// the two adjacent codes.
void Canny::NonMaxSuppressRings(CImage& magnitude16, CImage& direction16, CImage& edges, int threshold) {
    const int w = magnitude16.GetWidth(), h = magnitude16.GetHeight();
    if (w <= 0 || h <= 0 || !edges.Reallocate(w, h, 8, 0))
        return;
    if (magnitude16.GetBitCount() != 16 || direction16.GetBitCount() != 8 ||
        !sameSize(magnitude16, direction16))
        return;
    InitRingOffsets(magnitude16.GetSpan() / 2);
    const RowTable<const uint16_t> mag(magnitude16);
    const RowTable<const BYTE> dir(direction16);
    const RowTable<BYTE> out(edges);

    // Mean of ring `ring` of code e at (x, y): -1 for an empty ring, -2 for one that leaves the image.
    auto ringMean = [&](int x, int y, int e, int ring) {
        const NMS_RING& rg = m_Rings[e][ring];
        if (rg.count == 0)
            return -1;
        int sum = 0;
        for (int i = 0; i < rg.count; ++i) {
            const int nx = x + rg.step[i][0], ny = y + rg.step[i][1];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                return -2;
            sum += mag[ny][nx];
        }
        // The mean is cut to an integer, so 100 and 101 give 100, which counts as equal to a
        // centre of 100.
        return sum / rg.count;
    };
    // True when the rings of e, from the nearest, end below m before any lies above it (equal rings are
    // passed over); an empty ring or one that leaves the image ends the try.
    auto falls = [&](int x, int y, int e, int m) {
        for (int ring = 0; ring < kRings; ++ring) {
            const int mean = ringMean(x, y, e, ring);
            // Both negative codes of ringMean end the try here. With m = 100, means of 100 then 90
            // succeed, while 100 then 105 fail; rings that all equal m fail as well.
            if (mean < 0 || mean > m)
                return false;
            if (mean < m)
                return true;
        }
        return false;
    };
    for (int y = 2; y <= h - 3; ++y) {
        const uint16_t* mr = mag[y];
        const BYTE* dr = dir[y];
        BYTE* e = out[y];
        for (int x = 2; x <= w - 3; ++x) {
            const int m = mr[x], d = dr[x];
            if (m < threshold || d >= kDirections)
                continue;
            // The code itself comes first, then its neighbours with wrap-around: 0 tries 0, 15 and
            // 1. Both opposite sides must fall for the same code; one side from each of two codes
            // is not enough.
            for (const int e0 : {d, (d + 15) & 15, (d + 1) & 15}) {
                if (falls(x, y, e0, m) && falls(x, y, (e0 + 8) & 15, m)) {
                    e[x] = kCandidate;
                    break;
                }
            }
        }
    }
}

// Thins shapes of pixels above 100 in place, in at most 16 passes. Each pass first judges every
// pixel against the unchanged image and only then deletes, so the result does not depend on scan
// order.
void Canny::ThinEdges(CImage& image) {
    if (image.GetBitCount() != 8)
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 5 || h < 5)
        return;
    const RowTable<BYTE> rows(image);
    const size_t n = static_cast<size_t>(w);
    std::vector<BYTE> work(n * static_cast<size_t>(h));
    auto set = [&](int x, int y) { return rows[y][x] > 100; };
    // Neighbour order: up, up-right, right, down-right, down, down-left, left, up-left.
    constexpr int kRing[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    // Counts the steps from unset to set around the closed ring, which is the number of separate
    // runs of set neighbours; a ring all set or all unset gives 0.
    auto transitions = [](const bool* v) {
        int t = 0;
        for (int i = 0; i < 8; ++i)
            t += !v[i] && v[(i + 1) & 7];
        return t;
    };
    for (int pass = 0; pass < 16; ++pass) {
        std::fill(work.begin(), work.end(), 0);
        // The margin of two keeps the second ring inside the image. Pixels in the outer two rows
        // and columns are read as neighbours but not deleted.
        for (int y = 2; y <= h - 3; ++y) {
            for (int x = 2; x <= w - 3; ++x) {
                if (!set(x, y))
                    continue;
                bool nb[8];
                int count = 0;
                for (int i = 0; i < 8; ++i)
                    count += nb[i] = set(x + kRing[i][0], y + kRing[i][1]);
                // Bit 1 stands for the first ring and bit 2 for the second; both are needed for
                // deletion. An isolated pixel gets both at once. A line end (count 1) and inner
                // pixels (7 or 8) get none and stay.
                int flag = count == 0 ? 3 : (count >= 2 && count <= 6 ? 1 : 0);
                // A single run of neighbours stays joined without the pixel; two runs, as in the
                // middle of a thin line, would be parted.
                if (flag != 0 && transitions(nb) == 1) {
                    // Second ring: two steps away on the axes, the diagonal neighbours on the diagonals.
                    bool far[8];
                    int farSet = 0;
                    for (int i = 0; i < 8; ++i) {
                        const int k = (i & 1) ? 1 : 2;
                        farSet += far[i] = set(x + k * kRing[i][0], y + k * kRing[i][1]);
                    }
                    // Protects lines two pixels thick, whose rows would otherwise both go in one
                    // pass: on the axis across the line the second step is unset, which splits the
                    // ring into two runs. In a line three thick the outer rows pass and the middle
                    // one, with 8 neighbours, remains.
                    if (transitions(far) == 1 && farSet >= 3)
                        flag |= 2;
                }
                // At most 8 x 16 = 128, so it fits a byte; the deletion below reads just the two
                // flag bits.
                work[static_cast<size_t>(y) * n + x] = static_cast<BYTE>(count * 16 + flag);
            }
        }
        bool changed = false;
        for (int y = 1; y <= h - 2; ++y) {
            for (int x = 1; x <= w - 2; ++x) {
                if ((work[static_cast<size_t>(y) * n + x] & 3) == 3) {
                    // 32 is below the limit of set(), so the pixel counts as empty in the next
                    // pass.
                    rows[y][x] = 32;
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
}
