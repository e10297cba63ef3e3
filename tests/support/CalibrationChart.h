// Drawn photographs of the printed calibration chart: 9 x 9 cells in the classes of the chart map and the
// reference colours, separated by 10 + 10 dark lines, placed in a larger image and then turned, blurred,
// distorted, darkened towards the corners and made noisy as a case asks. The true cell centres of the
// drawing come with it. Every pixel is mapped back through the distortion and the turn into the chart
// coordinates, where the share of the pixel covered by the lines mixes line and cell colour. Header-only,
// so that the benchmarks draw the same charts.
#pragma once

#include "CImage.h"
#include "QuindleCamera.h"

#include "camera/CVornCam_Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace chart_fixtures {

struct ChartLayout {
    int width = 2048, height = 1536;
    float pitchX = 150.0f, pitchY = 88.0f;
    float lineWidth = 6.0f;
    // Offset of the chart's first line from the centred position.
    float shiftX = 0.0f, shiftY = 0.0f;
    // Positions of the ten vertical and ten horizontal lines from the first one; empty: i * pitch.
    std::vector<float> verticalAt, horizontalAt;
    // Indices (0 to 9) of lines left out; the cells on both sides keep their colours.
    std::vector<int> missingVertical, missingHorizontal;
    // Cells (row * 9 + column) printed in the line colour, as if their ink had run.
    std::vector<int> darkCells;
    // Turn about the image centre, degrees, positive clockwise as seen on the page.
    float angleDeg = 0.0f;
    // Radial distortion r' = r (1 + k r^2), r relative to the half diagonal.
    float radialK = 0.0f;
    // Brightness falls to 1 - fallOff at the corners (quadratically with the radius).
    float fallOff = 0.0f;
    // Without blur (or up to about 0.5, depending on where the lines fall on the pixels) and without noise
    // the lines have flat bottoms.
    float blurSigma = 0.0f;
    float noiseSigma = 0.0f;
    uint32_t seed = 7;
    // Colours by class; the library's defaults when empty.
    std::vector<PIX_COLOR> classColours;
    PIX_COLOR lineColour{30, 30, 30};
    PIX_COLOR paperColour{250, 250, 250};
};

// Gaussian blur of an 8- or 24-bit image in place (separable, edges repeated).
inline void gaussianBlur(CImage& img, float sigma);

namespace detail {

struct Geometry {
    std::vector<float> u, v; // line positions in chart coordinates
    float x0, y0;            // image position of the first line's crossing
    float cx, cy;            // image centre
    float cosA, sinA;
    float radius; // half diagonal
    float k;
};

inline Geometry geometry(const ChartLayout& s) {
    Geometry g;
    for (int i = 0; i < 10; ++i) {
        g.u.push_back(s.verticalAt.empty() ? static_cast<float>(i) * s.pitchX : s.verticalAt[i]);
        g.v.push_back(s.horizontalAt.empty() ? static_cast<float>(i) * s.pitchY : s.horizontalAt[i]);
    }
    g.cx = static_cast<float>(s.width) / 2.0f;
    g.cy = static_cast<float>(s.height) / 2.0f;
    g.x0 = g.cx - g.u.back() / 2.0f + s.shiftX;
    g.y0 = g.cy - g.v.back() / 2.0f + s.shiftY;
    const float a = s.angleDeg * 3.14159265f / 180.0f;
    g.cosA = std::cos(a);
    g.sinA = std::sin(a);
    g.radius = std::hypot(g.cx, g.cy);
    g.k = s.radialK;
    return g;
}

inline SPoint forward(const Geometry& g, float u, float v) {
    const float qx = g.x0 + u - g.cx, qy = g.y0 + v - g.cy;
    float px = qx * g.cosA - qy * g.sinA, py = qx * g.sinA + qy * g.cosA;
    const float r2 = (px * px + py * py) / (g.radius * g.radius);
    px *= 1.0f + g.k * r2;
    py *= 1.0f + g.k * r2;
    return SPoint{px + g.cx, py + g.cy};
}

// Chart coordinates of an image pixel.
inline void backward(const Geometry& g, float x, float y, float& u, float& v) {
    float dx = x - g.cx, dy = y - g.cy;
    if (g.k != 0.0f) {
        float px = dx, py = dy;
        for (int i = 0; i < 4; ++i) {
            const float r2 = (px * px + py * py) / (g.radius * g.radius);
            px = dx / (1.0f + g.k * r2);
            py = dy / (1.0f + g.k * r2);
        }
        dx = px, dy = py;
    }
    const float qx = dx * g.cosA + dy * g.sinA, qy = -dx * g.sinA + dy * g.cosA;
    u = qx + g.cx - g.x0;
    v = qy + g.cy - g.y0;
}

// Per whole position t0 of one axis (t in [t0, t0 + 1)): the drawn lines that can cover a pixel centred
// there (at most two, -1 for none) and the cell the position lies in (-1 outside the chart). Built once
// per chart, so that the pixel loop below makes no calls (the tests also run unoptimised).
struct AxisTable {
    int origin = 0;
    std::vector<int> lineA, lineB, cell;
};

inline AxisTable axisTable(const std::vector<float>& at, const std::vector<int>& missing, float half) {
    AxisTable t;
    t.origin = static_cast<int>(std::floor(at.front() - half)) - 4;
    const int end = static_cast<int>(std::ceil(at.back() + half)) + 4;
    for (int t0 = t.origin; t0 < end; ++t0) {
        int found[2] = {-1, -1}, n = 0;
        for (int i = 0; i < 10 && n < 2; ++i) {
            const bool drawn = std::find(missing.begin(), missing.end(), i) == missing.end();
            if (drawn && at[i] - half < static_cast<float>(t0) + 1.5f &&
                at[i] + half > static_cast<float>(t0) - 0.5f)
                found[n++] = i;
        }
        t.lineA.push_back(found[0]);
        t.lineB.push_back(found[1]);
        const float mid = static_cast<float>(t0) + 0.5f;
        int cell = -1;
        for (int i = 0; i < 9; ++i)
            if (mid >= at[i] && mid < at[i + 1])
                cell = i;
        t.cell.push_back(cell);
    }
    return t;
}

// xorshift32: the noise must not depend on the standard library's distributions.
inline uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace detail

// A 24-bit image of the chart.
inline CImage drawChart(const ChartLayout& s) {
    using namespace detail;
    const Geometry g = geometry(s);
    std::vector<PIX_COLOR> colours = s.classColours;
    if (colours.empty())
        colours.assign(g_calibRefColors, g_calibRefColors + kColorClasses);
    const float half = s.lineWidth / 2.0f;
    const float uMin = g.u.front() - half, uMax = g.u.back() + half;
    const float vMin = g.v.front() - half, vMax = g.v.back() + half;
    const AxisTable tu = axisTable(g.u, s.missingVertical, half),
                    tv = axisTable(g.v, s.missingHorizontal, half);
    const int nu = static_cast<int>(tu.cell.size()), nv = static_cast<int>(tv.cell.size());
    PIX_COLOR cellColour[81];
    for (int i = 0; i < 81; ++i) {
        const bool inked = std::find(s.darkCells.begin(), s.darkCells.end(), i) != s.darkCells.end();
        cellColour[i] = inked ? s.lineColour : colours[static_cast<size_t>(g_calibChartMap[i])];
    }
    const float lineRgb[3] = {static_cast<float>(s.lineColour.blue), static_cast<float>(s.lineColour.green),
                              static_cast<float>(s.lineColour.red)};
    CImage img(s.width, s.height, 24);
    for (int y = 0; y < s.height; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < s.width; ++x) {
            float u, v;
            backward(g, static_cast<float>(x), static_cast<float>(y), u, v);
            // Line cover along each axis: the larger overlap of the pixel with the candidate lines, times
            // the share of the pixel within the lines' extent across.
            float cover[2] = {0.0f, 0.0f};
            int cellOf[2] = {-1, -1};
            for (int axis = 0; axis < 2; ++axis) {
                const AxisTable& t = axis == 0 ? tu : tv;
                const std::vector<float>& at = axis == 0 ? g.u : g.v;
                const float p = axis == 0 ? u : v, q = axis == 0 ? v : u;
                const float qMin = axis == 0 ? vMin : uMin, qMax = axis == 0 ? vMax : uMax;
                const int b = static_cast<int>(p + 100000.0f) - 100000 - t.origin;
                if (b < 0 || b >= (axis == 0 ? nu : nv))
                    continue;
                cellOf[axis] = t.cell[b];
                float best = 0.0f;
                for (int line : {t.lineA[b], t.lineB[b]}) {
                    if (line < 0)
                        continue;
                    const float lo = p - 0.5f > at[line] - half ? p - 0.5f : at[line] - half;
                    const float hi = p + 0.5f < at[line] + half ? p + 0.5f : at[line] + half;
                    best = hi - lo > best ? hi - lo : best;
                }
                const float lo = q - 0.5f > qMin ? q - 0.5f : qMin, hi = q + 0.5f < qMax ? q + 0.5f : qMax;
                cover[axis] = hi > lo ? best * (hi - lo) : 0.0f;
            }
            const float dark = cover[0] + cover[1] - cover[0] * cover[1];
            const PIX_COLOR bg =
                cellOf[0] >= 0 && cellOf[1] >= 0 ? cellColour[cellOf[1] * 9 + cellOf[0]] : s.paperColour;
            float gain = 1.0f;
            if (s.fallOff != 0.0f) {
                const float dx = static_cast<float>(x) - g.cx, dy = static_cast<float>(y) - g.cy;
                gain = 1.0f - s.fallOff * (dx * dx + dy * dy) / (g.radius * g.radius);
            }
            const float cellRgb[3] = {static_cast<float>(bg.blue), static_cast<float>(bg.green),
                                      static_cast<float>(bg.red)};
            for (int c = 0; c < 3; ++c) {
                const int value =
                    static_cast<int>((dark * lineRgb[c] + (1.0f - dark) * cellRgb[c]) * gain + 0.5f);
                row[3 * x + c] = static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    if (s.blurSigma > 0.0f)
        gaussianBlur(img, s.blurSigma);
    if (s.noiseSigma > 0.0f) {
        // Nearly Gaussian: the sum of four uniform bytes (mean 510, standard deviation 147.8).
        uint32_t state = s.seed ? s.seed : 1u;
        const float scale = s.noiseSigma / 147.8f;
        for (int y = 0; y < s.height; ++y) {
            BYTE* row = img.GetPtrXY(0, y);
            for (int i = 0; i < 3 * s.width; ++i) {
                const uint32_t r = nextRandom(state);
                const int sum =
                    static_cast<int>((r & 255) + ((r >> 8) & 255) + ((r >> 16) & 255) + (r >> 24));
                const float value = static_cast<float>(row[i]) + static_cast<float>(sum - 510) * scale;
                const int rounded = static_cast<int>(value + (value < 0.0f ? -0.5f : 0.5f));
                row[i] = static_cast<BYTE>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
            }
        }
    }
    return img;
}

// Where the point (u, v) of the chart lands in the image; (0, 0) is the crossing of the first lines.
inline SPoint chartPoint(const ChartLayout& s, float u, float v) {
    return detail::forward(detail::geometry(s), u, v);
}

// Where the centre of cell (row, column) lands in the image.
inline SPoint cellCentre(const ChartLayout& s, int row, int column) {
    const detail::Geometry g = detail::geometry(s);
    return detail::forward(g, (g.u[column] + g.u[column + 1]) / 2.0f, (g.v[row] + g.v[row + 1]) / 2.0f);
}

// The largest distance of located centres (81, row by row) from the drawn ones.
inline float worstCentreError(const ChartLayout& s, const SPoint* centres) {
    float worst = 0.0f;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const SPoint want = cellCentre(s, r, c);
            const SPoint got = centres[r * 9 + c];
            worst = std::max(worst, std::hypot(got.x - want.x, got.y - want.y));
        }
    return worst;
}

inline void gaussianBlur(CImage& img, float sigma) {
    const int bpp = img.GetBitCount() / 8;
    const int w = img.GetWidth(), h = img.GetHeight();
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0f * sigma)));
    std::vector<float> weights(2 * radius + 1);
    float total = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        total += weights[i + radius] = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
    for (float& k : weights)
        k /= total;
    const float* kernel = weights.data() + radius; // kernel[-radius .. radius]
    // One channel at a time through a padded float plane: rows and columns repeated beyond the edges.
    const int pw = w + 2 * radius, ph = h + 2 * radius;
    std::vector<float> padded(static_cast<size_t>(pw) * ph), across(static_cast<size_t>(w) * ph);
    for (int b = 0; b < bpp; ++b) {
        for (int py = 0; py < ph; ++py) {
            const int y = py < radius ? 0 : py >= h + radius ? h - 1 : py - radius;
            const BYTE* in = img.GetPtrXY(0, y) + b;
            float* out = padded.data() + static_cast<size_t>(py) * pw;
            for (int px = 0; px < pw; ++px) {
                const int x = px < radius ? 0 : px >= w + radius ? w - 1 : px - radius;
                out[px] = in[x * bpp];
            }
        }
        for (int py = 0; py < ph; ++py) {
            const float* in = padded.data() + static_cast<size_t>(py) * pw + radius;
            float* out = across.data() + static_cast<size_t>(py) * w;
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int i = -radius; i <= radius; ++i)
                    sum += kernel[i] * in[x + i];
                out[x] = sum;
            }
        }
        for (int y = 0; y < h; ++y) {
            const float* in = across.data() + static_cast<size_t>(y + radius) * w;
            BYTE* out = img.GetPtrXY(0, y) + b;
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int i = -radius; i <= radius; ++i)
                    sum += kernel[i] * in[x + static_cast<std::ptrdiff_t>(i) * w];
                const int value = static_cast<int>(sum + 0.5f);
                out[x * bpp] = static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
}

} // namespace chart_fixtures
