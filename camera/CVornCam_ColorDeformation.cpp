// Brightness fall-off of the camera scanner: a radial model 1 + k1 r^2 + k2 r^4 + k3 r^6 fitted to
// brightness samples (the white cells of the located chart, or the host's points), turned into a
// per-pixel gain map and applied; and the separable parabola (or two-line) description of the middle
// row and column of chart cells relative to the centre cell.
#include "CVornCam_Utils.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "QuindleCamera.h"
#include "Trace.h"
#include "VornMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>

namespace {

using Matrix = VornMatrix::CMatrix<double>;

// The gain maps handed out, with the size each was made for, so that a map is applied only to images
// of its size. The host frees maps itself, so an entry may outlive its map; a new map at the same address
// replaces it, and the oldest entries go once there are many.
struct MapRecord {
    const unsigned char* map;
    int width, height;
};
constexpr size_t kMapsRemembered = 64;

std::deque<MapRecord>& mapRecords() {
    static std::deque<MapRecord> records;
    return records;
}

void rememberMap(const unsigned char* map, int width, int height) {
    auto& records = mapRecords();
    records.erase(
        std::remove_if(records.begin(), records.end(), [&](const MapRecord& r) { return r.map == map; }),
        records.end());
    records.push_back(MapRecord{map, width, height});
    if (records.size() > kMapsRemembered)
        records.pop_front();
}

bool mapMadeFor(const unsigned char* map, int width, int height) {
    for (const MapRecord& r : mapRecords())
        if (r.map == map)
            return r.width == width && r.height == height;
    return false;
}

// Relative brightness channels of a cell colour against the reference, red, green, blue.
void ratios(const PIX_COLOR& c, const PIX_COLOR& ref, float out[3]) {
    out[0] = static_cast<float>(c.red) / static_cast<float>(ref.red);
    out[1] = static_cast<float>(c.green) / static_cast<float>(ref.green);
    out[2] = static_cast<float>(c.blue) / static_cast<float>(ref.blue);
}

// Least squares of ys on xs; a slope only where the xs spread (denominator above 0.1), an intercept only
// where their sum is not nearly 0.
void FitLine(const float* xs, const float* ys, int n, float* slope, float* intercept) {
    float sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        sxy += xs[i] * ys[i];
    }
    const float den = n * sxx - sx * sx;
    *slope = std::fabs(den) > 0.1f ? (n * sxy - sx * sy) / den : 0.0f;
    *intercept = std::fabs(sx) > 0.01f ? (sxy - *slope * sxx) / sx : 0.0f;
}

// The parabola A t^2 + B t + C through nine (t, ratio) samples of each channel, one 3 x 3 normal system
// per direction; the channel solutions are traced and summed into abc.
struct ParabolaSums {
    Matrix normal{3, 3, 0, 0};
    double moments[5] = {}; // sums of t^0 .. t^4
};

ParabolaSums parabolaSystem(const float* t) {
    ParabolaSums s;
    for (int k = 0; k < 9; ++k) {
        double p = 1;
        for (int m = 0; m < 5; ++m, p *= t[k])
            s.moments[m] += p;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s.normal(i, j) = s.moments[4 - i - j];
    return s;
}

// Solves the channel's system; x holds A, B, C (zero when the system is singular).
void solveParabola(const ParabolaSums& s, const float* t, const float (*r)[3], int channel, double x[3],
                   bool traceRows) {
    Matrix rhs(3, 1, 0, 0), sol(3, 1, 0, 0);
    for (int k = 0; k < 9; ++k) {
        rhs(0, 0) += double(t[k]) * t[k] * r[k][channel];
        rhs(1, 0) += double(t[k]) * r[k][channel];
        rhs(2, 0) += r[k][channel];
    }
    s.normal.SolveGauss(rhs, sol);
    if (traceRows)
        for (int i = 0; i < 3; ++i)
            Trace("%8.6f  %8.6f  %8.6f   - > %8.6f\n", s.normal(i, 0), s.normal(i, 1), s.normal(i, 2),
                  rhs(i, 0));
    for (int i = 0; i < 3; ++i)
        x[i] = sol(i, 0);
}

// Middle-row positions u (x / width) and middle-column positions v (y / height) of the cells with their
// ratios to the centre cell, traced.
void middleCells(const CImage& image, const PIX_COLOR* colors, const SPoint* centres, float u[9], float v[9],
                 float hr[9][3], float vr[9][3]) {
    const PIX_COLOR& ref = colors[40];
    for (int k = 0; k < 9; ++k) {
        u[k] = centres[36 + k].x / static_cast<float>(image.GetWidth());
        v[k] = centres[4 + 9 * k].y / static_cast<float>(image.GetHeight());
        ratios(colors[36 + k], ref, hr[k]);
        ratios(colors[4 + 9 * k], ref, vr[k]);
        Trace("X:%8.6f - [%8.6f,%8.6f,%8.6f]   Y:%8.6f - [%8.6f,%8.6f,%8.6f]\n", u[k], hr[k][0], hr[k][1],
              hr[k][2], v[k], vr[k][0], vr[k][1], vr[k][2]);
    }
}

// The vertical parabola (mean over the channels) with each channel traced: A, B, C in abc.
void verticalParabola(const float v[9], const float vr[9][3], double abc[3]) {
    const ParabolaSums sys = parabolaSystem(v);
    abc[0] = abc[1] = abc[2] = 0;
    for (int c = 0; c < 3; ++c) {
        double x[3];
        solveParabola(sys, v, vr, c, x, false);
        Trace("Y:   A=%8.6f  B=%8.6f  C=%8.6f\n", x[0], x[1], x[2]);
        for (int i = 0; i < 3; ++i)
            abc[i] += x[i] / 3.0;
    }
}

// Every byte v of a pixel becomes min((f v) >> 16 + g v, 250) for its entry's integer part g and fraction
// f, which is (G v) >> 16 with the gain G = g 2^16 + f in 16.16 fixed point (at most 2^16 / 0.45 for the
// library's maps, so G v stays in 32 bits).
template <int C> void applyGains(CImage& image, const unsigned char* map) {
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict p = image.GetPtrXY(0, y);
        const unsigned char* __restrict m = map + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            uint16_t half[2];
            std::memcpy(half, m + 4 * x, 4);
            const uint32_t gain = (static_cast<uint32_t>(half[0]) << 16) | half[1];
            for (int b = 0; b < C; ++b) {
                const uint32_t out = (gain * p[x * C + b]) >> 16;
                p[x * C + b] = static_cast<BYTE>(out < 250 ? out : 250);
            }
        }
    }
}

bool goodSize(int width, int height) {
    return width > 0 && height > 0 && static_cast<int64_t>(width) * height <= (int64_t(1) << 28);
}

} // namespace

bool CVornCam_Utils::ColorDeformationComputeFromPoints(const float* xs, const float* ys, const float* values,
                                                       int n, float* coefficients) {
    if (n < 4 || !xs || !ys || !values || !coefficients)
        return false;
    double cx = 0, cy = 0;
    for (int i = 0; i < n; ++i) {
        cx += xs[i];
        cy += ys[i];
    }
    cx /= n;
    cy /= n;
    Matrix a(static_cast<uint32_t>(n), 3, 0, 0), b(static_cast<uint32_t>(n), 1, 0, 0), k(3, 1, 0, 0);
    for (int i = 0; i < n; ++i) {
        const double r2 = (xs[i] - cx) * (xs[i] - cx) + (ys[i] - cy) * (ys[i] - cy);
        a(i, 0) = r2;
        a(i, 1) = r2 * r2;
        a(i, 2) = r2 * r2 * r2;
        b(i, 0) = values[i] - 1.0;
    }
    if (!a.SolveLU(b, k))
        return false;
    for (int i = 0; i < 3; ++i)
        coefficients[i] = static_cast<float>(k(i, 0));
    coefficients[3] = static_cast<float>(cx);
    coefficients[4] = static_cast<float>(cy);
    return true;
}

bool CVornCam_Utils::CollectColorDeformationSamples(CImage& img, int flag, float* result) {
    PIX_COLOR cellColors[kChartCells];
    if (LocateChart(img, flag ? 1 : 0, cellColors, nullptr, 1, 0, 2, nullptr, 1) < 0)
        return false;
    const float w = static_cast<float>(img.GetWidth());
    float xs[kChartCells], ys[kChartCells], values[kChartCells];
    int n = 0;
    for (int row = 0; row < kChartSide; ++row)
        for (int col = 0; col < kChartSide; ++col) {
            if (!(col == row || col == kChartSide - 1 - row || row == 4 || col == 4))
                continue;
            const CALIB_CELL& cell = m_cells[row * kChartSide + col];
            if (cell.corners[kBottomLeft].x == 0 && cell.corners[kBottomRight].x == 0)
                continue;
            xs[n] = cell.centre.x / w;
            ys[n] = cell.centre.y / w;
            values[n] = static_cast<float>(cell.red + cell.green + cell.blue) * 0.33333334f / 255.0f;
            ++n;
        }
    ColorDeformationComputeFromPoints(xs, ys, values, n, result);
    return true;
}

bool CVornCam_Utils::ColorDeformationMapCompute(int width, int height, const float* coefficients,
                                                unsigned char*& map) {
    map = nullptr;
    if (!coefficients || !goodSize(width, height))
        return false;
    const double k1 = coefficients[0], k2 = coefficients[1], k3 = coefficients[2];
    const double cx = coefficients[3], cy = coefficients[4];
    map = new unsigned char[static_cast<size_t>(width) * height * 4];
    for (int y = 0; y < height; ++y) {
        const double dy = static_cast<double>(y) / width - cy;
        unsigned char* row = map + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const double dx = static_cast<double>(x) / width - cx;
            const double r2 = dx * dx + dy * dy;
            double d = 1.0 + r2 * (k1 + r2 * (k2 + r2 * k3));
            if (!(d > 0.45))
                d = 0.45;
            const double gain = 1.0 / d;
            const auto whole = static_cast<uint16_t>(gain);
            const auto fraction = static_cast<uint16_t>((gain - whole) * 65536.0);
            std::memcpy(row + 4 * x, &whole, 2);
            std::memcpy(row + 4 * x + 2, &fraction, 2);
        }
    }
    rememberMap(map, width, height);
    return true;
}

bool CVornCam_Utils::FixColorDeformation(CImage& image, const unsigned char* map) {
    if (!map || !image.GetBits())
        return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    // A map of another size would be read past its end or misplaced.
    if (!mapMadeFor(map, w, h))
        return false;
    const int bpp = image.GetBitCount() / 8;
    if (bpp < 1)
        return true;
    CStopWatch watch;
    switch (bpp) {
    case 1:
        applyGains<1>(image, map);
        break;
    case 2:
        applyGains<2>(image, map);
        break;
    case 3:
        applyGains<3>(image, map);
        break;
    default:
        applyGains<4>(image, map);
        break;
    }
    Trace("ColorDeformationFix in %f milliseconds\n", watch.ElapsedMicro() / 1000.0);
    return true;
}

bool CVornCam_Utils::CalcSorbrelColorDeformationNew(const CImage& image, const PIX_COLOR* cellColors,
                                                    const SPoint* cellCentres, float* coefficients) {
    if (!cellColors || !cellCentres || !coefficients || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    float u[9], v[9], hr[9][3], vr[9][3];
    middleCells(image, cellColors, cellCentres, u, v, hr, vr);
    const ParabolaSums hs = parabolaSystem(u), vs = parabolaSystem(v);
    double hx[3] = {}, vy[3] = {};
    for (int c = 0; c < 3; ++c) {
        double xh[3], xv[3];
        solveParabola(hs, u, hr, c, xh, true);
        solveParabola(vs, v, vr, c, xv, false);
        Trace("X:   A=%8.6f  B=%8.6f  C=%8.6f\n", xh[0], xh[1], xh[2]);
        Trace("Y:   A=%8.6f  B=%8.6f  C=%8.6f\n", xv[0], xv[1], xv[2]);
        for (int i = 0; i < 3; ++i) {
            hx[i] += xh[i] / 3.0;
            vy[i] += xv[i] / 3.0;
        }
    }
    const double xVertex = -hx[1] / (2 * hx[0]), yVertex = -vy[1] / (2 * vy[0]);
    const double out[8] = {xVertex, hx[0], hx[1], hx[2], yVertex, vy[0], vy[1], vy[2]};
    for (int i = 0; i < 8; ++i)
        coefficients[i] = static_cast<float>(out[i]);
    Trace("X:%8.2f   A=%8.6f  B=%8.6f  C=%8.6f\n", xVertex * image.GetWidth(), hx[0], hx[1], hx[2]);
    Trace("Y:%8.2f   A=%8.6f  B=%8.6f  C=%8.6f\n", yVertex * image.GetHeight(), vy[0], vy[1], vy[2]);
    return true;
}

bool CVornCam_Utils::CalcSorbrelColorDeformationNew4LeftRight(const CImage& image,
                                                              const PIX_COLOR* cellColors,
                                                              const SPoint* cellCentres,
                                                              float* coefficients) {
    if (!cellColors || !cellCentres || !coefficients || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    float u[9], v[9], hr[9][3], vr[9][3];
    middleCells(image, cellColors, cellCentres, u, v, hr, vr);
    double vy[3];
    verticalParabola(v, vr, vy);
    float leftSlope = 3.0f, leftIntercept = 0.0f, rightSlope = -3.0f, rightIntercept = 0.0f;
    for (int c = 0; c < 3; ++c) {
        float lr[4], rr[4], slope, intercept;
        for (int k = 0; k < 4; ++k) {
            lr[k] = hr[k][c];
            rr[k] = hr[5 + k][c];
        }
        FitLine(u, lr, 4, &slope, &intercept);
        if (slope < leftSlope) {
            leftSlope = slope;
            leftIntercept = intercept;
        }
        FitLine(u + 5, rr, 4, &slope, &intercept);
        if (slope > rightSlope) {
            rightSlope = slope;
            rightIntercept = intercept;
        }
    }
    const float cross = std::fabs(leftSlope - rightSlope) > 0.0001f
                            ? (rightIntercept - leftIntercept) / (leftSlope - rightSlope)
                            : 0.5f;
    const float midValue = leftSlope * cross + leftIntercept;
    const double yVertex = -vy[1] / (2 * vy[0]);
    const double out[8] = {cross, leftSlope, rightSlope, midValue, yVertex, vy[0], vy[1], vy[2]};
    for (int i = 0; i < 8; ++i)
        coefficients[i] = static_cast<float>(out[i]);
    Trace("X: Center=%8.2f   lA=%8.6f rA=%8.6f  MidYValue=%8.6f\n", cross * image.GetWidth(), leftSlope,
          rightSlope, midValue);
    Trace("Y: Center=%8.2f   A=%8.6f   B=%8.6f  C=%8.6f\n", yVertex * image.GetHeight(), vy[0], vy[1], vy[2]);
    return true;
}

bool fnQuindle_ColorDeformationComputeFromPoints(float* xs, float* ys, float* values, int n,
                                                 float* coefficients) {
    return QUINDLE_GUARDED_ENTRY("ColorDeformationComputeFromPoints", false, [&] {
        return g_VornCamUtils.ColorDeformationComputeFromPoints(xs, ys, values, n, coefficients);
    });
}

bool fnQuindle_CalcSorbrelColorDeformation(CImage& chartImage, int flag, float* coefficients) {
    return QUINDLE_GUARDED_ENTRY("CalcSorbrelColorDeformation", false, [&] {
        return g_VornCamUtils.CollectColorDeformationSamples(chartImage, flag, coefficients);
    });
}

bool fnQuindle_ColorDeformationMapCompute(int width, int height, int, float* coefficients,
                                          unsigned char*& map) {
    map = nullptr;
    return QUINDLE_GUARDED_ENTRY("ColorDeformationMapCompute", false, [&] {
        return g_VornCamUtils.ColorDeformationMapCompute(width, height, coefficients, map);
    });
}

bool fnQuindle_FixColorDeformation(CImage& image, int, unsigned char* map) {
    return QUINDLE_GUARDED_ENTRY("FixColorDeformation", false,
                                 [&] { return g_VornCamUtils.FixColorDeformation(image, map); });
}

bool fnQuindle_CalcSorbrelColorDeformationNew(CImage& image, PIX_COLOR* cellColors, SPoint* cellCentres, int,
                                              float* coefficients) {
    return QUINDLE_GUARDED_ENTRY("CalcSorbrelColorDeformationNew", false, [&] {
        return g_VornCamUtils.CalcSorbrelColorDeformationNew(image, cellColors, cellCentres, coefficients);
    });
}

bool fnQuindle_CalcSorbrelColorDeformationNew4LeftRight(CImage& image, PIX_COLOR* cellColors,
                                                        SPoint* cellCentres, int, float* coefficients) {
    return QUINDLE_GUARDED_ENTRY("CalcSorbrelColorDeformationNew4LeftRight", false, [&] {
        return g_VornCamUtils.CalcSorbrelColorDeformationNew4LeftRight(image, cellColors, cellCentres,
                                                                       coefficients);
    });
}
