// The read of the linear reader: the scan-line derivative every fourth row, the edges of each scan line
// with their score, the existence test over those scores, and the stages that follow (tracking, grouping,
// measuring and decoding).
#include "CBarCode1D.h"

#include "ImageAccess.h"
#include "Trace.h"
#include "numeric/PeakVertex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Edges need a derivative above this in magnitude.
constexpr int kMinEdgeDerivative = 40;
// 765 squared: the product of two element widths is scaled by it so that a full-contrast edge on a
// regular pattern scores about 1.
constexpr double kScoreScale = 585225.0;
// Scan lines run every fourth row, starting at least four rows from the top.
constexpr int kLineStep = 4;
// A bar group is measured only with more than this many edges.
constexpr int kMinGroupBars = 10;
// Elements narrower than this are measured badly by the 5-tap derivative, whose taps reach two pixels to
// either side: the image is read again widened.
constexpr float kSmallModulePx = 3.0f;
// The widest image read widened.
constexpr int kMaxUpsampledWidth = 4096;
// The narrowest image read again at half its width.
constexpr int kMinNarrowedWidth = 64;
// A bar group this close to the left or right border may have lost its outer edge there (the image cut
// without a quiet zone): the image is read again with light margins of kQuietPx.
constexpr int kBorderPx = 6;
constexpr int kQuietPx = 8;
// Edges are tracked over at least five scan lines; an image with fewer than this is stretched to at least
// kStretchedRows rows.
constexpr int kMinScanLines = 8;
constexpr int kStretchedRows = 48;

int derivativeStride(int width) {
    return (std::max(width, 0) + 15) & ~15;
}

} // namespace

int DoImageLineGrad3(const CImage& image, int width, int height, INT16* work, const RECT& rect) {
    const int xStart = std::max<int>(rect.left, 2);
    const int xEnd = std::min<int>(width - 2, rect.right);
    const int yEnd = std::min<int>(height - 4, rect.bottom);
    const int stride = derivativeStride(width);
    int lines = 0;
    for (int y = std::max<int>(rect.top, 4); y < yEnd; y += kLineStep, ++lines) {
        const BYTE* p = image.GetPtrXY(0, y);
        INT16* d = work + static_cast<long long>(lines) * stride;
        for (int x = xStart; x < xEnd; ++x)
            d[x - 2] = static_cast<INT16>(2 * (p[x + 1] - p[x - 1]) + p[x + 2] - p[x - 2]);
    }
    return lines;
}

int CBarCode1D::FindLineEdges(const BYTE* row, int rowStep, const INT16* deriv, LINE_EDGE* edges, int xStart,
                              int xEnd, int& firstEdge, float& score) {
    // Only the linked edges are written and read: the rest of the row keeps whatever it held.
    firstEdge = kNoLineEdge;
    score = 0;
    // The derivative at x, 0 outside the computed range: the tests at both ends of the line must not
    // read what the derivative pass never wrote. The range is copied once between two zeros on each
    // side, so the tests need no bounds checks.
    const int span = std::max(xEnd - xStart, 0);
    m_PaddedDeriv.resize(static_cast<size_t>(span) + 4);
    INT32* padded = m_PaddedDeriv.data() + 2;
    padded[-2] = padded[-1] = padded[span] = padded[span + 1] = 0;
    for (int i = 0; i < span; ++i)
        padded[i] = deriv[xStart + i - 2];
    const auto d = [padded, xStart](int x) { return padded[x - xStart]; };
    // Vertical derivative at column x of this row, from the rows two above to two below.
    const auto vertical = [&](int x) {
        const int up2 = row[x - 2 * rowStep], up1 = row[x - rowStep];
        const int down1 = row[x + rowStep], down2 = row[x + 2 * rowStep];
        return 2 * (down2 - up2) + down1 - up1;
    };

    int previous = kNoLineEdge; // last linked edge
    int edgeCount = 0;
    int lastGap = 0;  // distance between the last two linked edges
    int runMin = 255; // lowest grey since the last falling edge
    double total = 0;
    for (int x = xStart; x < xEnd; ++x) {
        runMin = std::min<int>(runMin, row[x]);
        const int g = d(x);
        int kind = 0;
        if (g > kMinEdgeDerivative && d(x + 2) < g && d(x - 2) < g && d(x + 1) <= g && d(x - 1) <= g)
            kind = 1;
        else if (g < -kMinEdgeDerivative && d(x + 2) > g && d(x - 2) > g && d(x + 1) >= g && d(x - 1) >= g)
            kind = 2;
        if (kind == 0)
            continue;
        const int half = std::abs(g) / 2;
        if (std::abs(vertical(x - 2)) >= half || std::abs(vertical(x + 2)) >= half)
            continue;
        if (previous != kNoLineEdge && edges[previous].kind == kind) {
            if (std::abs(g) <= std::abs(edges[previous].strength))
                continue;
            // The stronger of two like edges stays: the previous one leaves the chain.
            const int before = edges[previous].prev;
            edges[previous].kind = 0;
            edges[previous].strength = 0;
            edges[previous].prev = kNoLineEdge;
            if (before != kNoLineEdge)
                edges[before].next = kNoLineEdge;
            else
                firstEdge = kNoLineEdge;
            previous = before;
            --edgeCount;
        }
        LINE_EDGE& e = edges[x];
        e = LINE_EDGE{
            x, float(x + parabolaVertexOffset(d(x - 1), g, d(x + 1))), g, kind, kNoLineEdge, previous, 0.0f};
        if (previous != kNoLineEdge) {
            edges[previous].next = x;
            const int gap = x - edges[previous].x;
            if (gap > 0 && lastGap > 0) {
                int r = std::max(gap, lastGap) / std::min(gap, lastGap);
                if (r > 5)
                    r = 1;
                total += r * double(g) * double(g) / (double(gap) * double(lastGap) * kScoreScale);
            }
            lastGap = gap;
        } else {
            firstEdge = x;
        }
        if (kind == 2) {
            runMin = row[x];
        } else {
            const float darkest = static_cast<float>(std::min({runMin, int(row[x]), int(row[x + 1])}));
            e.darkest = darkest;
            if (previous != kNoLineEdge && edges[previous].kind == 2)
                edges[previous].darkest = darkest;
        }
        previous = x;
        ++edgeCount;
    }
    score = static_cast<float>(total);
    return edgeCount;
}

int CBarCode1D::StableRun(const float* scores, int n) {
    if (n <= 0)
        return 0;
    float reference = scores[0];
    int run = 0, misses = 0, longest = 0;
    for (int i = 1; i < n; ++i) {
        const float s = scores[i];
        const float ratio = s > 0.07f ? reference / s : 10.0f;
        if (std::fabs(ratio - 1.0f) < 0.45f) {
            ++run;
            misses = 0;
        } else if (run == 0 || misses >= 3) {
            reference = s;
            longest = std::max(longest, run);
            run = 0;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return std::max(longest, run);
}

int CBarCode1D::BarCode1D_exist(const CImage& image, const RECT& rect, bool checkStartStop) {
    try {
        return readBars(image, rect, checkStartStop);
    } catch (...) {
        Trace("Undefined exception in 1D barcode\n");
        return 0;
    }
}

int CBarCode1D::readAgain(const CImage& image, const RECT& rect, int factor, int margin, int rowFactor,
                          int shrink) {
    const long long width = static_cast<long long>(m_iWidth) * factor / shrink + 2 * margin;
    const int height = m_iHeight * rowFactor;
    if (width > kMaxUpsampledWidth)
        return 0;
    CImage wide = image;
    if ((factor > 1 || rowFactor > 1 || shrink > 1) && !wide.Scale(int(width) - 2 * margin, height))
        return 0;
    if (wide.GetBitCount() != 8)
        return 0;
    if (margin > 0) {
        CImage padded(int(width), height, 8);
        padded.Set(255);
        for (int y = 0; y < height; ++y)
            std::copy(wide.GetPtrXY(0, y), wide.GetPtrXY(0, y) + wide.GetWidth(), padded.GetPtrXY(margin, y));
        wide = std::move(padded);
    }
    CBarCode1D reader(wide);
    reader.m_iSecondReads = m_iSecondReads | (rowFactor > 1 ? kRowsStretched
                                              : shrink > 1  ? kNarrowed
                                                            : kWidened);
    reader.m_fWidening = m_fWidening * float(factor) / float(shrink);
    reader.m_iChecksumStatus = m_iChecksumStatus;
    reader.m_iSymbology = m_iSymbology;
    reader.m_bDigitsOnly = m_bDigitsOnly;
    reader.m_bNoDigits = m_bNoDigits;
    reader.m_bCompact = m_bCompact;
    const RECT widened{rect.left * factor / shrink, rect.top * rowFactor,
                       rect.right * factor / shrink + 2 * margin, rect.bottom * rowFactor};
    // A partial reading (flags 4) or a failed check (8) gives way to a clean one, a clean one only to a
    // clean one verified by its check.
    const int result = reader.readBars(wide, widened, m_bCheckStartStop);
    if (result != 2)
        return result;
    const bool clean = m_bSuccess && m_iFlags == kBarcode1DRead;
    if (m_bSuccess && (reader.m_iFlags != kBarcode1DRead || (clean && reader.m_iQuality <= m_iQuality)))
        return result;
    m_bSuccess = true;
    m_Text = reader.m_Text;
    m_Type = reader.m_Type;
    m_iFlags = reader.m_iFlags;
    m_iQuality = reader.m_iQuality;
    m_bReversedRead = reader.m_bReversedRead;
    return result;
}

int CBarCode1D::readBars(const CImage& image, const RECT& rect, bool checkStartStop) {
    m_bCheckStartStop = checkStartStop;
    if (image.GetBitCount() != 8 || !quindle::imaging::hasPixels(image))
        return 0;
    const long long area = ((static_cast<long long>(image.GetHeight()) + 15) & ~15LL) *
                           ((static_cast<long long>(image.GetWidth()) + 15) & ~15LL);
    if (area > m_allocatedArea)
        return 0;
    m_iWidth = image.GetWidth();
    m_iHeight = image.GetHeight();

    if (static_cast<long long>(derivativeStride(m_iWidth)) * (m_iHeight / 4 + 1) > m_LineEdges.count)
        return 0;
    INT16* deriv = reinterpret_cast<INT16*>(m_pWork);
    const int lines = DoImageLineGrad3(image, m_iWidth, m_iHeight, deriv, rect);
    if (lines > m_iHeight / 4) {
        Trace("DoImageLineGrad3 found too many lines\n");
        return 0;
    }
    // A symbol of few rows (a strip cut across the bars) gives too few scan lines for an edge to be
    // tracked over the five it needs: it is read with its rows repeated.
    if (lines < kMinScanLines && !m_bExistTest && !(m_iSecondReads & kRowsStretched) && m_iHeight > 0) {
        m_bSuccess = false;
        const int result = readAgain(image, rect, 1, 0, (kStretchedRows + m_iHeight - 1) / m_iHeight);
        if (result == 1)
            m_iFlags = kBarcode1DNotRead;
        return result;
    }
    m_FirstEdge.init(lines);
    m_LineScores.init(lines);
    const int stride = derivativeStride(m_iWidth);
    const int firstY = std::max<int>(rect.top, 4);
    const int xStart = std::max<int>(rect.left, 2);
    const int xEnd = std::min<int>(rect.right, m_iWidth - 2);
    int rowStep = 0;
    image.GetPtrXY(0, 0, &rowStep);
    for (int k = 0; k < lines; ++k) {
        const int y = firstY + kLineStep * k;
        FindLineEdges(image.GetPtrXY(0, y), rowStep, deriv + static_cast<long long>(k) * stride,
                      m_LineEdges.data + static_cast<long long>(k) * stride, xStart, xEnd,
                      m_FirstEdge.data[k], m_LineScores.data[k]);
    }
    if (m_bExistTest) {
        m_iFlags = StableRun(m_LineScores.data, lines) >= 4 ? kBarcode1DRead : kBarcode1DNothing;
        return m_iFlags;
    }

    m_iEdgeLines = TrackEdgeLines(firstY, lines);
    m_iBarGroups = std::min(FindBarGroups(), 1000);
    m_bSuccess = false;
    m_BarLine.count = 0;
    bool groupFound = false;
    float narrowest = 0;   // pixels: the narrowest elements of the groups measured
    bool atBorder = false; // a group measured reaches the image's left or right border
    for (int g = 0; g < m_iBarGroups && !m_bSuccess; ++g) {
        if (m_BarGroups.data[g].barCount <= kMinGroupBars)
            continue;
        groupFound = true;
        m_iCurGroup = g;
        m_iFlags = kBarcode1DNotRead;
        MakeBarLine(g);
        if (m_BarLine.count < 10) {
            Trace("Not enough bars - goto next group\n");
            continue;
        }
        atBorder |= m_BarGroups.data[g].xMin < kBorderPx || m_BarGroups.data[g].xMax >= m_iWidth - kBorderPx;
        if (m_fNarrowDark > 0) {
            const float narrow = m_fNarrowDark - std::fabs(m_fInkSpread);
            narrowest = narrowest > 0 ? std::min(narrowest, narrow) : narrow;
        }
        m_iQuality = 0;
        const float span = static_cast<float>(m_iWidth - std::max(0, m_BarGroups.data[g].xMin - 15));
        m_bSuccess = DecodeBarLine(span);
    }

    // Elements under 3 px are read again widened even after a clean reading: at 1.5 px an EAN-13 turned
    // upside down measures as a clean 2 of 5, which has no check to refuse it.
    if (groupFound && !(m_iSecondReads & (kWidened | kNarrowed))) {
        const int factor = narrowest <= 0 || narrowest >= kSmallModulePx ? 1 : narrowest < 2.0f ? 3 : 2;
        const int margin = atBorder ? kQuietPx * factor : 0;
        if (factor > 1 || (margin > 0 && (!m_bSuccess || m_iFlags != kBarcode1DRead)))
            readAgain(image, rect, factor, margin, 1);
    }
    // No bar group at all: wide modules blurred over several pixels with little contrast have edges too
    // soft for the derivative; at half the width they are twice as steep.
    if (!groupFound && !(m_iSecondReads & (kWidened | kNarrowed)) && m_iWidth >= 2 * kMinNarrowedWidth &&
        readAgain(image, rect, 1, 0, 1, 2) > 0)
        groupFound = true;

    Trace(L"Barcode type: %s\n", m_Type.GetString());
    if (!m_bSuccess)
        Trace("Barcode failed - %s\n", groupFound ? "Failed to read" : "Not found");
    if (m_pDebugLines) {
        CString line;
        line.Format(L"# Flags %d Type %s", m_iFlags, m_Type.GetString());
        m_pDebugLines->Add(line);
    }
    return m_bSuccess ? 2 : (groupFound ? 1 : 0);
}
