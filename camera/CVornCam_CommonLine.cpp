// The common line of the scanner's two sensors on the chart image: predicted from the chart's lines at a
// camera-dependent distance above the first (or below the last) row, found column by column as the
// middle between the strongest falling and rising brightness edges near the prediction, and described by
// a parabola and a straight line with its angle, ends, length and the columns where the chart's column
// edges cross it.
#include "CVornCam_Utils.h"

#include "CMat.h"
#include "EntryGuard.h"
#include "QuindleCamera.h"
#include "Ransac.h"
#include "Trace.h"
#include "VornMatrix.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;
constexpr int kNotFound = 1000;

// RANSAC line through the points (given as pairs), a b of the fitted y = a x + b; false for fewer than 2
// points or when no sample fits.
bool fitChartLine(const std::vector<float>& pairs, float& a, float& b) {
    const uint32_t n = static_cast<uint32_t>(pairs.size() / 2);
    if (n < 2)
        return false;
    Ransac<float, RansacLine> ransac(2, 1);
    if (!ransac.test(pairs.data(), n, 0.99, 0.6, 0.0, 1.0, 1))
        return false;
    a = static_cast<float>(ransac.parameters(0, 0));
    b = static_cast<float>(ransac.parameters(1, 0));
    return true;
}

// First byte of pixel (x, y) of an 8-, 24- or 32-bit image.
struct ByteView {
    const CImage& img;
    int bpp;
    int w, h;
    explicit ByteView(const CImage& image)
        : img(image), bpp(std::max(image.GetBitCount() / 8, 1)), w(image.GetWidth()), h(image.GetHeight()) {}
    int at(int x, int y, int byte = 0) const { return img.GetPtrXY(x, y)[bpp > byte ? byte : 0]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

// The falling (brighter above) and rising edge offsets in column x round the predicted row y, offsets i0 to
// i1; kNotFound for an edge not seen. The rows read lie within y + i0 - 2 .. y + i1 + 2.
void FindEdgeRowsInColumn(const ByteView& v, int x, int y, int i0, int i1, int& falling, int& rising) {
    falling = rising = kNotFound;
    int most = 0, least = 0, threshold = 40;
    for (int i = i0; i <= i1; ++i) {
        auto I = [&](int k) { return v.at(x, y + i + k); };
        const int g = 2 * (I(2) - I(-2)) + (I(1) - I(-1));
        if (std::abs(g) < threshold)
            continue;
        if (g < least) {
            least = g;
            falling = i;
            threshold = 0;
        }
        if (g > most) {
            most = g;
            rising = i;
        }
    }
}

struct Parabola {
    double a = 0, b = 0, c = 0;
    double operator()(double x) const { return (a * x + b) * x + c; }
};

// The end x moved to the middle of the strongest fall and rise of the green byte along the curve near it;
// rows whose 40 samples would leave the image are not read.
void RefineLineEnd(const ByteView& v, double& x, const Parabola& curve) {
    std::vector<int> falls, rises;
    const int x0 = static_cast<int>(x);
    for (int offset = -7; offset <= 7; ++offset) {
        int profile[40];
        bool inside = true;
        for (int i = 0; i < 40 && inside; ++i) {
            const int col = x0 - 20 + i;
            const int row = static_cast<int>(curve(col) + offset + 0.5);
            inside = v.inside(col, row);
            if (inside)
                profile[i] = v.at(col, row, 1);
        }
        if (!inside)
            continue;
        int best = 60, worst = -60, bestAt = -1, worstAt = -1;
        for (int i = 3; i <= 36; ++i) {
            const int hv = 2 * (profile[i - 2] - profile[i + 2]) + (profile[i - 1] - profile[i + 1]);
            if (hv > best) {
                best = hv;
                bestAt = i;
            }
            if (hv < worst) {
                worst = hv;
                worstAt = i;
            }
        }
        if (bestAt >= 0)
            falls.push_back(bestAt);
        if (worstAt >= 0)
            rises.push_back(worstAt);
    }
    if (falls.empty() || rises.empty())
        return;
    double mf = 0, mr = 0;
    for (int i : falls)
        mf += i;
    for (int i : rises)
        mr += i;
    mf /= falls.size();
    mr /= rises.size();
    x = (mf + mr) / 2 - 20 + x0;
}

// The column in x - 32 .. x + 31 midway between the mean strongest falling and rising column step of the
// three bytes summed over the rows round y; columns outside the image are not read.
double RefineCrossingX(const ByteView& v, int x, int y) {
    const int r0 = std::max(y - 16, 0), r1 = std::min(y + 16, v.h);
    long sums[3][64] = {};
    bool have[64] = {};
    for (int i = 0; i < 64; ++i) {
        const int col = x - 32 + i;
        if (col < 0 || col >= v.w)
            continue;
        have[i] = true;
        for (int row = r0; row < r1; ++row)
            for (int b = 0; b < 3; ++b)
                sums[b][i] += v.at(col, row, b);
    }
    int nf = 0, nr = 0;
    long sf = 0, sr = 0;
    for (int b = 0; b < 3; ++b) {
        long most = 0, least = 0;
        int mostAt = -1, leastAt = -1;
        for (int i = 2; i <= 61; ++i) {
            if (!(have[i - 2] && have[i + 2]))
                continue;
            const long* S = sums[b];
            const long d = 2 * (S[i + 2] - S[i - 2]) + (S[i + 1] - S[i - 1]);
            if (leastAt < 0 || d < least) {
                least = d;
                leastAt = i;
            }
            if (mostAt < 0 || d > most) {
                most = d;
                mostAt = i;
            }
        }
        if (leastAt >= 0 && least < 0) {
            ++nf;
            sf += leastAt;
        }
        if (mostAt >= 0 && most > 0) {
            ++nr;
            sr += mostAt;
        }
    }
    if (!nf || !nr)
        return x;
    return static_cast<double>(nf * sr + nr * sf) / (2.0 * nf * nr) + x - 32;
}

} // namespace

bool CVornCam_Utils::GetPatternLines(PATTERN_LINE* horizontal, PATTERN_LINE* vertical) const {
    // The usable corners (x > 0 and y > 0) of the cells given, as (x, y) pairs, or (y, x) with swapped.
    auto collect = [&](int first, int step, int cornerA, int cornerB, bool swapped) {
        std::vector<float> pairs;
        for (int i = 0; i < kChartSide; ++i) {
            const CALIB_CELL& cell = m_cells[first + i * step];
            for (int corner : {cornerA, cornerB}) {
                const SPoint& p = cell.corners[corner];
                if (p.x > 0 && p.y > 0)
                    pairs.insert(pairs.end(), {swapped ? p.y : p.x, swapped ? p.x : p.y});
            }
        }
        return pairs;
    };
    for (int k = 0; k < kChartSide; ++k) {
        // Row k: top and bottom corners, for y = a x + b; column k: left and right corners, for x = a y + b.
        const std::vector<float> top = collect(k * kChartSide, 1, kTopLeft, kTopRight, false);
        const std::vector<float> bottom = collect(k * kChartSide, 1, kBottomLeft, kBottomRight, false);
        const std::vector<float> left = collect(k, kChartSide, kTopLeft, kBottomLeft, true);
        const std::vector<float> right = collect(k, kChartSide, kTopRight, kBottomRight, true);
        float a, b;
        if (!fitChartLine(top, a, b))
            return false;
        horizontal[2 * k] = PATTERN_LINE{a, -1.0f, b};
        if (!fitChartLine(bottom, a, b))
            return false;
        horizontal[2 * k + 1] = PATTERN_LINE{a, -1.0f, b};
        if (!fitChartLine(left, a, b))
            return false;
        vertical[2 * k] = PATTERN_LINE{-1.0f, a, b};
        if (!fitChartLine(right, a, b))
            return false;
        vertical[2 * k + 1] = PATTERN_LINE{-1.0f, a, b};
    }
    return true;
}

bool CVornCam_Utils::UseCMOSCommonLine3(CImage& chartImage, CImage& picture, bool lastLine, int camType,
                                        bool draw, double& angle, double* lineCoefficients, SPoint& ends,
                                        double& length, double* crossings) {
    PATTERN_LINE hl[2 * kChartSide], vl[2 * kChartSide];
    const int W = chartImage.GetWidth(), H = chartImage.GetHeight();
    if (W <= 0 || H <= 0 || chartImage.GetBitCount() < 8 || !GetPatternLines(hl, vl)) {
        Trace("UseCMOSCommonLine3: LocateCalibrationRectangles (err = %d) or GetPatternLines failed\n", 0);
        chartImage.ExportFile(L"C:\\VornLogDir\\CommonLineFailed.bmp");
        return false;
    }
    double slopeSum = 0;
    for (const PATTERN_LINE& l : hl)
        slopeSum += l.p;
    angle = std::atan(slopeSum / (2 * kChartSide)) * kDegPerRad;

    double constant;
    switch (camType) {
    case 0:
        constant = 3.68;
        break;
    case 1:
        constant = 6.26;
        break;
    case 2:
        constant = 4.102;
        break;
    default:
        Trace("UseCMOSCommonLine3: unsupported camType\n");
        return false;
    }
    const float divisor = static_cast<float>(constant * 9 / 25.4 * 600);
    const float shift = (hl[17].r - hl[0].r) / divisor * 100;
    const float slope = lastLine ? hl[17].p : hl[0].p;
    const float intercept = lastLine ? hl[17].r + shift : hl[0].r - shift;

    const ByteView view(chartImage);
    std::vector<double> px, py;
    double startX = 0, endX = 0;
    for (int k = 0; k < kChartSide; ++k) {
        // Where the predicted line meets the column's left and right edge lines (x = a' y + b').
        double xs[2], ys[2];
        for (int side = 0; side < 2; ++side) {
            const PATTERN_LINE& v = vl[2 * k + side];
            double y = (slope * v.r + intercept) / (1 - slope * v.q);
            y = std::clamp(std::isfinite(y) ? y : 0.0, 0.0, double(H - 1));
            xs[side] = std::clamp(v.q * y + v.r, 0.0, double(W - 1));
            ys[side] = y;
        }
        if (k == 0)
            startX = xs[0];
        if (k == kChartSide - 1)
            endX = xs[1];
        const int from = static_cast<int>(std::max(xs[0] - 1, 0.0));
        const int to = static_cast<int>(std::min(xs[1] + 1, double(W - 1)));
        for (int x = from; x < to; ++x) {
            const double t = xs[1] != xs[0] ? (x - xs[0]) / (xs[1] - xs[0]) : 0.0;
            const int y = RoundDoubleToInt(ys[0] + t * (ys[1] - ys[0]));
            if (!(y > 2 && y <= H - 4))
                continue;
            const int i0 = y - 23 < 0 ? 3 - y : -20;
            const int i1 = y + 23 > H - 1 ? H - y - 4 : 20;
            int falling, rising;
            FindEdgeRowsInColumn(view, x, y, i0, i1, falling, rising);
            if (falling == kNotFound || rising == kNotFound)
                continue;
            px.push_back(x);
            py.push_back(y + (falling + rising) / 2.0);
        }
    }
    if (px.size() < 300) {
        Trace("UseCMOSCommonLine3: not enough points for line computing\n");
        return false;
    }

    picture = chartImage;
    VornMatrix::CMatrix<double> design(static_cast<uint32_t>(px.size()), 3, 0, 0),
        rhs(static_cast<uint32_t>(px.size()), 1, 0, 0), sol(3, 1, 0, 0);
    for (uint32_t i = 0; i < px.size(); ++i) {
        design(i, 0) = px[i] * px[i];
        design(i, 1) = px[i];
        design(i, 2) = 1;
        rhs(i, 0) = py[i];
    }
    if (!design.SolveGauss(rhs, sol))
        return false;
    const Parabola curve{sol(0, 0), sol(1, 0), sol(2, 0)};
    lineCoefficients[0] = curve.a;
    lineCoefficients[1] = curve.b;
    lineCoefficients[2] = curve.c;
    CVector<float> fx, fy;
    for (size_t i = 0; i < px.size(); ++i) {
        fx.Add(static_cast<float>(px[i]));
        fy.Add(static_cast<float>(py[i]));
    }
    float lineA = 0, lineB = 0;
    CMat().RobustLineFit(fx, fy, &lineA, &lineB);
    auto line = [&](double x) { return lineA * x + lineB; };

    double maxCurveLine = 0, maxCurveLineX = 0, maxLinePoints = 0, maxCurvePoints = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const double d = std::fabs(curve(px[i]) - line(px[i]));
        if (d > maxCurveLine) {
            maxCurveLine = d;
            maxCurveLineX = px[i];
        }
        maxCurvePoints = std::max(maxCurvePoints, std::fabs(curve(px[i]) - py[i]));
        maxLinePoints = std::max(maxLinePoints, std::fabs(line(px[i]) - py[i]));
    }

    RefineLineEnd(view, startX, curve);
    RefineLineEnd(view, endX, curve);
    const double startY = curve(startX), endY = curve(endX);
    length = std::hypot(endX - startX, endY - startY);
    angle = std::atan((endY - startY) / (endX - startX)) * kDegPerRad;
    ends = SPoint{static_cast<float>(startX), static_cast<float>(endX)};

    double cross[10];
    cross[0] = startX;
    cross[9] = endX;
    Trace("DualCmos linarPrediction:\n%2d - %7.2f\n", 0, startX);
    for (int i = 1; i <= 8; ++i) {
        const double x = startX + i * (endX - startX) / 9;
        const double y = line(x);
        cross[i] = RefineCrossingX(view, static_cast<int>(x + 0.5), static_cast<int>(y + 0.5));
        Trace("%2d - %7.2f\n", i, cross[i]);
    }
    Trace("%2d - %7.2f\n", 9, endX);
    if (crossings)
        std::copy(cross, cross + 10, crossings);
    Trace("DualCmos linarPrediction:  linA = %10.8f  linB=%10.5f   maxErr=%6.4f  errX=%8.2f    "
          "maxLinerr=%6.4f  "
          "maxCrvErr=%6.4f\n",
          lineA, lineB, maxCurveLine, maxCurveLineX, maxLinePoints, maxCurvePoints);

    if (draw) {
        picture = chartImage;
        picture.Rotate90ClockWise(3);
        // Chart point (x, y) is column y, row W - 1 - x of the turned picture.
        const int pw = picture.GetWidth(), ph = picture.GetHeight(), pbpp = picture.GetBitCount() / 8;
        auto pixel = [&](double x, double y) -> BYTE* {
            const int col = static_cast<int>(y), row = W - 1 - static_cast<int>(x);
            return col >= 0 && row >= 0 && col < pw && row < ph && pbpp >= 3 ? picture.GetPtrXY(col, row)
                                                                             : nullptr;
        };
        for (int x = 0; x < W; ++x) {
            if (BYTE* p = pixel(x, curve(x))) {
                p[0] = 0;
                p[1] = 255;
                p[2] = 0;
            }
            if (BYTE* p = pixel(x, line(x)))
                p[2] = 255;
        }
        auto mark = [&](double x) {
            const int col = static_cast<int>(curve(x));
            for (double dr : {-0.5, 0.5}) {
                const int row = static_cast<int>(W - x + dr);
                picture.LineRGB(col - 10, row, col + 10, row, 0xFF0000);
            }
        };
        mark(startX);
        mark(endX);
        for (double c : cross)
            mark(c);
    }
    lineCoefficients[0] = 0;
    lineCoefficients[1] = lineA;
    lineCoefficients[2] = lineB;
    return true;
}

bool fnQuindle_UseCMOSCommonLine(CImage& chartImage, CImage& picture, bool lastLine, int camType, int,
                                 bool draw, double& angle, double* const lineCoefficients, SPoint& ends,
                                 double& length, double* crossings) {
    return QUINDLE_GUARDED_ENTRY("UseCMOSCommonLine", false, [&] {
        if (!lineCoefficients)
            return false;
        return g_VornCamUtils.UseCMOSCommonLine3(chartImage, picture, lastLine, camType, draw, angle,
                                                 lineCoefficients, ends, length, crossings);
    });
}
