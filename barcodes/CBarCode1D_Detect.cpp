// Candidate detection of linear barcodes in whole images: the image is smoothed along the bars, each
// row's horizontal derivative gives edge peaks, the peaks are chained down the rows into edge segments,
// and the bar groups of those segments (CBarCode1D_DetectGroups.cpp) become rectangles.
#include "CBarCode1D.h"

#include "QuindleBarcodes.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPeakFloor = 41; // smallest |d| of an edge peak (three rows of a 7-level step)
constexpr int kMaxRects = 10;
// Caps how many candidates are looked at, refused ones included, while kMaxRects caps how many are
// reported.
constexpr int kMaxWalked = 30;
constexpr int kRectMarginX = 30, kRectMarginY = 15;
constexpr float kMinBarHeight = 6.0f;
constexpr int kManyBars = 40;
// Clutter above this marks a candidate as two-dimensional and also admits one with no more than
// kManyBars bars.
constexpr float k2DClutter = 150.0f;

} // namespace

// Sums right minus left neighbour over three rows, so a value is positive where the row gets
// lighter: a step from 50 to 150 in all three rows gives 300. It reads the rows above and below,
// so the caller must not pass the first or last row. The two columns at each end stay zero.
void CBarCode1D::RowDerivative(const BYTE* row, std::ptrdiff_t step, int width, INT32* out) {
    std::fill(out, out + std::max(width, 0), 0);
    if (width < 5)
        return;
    const BYTE* __restrict a = row - step;
    const BYTE* __restrict b = row;
    const BYTE* __restrict c = row + step;
    INT32* __restrict d = out;
    for (int x = 2; x <= width - 3; ++x)
        d[x] = (a[x + 1] + b[x + 1] + c[x + 1]) - (a[x - 1] + b[x - 1] + c[x - 1]);
}

// Marks rising edges 1 and falling edges 2. The marks must be zero on entry, because columns
// without a peak are not written.
int CBarCode1D::RowEdgePeaks(const INT32* d, BYTE* marks, int width) {
    if (width < 11)
        return 0;
    int count = 0;
    int last = -1; // the last marked peak
    for (int x = 5; x < width - 5; ++x) {
        const INT32 v = d[x];
        BYTE kind = 0;
        // The columns two away must be strictly lower, the direct neighbours may be equal. A
        // plateau of two equal columns therefore passes twice and the tie below keeps the left
        // one, while a plateau of three passes at its middle only.
        if (v >= kPeakFloor && v > d[x - 2] && v > d[x + 2] && v >= d[x - 1] && v >= d[x + 1])
            kind = 1;
        else if (v <= -kPeakFloor && v < d[x - 2] && v < d[x + 2] && v <= d[x - 1] && v <= d[x + 1])
            kind = 2;
        if (!kind)
            continue;
        // Of successive peaks of one kind only the strongest stays, so the marks of a row
        // alternate between 1 and 2. With peaks of 60 and then 90, the mark at 60 is cleared.
        if (last >= 0 && marks[last] == kind) {
            if (std::abs(v) <= std::abs(d[last]))
                continue;
            marks[last] = 0;
            --count;
        }
        marks[x] = kind;
        last = x;
        ++count;
    }
    return count;
}

// Consumes the marks: each one is cleared as a chain takes it, so no mark serves two segments. A
// chain moves down one row at a time by at most one column, trying straight down first, then
// right, then left.
int CBarCode1D::ChainEdgeMarks(BYTE* marks, int width, int height) {
    int segments = 0;
    int dropped = 0;
    for (int y = 2; y <= height - 3; ++y) {
        BYTE* row = marks + static_cast<long long>(y) * width;
        for (int x = 2; x <= width - 3; ++x) {
            const BYTE m = row[x];
            if (!m)
                continue;
            row[x] = 0;
            int cx = x, cy = y;
            while (cy + 1 <= height - 2) {
                BYTE* next = marks + static_cast<long long>(cy + 1) * width;
                int nx;
                if (next[cx] == m)
                    nx = cx;
                else if (cx + 1 < width && next[cx + 1] == m)
                    nx = cx + 1;
                else if (cx > 0 && next[cx - 1] == m)
                    nx = cx - 1;
                else
                    break;
                next[nx] = 0;
                cx = nx;
                ++cy;
            }
            // A chain of a single row is dropped, which also keeps the slope's divisor below from
            // being zero.
            if (cy == y)
                continue;
            const int bucket = x >> m_EdgeIndex.shift;
            // A full table or bucket costs the segment instead of writing past the end. Its marks
            // are already cleared, so its lower part does not come back as a shorter segment.
            if (segments >= m_iEdgeLineCapacity || bucket >= m_EdgeIndex.nBuckets ||
                m_EdgeIndex.counts[bucket] >= static_cast<UINT32>(CSort1D::kBucketSize)) {
                ++dropped;
                continue;
            }
            EDGE_LINE& e = m_EdgeLines.data[segments];
            e.x0 = x;
            e.y0 = y;
            e.x1 = cx;
            e.y1 = cy;
            // A group of -1 means not yet taken, which is what GroupDetectedEdges tests.
            e.next = e.group = e.topLine = e.bottomLine = -1;
            e.strength = m == 1 ? 1 : -1;
            // The line gives x as a function of y, since edges run down the image: from (100, 20)
            // to (104, 60) the slope is 0.1 and the intercept 98.
            e.slope = float(cx - x) / float(cy - y);
            e.intercept = float(x) - e.slope * float(y);
            e.sumX = e.sumY = 0;
            e.count = cy - y + 1;
            e.darkest = 0;
            m_EdgeIndex.Add1DSort(static_cast<unsigned>(segments), x);
            ++segments;
        }
    }
    if (dropped)
        Trace("ChainEdgeMarks: %d edge segments dropped beyond %d segments or %d per 4 columns\n", dropped,
              m_iEdgeLineCapacity, CSort1D::kBucketSize);
    return segments;
}

int CBarCode1D::ListDetectedRects(int sx, int sy, bool rotated) {
    const int limit = m_bCompact ? 11 : 21;
    m_iRects = 0;
    const int walked = std::min(m_iCandidates, kMaxWalked);
    for (int i = 0; i < walked && m_iRects < kMaxRects; ++i) {
        const BAR_GROUP& g = m_BarGroups.data[m_Candidates.data[i]];
        if (g.barCount <= 0)
            continue;
        // Candidates come in descending bar count from SortCandidates, so the first one this small
        // ends the walk.
        if (g.barCount <= limit)
            break;
        if (!(g.barHeight > kMinBarHeight && (g.barCount > kManyBars || g.clutter > k2DClutter)))
            continue;
        int x0, x1, y0, y1;
        // In a rotated search the rows of the work image run along the columns of the source, so
        // group y becomes source x and group x becomes source y.
        if (rotated) {
            x0 = g.yTop * sx, x1 = g.yBottom * sx, y0 = g.xMin * sy, y1 = g.xMax * sy;
        } else {
            x0 = g.xMin * sx, x1 = g.xMax * sx, y0 = g.yTop * sy, y1 = g.yBottom * sy;
        }
        BarcodeRect& r = m_Rects.data[m_iRects++];
        r = BarcodeRect();
        // The margins are in source pixels, added after scaling. Only left and top are limited
        // here; right and bottom may lie beyond the image.
        r.rect.left = std::max(0, std::min(x0, x1) - kRectMarginX);
        r.rect.right = std::max(x0, x1) + kRectMarginX;
        r.rect.top = std::max(0, std::min(y0, y1) - kRectMarginY);
        r.rect.bottom = std::max(y0, y1) + kRectMarginY;
        r.is2D = g.clutter > k2DClutter;
        r.vertical = rotated;
        // An index into m_BarGroups, which the next detection overwrites.
        r.group = m_Candidates.data[i];
    }
    return m_iRects;
}

bool CBarCode1D::DetectBarcodes(CImage& grey, const CImage& source, bool rotated) {
    try {
        m_iRects = 0;
        if (grey.GetWidth() <= 8 || grey.GetHeight() <= 8) {
            Trace("Too small or an empty image\n");
            return false;
        }
        // Emptied first, so that an image from an earlier call cannot pass the test below if the
        // smoothing writes nothing.
        m_WorkImage = CImage();
        fnQuindle_Smooth4BarCodes(grey, m_WorkImage, rotated);
        if (!quindle::imaging::hasPixels(m_WorkImage, 8))
            return false;
        const int w = m_WorkImage.GetWidth(), h = m_WorkImage.GetHeight();
        // Whole-number factors from work to source pixels: a source 2000 wide over a work image
        // 1000 wide gives 2, and so does one 2001 wide.
        const int sx = source.GetWidth() / (rotated ? h : w);
        const int sy = source.GetHeight() / (rotated ? w : h);
        // One 32-bit derivative row per work row must fit the work buffer sized at construction.
        const long long room = static_cast<long long>(m_WorkBuffer.count) - (m_pWork - m_WorkBuffer.data);
        if (static_cast<long long>(w) * h * static_cast<long long>(sizeof(INT32)) > room)
            return false;

        m_iWidth = w;
        m_iHeight = h;
        m_EdgeIndex.Init1DSort(w, 2);
        std::vector<BYTE> marks(static_cast<size_t>(w) * h, 0);
        INT32* deriv = reinterpret_cast<INT32*>(m_pWork);
        const quindle::imaging::RowTable<const BYTE> rows(m_WorkImage);
        // The first and last rows are left out because the derivative needs a row on either side;
        // their marks stay zero.
        for (int y = 1; y <= h - 2; ++y) {
            INT32* d = deriv + static_cast<long long>(y) * w;
            RowDerivative(rows[y], rows.step(), w, d);
            RowEdgePeaks(d, marks.data() + static_cast<size_t>(y) * w, w);
        }

        // The order matters: merging changes the bar lists that the clutter count walks, pruning
        // empties candidates that sorting then moves to the end, and ListDetectedRects relies on
        // the sorted order.
        m_iEdgeLines = ChainEdgeMarks(marks.data(), w, h);
        m_iBarGroups = GroupDetectedEdges();
        ListDetectionCandidates();
        MergeCandidates();
        PruneCandidates();
        CountClutter();
        SortCandidates();
        return ListDetectedRects(sx, sy, rotated) > 0;
    } catch (...) {
        m_iRects = 0;
        return false;
    }
}
