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
#include <random>
#include <vector>

namespace chart_fixtures {

struct ChartSpec {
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

inline Geometry geometry(const ChartSpec& s) {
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

inline float overlap(float a0, float a1, float b0, float b1) {
    return std::max(0.0f, std::min(a1, b1) - std::max(a0, b0));
}

// Share of the pixel [t - 0.5, t + 0.5] covered by the nearest drawn line; lines lie more than a pixel
// apart, so only the two lines round t can cover it.
inline float lineCover(float t, const std::vector<float>& at, const bool* drawn, float half) {
    const int above = static_cast<int>(std::upper_bound(at.begin(), at.end(), t) - at.begin());
    float best = 0.0f;
    for (int i = std::max(above - 1, 0); i <= std::min(above, 9); ++i)
        if (drawn[i])
            best = std::max(best, overlap(t - 0.5f, t + 0.5f, at[i] - half, at[i] + half));
    return best;
}

inline int cellIndex(float t, const std::vector<float>& at) {
    const int above = static_cast<int>(std::upper_bound(at.begin(), at.end(), t) - at.begin());
    return std::clamp(above - 1, 0, 8);
}

inline void drawnLines(const std::vector<int>& missing, bool* drawn) {
    for (int i = 0; i < 10; ++i)
        drawn[i] = std::find(missing.begin(), missing.end(), i) == missing.end();
}

} // namespace detail

// A 24-bit image of the chart.
inline CImage drawChart(const ChartSpec& s) {
    using namespace detail;
    const Geometry g = geometry(s);
    std::vector<PIX_COLOR> colours = s.classColours;
    if (colours.empty())
        colours.assign(g_calibRefColors, g_calibRefColors + kColorClasses);
    const float half = s.lineWidth / 2.0f;
    const float uMin = g.u.front() - half, uMax = g.u.back() + half;
    const float vMin = g.v.front() - half, vMax = g.v.back() + half;
    bool drawnU[10], drawnV[10];
    drawnLines(s.missingVertical, drawnU);
    drawnLines(s.missingHorizontal, drawnV);
    CImage img(s.width, s.height, 24);
    for (int y = 0; y < s.height; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < s.width; ++x) {
            float u, v;
            backward(g, static_cast<float>(x), static_cast<float>(y), u, v);
            const float fv = lineCover(u, g.u, drawnU, half) * overlap(v - 0.5f, v + 0.5f, vMin, vMax);
            const float fh = lineCover(v, g.v, drawnV, half) * overlap(u - 0.5f, u + 0.5f, uMin, uMax);
            const float dark = fv + fh - fv * fh;
            PIX_COLOR bg = s.paperColour;
            if (u >= g.u.front() && u < g.u.back() && v >= g.v.front() && v < g.v.back()) {
                const int cell = cellIndex(v, g.v) * 9 + cellIndex(u, g.u);
                const bool inked =
                    std::find(s.darkCells.begin(), s.darkCells.end(), cell) != s.darkCells.end();
                bg = inked ? s.lineColour : colours[static_cast<size_t>(g_calibChartMap[cell])];
            }
            float gain = 1.0f;
            if (s.fallOff != 0.0f) {
                const float r2 = (std::pow(static_cast<float>(x) - g.cx, 2.0f) +
                                  std::pow(static_cast<float>(y) - g.cy, 2.0f)) /
                                 (g.radius * g.radius);
                gain = 1.0f - s.fallOff * r2;
            }
            const auto mix = [&](int line, int cell) {
                const float value =
                    (dark * static_cast<float>(line) + (1.0f - dark) * static_cast<float>(cell)) * gain;
                return static_cast<BYTE>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
            };
            row[3 * x + 0] = mix(s.lineColour.blue, bg.blue);
            row[3 * x + 1] = mix(s.lineColour.green, bg.green);
            row[3 * x + 2] = mix(s.lineColour.red, bg.red);
        }
    }
    if (s.blurSigma > 0.0f)
        gaussianBlur(img, s.blurSigma);
    if (s.noiseSigma > 0.0f) {
        std::mt19937 rng(s.seed);
        std::uniform_real_distribution<float> uniform(1e-7f, 1.0f);
        for (int y = 0; y < s.height; ++y) {
            BYTE* row = img.GetPtrXY(0, y);
            for (int i = 0; i < 3 * s.width; ++i) {
                // Box-Muller, written out so that the values do not depend on the library's distribution.
                const float n =
                    std::sqrt(-2.0f * std::log(uniform(rng))) * std::cos(6.2831853f * uniform(rng));
                row[i] = static_cast<BYTE>(
                    std::clamp(static_cast<int>(std::lround(row[i] + n * s.noiseSigma)), 0, 255));
            }
        }
    }
    return img;
}

// Where the point (u, v) of the chart lands in the image; (0, 0) is the crossing of the first lines.
inline SPoint chartPoint(const ChartSpec& s, float u, float v) {
    return detail::forward(detail::geometry(s), u, v);
}

// Where the centre of cell (row, column) lands in the image.
inline SPoint cellCentre(const ChartSpec& s, int row, int column) {
    const detail::Geometry g = detail::geometry(s);
    return detail::forward(g, (g.u[column] + g.u[column + 1]) / 2.0f, (g.v[row] + g.v[row + 1]) / 2.0f);
}

// The largest distance of located centres (81, row by row) from the drawn ones.
inline float worstCentreError(const ChartSpec& s, const SPoint* centres) {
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
    std::vector<float> kernel(2 * radius + 1);
    float total = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[i + radius] = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
    for (float& k : kernel)
        k /= total;
    std::vector<float> plane(static_cast<size_t>(w) * h), tmp(plane.size());
    for (int b = 0; b < bpp; ++b) {
        for (int y = 0; y < h; ++y) {
            const BYTE* row = img.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x)
                plane[static_cast<size_t>(y) * w + x] = row[x * bpp + b];
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int i = -radius; i <= radius; ++i)
                    sum +=
                        kernel[i + radius] * plane[static_cast<size_t>(y) * w + std::clamp(x + i, 0, w - 1)];
                tmp[static_cast<size_t>(y) * w + x] = sum;
            }
        for (int y = 0; y < h; ++y) {
            BYTE* row = img.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int i = -radius; i <= radius; ++i)
                    sum += kernel[i + radius] * tmp[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
                row[x * bpp + b] = static_cast<BYTE>(std::clamp(static_cast<int>(sum + 0.5f), 0, 255));
            }
        }
    }
}

} // namespace chart_fixtures
