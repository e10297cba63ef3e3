// The structure of a PDF417 symbol from straight scan lines across its candidate geometry: the symbol is
// resampled along lines interpolated between its two side lines, row boundaries are the peaks of the
// across-row derivative, column boundaries those of the along-row derivative, and per-cell derivative
// profiles give the element edges that the codeword matching reads. The row indicators give the rows,
// columns, EC level, rows lost at either end and the orientation.
#include "barcodes/CPdf417Reader.h"

#include "CBarCode1D.h"
#include "CContours.h"
#include "numeric/PeakVertex.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

using quindle::imaging::forEachBlocked;

int roundHalfAway(double x) {
    return int(x < 0 ? x - 0.5 : x + 0.5);
}

// The symbol resampled: one row per scan line, positions along the line in the reading direction.
struct Band {
    int lines = 0, length = 0;
    std::vector<int> grey;  // lines x length
    std::vector<int> deriv; // lines x length, the along-row derivative (negative at a bar's start)
    std::vector<int> lineLength;
    int g(int j, int p) const { return grey[size_t(j) * size_t(length) + size_t(p)]; }
    int d(int j, int p) const { return deriv[size_t(j) * size_t(length) + size_t(p)]; }
};

// The geometry of one band: its side lines and ends in reader coordinates (x along the rows).
struct BandGeometry {
    float topSlope = 0, topIntercept = 0, bottomSlope = 0, bottomIntercept = 0;
    float leftTop = 0, leftBottom = 0, rightTop = 0, rightBottom = 0; // reading starts at the left end
    float bandTop = 0, bandBottom = 0;
    int direction = 1;
};

struct Boundary {
    int pos;
    bool valid;
};

struct CellProfile {
    int lines = 0, firstLine = -1, lastLine = -1, width = 0, left = 0;
    std::vector<int> profile, greyProfile;
};

class Sampler {
public:
    Sampler(const CImage& img, bool vertical) : m_rows(img), m_vertical(vertical) {
        m_w = vertical ? img.GetHeight() : img.GetWidth();
        m_h = vertical ? img.GetWidth() : img.GetHeight();
    }
    int width() const { return m_w; }
    int height() const { return m_h; }
    // x along the rows, y across them; clamped into the image.
    int at(int x, int y) const {
        x = std::clamp(x, 0, m_w - 1);
        y = std::clamp(y, 0, m_h - 1);
        return unclamped(x, y);
    }
    // x, y already inside the image.
    int unclamped(int x, int y) const { return m_vertical ? m_rows[x][y] : m_rows[y][x]; }
    bool inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_w) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_h);
    }

private:
    quindle::imaging::RowTable<const BYTE> m_rows;
    bool m_vertical;
    int m_w = 0, m_h = 0;
};

Band sampleBand(const CImage& img, bool vertical, const BandGeometry& geo) {
    Band b;
    const Sampler s(img, vertical);
    if (s.width() <= 0 || s.height() <= 0)
        return b;
    const double height = geo.bandBottom - geo.bandTop;
    b.lines = roundHalfAway(height) + 1;
    if (b.lines < 1 || b.lines > 20000)
        return Band();
    const float maxSpan =
        std::max(std::fabs(geo.rightTop - geo.leftTop), std::fabs(geo.rightBottom - geo.leftBottom));
    b.length = roundHalfAway(maxSpan) + 2;
    if (b.length < 8 || b.length > 20000)
        return Band();
    b.grey.assign(size_t(b.lines) * size_t(b.length), 255);
    b.deriv.assign(b.grey.size(), 0);
    b.lineLength.assign(size_t(b.lines), 0);
    const int d = geo.direction;
    for (int j = 0; j < b.lines; ++j) {
        const double t = height > 0 ? j / height : 0;
        const double slope = (1 - t) * geo.topSlope + t * geo.bottomSlope;
        const int x0 = roundHalfAway((1 - t) * geo.leftTop + t * geo.leftBottom);
        const int x1 = roundHalfAway((1 - t) * geo.rightTop + t * geo.rightBottom);
        const int len = std::min(b.length, std::abs(x1 - x0) + 1);
        b.lineLength[size_t(j)] = len;
        const double intercept = geo.bandTop + j;
        int* gRow = &b.grey[size_t(j) * size_t(b.length)];
        // x and the rounded y are monotonic along the line, so a line whose two ends lie inside the
        // image lies inside it everywhere and is read without clamping.
        const auto lineY = [&](int x) { return roundHalfAway(slope * x + intercept); };
        const int xLast = x0 + d * (len - 1);
        if (len > 0 && s.inside(x0, lineY(x0)) && s.inside(xLast, lineY(xLast))) {
            for (int p = 0; p < len; ++p) {
                const int x = x0 + d * p;
                gRow[p] = s.unclamped(x, lineY(x));
            }
        } else {
            for (int p = 0; p < len; ++p) {
                const int x = x0 + d * p;
                gRow[p] = s.at(x, lineY(x));
            }
        }
        for (int p = len; p < b.length; ++p)
            gRow[p] = len > 0 ? gRow[len - 1] : 255;
        int* __restrict dRow = &b.deriv[size_t(j) * size_t(b.length)];
        const int* __restrict gIn = gRow;
        forEachBlocked(2, len - 3,
                       [&](int p) { dRow[p] = 2 * (gIn[p + 2] - gIn[p - 2]) + gIn[p + 1] - gIn[p - 1]; });
    }
    return b;
}

// Across-row and along-row activity of each scan line over positions [from, to). The sums are of whole
// numbers, formed exactly: a term is at most 6 x 255, and a band at most 20000 positions long.
void lineProfiles(const Band& b, int from, int to, std::vector<double>& P1, std::vector<double>& P2) {
    P1.assign(size_t(b.lines), 0);
    P2.assign(size_t(b.lines), 0);
    from = std::max(from, 2);
    to = std::min(to, b.length - 2);
    if (to <= from)
        return;
    const size_t len = size_t(b.length);
    for (int i = 2; i + 2 < b.lines; ++i) {
        const int* up2 = &b.grey[size_t(i - 2) * len];
        const int* up1 = up2 + len;
        const int* row = up1 + len;
        const int* down1 = row + len;
        const int* down2 = down1 + len;
        int s1 = 0, s2 = 0;
        for (int p = from; p < to; ++p) {
            s1 += std::abs(2 * (up2[p] - down2[p]) - down1[p] + up1[p]);
            s2 += std::abs(2 * (row[p + 2] - row[p - 2]) - row[p - 1] + row[p + 1]);
        }
        P1[size_t(i)] = double(s1);
        P2[size_t(i)] = double(s2);
    }
}

bool isLocalMax(const std::vector<double>& v, int i) {
    return i > 0 && i + 1 < int(v.size()) && v[size_t(i)] >= v[size_t(i) - 1] &&
           v[size_t(i)] >= v[size_t(i) + 1];
}

// The best local maximum of v within [lo, hi], -1 when none.
int bestLocalMax(const std::vector<double>& v, int lo, int hi) {
    int best = -1;
    for (int i = std::max(lo, 1); i <= std::min(hi, int(v.size()) - 2); ++i)
        if (isLocalMax(v, i) && (best < 0 || v[size_t(i)] > v[size_t(best)]))
            best = i;
    return best;
}

std::vector<Boundary> findBandRows(const Band& b) {
    std::vector<Boundary> out;
    if (b.lines < 20)
        return out;
    std::vector<double> P1, P2;
    lineProfiles(b, 0, b.length, P1, P2);
    const double len = std::max(1, b.length - 4);
    const int n = b.lines - 4;
    double m1 = 0, m2 = 0;
    for (int i = 2; i + 2 < b.lines; ++i)
        m1 += P1[size_t(i)], m2 += P2[size_t(i)] / len;
    m1 /= n, m2 /= n;
    double v1 = 0, v2 = 0;
    for (int i = 2; i + 2 < b.lines; ++i)
        v1 += (P1[size_t(i)] - m1) * (P1[size_t(i)] - m1),
            v2 += (P2[size_t(i)] / len - m2) * (P2[size_t(i)] / len - m2);
    const double s1 = std::sqrt(v1 / n), s2 = std::sqrt(v2 / n);
    const double along = std::max(m2 - 2 * s2, m2 / 10);
    std::vector<int> marks;
    double lastAt = 0;
    for (int i = 3; i + 3 < b.lines; ++i) {
        if (!isLocalMax(P1, i))
            continue;
        if (P1[size_t(i) - 1] + P1[size_t(i)] + P1[size_t(i) + 1] <= m1 + 2 * s1)
            continue;
        const double a = std::max({P2[size_t(i) - 1], P2[size_t(i)], P2[size_t(i) + 1]}) / len;
        if (a < along)
            continue;
        // The peak placed between lines by the parabola through it and its neighbours: the two lines of a
        // flat top, a boundary that falls between two lines, place it at the same position, one
        // boundary.
        const double at = i + parabolaVertexOffset(P1[size_t(i) - 1], P1[size_t(i)], P1[size_t(i) + 1]);
        if (!marks.empty() && at - lastAt < 0.5)
            continue;
        lastAt = at;
        marks.push_back(roundHalfAway(at));
    }
    if (marks.size() < 2) {
        for (int m : marks)
            out.push_back({m, true});
        return out;
    }
    const double D = double(marks.back() - marks.front()) / double(marks.size() - 1);
    for (int m : marks)
        out.push_back({m, true});
    // Boundaries that make the spacing stray from D are set aside.
    int prev = 0;
    for (size_t k = 1; k + 1 < out.size(); ++k) {
        const double toCurrent = std::fabs(out[k].pos - out[size_t(prev)].pos - D);
        size_t next = k + 1;
        double toNext = std::fabs(out[next].pos - out[size_t(prev)].pos - D);
        if (toNext <= toCurrent) {
            out[k].valid = false;
            while (next + 1 < out.size() &&
                   std::fabs(out[next + 1].pos - out[size_t(prev)].pos - D) < toNext) {
                out[next].valid = false;
                toNext = std::fabs(out[next + 1].pos - out[size_t(prev)].pos - D);
                ++next;
            }
            k = next - 1;
            continue;
        }
        prev = int(k);
    }
    // Gaps of more than 1.7 D are split at the best peaks near their even parts.
    std::vector<Boundary> filled;
    int last = -1;
    for (const Boundary& bd : out) {
        if (!bd.valid) {
            filled.push_back(bd);
            continue;
        }
        if (last >= 0 && bd.pos - last > 1.7 * D) {
            const int parts = roundHalfAway((bd.pos - last) / D);
            for (int q = 1; q < parts; ++q) {
                const int even = last + roundHalfAway(q * double(bd.pos - last) / parts);
                const int half = std::max(1, int(D / 2));
                const int best = bestLocalMax(P1, even - half, even + half);
                filled.push_back({best < 0 || best == even + half ? even : best, true});
            }
        }
        filled.push_back(bd);
        last = bd.pos;
    }
    return filled;
}

// The mean spacing of consecutive valid boundaries; 0 with fewer than two.
double meanRowHeight(const std::vector<Boundary>& rows) {
    double sum = 0;
    int n = 0, last = -1;
    for (const Boundary& bd : rows)
        if (bd.valid) {
            if (last >= 0)
                sum += bd.pos - last, ++n;
            last = bd.pos;
        }
    return n ? sum / n : 0;
}

std::vector<Boundary> findColumnRows(const Band& b, int from, int to, const std::vector<Boundary>& rows) {
    std::vector<double> P1, P2;
    lineProfiles(b, from, to, P1, P2);
    const double D = meanRowHeight(rows);
    const int r = std::max(4, roundHalfAway(0.4 * D));
    std::vector<Boundary> out;
    for (const Boundary& bd : rows) {
        if (!bd.valid)
            continue;
        const int best = bestLocalMax(P1, bd.pos - r, bd.pos + r);
        out.push_back({best < 0 ? bd.pos : best, true});
    }
    return out;
}

std::vector<int> findColumns(const Band& b, float cwWidth, int m) {
    // Column sums of whole numbers, formed exactly line by line.
    std::vector<long long> sums(static_cast<size_t>(b.length), 0);
    for (int j = 2; j + 2 < b.lines; ++j) {
        const int* __restrict row = &b.grey[size_t(j) * size_t(b.length)];
        long long* __restrict sum = sums.data();
        forEachBlocked(2, b.length - 3,
                       [&](int p) { sum[p] += 2 * (row[p - 2] - row[p + 2]) - row[p + 1] + row[p - 1]; });
    }
    std::vector<double> C(static_cast<size_t>(b.length), 0.0);
    double A = 0;
    for (int p = 2; p + 2 < b.length; ++p) {
        C[size_t(p)] = double(sums[size_t(p)]);
        A += std::fabs(C[size_t(p)]);
    }
    A /= std::max(1, b.length - 4);
    const auto sum3 = [&](int i) { return C[size_t(i) - 1] + C[size_t(i)] + C[size_t(i) + 1]; };
    const auto pick = [&](int lo, int hi, bool aboveMean) {
        int best = -1;
        for (int i = std::max(lo, 1); i <= std::min(hi, b.length - 2); ++i) {
            if (C[size_t(i)] < C[size_t(i) - 1] || C[size_t(i)] < C[size_t(i) + 1])
                continue;
            if (aboveMean && !(C[size_t(i)] > A))
                continue;
            if (best < 0 || sum3(i) > sum3(best))
                best = i;
        }
        return best;
    };
    std::vector<int> out;
    const int first = pick(1, 2 * m, false);
    if (first < 0)
        return out;
    out.push_back(first);
    // Each next boundary in a window of 2 m from a codeword width less m after the last one; a window
    // without one is followed by the next, until the band ends.
    for (int from = out.back() + roundHalfAway(cwWidth - m); from < b.length - 2;) {
        const int next = pick(from, from + 2 * m, true);
        if (next < 0) {
            from += 2 * m + 1;
            continue;
        }
        out.push_back(next);
        from = next + roundHalfAway(cwWidth - m);
    }
    if (out.size() > 3) {
        const auto dips = [&](int lo, int hi, double v) {
            for (int i = std::max(lo, 0); i <= std::min(hi, b.length - 1); ++i)
                if (C[size_t(i)] < v)
                    return true;
            return false;
        };
        const auto rises = [&](int lo, int hi, double v) {
            for (int i = std::max(lo, 0); i <= std::min(hi, b.length - 1); ++i)
                if (C[size_t(i)] > v)
                    return true;
            return false;
        };
        // The start pattern's bar taken for a boundary.
        const double v0 = C[size_t(out[0])];
        if (dips(out[1] - 4 * m, out[1] - 2 * m, -0.8 * v0))
            out.erase(out.begin());
        // The stop pattern's first bar after the last codeword.
        const int lb = out[out.size() - 2];
        const double vl = C[size_t(out.back())];
        if (out.size() > 3 && dips(lb + 8 * m, lb + 10 * m, -0.8 * vl) &&
            rises(lb + 11 * m, lb + 13 * m, 0.8 * vl))
            out.pop_back();
    }
    return out;
}

// The edge at profile peak i placed between positions: the vertex of the parabola through the peak and
// its two neighbours (a neighbour outside the profile, zero or of the other sign counts as 0).
float refinePeak(const std::vector<int>& p, int i) {
    const int n = int(p.size());
    if (i < 0 || i >= n)
        return float(std::max(i, 0));
    const int v = p[size_t(i)];
    const auto sample = [&](int k) -> double {
        if (k < 0 || k >= n)
            return 0;
        const int s = p[size_t(k)];
        return (s == 0 || (s > 0) != (v > 0)) ? 0 : s;
    };
    return float(std::max(0.0, i + parabolaVertexOffset(sample(i - 1), v, sample(i + 1))));
}

} // namespace

// The measured element edges of one cell profile: e0 at the first bar's start, then the alternating
// lobes of the derivative (bar ends positive, bar starts negative).
static void measureCellEdges(const std::vector<int>& p, const std::vector<int>& q, float expectedWidth,
                             float readerCwWidth, PDF417_CW_CANDIDATES& rec) {
    const float Wc = expectedWidth > 0 ? expectedWidth : readerCwWidth;
    const float mm = Wc / 17.0f;
    rec.valid = 0;
    for (float& e : rec.edges)
        e = 0;
    const int n = int(p.size());
    // The first bar's start: the deepest negative minimum within the first m' positions; the search
    // ends when a positive value follows more than m' positions after the first minimum.
    int s = -1, first = -1;
    const int limit = std::min(n, std::max(1, int(std::fabs(mm) + 0.999f)));
    for (int i = 0; i < limit; ++i) {
        if (p[size_t(i)] > 0 && first >= 0 && i - first > mm)
            break;
        if (p[size_t(i)] < 0 && (s < 0 || p[size_t(i)] < p[size_t(s)])) {
            s = i;
            if (first < 0)
                first = i;
        }
    }
    if (s < 0)
        return;
    // The run of s itself ends first; its darkest grey is the first bar's level.
    int i = s;
    int startLevel = q[size_t(s)];
    while (i < n && p[size_t(i)] < 0 && i - s < int(mm) + 1)
        startLevel = std::min(startLevel, q[size_t(i)]), ++i;
    const int span = expectedWidth > 0 ? roundHalfAway(Wc) : roundHalfAway(Wc + mm);
    // Half a module past s + span: a cell whose first bar starts a pixel or two into the profile has its
    // closing edge (the next codeword's bar start) there, and a stray lobe before it would make the lobe
    // count odd and drop that edge.
    const int end = std::min(s + span + int(mm / 2), n);
    if (n < s + span - int(expectedWidth > 0 ? mm / 2 : mm))
        return;
    struct Lobe {
        int pos, value, grey;
    };
    // Maximal runs of one sign alternate: a bar end (positive) holds the lightest grey of its run, a bar
    // start (negative) the darkest. Zeros split no run.
    std::vector<Lobe> lobes;
    while (i < end) {
        if (p[size_t(i)] == 0) {
            ++i;
            continue;
        }
        const bool positive = p[size_t(i)] > 0;
        int best = i, grey = q[size_t(i)];
        while (i < end && p[size_t(i)] != 0 && (p[size_t(i)] > 0) == positive) {
            if (std::abs(p[size_t(i)]) > std::abs(p[size_t(best)]))
                best = i;
            grey = positive ? std::max(grey, q[size_t(i)]) : std::min(grey, q[size_t(i)]);
            ++i;
        }
        if (lobes.empty() && !positive) {
            startLevel = std::min(startLevel, grey); // still the first bar
            continue;
        }
        if (!lobes.empty() && (lobes.back().value > 0) == positive) {
            Lobe& last = lobes.back();
            if (std::abs(p[size_t(best)]) > std::abs(last.value))
                last.pos = best, last.value = p[size_t(best)];
            last.grey = positive ? std::max(last.grey, grey) : std::min(last.grey, grey);
            continue;
        }
        lobes.push_back({best, p[size_t(best)], grey});
    }
    if (lobes.size() % 2)
        lobes.pop_back();
    // The lobe that ends the cell is the next codeword's bar start, one reader codeword width after s:
    // among the bar starts near it, walked from the last, the strongest edge pair cuts the list.
    if (lobes.size() > 8) {
        const float target = float(s) + readerCwWidth;
        const int reach = roundHalfAway(std::max(2.0f, mm));
        int cut = -1;
        bool inside = false;
        for (int k = int(lobes.size()) - 1; k >= 7; k -= 2) {
            const float distance = std::fabs(float(lobes[size_t(k)].pos) - target);
            if (distance > float(reach)) {
                if (inside)
                    break;
                continue;
            }
            inside = true;
            const int strength = lobes[size_t(k) - 1].value - lobes[size_t(k)].value;
            const int best = cut < 0 ? 0 : lobes[size_t(cut) - 1].value - lobes[size_t(cut)].value;
            if (cut < 0 || strength > best ||
                (strength == best && distance < std::fabs(float(lobes[size_t(cut)].pos) - target)))
                cut = k;
        }
        if (cut >= 0)
            lobes.resize(size_t(cut) + 1);
    }
    if (lobes.size() > 8) {
        std::vector<int> levels{startLevel};
        for (const Lobe& l : lobes)
            levels.push_back(l.grey);
        int chosen[8];
        if (!SelectBarEdges(levels.data(), chosen, int(lobes.size())))
            return;
        std::vector<Lobe> kept;
        for (int k : chosen)
            kept.push_back(lobes[size_t(k)]);
        lobes = std::move(kept);
    }
    rec.edges[0] = refinePeak(p, s);
    if (lobes.size() < 8) {
        if (!lobes.empty())
            rec.edges[8] = refinePeak(p, lobes.back().pos);
        return;
    }
    for (int k = 0; k < 8; ++k)
        rec.edges[k + 1] = refinePeak(p, lobes[size_t(k)].pos);
    rec.valid = 1;
}

namespace {

// The symbol's frame in reader coordinates: the band's side lines and ends, the start- and stop-side
// boundaries on the top and bottom lines, the module width and the column count the geometry gives.
struct SymbolFrame {
    BandGeometry geo;
    float startTop = 0, startBottom = 0, stopTop = 0, stopBottom = 0;
    int module = 0;
    int geoCols = 0;

    // The ends are the left row indicator's start and the stop pattern's; the lines reach grow pixels
    // past each, so that the first and the last column boundary lie within the lines. An upside-down
    // symbol is read from its stop side.
    void setEnds(bool upsideDown, float grow) {
        if (upsideDown) {
            geo.leftTop = stopTop + grow, geo.leftBottom = stopBottom + grow;
            geo.rightTop = startTop - grow, geo.rightBottom = startBottom - grow;
            geo.direction = -1;
        } else {
            geo.leftTop = startTop - grow, geo.leftBottom = startBottom - grow;
            geo.rightTop = stopTop + grow, geo.rightBottom = stopBottom + grow;
            geo.direction = 1;
        }
    }
};

// The rows, columns and cells found in the band.
struct FoundGrid {
    Band band;
    std::vector<Boundary> rows;                  // the band's row boundaries
    std::vector<int> colBounds;                  // column boundaries along the band
    int cols = 0;                                // found columns, row indicators included
    std::vector<std::vector<CellProfile>> cells; // per found column, per found row
    int foundRows = 0;                           // F
};

// What the row indicators give: the symbol's rows and level, its orientation and the rows lost at each
// end.
struct RowStructure {
    int rows = 0;
    int level = 0;
    bool flipped = false;
    int top = 0, bottom = 0;
};

int countRows(const std::vector<Boundary>& r) {
    int valid = 0;
    for (const Boundary& b : r)
        valid += b.valid;
    return valid - 1;
}

// Symbol frame: the codeword width checked, the geometry of the candidate moved to the reader's origin,
// the band across the rows with 7 pixels beyond each side line, and the column count of the geometry.
bool symbolFrame(const CPdf417Reader& reader, SymbolFrame& s) {
    const int g = std::clamp(reader.m_iCandidate, 0, 9);
    if (!(reader.m_fCwWidth >= 25 && reader.m_fCwWidth <= 200)) {
        Trace("GetStructFromLines: the column width is not supported: %f\n", double(reader.m_fCwWidth));
        return false;
    }
    const CContours& store = mainContours;
    float ox = 0, oy = 0;
    if (const BarcodeRect* rect = reader.m_pRect) {
        ox = float(reader.m_bVertical ? rect->rect.top : rect->rect.left);
        oy = float(reader.m_bVertical ? rect->rect.left : rect->rect.top);
    }
    BandGeometry& geo = s.geo;
    geo.topSlope = store.barSide1Slope[g];
    geo.bottomSlope = store.barSide2Slope[g];
    // Intercepts moved to the reader's origin.
    geo.topIntercept = store.barSide1Intercept[g] + geo.topSlope * ox - oy;
    geo.bottomIntercept = store.barSide2Intercept[g] + geo.bottomSlope * ox - oy;
    s.startTop = store.barSymbolEnds[0][g] - ox, s.startBottom = store.barSymbolEnds[1][g] - ox;
    s.stopTop = store.barSymbolEnds[2][g] - ox, s.stopBottom = store.barSymbolEnds[3][g] - ox;
    geo.bandTop = geo.topIntercept - 7;
    geo.bandBottom = geo.bottomIntercept + 7;
    // The smallest symbol has three rows, and rows under two pixels cannot be told apart. The symbology
    // asks rows of three modules, but printed symbols have lower ones, which are read.
    if (geo.bottomIntercept - geo.topIntercept < 6) {
        Trace("Too narow to be a barcode: from %f to %f\n", double(geo.bandTop), double(geo.bandBottom));
        return false;
    }
    const int m = roundHalfAway(reader.m_fCwWidth / 17);
    s.module = m;
    s.setEnds(reader.m_bUpsideDown != 0, float(m));
    s.geoCols = roundHalfAway(
        (std::fabs((s.stopTop - s.startTop) + (s.stopBottom - s.startBottom)) / 2 + 2 * m - 4 * m) /
            reader.m_fCwWidth +
        0.2);
    if (s.geoCols < 3 || s.geoCols > kReaderGridSlots + 3) {
        Trace("GetStructFromLines: Input data must be wrong\n");
        return false;
    }
    return true;
}

// Band rows: the symbol resampled along its scan lines and the row boundaries of the whole band; at
// least three rows.
bool bandRows(const CPdf417Reader& reader, const SymbolFrame& s, FoundGrid& grid) {
    grid.band = sampleBand(reader.m_Image, reader.m_bVertical, s.geo);
    grid.rows = findBandRows(grid.band);
    if (countRows(grid.rows) < 3) {
        Trace("Have not found enough rows. Probably not a PDF417 barcode\n");
        return false;
    }
    return true;
}

// A short band: the row search needs some 50 scan lines, while a legal symbol of three rows at small
// modules is a fraction of that; a symbol under 36 pixels high (50 lines with the 7 beyond each side
// line) is enlarged across its rows to that height, its side lines with it.
bool enlargeShortBand(CPdf417Reader& reader, SymbolFrame& s) {
    BandGeometry& geo = s.geo;
    const double height = geo.bottomIntercept - geo.topIntercept;
    if (height >= 36)
        return true;
    CImage& image = reader.m_Image;
    const bool vertical = reader.m_bVertical != 0;
    const double sy = 37.0 / std::max(height, 1.0);
    const int w = vertical ? image.GetHeight() : image.GetWidth();
    const int h = vertical ? image.GetWidth() : image.GetHeight();
    const int nh = roundHalfAway(h * sy);
    if (!(vertical ? image.Scale(nh, w) : image.Scale(w, nh)))
        return false;
    geo.topSlope = float(geo.topSlope * sy), geo.bottomSlope = float(geo.bottomSlope * sy);
    geo.topIntercept = float(sy * geo.topIntercept);
    geo.bottomIntercept = float(sy * geo.bottomIntercept);
    geo.bandTop = geo.topIntercept - 7;
    geo.bandBottom = geo.bottomIntercept + 7;
    Trace("Short symbol - increase image across the rows: y - %f\n", sy);
    return true;
}

// Low resolution: rows under 7 pixels or codewords under 60 pixels get the image enlarged to about 10
// pixels a row and 100 pixels a codeword, the frame scaled with it (6 pixels more room at each end,
// 14 beyond each side line), and the band's rows found again.
bool enlargeLowResolution(CPdf417Reader& reader, SymbolFrame& s, FoundGrid& grid) {
    const double meanRow = meanRowHeight(grid.rows);
    if (!(meanRow < 7 || reader.m_fCwWidth < 60))
        return true;
    CImage& image = reader.m_Image;
    const bool vertical = reader.m_bVertical != 0;
    const double sx = std::max(1.0, 100.0 / reader.m_fCwWidth), sy = std::max(1.0, 10.0 / meanRow);
    const int w = vertical ? image.GetHeight() : image.GetWidth();
    const int h = vertical ? image.GetWidth() : image.GetHeight();
    const int nw = roundHalfAway(w * sx), nh = roundHalfAway(h * sy);
    if (!(vertical ? image.Scale(nh, nw) : image.Scale(nw, nh)))
        return false;
    BandGeometry& geo = s.geo;
    const float k = float(sy / sx);
    geo.topSlope *= k, geo.bottomSlope *= k;
    geo.topIntercept = float(sy * geo.topIntercept);
    geo.bottomIntercept = float(sy * geo.bottomIntercept);
    geo.bandTop = geo.topIntercept - 14;
    geo.bandBottom = geo.bottomIntercept + 14;
    s.startTop = float(s.startTop * sx), s.startBottom = float(s.startBottom * sx);
    s.stopTop = float(s.stopTop * sx), s.stopBottom = float(s.stopBottom * sx);
    reader.m_fCwWidth = 100.0f;
    s.module = 6;
    s.setEnds(reader.m_bUpsideDown != 0, 6.0f);
    Trace("Low resolution - increase image. Scaled: x - %f, y - %f\n", sx, sy);
    return bandRows(reader, s, grid);
}

// Columns: the column boundaries along the band (at least three columns; a count other than the
// geometry's is traced and the found one taken), then each column's own row boundaries.
bool findGridColumns(const CPdf417Reader& reader, const SymbolFrame& s, FoundGrid& grid,
                     std::vector<std::vector<Boundary>>& colRows) {
    grid.colBounds = findColumns(grid.band, reader.m_fCwWidth, s.module);
    const int cols = int(grid.colBounds.size()) - 1;
    grid.cols = cols;
    if (cols < 3) {
        Trace("At least 3 columns are required for a PDF417 barcode\n");
        return false;
    }
    if (cols != s.geoCols)
        Trace("colsNum != m_iCols\n");
    colRows.assign(static_cast<size_t>(cols), {});
    for (int c = 0; c < cols; ++c)
        colRows[size_t(c)] =
            findColumnRows(grid.band, grid.colBounds[size_t(c)], grid.colBounds[size_t(c) + 1], grid.rows);
    return true;
}

// Column boundaries on every scan line: the strongest bar start within a module of the band's boundary;
// lines without one take the mean of their nearest neighbours' (or the one that exists, or the band's).
std::vector<std::vector<int>> lineBoundaries(const FoundGrid& grid, int m) {
    const Band& band = grid.band;
    const int cols = grid.cols;
    std::vector<std::vector<int>> bx(size_t(cols) + 1, std::vector<int>(size_t(band.lines), -1));
    for (int k = 0; k <= cols; ++k) {
        std::vector<int>& line = bx[size_t(k)];
        const int at = grid.colBounds[size_t(k)];
        for (int j = 2; j + 2 < band.lines; ++j) {
            int best = -1;
            const int lo = std::max(1, at - m), hi = std::min(band.length - 2, at + m);
            for (int p = lo; p <= hi; ++p) {
                const int v = band.d(j, p);
                if (v < 0 && v <= band.d(j, p - 1) && v <= band.d(j, p + 1) &&
                    (best < 0 || v < band.d(j, best)))
                    best = p;
            }
            line[size_t(j)] = best;
        }
        for (int j = 0; j < band.lines; ++j) {
            if (line[size_t(j)] >= 0)
                continue;
            int before = j - 1, after = j + 1;
            while (before >= 0 && line[size_t(before)] < 0)
                --before;
            while (after < band.lines && line[size_t(after)] < 0)
                ++after;
            const int a = before >= 0 ? line[size_t(before)] : -1;
            const int b = after < band.lines ? line[size_t(after)] : -1;
            line[size_t(j)] = a >= 0 && b >= 0 ? (a + b) / 2 : (a >= 0 ? a : (b >= 0 ? b : at));
        }
    }
    return bx;
}

// Cell profiles: for every found row of every found column, the derivative and grey values of its scan
// lines summed from the cell's left end; the found rows are those of the columns, the same number in the
// first and the last (at least three).
bool cellProfiles(const CPdf417Reader& reader, const std::vector<std::vector<Boundary>>& colRows,
                  const std::vector<std::vector<int>>& bx, int m, FoundGrid& grid) {
    const Band& band = grid.band;
    const int cols = grid.cols;
    const int profileLength = roundHalfAway(1.5 * reader.m_fCwWidth);
    grid.cells.assign(static_cast<size_t>(cols), {});
    for (int c = 0; c < cols; ++c) {
        const std::vector<Boundary>& cr = colRows[size_t(c)];
        const int nr = int(cr.size()) - 1;
        grid.cells[size_t(c)].resize(size_t(std::max(nr, 0)));
        for (int r = 0; r < nr; ++r) {
            CellProfile& cell = grid.cells[size_t(c)][size_t(r)];
            const int j0 = std::max(2, cr[size_t(r)].pos),
                      j1 = std::min(band.lines - 3, cr[size_t(r) + 1].pos - 1);
            int left = band.length, right = 0;
            for (int j = j0; j <= j1; ++j) {
                left = std::min(left, bx[size_t(c)][size_t(j)]);
                right = std::max(right, bx[size_t(c) + 1][size_t(j)]);
            }
            if (left >= band.length)
                continue;
            cell.left = left;
            cell.width = right - left + 1;
            cell.profile.assign(size_t(profileLength), 0);
            cell.greyProfile.assign(size_t(profileLength), 0);
            // A module past the cell: the next codeword's bar start, which ends the cell, is a dark step
            // in the grey profile too, not only a derivative minimum on the last light pixel.
            const int upto = std::min({cell.width + m, profileLength, band.length - left});
            int* __restrict profile = cell.profile.data();
            int* __restrict greyProfile = cell.greyProfile.data();
            for (int j = j0; j <= j1; ++j) {
                const int* __restrict d = band.deriv.data() + size_t(j) * size_t(band.length) + size_t(left);
                const int* __restrict g = band.grey.data() + size_t(j) * size_t(band.length) + size_t(left);
                forEachBlocked(0, upto - 1, [&](int p) {
                    profile[p] += d[p];
                    greyProfile[p] += g[p];
                });
                if (cell.firstLine < 0)
                    cell.firstLine = j;
                cell.lastLine = j;
                ++cell.lines;
            }
        }
    }
    const int F = int(grid.cells[0].size());
    grid.foundRows = F;
    if (F < 3 || int(grid.cells[size_t(cols) - 1].size()) != F) {
        Trace("Have not found enough rows. Probably not a PDF417 barcode\n");
        return false;
    }
    return true;
}

// The row indicator kind of a candidate: its cluster in the left indicator, the cluster two on in the
// right one.
int indicatorKind(int side, int cluster) {
    return side == 0 ? cluster : (cluster + 2) % 3;
}

// The row indicators of the found rows: both indicator cells of every row measured and matched, every
// candidate voting for the value of its indicator kind (rows, level, data columns); the value with most
// votes wins each kind, the first on ties.
struct IndicatorVotes {
    std::vector<PDF417_CW_CANDIDATES> left, right;
    int win[3] = {};

    const PDF417_CW_CANDIDATES& cell(int side, int row) const {
        return side == 0 ? left[size_t(row)] : right[size_t(row)];
    }
    // A candidate that agrees with its kind's winner.
    bool agrees(const PDF417_CW_CANDIDATES& rec, int side, int k) const {
        return rec.codewords[k] < 929 && rec.clusters[k] < 3 &&
               rec.codewords[k] % 30 == win[indicatorKind(side, rec.clusters[k])];
    }
};

// Indicator votes: false when a kind's winner has fewer than min(2, F / 2) votes.
bool voteIndicators(const CPdf417Reader& reader, const FoundGrid& grid, IndicatorVotes& v) {
    const int F = grid.foundRows, cols = grid.cols;
    int hist[3][30] = {};
    v.left.assign(static_cast<size_t>(F), {});
    v.right.assign(static_cast<size_t>(F), {});
    for (int i = 0; i < F; ++i)
        for (int side = 0; side < 2; ++side) {
            const CellProfile& cp = grid.cells[side == 0 ? 0 : size_t(cols) - 1][size_t(i)];
            PDF417_CW_CANDIDATES& rec = side == 0 ? v.left[size_t(i)] : v.right[size_t(i)];
            rec.valid = 0;
            if (cp.lines <= 2)
                continue;
            measureCellEdges(cp.profile, cp.greyProfile, 0, reader.m_fCwWidth, rec);
            reader.CodeToWord(rec, -1, 3);
            for (int k = 0; k < 4; ++k)
                if (rec.codewords[k] < 930 && rec.clusters[k] < 3)
                    ++hist[indicatorKind(side, rec.clusters[k])][rec.codewords[k] % 30];
        }
    for (int t = 0; t < 3; ++t) {
        v.win[t] = 0;
        for (int val = 1; val < 30; ++val)
            if (hist[t][val] > hist[t][v.win[t]])
                v.win[t] = val;
        if (hist[t][v.win[t]] < std::min(2, F / 2))
            return false;
    }
    return true;
}

// The symbol's rows that the winners name; 0 when their data columns are not the columns found.
int indicatedRows(const FoundGrid& grid, const IndicatorVotes& v) {
    return v.win[2] + 3 == grid.cols ? 3 * v.win[0] + v.win[1] % 3 + 1 : 0;
}

// Structure from the winners: the columns must be those found; the rows and level, within the grid,
// and the rows not found, no more than the correction can rebuild.
bool structureFromIndicators(const FoundGrid& grid, const IndicatorVotes& v, RowStructure& out) {
    const int F = grid.foundRows, cols = grid.cols;
    const int R = indicatedRows(grid, v);
    if (R == 0)
        return false;
    const int level = v.win[1] / 3;
    const int nE = 2 << level;
    Trace("PDF structure: cols = %d, rows = %d, error level = %d\n", cols, R, level);
    if (cols - 2 > kReaderGridSlots || R > kReaderGridRows) {
        Trace("GetStructFromLines: Input data must be wrong\n");
        return false;
    }
    const int missing = R - F;
    // The codewords of the rows not found are erasures, at known places, and the row indicators are no
    // codewords of the error correction: it rebuilds up to n_E - 2 of them (erasures count once, unknown
    // errors twice, and two EC codewords are kept to detect a wrong correction, as the standard counts).
    if (missing * (cols - 2) > nE - 2) {
        Trace("ReadStruct: number of missing codewords is too large for reconstruction. Missing rows: %d, "
              "Error correction: %d\n",
              missing, nE);
        return false;
    }
    if (missing < 0) {
        Trace("Too many rows detected: %d instead of %d\n", F, R);
        return false;
    }
    out.rows = R;
    out.level = level;
    return true;
}

// The order of the rows that the indicators name: each found row's first agreeing candidate names its
// symbol row (three times its group plus its cluster); every two successive named rows vote for the rows
// descending when the later names an earlier row. Unlike the groups counted from either end, this holds
// with rows lost at the ends. A tie keeps the given orientation.
bool namedRowsDescend(const FoundGrid& grid, const IndicatorVotes& v, bool given) {
    int ascending = 0, descending = 0, last = -1;
    for (int i = 0; i < grid.foundRows; ++i) {
        int named = -1;
        for (int side = 0; side < 2 && named < 0; ++side) {
            const PDF417_CW_CANDIDATES& rec = v.cell(side, i);
            for (int k = 0; k < 4 && named < 0; ++k)
                if (v.agrees(rec, side, k))
                    named = 3 * (rec.codewords[k] / 30) + rec.clusters[k];
        }
        if (named < 0)
            continue;
        if (last >= 0 && named != last)
            ++(named > last ? ascending : descending);
        last = named;
    }
    return ascending == descending ? given : ascending < descending;
}

// Orientation vote: each found row's first agreeing candidate of either indicator counts for the rows
// ascending when its value steps with the row's group from the top, descending when from the bottom.
// Symbols of three rows or fewer give no vote (every found row lies in the same group counted either
// way), and a tie decides nothing: the rows then keep the orientation that the lines were read in, the
// geometry's flip flag. Taking a tie for upright would read every such symbol turned by half a turn with
// its rows in reverse order.
bool readUpsideDown(const CPdf417Reader& reader, const FoundGrid& grid, const IndicatorVotes& v) {
    const int F = grid.foundRows;
    int ascending = 0, descending = 0;
    for (int i = 0; i < F; ++i) {
        const int up = i / 3, down = (F - 1 - i) / 3;
        if (up == down)
            continue;
        for (int side = 0; side < 2; ++side) {
            const PDF417_CW_CANDIDATES& rec = v.cell(side, i);
            for (int k = 0; k < 4; ++k) {
                if (!v.agrees(rec, side, k))
                    continue;
                const int diff = rec.codewords[k] - v.win[indicatorKind(side, rec.clusters[k])];
                if (diff == 30 * up)
                    ++ascending;
                else if (diff == 30 * down)
                    ++descending;
                break;
            }
        }
    }
    const bool byGroups = ascending == descending ? reader.m_bUpsideDown != 0 : ascending < descending;
    return namedRowsDescend(grid, v, byGroups);
}

// Rows lost at the top: every agreeing candidate votes for the offset between the row its value names
// and the found row it lies in; the offset with most votes (the first) is the rows lost at the top (at
// the bottom when read upside down). False when more are voted than are lost.
bool rowsLostAtEnds(const FoundGrid& grid, const IndicatorVotes& v, RowStructure& s) {
    const int F = grid.foundRows, R = s.rows;
    const int missing = R - F;
    int top = 0;
    if (missing > 0) {
        int votes[90] = {};
        for (int i = 0; i < F; ++i)
            for (int side = 0; side < 2; ++side) {
                const PDF417_CW_CANDIDATES& rec = v.cell(side, i);
                for (int k = 0; k < 4; ++k) {
                    if (!v.agrees(rec, side, k))
                        continue;
                    const int ip = s.flipped ? R - 1 - i : i;
                    const int off = std::abs(3 * (rec.codewords[k] / 30) + rec.clusters[k] - ip);
                    if (off < 90)
                        ++votes[off];
                }
            }
        int best = -1;
        for (int o = 0; o < 90; ++o)
            if (votes[o] > 0 && (best < 0 || votes[o] > votes[best]))
                best = o;
        const int near = best < 0 ? missing : best;
        if (missing - near < 0)
            return false;
        // Read upside down, the voted offset counts the rows lost at the bottom.
        top = s.flipped ? missing - near : near;
    }
    s.top = top;
    s.bottom = missing - top;
    return true;
}

// Row indicators: the votes, the structure they give, the orientation and the rows lost at either end.
// rowsNamed receives the rows the winners name (0 when no structure was voted).
bool readRowIndicators(const CPdf417Reader& reader, const FoundGrid& grid, RowStructure& out, int& rowsNamed,
                       IndicatorVotes& votes) {
    rowsNamed = 0;
    if (!voteIndicators(reader, grid, votes))
        return false;
    rowsNamed = indicatedRows(grid, votes);
    if (!structureFromIndicators(grid, votes, out))
        return false;
    out.flipped = readUpsideDown(reader, grid, votes);
    return rowsLostAtEnds(grid, votes, out);
}

// The found rows whose own row indicators name them: an indicator candidate that agrees with its kind's
// winner and whose value names the row's group of three, counted from the top (from the bottom when
// flipped).
int rowsConfirmed(const FoundGrid& grid, const IndicatorVotes& v, bool flipped) {
    const int F = grid.foundRows;
    int confirmed = 0;
    for (int i = 0; i < F; ++i) {
        const int row = flipped ? F - 1 - i : i;
        bool named = false;
        for (int side = 0; side < 2 && !named; ++side) {
            const PDF417_CW_CANDIDATES& rec = v.cell(side, i);
            for (int k = 0; k < 4 && !named; ++k)
                named =
                    v.agrees(rec, side, k) && rec.clusters[k] == row % 3 && rec.codewords[k] / 30 == row / 3;
        }
        confirmed += named;
    }
    return confirmed;
}

// Rows of equal height: every row of a PDF417 symbol has the same height, so once the row indicators
// name the rows, R rows spread evenly from top to bottom place every row boundary, where the boundaries
// found from the across-row derivative are too many (a row of mixed cells whose halves differ) or too
// few (rows of two or three pixels whose boundaries blur) to be the symbol's rows. The same boundaries
// serve every column: the scan lines already follow the symbol's side lines.
void evenRows(FoundGrid& grid, int top, int bottom, int R, std::vector<std::vector<Boundary>>& colRows) {
    grid.rows.clear();
    for (int k = 0; k <= R; ++k)
        grid.rows.push_back({top + roundHalfAway(double(k) * (bottom - top) / R), true});
    colRows.assign(size_t(grid.cols), grid.rows);
}

// The grid: the structure set, and the element edges of every data cell of the found rows measured
// into the grid record of its symbol row (rows lost at either end keep fresh records).
bool measureGrid(CPdf417Reader& reader, const FoundGrid& grid, const RowStructure& s) {
    reader.m_bUpsideDown = s.flipped ? 1 : 0;
    const int F = grid.foundRows, cols = grid.cols, R = s.rows;
    try {
        reader.SetStructure(R, cols, s.level);
    } catch (const std::bad_alloc& e) {
        Trace("GetStructFromLines2: allocation failed for index %d. Failure: %s\n", 0, e.what());
        return false;
    }
    for (int r = s.top; r <= R - 1 - s.bottom; ++r) {
        const int fr = s.flipped ? F - 1 - (r - s.top) : r - s.top;
        if (fr < 0 || fr >= F)
            continue;
        for (int c = 0; c < cols - 2; ++c) {
            const CellProfile& cp = grid.cells[size_t(c) + 1][size_t(fr)];
            PDF417_CW_CANDIDATES& rec = reader.Cell(r, c);
            if (cp.profile.empty()) {
                rec.valid = 0;
                continue;
            }
            measureCellEdges(cp.profile, cp.greyProfile, float(cp.width), reader.m_fCwWidth, rec);
        }
    }
    return true;
}

} // namespace

bool CPdf417Reader::GetStructFromLines() {
    SymbolFrame frame;
    FoundGrid grid;
    std::vector<std::vector<Boundary>> colRows;
    RowStructure structure;
    if (!symbolFrame(*this, frame) || !enlargeShortBand(*this, frame) || !bandRows(*this, frame, grid) ||
        !enlargeLowResolution(*this, frame, grid) || !findGridColumns(*this, frame, grid, colRows))
        return false;
    const std::vector<std::vector<int>> bx = lineBoundaries(grid, frame.module);
    if (!cellProfiles(*this, colRows, bx, frame.module, grid))
        return false;
    int R = 0;
    IndicatorVotes votes;
    if (readRowIndicators(*this, grid, structure, R, votes))
        return measureGrid(*this, grid, structure);
    if (R < 3)
        return false;
    // The rows named by the indicators, laid evenly between the outermost boundaries found, or, where
    // the symbol meets the image's edge and no boundary is found there, between its side lines.
    int first = -1, last = -1;
    for (const Boundary& b : grid.rows)
        if (b.valid) {
            if (first < 0)
                first = b.pos;
            last = b.pos;
        }
    const int sideTop = roundHalfAway(frame.geo.topIntercept - frame.geo.bandTop);
    const int sideBottom = roundHalfAway(frame.geo.bottomIntercept - frame.geo.bandTop);
    const std::pair<int, int> spans[] = {{first, last}, {sideTop, sideBottom}};
    for (const auto& [top, bottom] : spans) {
        // At least three scan lines a row, each inside the band.
        if (top < 0 || bottom >= grid.band.lines || bottom - top < 3 * R)
            continue;
        evenRows(grid, top, bottom, R, colRows);
        int named = 0;
        if (cellProfiles(*this, colRows, bx, frame.module, grid) &&
            readRowIndicators(*this, grid, structure, named, votes) && named == R) {
            // Rows that their own indicators do not name may be misplaced: their cells count as lost, and
            // the layout stands only where the correction could rebuild them, as for rows not found.
            const int unconfirmed = R - rowsConfirmed(grid, votes, structure.flipped);
            if (unconfirmed * (grid.cols - 2) <= (2 << structure.level) - 2) {
                Trace("Rows laid evenly: %d rows from line %d to %d\n", R, top, bottom);
                return measureGrid(*this, grid, structure);
            }
        }
    }
    return false;
}
