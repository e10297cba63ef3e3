// Glyph probes of the mark-to-letter passes: dark-run counters along rows and columns, row-brightness and
// ink profiles, and the run-pattern tests built on them (see the header for the common rules).
#include "correction/MarkGlyphProbes.h"

#include "CMat.h"
#include "ImageAccess.h"
#include "QuindleOcr.h"

#include <algorithm>
#include <vector>

using quindle::imaging::RowTable;

namespace {

// Walks length pixels that lie step bytes apart, stores the length of each dark run in walk order
// and returns the number of runs. A walk can hold (length + 1) / 2 runs, for example 4 in 7
// pixels, and the arrays need room for that many. centres is written only when kCentres is true,
// so it may be null otherwise.
template <bool kCentres>
int countRuns(const BYTE* p, std::ptrdiff_t step, int length, int* runs, int* centres) {
    int n = 0;
    int start = -1;
    for (int i = 0; i < length; ++i, p += step) {
        if (*p < kProbeDark) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            runs[n] = i - start;
            // Here i is the first light pixel after the run, and the halving rounds up: a run over
            // 2 .. 4 ends with i = 5 and gives (2 + 5 + 1) / 2 = 4.
            if constexpr (kCentres)
                centres[n] = (start + i + 1) / 2;
            ++n;
            start = -1;
        }
    }
    // A run that reaches the last pixel meets no light pixel to close it, so it is closed here
    // with length as its end.
    if (start >= 0) {
        runs[n] = length - start;
        if constexpr (kCentres)
            centres[n] = (start + length + 1) / 2;
        ++n;
    }
    return n;
}

// The glyph box on the field image with the derived measures of the probes, and clipped walks over it.
class ProbeBox {
public:
    // The box bounds are inclusive and may reach outside the image. Column walks go 3 rows beyond
    // the box at both ends, cut at topMin and at the last image row, while W, h, cx and cy come
    // from the box as given.
    ProbeBox(CImage& field, int x0, int y0, int x1, int y1, int topMin = 0)
        : m_rows(static_cast<const CImage&>(field)), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1) {
        m_ok = m_rows.height() > 0 && m_rows.bits() == 8 && x1 >= x0 && y1 >= y0;
        m_width = m_rows.width();
        m_height = m_rows.height();
        ys = std::max(topMin, y0 - 3);
        ye = std::min(m_height - 1, y1 + 3);
        cx = (x0 + x1) / 2;
        cy = (y0 + y1) / 2;
        W = x1 - x0 + 1;
        h = y1 - y0 + 1;
        // The buffers are sized for the longer of a box row and a column walk, so a span given to
        // rowRuns must not be wider than that.
        const int walk = std::max({W, ye - ys + 1, 1});
        if (m_ok) {
            m_runs.resize(walk / 2 + 2);
            m_centres.resize(walk / 2 + 2);
        }
    }
    // Has to hold before any walk: it fails for an empty or non-8-bit image, a reversed box, or a
    // box whose rows leave nothing inside the image.
    bool ok() const { return m_ok && ys <= ye; }
    int imageHeight() const { return m_height; }
    int x0() const { return m_x0; }
    int y0() const { return m_y0; }
    int x1() const { return m_x1; }
    int y1() const { return m_y1; }
    const BYTE* row(int y) const { return m_rows[y]; }
    int* runs() { return m_runs.data(); }
    int* centres() { return m_centres.data(); }
    // Run k of the latest walk. Every walk overwrites the same buffers, so values needed later
    // must be copied before the next one.
    int run(int k) const { return m_runs[k]; }
    int centre(int k) const { return m_centres[k]; }

    // Dark runs along row y over the columns xa..xb (the part inside the image); centres count from xa.
    int rowRuns(int y, int xa, int xb, bool withCentres = false) {
        if (y < 0 || y >= m_height)
            return 0;
        const int a = std::max(xa, 0);
        const int b = std::min(xb, m_width - 1);
        if (a > b)
            return 0;
        const BYTE* p = m_rows[y] + a;
        if (!withCentres)
            return countRuns<false>(p, 1, b - a + 1, m_runs.data(), nullptr);
        const int n = countRuns<true>(p, 1, b - a + 1, m_runs.data(), m_centres.data());
        // Clipping at the left edge shortens the walk, so the centres are moved back to count from
        // xa. With xa = -2 a clipped centre of 4 becomes 6, and xa + 6 is image column 4 again.
        for (int k = 0; k < n; ++k)
            m_centres[k] += a - xa;
        return n;
    }
    // The row over the box's W pixels from x0.
    int boxRowRuns(int y, bool withCentres = false) { return rowRuns(y, m_x0, m_x1, withCentres); }
    // Dark runs down column x from ys over ye - ys + 1 rows; a column outside the image has none. Centres
    // count from ys.
    int columnRuns(int x, bool withCentres = false) {
        if (x < 0 || x >= m_width || ys > ye)
            return 0;
        const BYTE* p = m_rows[ys] + x;
        if (!withCentres)
            return countRuns<false>(p, m_rows.step(), ye - ys + 1, m_runs.data(), nullptr);
        return countRuns<true>(p, m_rows.step(), ye - ys + 1, m_runs.data(), m_centres.data());
    }
    // n is the count the latest walk returned; 0 gives 0.
    int longestRun(int n) const {
        int best = 0;
        for (int k = 0; k < n; ++k)
            best = std::max(best, m_runs[k]);
        return best;
    }
    // Columns a..b clipped to the image.
    int firstColumn(int a) const { return std::max(a, 0); }
    int lastColumn(int b) const { return std::min(b, m_width - 1); }
    // Dark pixels of row y over columns xa..xb.
    int darkCount(int y, int xa, int xb) const {
        if (y < 0 || y >= m_height)
            return 0;
        const BYTE* p = m_rows[y];
        int k = 0;
        for (int x = std::max(xa, 0), e = std::min(xb, m_width - 1); x <= e; ++x)
            k += p[x] < kProbeDark;
        return k;
    }
    // Grey sum of row y over the box's columns.
    int greySum(int y) const {
        // Unlike darkCount this does not check y, so the caller must keep it inside the image.
        const BYTE* p = m_rows[y];
        int s = 0;
        for (int x = std::max(m_x0, 0), e = std::min(m_x1, m_width - 1); x <= e; ++x)
            s += p[x];
        return s;
    }

    int ys, ye, cx, cy, W, h;

private:
    RowTable<const BYTE> m_rows;
    int m_x0, m_y0, m_x1, m_y1;
    int m_width = 0, m_height = 0;
    bool m_ok = false;
    std::vector<int> m_runs, m_centres;
};

// Smoothed row-brightness profile over ys..ye of the grey sums of the rows sumFrom..sumTo (0 elsewhere),
// and its local extrema at radius (ye - ys + 1) / 9 + 1.
int rowProfileExtrema(ProbeBox& b, int sumFrom, int sumTo, std::vector<EXTREMUM_INFO>& ext) {
    const int H = b.imageHeight();
    std::vector<int> p(H, 0);
    // Rows left at 0 look black to the smoothing below. When the sums stop at ys, an even page
    // darkens there: with row sums of 640 the first row gets (4 + 2 + 1) * 640 / 64 = 70 instead
    // of 100.
    for (int y = std::max(sumFrom, 0); y <= std::min(sumTo, H - 1); ++y)
        p[y] = b.greySum(y);
    const int n = b.ye - b.ys + 1;
    std::vector<int> s(n);
    for (int y = b.ys; y <= b.ye; ++y) {
        // Near the image edges the five-row window would not fit, so the row stands for its
        // neighbours too. The weights 1, 2, 4, 2, 1 add up to 10, which makes both branches give
        // 100 for even row sums of 640.
        if (y < 3 || y >= H - 2)
            s[y - b.ys] = 10 * p[y] / 64;
        else
            s[y - b.ys] = (p[y - 2] + 2 * p[y - 1] + 4 * p[y] + 2 * p[y + 1] + p[y + 2]) >> 6;
    }
    ext.assign(2 * static_cast<size_t>(n) + 2, EXTREMUM_INFO{});
    CMat mat;
    return mat.FindLocalExtremaInt(s.data(), n, ext.data(), n / 9 + 1);
}

// Expects the profile to start and end on a bright peak (type 1) with a dark valley (type 2) at
// index 3. That valley must lie below 5/6 of the brighter neighbour: with neighbours of 120 and
// 100 it may be at most 99.
bool threeBands(const EXTREMUM_INFO* e, int last) {
    return e[0].type == 1 && e[3].type == 2 && e[last].type == 1 &&
           6 * e[3].value < 5 * std::max(e[2].value, e[4].value);
}

bool threeDarkRowBands(CImage& field, int x0, int y0, int x1, int y1, bool loose) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    std::vector<EXTREMUM_INFO> ext;
    int n = rowProfileExtrema(b, b.ys, b.ye, ext);
    // A closing extremum of value 0 is dropped before counting, so 8 extrema ending in such a one
    // are judged as 7.
    if (n > 0 && ext[n - 1].value == 0)
        --n;
    if (n == 7)
        return threeBands(ext.data(), 6);
    // The loose form also takes 8 extrema; the last must still be a bright peak, while the one
    // before it is not looked at.
    return loose && n == 8 && threeBands(ext.data(), 7);
}

// Row transitions between bar rows and other rows, the row before the walk counting as no bar row.
// bar[k] holds whether row from + k is a bar row.
void barTransitions(const std::vector<char>& bar, int from, std::vector<int>& rowsOut) {
    // Even entries are the first rows of bars and odd entries the first rows after them. From row
    // 10 the flags 0 1 1 0 1 give 11, 13, 14; an odd count means that the last bar reaches the end
    // of the walk.
    rowsOut.clear();
    bool prev = false;
    for (size_t k = 0; k < bar.size(); ++k) {
        const bool cur = bar[k] != 0;
        if (cur != prev)
            rowsOut.push_back(from + static_cast<int>(k));
        prev = cur;
    }
}

// Score of the three-run columns cx - 3 .. cx + 3 (none of their runs of length 1) under `test`, +1 when
// it holds and -1 when not.
template <class Test> int scoreThreeRunColumns(ProbeBox& b, Test test) {
    // Up to seven columns vote. Those without exactly three runs, or with a run of one pixel,
    // abstain, so the callers' limit of 2 asks for at least two more columns for the test than
    // against it.
    int score = 0;
    for (int x = b.firstColumn(b.cx - 3); x <= b.lastColumn(b.cx + 3); ++x) {
        if (b.columnRuns(x) != 3)
            continue;
        const int r0 = b.run(0), r1 = b.run(1), r2 = b.run(2);
        if (r0 == 1 || r1 == 1 || r2 == 1)
            continue;
        score += test(r0, r1, r2) ? 1 : -1;
    }
    return score;
}

// A column of exactly two runs whose upper run is long and at least twice the lower less 2.
bool topHeavyTwoRuns(ProbeBox& b, int x) {
    // With a lower run of 4 the upper one needs 6 pixels; with a lower run of 2 the floor of 5
    // decides.
    return b.columnRuns(x) == 2 && b.run(0) >= 2 * b.run(1) - 2 && b.run(0) >= 5;
}

} // namespace

// rowStep is the distance in bytes from one row to the next. The caller provides room for (length
// + 1) / 2 runs, as the walk does not check the size of the array.
int CountColumnDarkRuns(const BYTE* first, int rowStep, int length, int* runs) {
    return countRuns<false>(first, rowStep, length, runs, nullptr);
}
int CountColumnDarkRunsWithCentres(const BYTE* first, int rowStep, int length, int* runs, int* centres) {
    return countRuns<true>(first, rowStep, length, runs, centres);
}
int CountRowDarkRuns(const BYTE* first, int length, int* runs) {
    return countRuns<false>(first, 1, length, runs, nullptr);
}
int CountRowDarkRunsWithCentres(const BYTE* first, int length, int* runs, int* centres) {
    return countRuns<true>(first, 1, length, runs, centres);
}

bool bHasDarkColumnRightOfCentre(CImage& field, const OCR_RES* glyph) {
    if (!glyph)
        return false;
    ProbeBox b(field, glyph->left, glyph->top, glyph->right, glyph->bottom);
    if (!b.ok())
        return false;
    const int y0 = std::max(b.cy, 0), y1 = std::min(b.y1(), b.imageHeight() - 1);
    // The columns go from the centre to one past the right edge of the box, and only rows from the
    // centre down are counted. Gaps do not matter: in a box 40 high, 11 dark pixels in one column
    // are enough.
    for (int x = b.firstColumn(b.cx); x <= b.lastColumn(b.cx + b.W / 2 + 1); ++x) {
        int k = 0;
        for (int y = y0; y <= y1; ++y)
            k += b.row(y)[x] < kProbeDark;
        if (k > b.h / 4)
            return true;
    }
    return false;
}

bool bHasThreeDarkRowBands(CImage& field, int x0, int y0, int x1, int y1) {
    return threeDarkRowBands(field, x0, y0, x1, y1, false);
}

bool bHasThreeDarkRowBandsLoose(CImage& field, int x0, int y0, int x1, int y1) {
    return threeDarkRowBands(field, x0, y0, x1, y1, true);
}

bool bHasTwoLowDarkBands(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    std::vector<EXTREMUM_INFO> ext;
    // The sums reach 5 rows beyond the walk, so that the smoothing at its ends sees real rows
    // instead of zeros.
    const int n = rowProfileExtrema(b, b.ys - 5, b.ye + 5, ext);
    int maxValue = 0;
    // The two darkest valleys and their rows. The large start values stay in place until two
    // valleys are found; row 1000 then makes dBottom negative for a box that ends above it.
    int m1 = 10000, m2 = 10000, row1 = 1000, row2 = 1000;
    for (int k = 0; k < n; ++k) {
        const EXTREMUM_INFO& e = ext[k];
        if (e.type == 1) {
            maxValue = std::max(maxValue, e.value);
        } else if (e.value < m1) {
            // The old darkest valley moves to second place before it is replaced. A later valley
            // of equal value fails the strict test and can only take second place.
            m2 = m1, row2 = row1;
            m1 = e.value, row1 = b.ys + e.position;
        } else if (e.value < m2) {
            m2 = e.value, row2 = b.ys + e.position;
        }
    }
    const int lo = std::min(row1, row2), hi = std::max(row1, row2);
    const int dTop = lo - y0, dBottom = y1 - hi;
    // The two valleys must average below half the brightest peak, lie inside the box, and leave
    // more than twice as much room above as below. For a box over rows 100 .. 140 with valleys at
    // 125 and 136 this compares 25 / 2 = 12 with 4, which passes.
    return (m1 + m2) / 2 < maxValue / 2 && dTop >= 0 && dBottom >= 0 && dTop / 2 > dBottom;
}

bool bHasLeftCrossbar(CImage& field, const OCR_RES* glyph) {
    if (!glyph)
        return false;
    ProbeBox b(field, glyph->left, glyph->top, glyph->right, glyph->bottom);
    if (!b.ok())
        return false;
    const int H = b.imageHeight();
    // The table covers the whole image height, but only box rows get a value, twice their dark
    // pixels from the left edge to the centre column. High values therefore mean ink here, not
    // brightness.
    std::vector<float> table(H, 0.0f), smooth;
    for (int y = std::max(b.y0(), 0); y <= std::min(b.y1(), H - 1); ++y)
        table[y] = 2.0f * static_cast<float>(b.darkCount(y, b.x0(), b.cx));
    smooth = table;
    CMat mat;
    const int q = b.h / 4;
    mat.SmoothPadded(table.data(), smooth.data(), H, q, 0, 0.0f);
    std::vector<EXTREMUM_INFO> ext(2 * static_cast<size_t>(H) + 2);
    const int n = mat.FindLocalExtremaPadded(smooth.data(), H, ext.data(), q);
    // The pattern sought is valley, peak, valley. With 4 extrema it has to start at the first,
    // with 5 at the second; other counts are rejected.
    int first;
    if (n == 4)
        first = 0;
    else if (n == 5)
        first = 1;
    else
        return false;
    const EXTREMUM_INFO& a = ext[first];
    const EXTREMUM_INFO& m = ext[first + 1];
    const EXTREMUM_INFO& c = ext[first + 2];
    // The peak row must hold over 5/4 of the ink of both valleys: with valleys of 20 and 16 it
    // needs at least 26.
    return a.type == 2 && m.type == 1 && c.type == 2 && m.value > (5 * a.value) / 4 &&
           m.value > (5 * c.value) / 4;
}

bool bIsBarredShapeWithInkAbove(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1, 1);
    if (!b.ok())
        return false;
    // This equals three quarters of the box width: columns 10 .. 29 give (57 + 3) / 4 = 15, and a
    // bar row needs a run longer than that.
    const int threeQuarters = (3 * (x1 - x0) + 3) / 4;
    const int quarterW = b.W / 4, quarterH = b.h / 4;
    // Per row of ys .. ye - 1: number of runs and longest run.
    const int rows = std::max(b.ye - b.ys, 0);
    std::vector<int> count(rows), longest(rows);
    std::vector<char> bar(rows);
    for (int k = 0; k < rows; ++k) {
        count[k] = b.boxRowRuns(b.ys + k);
        longest[k] = b.longestRun(count[k]);
        bar[k] = longest[k] > threeQuarters;
    }
    std::vector<int> t;
    // t[0] and t[1] bound the first bar and t[2] and t[3] the second, so fewer than 4 entries
    // means there are not two finished bars.
    barTransitions(bar, b.ys, t);
    if (t.size() < 4 || t[1] < quarterH)
        return false;
    // Above the first bar every row must hold ink. One run may have any length, but when there are
    // several, none may exceed a quarter of the width.
    for (int y = b.ys + 3; y < t[0]; ++y) {
        const int k = y - b.ys;
        if (count[k] == 0 || (count[k] > 1 && longest[k] > quarterW))
            return false;
    }
    // Between the bars each row must cross exactly two strokes; 3 rows next to each bar are left
    // out, where the strokes run into it.
    for (int y = t[1] + 3; y <= t[2] - 3; ++y)
        if (count[y - b.ys] != 2)
            return false;
    return true;
}

bool bTopRowsSingleRun(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    // Of the five rows below the top one, a single row with two runs rejects the shape. Empty rows
    // and rows of three or more runs count neither way.
    int single = 0;
    for (int y = y0 + 1; y <= y0 + 5; ++y) {
        const int n = b.boxRowRuns(y);
        if (n == 2)
            return false;
        single += n == 1;
    }
    return single >= 2;
}

bool bBottomRowsTwoRuns(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    const int threeQuarters = (3 * (x1 - x0) + 3) / 4;
    // Going up from the bottom, the first telling row decides: one wide run rejects, two runs
    // accept, and anything else passes to the next row. A box under 6 rows high has no row to test
    // and gives false.
    for (int y = y1 - 1; y >= y1 - b.h / 6; --y) {
        const int n = b.boxRowRuns(y);
        if (n == 1 && b.run(0) > threeQuarters)
            return false;
        if (n == 2)
            return true;
    }
    return false;
}

bool bLowerHalfTwoRuns(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    int score = 0;
    // Each row votes for or against two runs, and rows outside the image vote against. The walk
    // goes up to 2 rows past the box but leaves out the last image row.
    for (int y = b.cy; y < std::min(b.imageHeight() - 1, y1 + 3); ++y)
        score += b.boxRowRuns(y) == 2 ? 1 : -1;
    return score >= 2;
}

bool bColumnsFavourTwoRuns(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    int favoured = 0, split = 0;
    const int end = b.cx + std::max(b.W / 4, 3);
    // The span leans to the right of the centre: for W = 20 it is cx - 2 .. cx + 4, seven columns.
    for (int x = b.firstColumn(b.cx - 2); x <= b.lastColumn(end - 1); ++x) {
        if (topHeavyTwoRuns(b, x))
            ++favoured;
        else if (b.columnRuns(x) > 2)
            ++split;
    }
    // A tie counts as favoured, so a glyph with neither kind of column also gives true.
    return favoured >= split;
}

bool bHasMergedTopMark(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    int k = 0;
    const int end = b.cx + std::max(b.W / 4, 3);
    // Same columns as in bColumnsFavourTwoRuns, but columns with more than two runs do not count
    // against the shape here.
    for (int x = b.firstColumn(b.cx - 2); x <= b.lastColumn(end - 1); ++x)
        k += topHeavyTwoRuns(b, x);
    return k >= 2;
}

bool bIsThreeBarColumnProfile(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    // For h = 40 the outer runs must stay below 10 and the middle one below 20, and the top run
    // may exceed either of the others by at most 5. Runs 7, 5, 4 pass; 9, 3, 4 fail because 9 - 3
    // = 6.
    const float q = static_cast<float>(b.h) * 0.25f, e = static_cast<float>(b.h) * 0.125f;
    return scoreThreeRunColumns(b, [&](int r0, int r1, int r2) {
               return q > r0 && 2 * q > r1 && q > r2 && r0 - r1 <= e && r0 - r2 <= e;
           }) >= 2;
}

bool bIsThreeRunColumnProfileLoose(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    // The middle run is not compared with the top one here, so for h = 40 the runs 9, 3, 4 pass,
    // which bIsThreeBarColumnProfile turns down.
    const float q = static_cast<float>(b.h) * 0.25f, half = static_cast<float>(b.h) * 0.5f;
    return scoreThreeRunColumns(
               b, [&](int r0, int r1, int r2) { return q > r0 && half > r1 && q > r2 && r0 - r2 <= q; }) >= 2;
}

bool bIsTopHeavyThreeRunProfile(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    const float t = static_cast<float>(b.h) * 0.33f;
    // The top run must be over 1.66 times each lower run, and the lower two must be alike. For h =
    // 40 the runs 9, 5, 4 pass with ratios 1.8, 2.25 and 0.8. The divisions cannot meet zero,
    // since a counted run has at least one pixel.
    return scoreThreeRunColumns(b, [&](int r0, int r1, int r2) {
               const float f0 = static_cast<float>(r0), f1 = static_cast<float>(r1),
                           f2 = static_cast<float>(r2);
               return t > f0 && 2 * t > f1 && t > f2 && f0 / f1 > 1.66f && f0 / f2 > 1.66f &&
                      std::min(f1, f2) / std::max(f1, f2) > 0.66f;
           }) >= 2;
}

bool bHasCentralStem(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    const int inkLimit = (3 * (y1 - y0) + 3) / 4;
    int k = 0;
    for (int x = b.firstColumn(b.cx - 3); x <= b.lastColumn(b.cx + 3); ++x) {
        const int n = b.columnRuns(x);
        if (n == 0)
            continue;
        int total = 0;
        for (int r = 0; r < n; ++r)
            total += b.run(r);
        // A single run counts whatever its length. A broken column needs one run of half the
        // height and ink over three quarters of it: for h = 40, runs of 22 and 9 pass with 31
        // against a limit of 30.
        if (n == 1 || (b.longestRun(n) >= b.h / 2 && total > inkLimit))
            ++k;
    }
    return k >= 2;
}

bool bHasEvenThreeRunColumns(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    int k = 0;
    // Sums over the three-run columns are enough, because only their ratios are used and the
    // number of columns cancels out.
    long l0 = 0, l2 = 0, c0 = 0, c1 = 0, c2 = 0;
    const int end = std::max(b.cx + 3, x1 - 2);
    for (int x = b.firstColumn(b.cx - 2); x <= b.lastColumn(end - 1); ++x) {
        if (b.columnRuns(x, true) != 3)
            continue;
        l0 += b.run(0), l2 += b.run(2);
        c0 += b.centre(0), c1 += b.centre(1), c2 += b.centre(2);
        ++k;
    }
    if (k == 0)
        return false;
    const float lengthRatio = static_cast<float>(l2) / static_cast<float>(l0);
    // Compares the upper spacing of the bars with the lower one; centre sums of 10, 40 and 68 give
    // 30 / 28 = 1.07, which passes. A lower spacing that is not positive gives 0 and is rejected
    // below.
    const float gapRatio = c2 - c1 > 0 ? static_cast<float>(c1 - c0) / static_cast<float>(c2 - c1) : 0.0f;
    if (lengthRatio < 0.7f || gapRatio < 0.666f || gapRatio > 1.333f)
        return false;
    return k >= 2;
}

bool bHasTwoThenThreeRunColumns(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    const int quarterW = b.W / 4, quarterH = b.h / 4;
    // The outer runs must be centred at least a quarter of the height above and below the middle
    // row. Centres count from ys, so ys is added before they are compared with these image rows.
    const int upper = b.cy - quarterH, lower = b.cy + quarterH;
    bool twoSeen = false;
    for (int x = b.firstColumn(b.cx - quarterW); x <= b.lastColumn(b.cx + quarterW); ++x) {
        const int n = b.columnRuns(x, true);
        // The order matters: a two-run column must come first, and only columns to its right are
        // tested for three runs.
        if (!twoSeen) {
            twoSeen = n == 2 && b.ys + b.centre(0) <= upper && b.ys + b.centre(1) >= lower;
            continue;
        }
        if (n != 3)
            continue;
        const int c0 = b.ys + b.centre(0), c1 = b.ys + b.centre(1), c2 = b.ys + b.centre(2);
        if (c0 > upper || c2 < lower)
            continue;
        // The middle run must lie roughly halfway between the outer ones: centres at rows 10, 24
        // and 40 give 15 / 17 = 0.88.
        const float ratio = static_cast<float>(c1 - c0 + 1) / static_cast<float>(c2 - c1 + 1);
        if (ratio > 0.6f && ratio <= 1.45f)
            return true;
    }
    return false;
}

bool bFewSplitColumns(CImage& field, int x0, int y0, int x1, int y1) {
    ProbeBox b(field, x0, y0, x1, y1);
    if (!b.ok())
        return false;
    int k = 0;
    // Only about the middle half of the width is walked. A box 8 wide has 3 such columns and so
    // can never reach the 5 that make the result false.
    for (int x = b.firstColumn(x0 + b.W / 4); x <= b.lastColumn(x1 - b.W / 4 - 1); ++x) {
        if (b.columnRuns(x, true) != 2)
            continue;
        // Half a run added to or taken from its centre approximates its inner end, so the column
        // counts when the gap between its two runs spans the middle row.
        if (b.ys + b.centre(0) + b.run(0) / 2 < b.cy && b.ys + b.centre(1) - b.run(1) / 2 > b.cy)
            ++k;
    }
    return k < 5;
}

int ClassifyCSZWithMark(CImage& field, int x0, int y0, int x1, int y1, int defaultLetter) {
    ProbeBox b(field, x0, y0, x1, y1, 1);
    if (!b.ok())
        return defaultLetter;
    const int threeQuarters = (3 * b.W) / 4;
    const int rows = b.ye - b.ys + 1;
    std::vector<char> bar(rows);
    std::vector<int> centre(rows, -1); // x of the row's single run, -1 without one
    int twoRunRows = 0;
    for (int k = 0; k < rows; ++k) {
        const int y = b.ys + k;
        const int n = b.boxRowRuns(y, true);
        const int longest = b.longestRun(n);
        // The test for a positive length matters in a box one pixel wide, where threeQuarters is 0
        // and an empty row would pass as a bar.
        bar[k] = longest >= threeQuarters && longest > 0;
        // Two-run rows are counted only in the first ten rows of the walk; they later choose
        // between 0x0106 and 0x010C.
        if (k < 10 && n == 2)
            ++twoRunRows;
        else if (n == 1)
            centre[k] = x0 + b.centre(0);
    }
    std::vector<int> t;
    barTransitions(bar, b.ys, t);
    // An odd count means the last bar has no end inside the walk, so its start is dropped and only
    // finished bars remain.
    if (t.size() % 2)
        t.pop_back();
    if (t.size() < 4)
        return defaultLetter;
    // The stretch from the end of the first bar to the start of the last one is examined.
    // Transitions 12, 15, 40, 43 give rows 15 .. 39 with mid = 27.
    const int from = t[1], to = t[t.size() - 2];
    const int mid = (from + to) / 2;
    int leftShift = 0, rightShift = 0;
    int upperLeft = 0, upperRight = 0, lowerLeft = 0, lowerRight = 0;
    for (int y = std::max(from, b.ys + 1); y < to; ++y) {
        const int k = y - b.ys;
        if (centre[k] < 0 || centre[k - 1] < 0)
            continue;
        // Positive when the stroke moves left on its way down. Both directions are summed
        // separately, and only neighbouring rows with a single run each contribute.
        const int shift = centre[k - 1] - centre[k];
        if (shift > 0)
            leftShift += shift;
        else
            rightShift -= shift;
        const bool left = centre[k] < b.cx;
        // The five rows mid - 2 .. mid + 2 count for both halves.
        if (y <= mid + 2)
            (left ? upperLeft : upperRight) += 1;
        if (y >= mid - 2)
            (left ? lowerLeft : lowerRight) += 1;
    }
    // The side of the centre on which the stroke lies decides first: left in both halves, left
    // then right, or right then left.
    if (upperLeft > upperRight && lowerLeft > lowerRight)
        return twoRunRows < 2 ? 0x0106 : 0x010C;
    if (upperLeft > upperRight && lowerLeft < lowerRight)
        return 0x0160;
    if (upperLeft < upperRight && lowerLeft > lowerRight)
        return 0x017D;
    // When the sides are undecided, the net drift of the stroke decides: 14 columns to the left
    // against 9 to the right leaves 5, which is over 2. A smaller difference either way returns
    // the caller's default.
    if (leftShift - rightShift > 2)
        return 0x017D;
    if (rightShift - leftShift > 2)
        return 0x0160;
    return defaultLetter;
}
