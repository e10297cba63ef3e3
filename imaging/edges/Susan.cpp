// SUSAN operators: the brightness similarity table, the circular mask, the USAN response, the edge
// detector with its centre-of-gravity and second-moment edge directions, the edge drawing and the
// structure-preserving smoothing.
#include "Susan.h"

#include "GvkMisc.h"
#include "ImageAccess.h"
#include "InitOrder.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

// Measures how closely the neighbours of a pixel resemble it in brightness and turns the sums into
// a mask image, an edge map or smoothing weights. MaskImage, EdgeImage and Smoothing each fill the
// brightness table for their own exponent, then run PrincipleMask, Edges followed by EdgeDraw, or
// a window loop of their own. The table and the circular mask are members rebuilt only when their
// parameters change, so calls on one object share them and must not overlap. PrincipleMask and
// Edges read whatever was set up last.
Susan g_Susan QUINDLE_INIT_ORDER(QUINDLE_ORDER_SUSAN);

namespace {

// The 37-pixel circular mask of the edge detector: rows dy = -3..3 of 3, 5, 7, 7, 7, 5 and 3 pixels; the
// centre is left out (it adds the constant 100).
struct MaskPoint {
    int dx, dy;
};
constexpr int kEdgeMaskPoints = 36;
// Edges uses this fixed table whatever radius MakeCircularMask was given. The points are symmetric
// about the centre, so on flat brightness the first moments cancel to zero and the area reaches
// its maximum, 36 x 100 + 100 = 3700.
constexpr MaskPoint kEdgeMask[kEdgeMaskPoints] = {
    {-1, -3}, {0, -3},  {1, -3},                                      //
    {-2, -2}, {-1, -2}, {0, -2},  {1, -2}, {2, -2},                   //
    {-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {3, -1}, //
    {-3, 0},  {-2, 0},  {-1, 0},  {1, 0},  {2, 0},  {3, 0},           //
    {-3, 1},  {-2, 1},  {-1, 1},  {0, 1},  {1, 1},  {2, 1},  {3, 1},  //
    {-2, 2},  {-1, 2},  {0, 2},   {1, 2},  {2, 2},                    //
    {-1, 3},  {0, 3},   {1, 3},
};

bool sameSize(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// Memory offsets of mask points from a pixel's address: the signed row step says which way rows run.
template <typename Points> void memoryOffsets(const Points& points, int n, int rowStep, int* out) {
    // With a row step of -100, the point (-1, -3) gives -3 x -100 - 1 = 299.
    for (int i = 0; i < n; ++i)
        out[i] = points[i].dy * rowStep + points[i].dx;
}

} // namespace

Susan::Susan() {
    // Until SetupBrightnessLut fills the table, every neighbour counts as wholly unlike the
    // centre.
    std::fill(std::begin(m_brightness), std::end(m_brightness), BYTE{0});
}

Susan::~Susan() = default;

// Fills the table with 100 exp(-|(d / t)^form|), cut to an integer, for a brightness difference d.
// A larger form makes the fall steeper around |d| = t: with t = 20 and form 6, d = 10 gives 98, d
// = 20 gives 36 and d = 40 gives 0.
void Susan::SetupBrightnessLut(float t, float form, int third) {
    if (t == m_lutT && form == m_lutForm && third == m_lutThird)
        return;
    m_lutT = t;
    m_lutForm = form;
    m_lutThird = third;
    // Entry d + 256 holds difference d, so readers point at the middle entry and index it with a
    // signed difference; byte differences stay within -255..255.
    for (int d = -256; d <= 256; ++d) {
        const float ratio = static_cast<float>(d) / t;
        // The absolute value keeps the table symmetric for odd exponents such as the 3 used by
        // EdgeImage, where a negative difference has a negative power.
        const float power = std::fabs(std::pow(ratio, form));
        m_brightness[d + 256] = static_cast<BYTE>(static_cast<int>(100.0f * std::exp(-power)));
    }
}

void Susan::MakeCircularMask(float radius, int span) {
    // A radius below 1, or one that is not a number, becomes 1, because std::max returns its first
    // argument when the comparison is false.
    const float r = std::max(1.0f, radius);
    if (r == m_maskRadius && span == m_maskSpan)
        return;
    m_maskRadius = r;
    m_maskSpan = span;
    ++m_nMaskBuilds;

    std::vector<std::pair<int, int>> points; // (dy, dx)
    for (int k = 0;; ++k) {
        // Circles grow in tenths of a pixel from 1.0. Computing each radius from the integer k
        // avoids accumulated rounding, so a radius given in tenths, such as 3.4, still includes
        // its own outermost circle.
        const float rho = static_cast<float>(10 + k) / 10.0f;
        if (rho > r)
            break;
        for (int step = 0; step < 180; ++step) {
            // The factor is two degrees in radians, so 180 steps make a full turn.
            const double a = step * 0.034906585;
            const int dx = gvkmisc::round(std::cos(a) * rho);
            const int dy = gvkmisc::round(std::sin(a) * rho);
            if (dx != 0 || dy != 0)
                points.emplace_back(dy, dx);
        }
    }
    // Neighbouring angles and circles hit the same pixel many times; sorting brings the repeats
    // together for unique, so that no neighbour is weighed twice. It also puts the points in row
    // order, and the cap below therefore drops points from the last rows first.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    m_nMaskPoints = std::min(static_cast<int>(points.size()), kMaxMaskPoints);
    for (int i = 0; i < m_nMaskPoints; ++i) {
        m_maskDy[i] = points[static_cast<size_t>(i)].first;
        m_maskDx[i] = points[static_cast<size_t>(i)].second;
        m_maskOffset[i] = m_maskDy[i] * span + m_maskDx[i];
    }
}

// Needs the mask and the brightness table set up beforehand, and an out image distinct from image,
// since out is cleared before the input is read. A size or depth mismatch leaves out untouched.
void Susan::PrincipleMask(CImage& image, CImage& out) {
    if (!hasPixels(image, 8) || out.GetBitCount() != 8 || !sameSize(image, out))
        return;
    out.Set(0);
    const int w = image.GetWidth(), h = image.GetHeight();
    const int n = m_nMaskPoints;
    // The threshold is 71.6 % of the largest possible area, and the divisor scales the response
    // into a byte. For 8 mask points, maxNo is 644 and the divisor 3, so the strongest response is
    // (644 - 100) / 3 = 181.
    const int maxNo = static_cast<int>(static_cast<float>(100 * n + 100) * 0.716f);
    const int divisor = std::max(1, static_cast<int>(static_cast<float>(maxNo) / 256.0f + 0.99f));
    // The margin covers the farthest mask point as well as the rounded radius, so no offset leaves
    // the image; pixels in the margin stay 0.
    int reach = gvkmisc::round(m_maskRadius);
    for (int i = 0; i < n; ++i)
        reach = std::max({reach, std::abs(m_maskDx[i]), std::abs(m_maskDy[i])});

    int rowStep = 0;
    image.GetPtrXY(0, 0, &rowStep);
    struct Pt {
        int dx, dy;
    };
    std::vector<Pt> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pts[static_cast<size_t>(i)] = Pt{m_maskDx[i], m_maskDy[i]};
    std::vector<int> offsets(static_cast<size_t>(n));
    memoryOffsets(pts, n, rowStep, offsets.data());

    const BYTE* lut = m_brightness + 256;
    const RowTable<const BYTE> in(image);
    const RowTable<BYTE> res(out);
    for (int y = reach; y < h - reach; ++y) {
        const BYTE* row = in[y];
        BYTE* o = res[y];
        for (int x = reach; x < w - reach; ++x) {
            const BYTE* p = row + x;
            const int c = *p;
            int u = 100;
            for (int i = 0; i < n; ++i)
                u += lut[c - p[offsets[static_cast<size_t>(i)]]];
            if (u < maxNo)
                o[x] = static_cast<BYTE>((maxNo - u) / divisor);
        }
    }
}

// Writes the raw response to response16 and an edge code to mid: 100 for no edge, 1 for a maximum
// found by centre of gravity, 2 for one found by second moments. EdgeDraw relies on edge codes
// being below 8. The brightness table must be ready.
void Susan::Edges(CImage& image, CImage& response16, CImage& mid, int maxNo) {
    if (!hasPixels(image, 8))
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    response16.Reallocate(w, h, 16, 0);
    mid.Reallocate(w, h, 8, 0);
    mid.Set(100);

    int rowStep = 0;
    image.GetPtrXY(0, 0, &rowStep);
    int offsets[kEdgeMaskPoints];
    memoryOffsets(kEdgeMask, kEdgeMaskPoints, rowStep, offsets);
    const BYTE* lut = m_brightness + 256;
    const RowTable<const BYTE> in(image);
    const RowTable<uint16_t> r(response16);
    const RowTable<BYTE> codes(mid);

    // USAN area of every pixel three or more from the border; the response is what it falls short of
    // the geometric threshold by.
    for (int y = 3; y < h - 3; ++y) {
        const BYTE* row = in[y];
        uint16_t* out = r[y];
        for (int x = 3; x < w - 3; ++x) {
            const BYTE* p = row + x;
            const int c = *p;
            int n = 100;
            for (int i = 0; i < kEdgeMaskPoints; ++i)
                n += lut[c - p[offsets[i]]];
            if (n <= maxNo)
                out[x] = static_cast<uint16_t>(maxNo - n);
        }
    }

    // A response is an edge when it is a maximum across the edge: two neighbours each way along the
    // direction (a rows, b columns), strictly greater than the forward ones.
    auto isMaximum = [&](int y, int x, int m, int a, int b) {
        // The uneven comparisons thin plateaus: of two equal responses side by side, only the one
        // farther forward passes.
        return m > r[y + a][x + b] && m >= r[y - a][x - b] && m > r[y + 2 * a][x + 2 * b] &&
               m >= r[y - 2 * a][x - 2 * b];
    };
    // Starting at 4 keeps the two-pixel look to either side inside the image; the outer responses
    // it may read there are the zeros of the border.
    for (int y = 4; y < h - 4; ++y) {
        const BYTE* row = in[y];
        for (int x = 4; x < w - 4; ++x) {
            const int m = r[y][x];
            if (m <= 0)
                continue;
            // Recovers the area from the stored response, which is exact because only positive
            // responses get here.
            const int n = maxNo - m;
            const BYTE* p = row + x;
            const int c = *p;
            bool symmetry = true;
            if (n > 600) {
                // A large USAN: its centre of gravity lies off the nucleus, away from the edge.
                int gx = 0, gy = 0;
                for (int i = 0; i < kEdgeMaskPoints; ++i) {
                    const int v = lut[c - p[offsets[i]]];
                    gx += kEdgeMask[i].dx * v;
                    gy += kEdgeMask[i].dy * v;
                }
                const float z = std::sqrt(static_cast<float>(gx * gx + gy * gy));
                // z / n is the distance of the centre of gravity from the pixel, so this asks for
                // more than 0.9 pixel. Beside a straight vertical step with only columns dx >= 0
                // alike, n = 2200 and gx = 2600, a distance of 1.18, so it passes. On a one-pixel
                // vertical line n = 700 but the moments cancel, and the second-moment branch takes
                // over.
                if (z > 0.9 * static_cast<float>(n)) {
                    symmetry = false;
                    float ratio = gx == 0 ? 1000000.0f : static_cast<float>(gy) / static_cast<float>(gx);
                    int sign = 1;
                    if (ratio < 0) {
                        ratio = -ratio;
                        sign = -1;
                    }
                    int a, b;
                    if (ratio < 0.5f) {
                        a = 0; // vertical edge
                        b = 1;
                    } else if (ratio > 2.0f) {
                        a = 1; // horizontal edge
                        b = 0;
                    } else {
                        a = sign > 0 ? 1 : -1;
                        b = 1;
                    }
                    if (isMaximum(y, x, m, a, b))
                        codes[y][x] = 1;
                }
            }
            if (symmetry) {
                // A thin USAN (a line or a band): its second moments give the direction along it.
                int sxx = 0, syy = 0, sxy = 0;
                for (int i = 0; i < kEdgeMaskPoints; ++i) {
                    const int v = lut[c - p[offsets[i]]];
                    const int dx = kEdgeMask[i].dx, dy = kEdgeMask[i].dy;
                    sxx += dx * dx * v;
                    syy += dy * dy * v;
                    sxy += dx * dy * v;
                }
                // Small sxx against syy means the similar pixels run vertically, so neighbours are
                // compared across columns. An isolated pixel has both sums 0 and takes the large
                // ratio, hence the comparison across rows.
                const float ratio = syy == 0 ? 1000000.0f : static_cast<float>(sxx) / static_cast<float>(syy);
                int a, b;
                if (ratio < 0.5f) {
                    a = 0;
                    b = 1;
                } else if (ratio > 2.0f) {
                    a = 1;
                    b = 0;
                } else {
                    // The sign is opposite to the centre-of-gravity case: sxy describes the
                    // direction along the line, and the comparison has to run across it.
                    a = sxy > 0 ? -1 : 1;
                    b = 1;
                }
                if (isMaximum(y, x, m, a, b))
                    codes[y][x] = 2;
            }
        }
    }
}

// Blackens edge pixels in image and leaves the rest as it was, except that mode 0 first whitens
// the eight neighbours of each edge pixel.
void Susan::EdgeDraw(CImage& image, CImage& mid, int drawingMode) {
    if (!hasPixels(image, 8) || mid.GetBitCount() != 8 || !sameSize(image, mid))
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    const RowTable<BYTE> img(image);
    const RowTable<const BYTE> codes(mid);
    if (drawingMode == 0) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (codes[y][x] >= 8)
                    continue;
                for (int j = std::max(0, y - 1); j <= std::min(h - 1, y + 1); ++j)
                    for (int i = std::max(0, x - 1); i <= std::min(w - 1, x + 1); ++i)
                        if (i != x || j != y)
                            img[j][i] = 255;
            }
        }
    }
    // A separate pass after the white surrounds, otherwise the surround of one edge pixel would
    // erase its neighbour on the same edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (codes[y][x] < 8)
                img[y][x] = 0;
}

// Leaves the centre out, so an outlier cannot vote for itself. With eight values the median is the
// mean of the fourth and fifth, rounded down: 20 and 31 give 25. Column x needs a neighbour on
// both sides.
int Susan::Median8(const BYTE* above, const BYTE* row, const BYTE* below, int x) {
    int p[8] = {above[x - 1], above[x],     above[x + 1], row[x - 1],
                row[x + 1],   below[x - 1], below[x],     below[x + 1]};
    std::sort(p, p + 8);
    return (p[3] + p[4]) / 2;
}

// Replaces each pixel by the mean of its neighbours, weighted by distance and by brightness
// similarity, so values across a strong edge hardly mix. Refused parameters leave the image
// unchanged, though the shared brightness table has already been replaced.
void Susan::Smoothing(CImage& image, int t, bool threeByThree, float dt) {
    if (!hasPixels(image, 8))
        return;
    SetupBrightnessLut(static_cast<float>(t), 2.0f, 0);
    // A distance of 0 or less (or not a number) has no Gaussian: nothing to smooth with.
    if (!threeByThree && !(dt > 0.0f))
        return;
    if (dt > 15.0f) {
        Trace("Distance_thresh (%f) too big for integer arithmetic.\n", static_cast<double>(dt));
        Trace("Either reduce it to lt 15 or recompile with variable \"total\"\n");
        Trace("as a float: see top \"defines\" section.\n");
        return;
    }
    // A dt of 4 gives a reach of 7 and a 15 x 15 window, the largest that is summed in 32 bits.
    const int reach = threeByThree ? 1 : 1 + static_cast<int>(1.5f * dt);
    const int w = image.GetWidth(), h = image.GetHeight();
    if (2 * reach + 1 > w || 2 * reach + 1 > h) {
        Trace("Mask size (1.5*distance_thresh+1=%d) too big for image (%dx%d).\n", reach, w, h);
        return;
    }

    // Spatial weights over the window; the 3 x 3 variant weighs every position alike.
    const int side = 2 * reach + 1;
    std::vector<int> weights(static_cast<size_t>(side * side));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            // With threeByThree, dt may be 0 and e not a number; it is then never converted,
            // because the weight is simply 1.
            const float e = std::exp(-static_cast<float>(dx * dx + dy * dy) / (dt * dt));
            weights[static_cast<size_t>((dy + reach) * side + dx + reach)] =
                threeByThree ? 1 : static_cast<int>(100.0f * e + 0.5f);
        }
    }
    const int centreWeight = weights[static_cast<size_t>(reach * side + reach)] * Brightness(0);

    // The stored row is span bytes long; the window runs over all of it but for the reach at each end.
    const CImage copy(image);
    const int span = image.GetSpan();
    const BYTE* lut = m_brightness + 256;
    const RowTable<const BYTE> in(copy);
    const RowTable<BYTE> out(image);
    // Sums of up to 15 x 15 products of at most 100 x 100 x 255 fit in 32 bits; larger windows take 64.
    auto smoothRows = [&](auto accumulator) {
        using Acc = decltype(accumulator);
        for (int y = reach; y < h - reach; ++y) {
            BYTE* o = out[y];
            for (int x = reach; x < span - reach; ++x) {
                const int c = in[y][x];
                const BYTE* bc = lut + c;
                Acc area = 0, total = 0;
                const int* wt = weights.data();
                for (int dy = -reach; dy <= reach; ++dy) {
                    const BYTE* r = in[y + dy] + x - reach;
                    for (int k = 0; k < side; ++k) {
                        const int b = r[k];
                        const Acc v = wt[k] * bc[-b];
                        area += v;
                        total += v * b;
                    }
                    wt += side;
                }
                // Taking out the centre's own share leaves the neighbours alone. When none of them
                // carries weight, the pixel is an isolated speck and the median of its eight
                // neighbours replaces it, which also avoids a division by zero.
                const Acc rest = area - centreWeight;
                if (rest == 0)
                    o[x] = static_cast<BYTE>(Median8(in[y - 1], in[y], in[y + 1], x));
                else
                    o[x] = static_cast<BYTE>((total - static_cast<Acc>(centreWeight) * c) / rest);
            }
        }
    };
    if (side <= 15)
        smoothRows(int32_t{0});
    else
        smoothRows(int64_t{0});
}

void Susan::MaskImage(CImage& image, CImage& out, int t, bool principle, float radius) {
    if (!hasPixels(image, 8) || !principle)
        return;
    out.Reallocate(image.GetWidth(), image.GetHeight(), 8, 0);
    MakeCircularMask(radius, image.GetSpan());
    SetupBrightnessLut(static_cast<float>(t), 6.0f, 0);
    PrincipleMask(image, out);
}

// Leaves the scaled response in out and overwrites image with black edges on white, so a caller
// that still needs the input must keep a copy.
void Susan::EdgeImage(CImage& image, CImage& out, int t, bool /*principle*/, float radius) {
    if (!hasPixels(image, 8))
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    out.Reallocate(w, h, 8, 0);
    CImage mid(w, h, 8);
    MakeCircularMask(radius, image.GetSpan());
    SetupBrightnessLut(static_cast<float>(t), 3.0f, 0);
    Edges(image, out, mid, m_nMaxNo);

    // Edges left 16-bit data in out; it has to be copied before out is reallocated as the 8-bit
    // result.
    const CImage response(out);
    out.Reallocate(w, h, 8, 0);
    const RowTable<const uint16_t> r(response);
    const RowTable<BYTE> o(out);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            o[y][x] = static_cast<BYTE>(r[y][x] / 11);

    // The input may be wiped only now that Edges has read it. On a white image mode 1 suffices, as
    // no surround needs whitening.
    image.Set(255);
    EdgeDraw(image, mid, 1);
}
