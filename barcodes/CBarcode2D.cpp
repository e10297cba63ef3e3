// The PDF417 scan-line detector: each second image row of the symbol region is cut into elements at the
// marked edge pixels, trimmed of quiet-zone and noise elements, and kept when it holds the start and stop
// patterns; CPdf417_2 groups the kept lines into bands per side, matches each band's row indicator to the
// codeword patterns and votes the indicator values into the symbol's rows, columns and level.
#include "barcodes/CBarcode2D.h"

#include "barcodes/CPdf417.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// Module counts of the pattern's elements, first element first.
int patternModules(UINT32 pattern, int* modules, int capacity) {
    // Runs are peeled from the lowest bit upward and end once the remaining bits are all zero, so
    // zeros above the highest set bit never form a run and a zero pattern gives 0 runs. For the
    // start pattern, 130728, the runs come out as 3, 1, 1, 1, 1, 1, 1, 8.
    int runs[32];
    int n = 0;
    int bit = 0;
    while (bit < 32 && (pattern >> bit) != 0 && n < 32) {
        const UINT32 value = (pattern >> bit) & 1u;
        int length = 0;
        // The bit < 32 test must come first, since shifting a 32-bit value by 32 is undefined.
        while (bit < 32 && ((pattern >> bit) & 1u) == value && (pattern >> bit) != 0) {
            ++length;
            ++bit;
        }
        runs[n++] = length;
    }
    // Reversed so that the highest run lands in modules[0]. A small capacity drops runs from the
    // low end, while the returned count still covers them all.
    for (int p = 0; p < n && p < capacity; ++p)
        modules[p] = runs[n - 1 - p];
    return n;
}

// The edge image cuts elements at every nonzero mark except 129 and 130, which count as ordinary
// pixels inside an element.
bool isBoundary(BYTE mark) {
    return mark != 0 && mark != 129 && mark != 130;
}

} // namespace

CBarcode2D::CBarcode2D(int width, int lineCapacity)
    : m_iLineCapacity(lineCapacity > 0 ? lineCapacity : 0), m_iCapacity(width > 0 ? width / 5 : 0) {
    // One slot is kept even at zero capacity; m_iCapacity itself stays 0, which EstimateStructure
    // refuses.
    m_Elements.resize(static_cast<size_t>(m_iCapacity > 0 ? m_iCapacity : 1));
}

// Defined here, where CPdf417_2 is a complete type, because m_pEstimate has to delete it.
CBarcode2D::~CBarcode2D() = default;

int CBarcode2D::PatternRuns(UINT32 pattern) {
    int modules[32];
    return patternModules(pattern, modules, 32);
}

int CBarcode2D::PatternModules(UINT32 pattern, int* modules, int capacity) {
    return patternModules(pattern, modules, capacity);
}

bool CBarcode2D::TestPattern(const BAR_ELEMENT* e, UINT32 pattern, int firstColour, float& error,
                             bool reversed, float expectedWidth) {
    // 32 slots always suffice, as a 32-bit pattern has at most 32 runs. The caller must make sure
    // that as many elements as the pattern has runs can be read from e.
    int modules[32];
    const int n = patternModules(pattern, modules, 32);
    return TestModules(e, modules, n, firstColour, error, reversed, expectedWidth);
}

bool CBarcode2D::TestModules(const BAR_ELEMENT* e, const int* modules, int n, int firstColour, float& error,
                             bool reversed, float expectedWidth) {
    // Set before any return, so a rejected test leaves an error far above every acceptance limit.
    error = 1000000.0f;
    if (n < 2)
        return false;
    // f and s are the pattern's first two elements, which a reversed test finds at the far end of
    // the array. Equal greys pass for either colour.
    const BAR_ELEMENT& f = reversed ? e[n - 1] : e[0];
    const BAR_ELEMENT& s = reversed ? e[n - 2] : e[1];
    if (firstColour == 0 ? f.grey > s.grey : f.grey < s.grey)
        return false;
    float we = 0, wo = 0;
    int me = 0, mo = 0;
    for (int i = 0; i < n; ++i) {
        // p indexes the pattern and i the scanned elements: with n = 8 reversed, e[0] is compared
        // with modules[7].
        const int p = reversed ? n - 1 - i : i;
        if (p % 2 == 0) {
            we += e[i].width;
            me += modules[p];
        } else {
            wo += e[i].width;
            mo += modules[p];
        }
    }
    // Both sums are divisors below, so a pattern whose bars or spaces have no width at all is
    // rejected here.
    if (we <= 0 || wo <= 0)
        return false;
    if (expectedWidth > 0) {
        const float ratio = (we + wo) / expectedWidth;
        if (ratio < 0.9f || ratio > 1.1f)
            return false;
    }
    // The scale of the array index's parity: in a reversed test of an even-length pattern it is the
    // scale of the other colour, as the reader has always measured it.
    float maxParity = 0, maxWhole = 0;
    // Scales are modules per pixel. A start pattern of 17 modules measured over 34 pixels gives
    // 0.5, so a 16-pixel bar reads as 8 modules.
    const float whole = static_cast<float>(me + mo) / (we + wo);
    const float evenScale = static_cast<float>(me) / we, oddScale = static_cast<float>(mo) / wo;
    for (int i = 0; i < n; ++i) {
        const int p = reversed ? n - 1 - i : i;
        const float m = static_cast<float>(modules[p]);
        const float scale = i % 2 == 0 ? evenScale : oddScale;
        maxParity = std::max(maxParity, std::fabs(e[i].width * scale - m));
        maxWhole = std::max(maxWhole, std::fabs(e[i].width * whole - m));
    }
    error = std::min(maxParity, maxWhole);
    return true;
}

// Slides both guard patterns over the m_iCount elements in m_Elements, in both directions, and
// keeps the position with the smallest error for each. On success the edges, widths, indicator
// positions and direction are left in members, which ScanLines copies into the line's record
// before the next line overwrites them.
bool CBarcode2D::FindStartStop() {
    // The two guard patterns split once: every element of every scan line is tested against both.
    struct Guard {
        int modules[32];
        int runs;
    };
    static const Guard start = [] {
        Guard g{};
        g.runs = patternModules(kStartPattern, g.modules, 32);
        return g;
    }();
    static const Guard stop = [] {
        Guard g{};
        g.runs = patternModules(kStopPattern, g.modules, 32);
        return g;
    }();
    const int startRuns = start.runs;
    const int stopRuns = stop.runs;
    float bestStart = 1000000.0f, bestStop = 1000000.0f;
    int startAt = -1, stopAt = -1;
    bool startMirrored = false, stopMirrored = false;
    const BAR_ELEMENT* e = m_Elements.data();
    for (int i = 0; i < m_iCount; ++i) {
        float err;
        for (const bool reversed : {false, true}) {
            // The bounds test comes first so that TestModules never reads past the current line's
            // elements, and err is read only after a successful test.
            if (i + startRuns <= m_iCount &&
                TestModules(e + i, start.modules, startRuns, 0, err, reversed, 0) && err < bestStart) {
                bestStart = err;
                startAt = i;
                startMirrored = reversed;
            }
            if (!m_bCompact && i + stopRuns <= m_iCount &&
                TestModules(e + i, stop.modules, stopRuns, 0, err, reversed, 0) && err < bestStop) {
                bestStop = err;
                stopAt = i;
                stopMirrored = reversed;
            }
        }
        // Errors under 0.2 module end the search early, so a later, still better match is not
        // looked for. A compact symbol never sets bestStop, hence the separate flag.
        if (bestStart < 0.2f && (m_bCompact || bestStop < 0.2f))
            break;
    }
    if (startAt < 0 || bestStart > 1.0f)
        return false;
    if (!m_bCompact) {
        // Both patterns must be read in the same direction, with the start to the left of the stop
        // when forward and to its right when mirrored.
        if (stopAt < 0 || bestStop > 1.0f || startMirrored != stopMirrored)
            return false;
        if (startMirrored ? startAt <= stopAt : startAt >= stopAt)
            return false;
    }
    m_bMirrored = startMirrored ? 1 : 0;
    float startWidth = 0;
    for (int k = 0; k < startRuns; ++k)
        startWidth += e[startAt + k].width;
    m_fStartEdge = e[startAt].start;
    m_fStartWidth = startWidth;
    // The start pattern and a codeword both have 8 elements. Forward, the neighbouring codeword
    // begins right after the pattern; mirrored, it lies to the left and begins 8 elements earlier.
    m_iAfterStart = startMirrored ? startAt - 8 : startAt + 8;
    if (stopAt >= 0 && !m_bCompact) {
        float stopWidth = 0;
        for (int k = 0; k < stopRuns; ++k)
            stopWidth += e[stopAt + k].width;
        m_fStopEdge = e[stopAt].start;
        m_fStopWidth = stopWidth;
        // The stop pattern has 9 elements, so a mirrored one is passed by 9, while a forward one
        // is preceded by an 8-element codeword: a stop at 40 gives 32. This is the stop's side,
        // which is the image's left when mirrored.
        m_iRightIndicator = stopMirrored ? stopAt + 9 : stopAt - 8;
    } else {
        m_iRightIndicator = -1;
    }
    m_iState = 0;
    return true;
}

// Each line is built and then trimmed in place in m_Elements. Accepted lines are appended to
// m_Lines, which is not cleared here.
int CBarcode2D::ScanLines(int left, int top, int right, int bottom) {
    const int K = m_iCapacity;
    for (int y = top; y < bottom; y += 2) {
        m_iCount = 0;
        bool open = false;
        BAR_ELEMENT current{0, 0, 0};
        double sum = 0, sumSq = 0;
        int samples = 0;
        int row = y;
        const BYTE* markRow = m_pMarks->GetPtrXY(0, row);
        const BYTE* greyRow = m_pGrey->GetPtrXY(0, row);
        for (int x = left; x <= right - 1; ++x) {
            // The sampled row follows the symbol's tilt: at slope 0.02, 100 columns past left, 2.5
            // truncates to 2 and the pixel comes from row y + 2. Candidates outside 1 to bottom -
            // 1 leave the previous row in use.
            const int candidate = y + static_cast<int>((x - left) * m_fSlope + 0.5f);
            if (candidate != row && candidate >= 1 && candidate <= bottom - 1) {
                row = candidate;
                markRow = m_pMarks->GetPtrXY(0, row);
                greyRow = m_pGrey->GetPtrXY(0, row);
            }
            const BYTE mark = markRow[x];
            const BYTE grey = greyRow[x];
            // A boundary pixel closes the open element and starts the next, but adds nothing to
            // width or grey. Adjacent boundaries therefore give a zero-width element of grey 128.
            // Pixels before the first boundary and the element still open at the row's end are
            // dropped.
            if (isBoundary(mark)) {
                if (open) {
                    current.grey = current.width > 0 ? current.grey / current.width : 128.0f;
                    m_Elements[static_cast<size_t>(m_iCount++)] = current;
                    if (m_iCount >= K)
                        return -1;
                }
                open = true;
                current = {0, static_cast<float>(x), 0};
            } else if (open) {
                current.grey += grey;
                current.width += 1;
                sum += grey;
                sumSq += static_cast<double>(grey) * grey;
                ++samples;
            }
        }
        if (m_iCount < kMinElements || samples == 0)
            continue;
        const double mean = sum / samples;
        // A grey variance under 50, a deviation of about 7 levels, means too little contrast for
        // bars.
        if (sumSq / samples - mean * mean < 50)
            continue;

        BAR_ELEMENT* e = m_Elements.data();
        const BAR_ELEMENT& last = e[m_iCount - 1];
        const int span = static_cast<int>(last.start + last.width - e[0].start + 0.5f);
        // w8 is the mean width of eight elements, one codeword: 480 pixels over 80 elements give
        // 48. Elements wider than half of it are taken out; even the 8-module bar of the 17-module
        // start pattern stays under half.
        int w8 = m_iCount / 8 > 0 ? span / (m_iCount / 8) : span;
        int first = 0;
        while (first < m_iCount && e[first].width > w8 / 2.0f)
            ++first;
        int count = m_iCount - first;
        for (int i = 0; i < count; ++i)
            e[i] = e[first + i];
        if (count < kMinElements)
            continue;

        // Mean grey of the first codeword's worth of elements; light elements at both ends are quiet
        // zone and go, each lowering the divisor of the same sum.
        double greySum = 0;
        int divisor = 0;
        for (float reach = 0; divisor < count && reach < w8; ++divisor) {
            greySum += e[divisor].grey;
            reach += e[divisor].width;
        }
        int head = 0;
        // greySum stays fixed while the divisor falls, so the limit rises with each removal: 800
        // over 8 is 100, then 800 over 7 is about 114. The trailing loop goes on with the lowered
        // divisor.
        while (divisor > 0 && count > 0 && e[head].grey > greySum / divisor) {
            ++head;
            --count;
            --divisor;
        }
        while (divisor > 0 && count > 0 && e[head + count - 1].grey > greySum / divisor) {
            --count;
            --divisor;
        }
        for (int i = 0; i < count; ++i)
            e[i] = e[head + i];

        // i advances only when nothing changed, because a removal shifts an untested element into
        // position i.
        for (int i = 1; i < count;) {
            bool changed = true;
            if (e[i].width > w8 / 2.0f) {
                for (int j = i; j + 1 < count; ++j)
                    e[j] = e[j + 1];
                --count;
            } else if (std::fabs(e[i].grey - e[i - 1].grey) < 45) {
                // Neighbours less than 45 levels apart are merged with a width-weighted grey: 100
                // over 2 pixels and 130 over 4 become 120 over 6. The merged element keeps the
                // left one's start.
                const float w = e[i - 1].width + e[i].width;
                e[i - 1].grey =
                    w > 0 ? (e[i - 1].grey * e[i - 1].width + e[i].grey * e[i].width) / w : e[i - 1].grey;
                e[i - 1].width = w;
                for (int j = i; j + 1 < count; ++j)
                    e[j] = e[j + 1];
                --count;
            } else {
                changed = false;
                ++i;
            }
            // The span stays as first measured, so w8 grows as elements vanish: 480 pixels give 48
            // at 80 elements and 53 at 72.
            if (changed && count >= 8)
                w8 = span / (count / 8);
        }
        // FindStartStop reads m_iCount, so the trimmed count must be stored before the call.
        m_iCount = count;
        if (count < kMinElements || !FindStartStop())
            continue;
        // Once the store is full, further lines are still scanned but not recorded, and the scan
        // does not fail.
        if (static_cast<int>(m_Lines.size()) >= m_iLineCapacity || m_Lines.size() >= 2000)
            continue;
        SCAN_LINE_REC rec;
        rec.mirrored = m_bMirrored;
        rec.row = y;
        rec.elements.assign(e, e + count);
        rec.count = count;
        // The record is in image order, so a mirrored line swaps the roles: the stop pattern
        // bounds the data on the left and the start pattern on the right.
        if (!m_bMirrored) {
            rec.leftEdge = m_fStartEdge + m_fStartWidth;
            rec.rightEdge = m_fStopEdge;
            rec.leftIndicator = m_iAfterStart;
            rec.rightIndicator = m_iRightIndicator;
        } else {
            rec.leftEdge = m_fStopEdge + m_fStopWidth;
            rec.rightEdge = m_fStartEdge;
            rec.leftIndicator = m_iRightIndicator;
            rec.rightIndicator = m_iAfterStart;
        }
        m_Lines.push_back(std::move(rec));
    }
    return static_cast<int>(m_Lines.size());
}

bool CBarcode2D::EstimateStructure(CImage* grey, CImage* marks, CContours* store, int left, int top,
                                   int right, int bottom, float slope) {
    m_fSlope = slope;
    m_pGrey = grey;
    m_pMarks = marks;
    m_pContours = store;
    // bottom is tested as passed in, before clamping to the image height, and the null checks must
    // precede the size queries below.
    if (bottom > 2000 || m_iCapacity > 1000 || m_iCapacity < 1 || grey == nullptr || marks == nullptr)
        return false;
    const int width = std::min(grey->GetWidth(), marks->GetWidth());
    const int height = std::min(grey->GetHeight(), marks->GetHeight());
    if (grey->GetBitCount() != 8 || marks->GetBitCount() != 8 || width <= 0 || height <= 0)
        return false;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    m_Lines.clear();
    // An abandoned scan returns -1 and so fails the same minimum as one with too few lines.
    if (ScanLines(left, top, right, bottom) < kMinLines || m_iState < 0)
        return false;
    // The estimator keeps a pointer to this object and is owned by it; a new one replaces that of
    // an earlier call.
    m_pEstimate = std::make_unique<CPdf417_2>(this);
    m_pEstimate->Estimate();
    return true;
}

int CBarcode2D::GetRowsNumber() const {
    return m_pEstimate ? m_pEstimate->m_iRows : 0;
}
