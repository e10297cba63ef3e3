// Ruling lines and slashes of vehicle-document field images. The line search is a small Hough vote over
// 14 angles within 0.35 degrees of horizontal: every vertical edge extremum of every column votes for the
// row its line would cross the centre column at; a ruled line is a strong top edge (positive) followed
// by a strong bottom edge (negative). Slash separation traces slanted strokes from run centre to run
// centre and cuts light gaps between their ends and the glyphs beside them.
#include "documents/VehicleLines.h"

#include "QuindleDocuments.h"

#include "CVector.h"
#include "EntryGuard.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

constexpr int kAngles = 14;
constexpr double kFirstAngleDeg = -0.35;
constexpr double kAngleStepDeg = 0.05;
constexpr double kDegToRad = 0.017453292;
// Half-width of the extremum tests of the edge profiles and the accumulators.
constexpr int kExtremumHalf = 2;
// A band's two edges differ by less than this at a column where the line is weak.
constexpr int kWeakEdge = 30;
// Background of the binary glyph images the line removal paints.
constexpr BYTE kGlyphBackground = 250;

inline int roundToInt(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// Vertical edge strength at (x, y), y in 2 .. h - 3: positive where the page turns darker downwards.
inline int edgeAt(const RowTable<const BYTE>& rows, int x, int y) {
    return rows[y - 2][x] + 2 * (rows[y - 1][x] - rows[y + 1][x]) - rows[y + 2][x];
}

bool encloses(const CPoint& outer, const CPoint& inner) {
    return outer.x <= inner.x && outer.y >= inner.y;
}

// Drops, while there is one, every band that encloses another band.
void dropEnclosingBands(std::vector<CPoint>& bands) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i < bands.size() && !changed; ++i)
            for (size_t j = 0; j < bands.size(); ++j)
                if (i != j && encloses(bands[i], bands[j])) {
                    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                    break;
                }
    }
}

struct LineGeometry {
    int w, h;
    double sinA, cosA;
    // Image row of accumulator row r at column x.
    int rowAt(int r, int x) const { return roundToInt(h / 2 - (x - w / 2) * sinA + (r - h / 2) * cosA); }
};

// True when the band is a ruling line and not the top and bottom edge of a text line: at the columns
// where its two edges are weak, the rows two above them are mostly paper.
bool bandIsLine(const RowTable<const BYTE>& rows, const LineGeometry& g, const CPoint& band, double midGrey) {
    int light = 0;
    for (int x = 2; x <= g.w - 3; ++x) {
        const int yA = g.rowAt(band.x, x), yB = g.rowAt(band.y, x);
        if (yA < 2 || yA > g.h - 3 || yB < 2 || yB > g.h - 3)
            continue;
        if (edgeAt(rows, x, yA) - edgeAt(rows, x, yB) >= kWeakEdge)
            continue;
        light += rows[yA - 2][x] > midGrey;
        light += rows[yB - 2][x] > midGrey;
    }
    return light <= 0.2 * (g.w - 4);
}

void drawBands(CImage& img, const std::vector<CPoint>& bands, const LineGeometry& g) {
    ClampImageLevels(img, 0, 252);
    // COLORREF values as the palette setter takes them: red in the low byte.
    img.SetPaletteColor(253, 0x00C010);
    img.SetPaletteColor(254, 0x00FFFF);
    RowTable<BYTE> rows(img);
    for (const CPoint& band : bands)
        for (int x = 2; x <= g.w - 3; ++x) {
            const int yA = g.rowAt(band.x, x), yB = g.rowAt(band.y, x);
            if (rows.inside(x, yA))
                rows[yA][x] = 254;
            if (rows.inside(x, yB))
                rows[yB][x] = 253;
        }
}

void locateHLines(CImage& img, int lineWidth, CVector<CPoint>& lines, float& angle, bool draw) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (w < 5 || h < 9)
        return;
    const RowTable<const BYTE> rows(static_cast<const CImage&>(img));

    // Per angle: the column terms h / 2 + (x - w / 2) sin + 0.5 and the row terms (y - h / 2) cos, so
    // that a vote's row is the truncation of their sum (the sum is checked for being non-negative first,
    // which makes the truncation a floor).
    std::vector<double> colTerm(static_cast<size_t>(kAngles) * w), rowTerm(static_cast<size_t>(kAngles) * h);
    for (int k = 0; k < kAngles; ++k) {
        const double a = (kFirstAngleDeg + kAngleStepDeg * k) * kDegToRad;
        const double s = std::sin(a), c = std::cos(a);
        for (int x = 0; x < w; ++x)
            colTerm[static_cast<size_t>(k) * w + x] = h / 2 + (x - w / 2) * s + 0.5;
        for (int y = 0; y < h; ++y)
            rowTerm[static_cast<size_t>(k) * h + y] = (y - h / 2) * c;
    }
    std::vector<float> acc(static_cast<size_t>(kAngles) * h, 0.0f);
    std::vector<float> e(static_cast<size_t>(h), 0.0f);
    for (int x = 2; x <= w - 3; ++x) {
        for (int y = 2; y <= h - 3; ++y)
            e[y] = static_cast<float>(edgeAt(rows, x, y));
        for (int y = 4; y <= h - 5; ++y) {
            if (!CFloatProfile::IsLocalMax(y, kExtremumHalf, e.data(), h) &&
                !CFloatProfile::IsLocalMin(y, kExtremumHalf, e.data(), h))
                continue;
            for (int k = 0; k < kAngles; ++k) {
                const double t =
                    colTerm[static_cast<size_t>(k) * w + x] + rowTerm[static_cast<size_t>(k) * h + y];
                if (t < 0.0)
                    continue;
                const int r = static_cast<int>(t);
                if (r < h)
                    acc[static_cast<size_t>(k) * h + r] += e[y];
            }
        }
    }

    int best = -1;
    float bestSpread = 0.0f;
    for (int k = 0; k < kAngles; ++k) {
        const auto [lo, hi] = std::minmax_element(acc.begin() + k * h, acc.begin() + (k + 1) * h);
        if (*hi - *lo > bestSpread) {
            bestSpread = *hi - *lo;
            best = k;
        }
    }
    if (best < 0)
        return;
    const float* A = acc.data() + static_cast<size_t>(best) * h;

    std::vector<int> minima;
    for (int y = 4; y <= h - 5; ++y)
        if (CFloatProfile::IsLocalMin(y, kExtremumHalf, A, h))
            minima.push_back(y);
    std::vector<CPoint> bands;
    for (int a = 4; a <= h - 5; ++a) {
        if (A[a] <= 0.0f || !CFloatProfile::IsLocalMax(a, kExtremumHalf, A, h))
            continue;
        const auto b = std::upper_bound(minima.begin(), minima.end(), a);
        if (b != minima.end() && A[*b] < 0.0f)
            bands.emplace_back(a, *b);
    }
    dropEnclosingBands(bands);

    const double thetaDeg = kFirstAngleDeg + kAngleStepDeg * best;
    const LineGeometry g{w, h, std::sin(thetaDeg * kDegToRad), std::cos(thetaDeg * kDegToRad)};
    int dark = 255, lightest = 0;
    for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x) {
            dark = std::min<int>(dark, rows[y][x]);
            lightest = std::max<int>(lightest, rows[y][x]);
        }
    const double midGrey = (dark + lightest) / 2.0;
    std::erase_if(bands, [&](const CPoint& band) { return !bandIsLine(rows, g, band, midGrey); });
    FitHLineBandWidths(bands, A, h, lineWidth);

    for (const CPoint& band : bands)
        lines.Add(band);
    angle = static_cast<float>(-thetaDeg);
    if (draw)
        drawBands(img, bands, g);
}

void removeHLines(CImage& img, const CVector<CPoint>& lines, float angleDeg) {
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    const double a = angleDeg * kDegToRad, s = std::sin(a), c = std::cos(a);
    for (int i = 0; i < lines.count; ++i) {
        const CPoint band = lines[i];
        for (int x = 0; x < w; ++x) {
            const double shift = (x - w / 2) * s + h / 2;
            const int yT = roundToInt((band.x - h / 2) * c + shift);
            const int yB = roundToInt((band.y - h / 2) * c + shift);
            if (yT < 1 || yB < 1 || yT >= h - 1 || yB >= h - 1)
                continue;
            // Ink that meets the line from above or below keeps the line's half on its side; a stroke
            // crossing it keeps the line pixels whole.
            const int m = (yT + yB) / 2;
            const int from = rows[yT - 1][x] < 128 ? m + 1 : yT;
            const int to = rows[yB + 1][x] < 128 ? m - 1 : yB;
            for (int y = from; y <= to; ++y)
                rows[y][x] = kGlyphBackground;
        }
    }
}

// Centres of the dark runs of every row: row y's centres are centres[first[y] .. first[y + 1] - 1].
struct RunCentres {
    std::vector<int> centres, first;
};

RunCentres darkRunCentres(const RowTable<const BYTE>& rows, int w, int h, int t) {
    RunCentres rc;
    rc.first.reserve(static_cast<size_t>(h) + 1);
    for (int y = 0; y < h; ++y) {
        rc.first.push_back(static_cast<int>(rc.centres.size()));
        const BYTE* row = rows[y];
        int start = -1;
        for (int x = 0; x < w; ++x) {
            const bool dark = row[x] < t;
            if (dark && start < 0)
                start = x;
            // A run ends at its first light pixel, or at the last column.
            if (start >= 0 && (!dark || x == w - 1)) {
                rc.centres.push_back((start + x) / 2);
                start = -1;
            }
        }
    }
    rc.first.push_back(static_cast<int>(rc.centres.size()));
    return rc;
}

struct Stroke {
    int x0, y0, xe, ye, vertical;
};

Stroke traceStroke(const RunCentres& rc, int x0, int y0, int h) {
    Stroke s{x0, y0, x0, y0, 0};
    int run = 0;
    for (int y = y0 + 1; y <= h - 2; ++y) {
        const int gap = y - s.ye;
        if (gap > 3)
            break;
        for (int i = rc.first[y]; i < rc.first[y + 1]; ++i) {
            const int xc = rc.centres[i], d = std::abs(xc - s.xe);
            if (!((d <= 2 && gap <= 2) || (d >= 3 && d <= 4 && gap >= 2)))
                continue;
            run = xc == s.xe ? run + 1 : 0;
            s.vertical = std::max(s.vertical, run);
            s.xe = xc;
            s.ye = y;
            break;
        }
    }
    return s;
}

// The first pixels not darker than t to the left and right of x in a row (-1 and w when none).
void lightAround(const BYTE* row, int w, int x, int t, int& left, int& right) {
    left = x - 1;
    while (left >= 0 && row[left] < t)
        --left;
    right = x + 1;
    while (right < w && row[right] < t)
        ++right;
}

// When more than 0.3 of the test rectangle (clipped to the image) is dark, the paint rectangle, clipped
// to the image, becomes light.
void freeEnd(RowTable<BYTE>& rows, int t, BYTE light, RECT test, RECT paint) {
    const int w = rows.width(), h = rows.height();
    int dark = 0, total = 0;
    for (int y = std::max<int>(test.top, 0); y <= std::min<int>(test.bottom, h - 1); ++y)
        for (int x = std::max<int>(test.left, 0); x <= std::min<int>(test.right, w - 1); ++x) {
            ++total;
            dark += rows[y][x] < t;
        }
    if (total == 0 || dark <= 0.3 * total)
        return;
    for (int y = std::max<int>(paint.top, 0); y <= std::min<int>(paint.bottom, h - 1); ++y)
        quindle::imaging::fillRow(rows[y], w, paint.left, paint.right, light);
}

void separateSlash(CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (w < 5)
        return;
    RowTable<BYTE> rows(img);
    const RowTable<const BYTE> crows(static_cast<const CImage&>(img));
    int lo = 255, hi = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            lo = std::min<int>(lo, rows[y][x]);
            hi = std::max<int>(hi, rows[y][x]);
        }
    const BYTE light = static_cast<BYTE>(hi);
    const int t = (lo + hi) / 2;
    int top = -1, bottom = -1;
    AnalyzeImageYRange(img, t, top, bottom);
    const int textHeight = bottom - top;
    const RunCentres rc = darkRunCentres(crows, w, h, t);

    std::vector<RECT> slashes;
    for (int y0 = 0; y0 < h; ++y0)
        for (int i = rc.first[y0]; i < rc.first[y0 + 1]; ++i) {
            const int x0 = rc.centres[i];
            const bool known = std::any_of(slashes.begin(), slashes.end(), [&](const RECT& r) {
                return x0 >= r.left - 4 && x0 <= r.right + 4 && y0 >= r.top - 4 && y0 <= r.bottom + 4;
            });
            if (known)
                continue;
            const Stroke s = traceStroke(rc, x0, y0, h);
            const int dx = s.x0 - s.xe + 1, dy = s.ye - s.y0 + 1;
            if (dx <= 5 || dy <= 0.75 * textHeight)
                continue;
            const double angleDeg = std::atan(static_cast<double>(dy) / dx) / kDegToRad;
            if (angleDeg <= 10.0 || angleDeg >= 80.0 || 3 * s.vertical >= dy)
                continue;
            slashes.push_back(
                RECT{std::min(s.x0, s.xe), std::min(s.y0, s.ye), std::max(s.x0, s.xe), std::max(s.y0, s.ye)});
            int left, right;
            lightAround(rows[s.y0], w, s.x0, t, left, right);
            int u = std::max(right - left - 2, 6), half = u / 2;
            freeEnd(rows, t, light, RECT{s.x0 + u, s.y0 - u, s.x0 + u + half, s.y0},
                    RECT{s.x0 + half, s.y0 - u, s.x0 + u, s.y0});
            lightAround(rows[s.ye], w, s.xe, t, left, right);
            u = std::max(right - left - 2, 6);
            half = u / 2;
            freeEnd(rows, t, light, RECT{s.xe - half - u, s.ye, s.xe - u, s.ye + u},
                    RECT{s.xe - u, s.ye, s.xe - half, s.ye + u});
        }
}

} // namespace

void AnalyzeImageYRange(CImage& img, int threshold, int& top, int& bottom) {
    top = bottom = -1;
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const RowTable<const BYTE> rows(static_cast<const CImage&>(img));
    std::vector<int> first(static_cast<size_t>(w), -1), last(static_cast<size_t>(w), -1);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = rows[y];
        for (int x = 0; x < w; ++x)
            if (row[x] < threshold) {
                if (first[x] < 0)
                    first[x] = y;
                last[x] = y;
            }
    }
    std::vector<int> firstCount(static_cast<size_t>(h), 0), lastCount(static_cast<size_t>(h), 0);
    for (int x = 0; x < w; ++x)
        if (first[x] >= 0) {
            ++firstCount[first[x]];
            ++lastCount[last[x]];
        }
    int bestFirst = 0, bestLast = 0;
    for (int y = 0; y < h; ++y) {
        if (firstCount[y] > bestFirst) {
            bestFirst = firstCount[y];
            top = y;
        }
        if (lastCount[y] > bestLast) {
            bestLast = lastCount[y];
            bottom = y;
        }
    }
}

void ClampImageLevels(CImage& img, int low, int high) {
    if (!hasPixels(img, 8))
        return;
    RowTable<BYTE> rows(img);
    const int w = img.GetWidth();
    for (int y = 0; y < rows.height(); ++y) {
        BYTE* row = rows[y];
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<BYTE>(std::clamp<int>(row[x], low, high));
    }
}

void FitHLineBandWidths(std::vector<CPoint>& bands, const float* acc, int n, int lineWidth) {
    for (CPoint& band : bands) {
        const int a = band.x, b = band.y;
        if (a < 0 || b >= n || a > b)
            continue;
        if (lineWidth < 2) {
            if (b - a < 2)
                continue;
            const float r = acc[a] - acc[b];
            int top = a, bottom = b;
            for (int k = a + 1; k <= b - 2 && acc[k] > 0.0f && (acc[a] - acc[k]) / r < 0.2f; ++k)
                top = k;
            for (int k = b - 1; k >= a + 2 && acc[k] < 0.0f && (acc[k] - acc[b]) / r < 0.2f; --k)
                bottom = k;
            band = CPoint(top, bottom);
        } else if (b - a > lineWidth) {
            int c = a;
            for (int k = a + 1; k <= b; ++k)
                if (std::fabs(acc[k]) < std::fabs(acc[c]))
                    c = k;
            if (c - lineWidth / 2 >= a && c + lineWidth / 2 <= b)
                band = CPoint(c - lineWidth / 2, c + lineWidth / 2);
        }
    }
}

void fnQuindle_LocateHLines(CImage& img, int lineWidth, CVector<CPoint>& lines, float& angle, bool draw) {
    lines.RemoveAll();
    angle = 0.0f;
    if (!hasPixels(img, 8))
        return;
    QUINDLE_GUARDED_ENTRY_VOID("LocateHLines", [&] { locateHLines(img, lineWidth, lines, angle, draw); });
}

void fnQuindle_RemoveHLines(CImage& img, CVector<CPoint>& lines, float angle) {
    if (!hasPixels(img, 8))
        return;
    QUINDLE_GUARDED_ENTRY_VOID("RemoveHLines", [&] { removeHLines(img, lines, angle); });
}

void fnQuindle_SeparateSlash(CImage& img) {
    if (!hasPixels(img, 8))
        return;
    QUINDLE_GUARDED_ENTRY_VOID("SeparateSlash", [&] { separateSlash(img); });
}
