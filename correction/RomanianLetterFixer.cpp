// Romanian letter fixer: after the Romanian mark-to-letter pass, one walk over the glyphs restores ă and
// â from the shape over a glyph, Ş ş Ţ ţ from ink below it or from glyphs read as y, q, p, g, f or t,
// letters the engine dropped in a gap or at either end, and the Latin and digit confusions of names and
// places, on the field image.
#include "correction/RomanianLetterFixer.h"

#include "QuindleCorrection.h"
#include "correction/NationalLetters.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/MarkGlyphProbes.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

using namespace quindle::national_letters;

namespace quindle::romanian_fixer {

namespace {

bool dark(const GlyphPixels& px, int x, int y) {
    return px.at(x, y) < kDarkGrey;
}

struct RowSpan {
    int first, last;
};

// The dark runs down column x over rows y0..y1; a run ends at a dark pixel whose next row is light, or
// at y1.
std::vector<RowSpan> columnRuns(const GlyphPixels& px, int x, int y0, int y1) {
    std::vector<RowSpan> runs;
    int start = -1;
    for (int y = y0; y <= y1; ++y) {
        if (!dark(px, x, y))
            continue;
        if (start < 0)
            start = y;
        if (y == y1 || !dark(px, x, y + 1)) {
            runs.push_back({start, y});
            start = -1;
        }
    }
    return runs;
}

// Dark runs along row y from x0 to x1 that end in two light pixels (the pixels after the run's last);
// with wideOnly, only runs of more than one column.
std::vector<RowSpan> rowRunsEndingLight(const GlyphPixels& px, int y, int x0, int x1, bool wideOnly) {
    std::vector<RowSpan> runs;
    int start = -1;
    for (int x = x0; x <= x1; ++x) {
        if (dark(px, x, y)) {
            if (start < 0)
                start = x;
            continue;
        }
        if (start >= 0) {
            if (!dark(px, x + 1, y) && (!wideOnly || x - start > 1))
                runs.push_back({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

// Dark runs down column x over rows y0..y1 followed by two light rows.
int columnRunsEndingLight(const GlyphPixels& px, int x, int y0, int y1) {
    int count = 0;
    bool in = false;
    for (int y = y0; y <= y1; ++y) {
        if (dark(px, x, y)) {
            in = true;
        } else if (in) {
            in = false;
            count += !dark(px, x, y + 1);
        }
    }
    return count;
}

// Runs along a diagonal from (x, yS) in steps (dx, 1) to row yE: places where a dark pixel is followed by
// two light ones.
int diagonalRuns(const GlyphPixels& px, int x, int yS, int yE, int dx) {
    int count = 0;
    for (int t = 0; yS + t <= yE; ++t) {
        const int cx = x + dx * t, cy = yS + t;
        if (dark(px, cx, cy) && !dark(px, cx + dx, cy + 1) && !dark(px, cx + 2 * dx, cy + 2))
            ++count;
    }
    return count;
}

} // namespace

void InkProfileRun(CImage& img, int* hist, int count, int y0, int y1, int x0, int x1, int& maxVal,
                   int& maxIdx, int& runStart, int& runEnd, bool columns) {
    if (!hist || count < 1 || count > kMaxGlyphRows || y0 >= y1)
        return;
    const GlyphPixels px(img);
    std::fill(hist, hist + count, 0);
    for (int k = 0; k < count; ++k) {
        if (columns) {
            for (int y = y0; y <= y1; ++y)
                hist[k] += dark(px, x0 + k, y);
        } else {
            for (int x = x0; x <= x1; ++x)
                hist[k] += dark(px, x, y0 + k);
        }
    }
    runStart = count > 1 && hist[1] != 0 ? 1 : 0;
    runEnd = count - 1;
    for (int k = 1; k < count; ++k)
        if (hist[k] == 0) {
            runEnd = k - 1;
            break;
        }
    maxVal = hist[0], maxIdx = 0;
    for (int k = 1; k <= runEnd; ++k)
        if (hist[k] > maxVal)
            maxVal = hist[k], maxIdx = k;
}

int FindFlatRunBeforeStem(const int* hist, int count, int from) {
    if (!hist || count - 1 < 2)
        return count - 1;
    for (int k = std::max(1, from + 1); k <= count - 3; ++k) {
        const int v = hist[k];
        if (v <= 0 || hist[k - 1] != v || hist[k + 1] != v)
            continue;
        for (int j = k + 1; j < count; ++j)
            if (hist[j] > 6 * v)
                return k;
    }
    return count - 1;
}

bool LongestInkRun(const int* hist, int count, int& start, int& end, int& peakIdx, int& peakVal, int ref,
                   int sub) {
    int bestStart = -1, bestLen = 0;
    for (int k = 0; k < count;) {
        if (hist[k] == 0) {
            ++k;
            continue;
        }
        const int s = k;
        while (k < count && hist[k] != 0)
            ++k;
        if (k - s > bestLen)
            bestLen = k - s, bestStart = s;
    }
    if (bestStart < 0)
        return false;
    start = bestStart;
    end = bestLen == 1 ? -1 : bestStart + bestLen - 1;
    peakIdx = bestStart, peakVal = hist[bestStart];
    for (int k = bestStart + 1; k < bestStart + bestLen; ++k)
        if (hist[k] > peakVal)
            peakVal = hist[k], peakIdx = k;
    return 3 * bestLen >= ref - sub;
}

bool bHasNoTallRowGap(CImage& img, int* hist, int y0, int y1, int x0, int x1) {
    const int rows = std::min(y1 - y0 + 1, kMaxGlyphRows);
    if (rows < 1 || !hist)
        return false;
    const GlyphPixels px(img);
    for (int k = 0; k < rows; ++k) {
        hist[k] = 0;
        for (int x = x0; x <= x1; ++x)
            hist[k] += dark(px, x, y0 + k);
    }
    int k = 0;
    while (k < rows && hist[k] == 0)
        ++k;
    while (k < rows && hist[k] != 0)
        ++k;
    const int a = k - 1;
    while (k < rows && hist[k] == 0)
        ++k;
    if (a < 0 || k >= rows)
        return rows >= 8;
    return k - a + 1 < (y1 - y0 + 1) / 4;
}

int FirstColumnWithTwoRuns(CImage& img, int y0, int y1, int x0, int x1) {
    const GlyphPixels px(img);
    const int half = (y1 - y0 + 1) / 2;
    for (int x = x0; x <= x1; ++x) {
        int completed = 0, runStart = -1, lastLen = 0;
        for (int y = y0; y <= y1; ++y) {
            if (dark(px, x, y)) {
                if (runStart < 0)
                    runStart = y;
                lastLen = y - runStart + 1;
            } else if (runStart >= 0) {
                ++completed;
                runStart = -1;
            }
        }
        if (completed == 2)
            return 2;
        if (lastLen > half)
            return completed;
    }
    return 0;
}

int MaxRunsPerColumn(CImage& img, int y0, int y1, int x0, int x1) {
    const GlyphPixels px(img);
    int best = 0;
    for (int x = x0; x <= x1; ++x)
        best = std::max(best, columnRunsEndingLight(px, x, y0, y1));
    return best;
}

int FirstColumnWithRuns(CImage& img, int y0, int y1, int x0, int x1) {
    if (y0 < 1)
        return 0;
    const GlyphPixels px(img);
    for (int x = x0; x <= x1; ++x) {
        const int runs = columnRunsEndingLight(px, x, y0, y1);
        if (runs > 1)
            return runs;
    }
    return 0;
}

bool bDiagonalsCrossTwoRuns(CImage& img, int yS, int yE, int x0, int x1) {
    const GlyphPixels px(img);
    return diagonalRuns(px, x0, yS, yE, 1) == 2 && diagonalRuns(px, x1, yS, yE, -1) == 2;
}

bool bHasTwoStrokesAndDiagonals(CImage& img, int x0, int x1, int yA, int yB) {
    const GlyphPixels px(img);
    if (rowRunsEndingLight(px, (yA + yB) / 2, x0, x1, false).size() < 2)
        return false;
    return bDiagonalsCrossTwoRuns(img, yA, yB, x0, x1) || bDiagonalsCrossTwoRuns(img, yA - 2, yB, x0, x1) ||
           bDiagonalsCrossTwoRuns(img, yA + 2, yB, x0, x1);
}

int bIsBreveMark(CImage& img, int x0, int x1, int yStart, int yEnd) {
    const GlyphPixels px(img);
    const int last = (yStart + 3 * yEnd) / 4 + 1;
    // The arms of a breve appear side by side under paper or under one short run; those of a
    // circumflex grow apart from the apex row by row.
    size_t previousRuns = 0;
    int previousLength = 0;
    bool haveFirst = false;
    RowSpan first{}, lastRun{};
    int firstRow = 0, lastRow = 0;
    for (int y = yStart; y <= last; ++y) {
        const std::vector<RowSpan> runs = rowRunsEndingLight(px, y, x0, x1, true);
        if (runs.size() >= 2) {
            const int gap = runs[1].first - runs[0].last - 1;
            if (gap > 4 && (previousRuns == 0 || (previousRuns == 1 && 2 * previousLength < gap)))
                return kBreve;
        }
        previousRuns = runs.size();
        previousLength = runs.size() == 1 ? runs[0].last - runs[0].first + 1 : 0;
        if (!runs.empty()) {
            if (!haveFirst)
                first = runs.front(), firstRow = y, haveFirst = true;
            lastRun = runs.back(), lastRow = y;
        }
    }
    if (haveFirst && lastRow > firstRow && lastRun.last < (first.first + first.last) / 2)
        return kBreve;
    return kNotBreve;
}

bool ClassifyBreveOrCircumflex(int w, int y0, int y1, int x0, int x1, CString& text, OCR_RES* glyphs,
                               CImage& img, int i) {
    const GlyphPixels px(img);
    if (!px.usable() || y0 > y1)
        return false;
    const int mid = x0 + w / 2;
    const std::vector<RowSpan> left = columnRuns(px, mid - 1, y0, y1);
    const std::vector<RowSpan> centre = columnRuns(px, mid, y0, y1);
    const std::vector<RowSpan> right = columnRuns(px, mid + 1, y0, y1);
    if (left.size() < 3 || centre.size() < 3 || right.size() < 3)
        return false;
    auto threeOrFour = [](const std::vector<RowSpan>& r) { return r.size() == 3 || r.size() == 4; };
    const std::vector<RowSpan>& runs = threeOrFour(centre) ? centre : threeOrFour(left) ? left : right;
    if (!threeOrFour(runs))
        return false;
    if (runs.size() == 3) {
        const int l0 = runs[0].last - runs[0].first, l1 = runs[1].last - runs[1].first,
                  l2 = runs[2].last - runs[2].first;
        if (!(3 * l1 <= l0 && 3 * l2 <= l0 && 2 * (l1 + l2) <= l0))
            return false;
    }
    const size_t k = runs.size();
    const int yA = runs[k - 2].first, yB = runs[k - 1].last;
    const int yC = k == 4 ? runs[1].first : runs[0].last - 3;
    if (!bHasTwoStrokesAndDiagonals(img, x0, x1, yA, yB) || bHasTwoStrokesAndDiagonals(img, x0, x1, yC, yA))
        return true;
    if (glyphs[i].code == 'B')
        return true;
    SetGlyphCode(text, glyphs, i,
                 bIsBreveMark(img, x0, x1, y0, runs[0].last) == kBreve ? kSmallABreve : kSmallACircumflex);
    return true;
}

} // namespace quindle::romanian_fixer

namespace {

using namespace quindle::romanian_fixer;

constexpr int kMaxLetterRows = 128;
constexpr float kNewConfidence = 0.5f;

bool isPlaceField(const wchar_t* name) {
    static const wchar_t* const kPlaces[] = {L"POB", L"Address", L"Address1", L"Address2", L"POI"};
    if (!name)
        return false;
    for (const wchar_t* p : kPlaces)
        if (std::wcscmp(name, p) == 0)
            return true;
    return false;
}

OCR_RES withBox(OCR_RES r, int left, int top, int right, int bottom) {
    r.left = static_cast<int16_t>(left), r.top = static_cast<int16_t>(top);
    r.right = static_cast<int16_t>(right), r.bottom = static_cast<int16_t>(bottom);
    return r;
}

class RomanianPass {
public:
    RomanianPass(CImage& img, CString& text, OCR_RES* glyphs, int& n, AOI_OperationMasks mask,
                 const wchar_t* name)
        : m_img(img), m_px(img), m_text(text), m_g(glyphs), m_n(n), m_above((mask & kAoiOpMarksAbove) != 0),
          m_below((mask & kAoiOpMarksBelow) != 0), m_enlarged((mask & kAoiOpEnlarged) != 0),
          m_place(isPlaceField(name)), m_dobPob(name && std::wcscmp(name, L"DOB_POB") == 0) {}

    void run() {
        lineStatistics();
        for (int i = 0; i < m_n && !m_ended; ++i)
            glyph(i);
    }

private:
    int code(int i) const { return i >= 0 && i < m_n ? m_g[i].code : 0; }
    int ch(int i) const { return i >= 0 && i < m_text.GetLength() ? static_cast<int>(m_text[i]) : 0; }
    int width(int i) const { return m_g[i].right - m_g[i].left + 1; }
    int height(int i) const { return m_g[i].bottom - m_g[i].top + 1; }
    bool onLine(int i) const { return 2 * m_g[i].bottom >= m_meanBottom && m_g[i].top <= m_meanBottom; }
    bool upright(int i) const { return height(i) > width(i) && height(i) <= kMaxLetterRows; }
    bool checkable(int i) const { return upright(i) && onLine(i); }
    void set(int i, int c) { SetGlyphCode(m_text, m_g, i, c); }
    bool insert(int at, const OCR_RES& rec) {
        return m_n < kFieldGlyphCapacity && InsertGlyph(m_text, m_g, m_n, at, rec);
    }
    bool columnGap(int i, int& xEnd) {
        OCR_RES box = m_g[i];
        return bGlyphHasColumnGap(m_img, box, nullptr, xEnd, 3);
    }
    bool rowGap(int i) {
        OCR_RES box = m_g[i];
        int yEnd = 0;
        return bGlyphHasRowGap(m_img, box, nullptr, yEnd, 3);
    }

    void lineStatistics() {
        long top = 0, bottom = 0, widthSum = 0;
        int count = 0;
        m_minTop = m_g[0].top, m_maxBottom = m_g[0].bottom;
        for (int i = 0; i < m_n; ++i) {
            const OCR_RES& g = m_g[i];
            if (g.bottom <= g.top || g.right <= g.left)
                continue;
            top += g.top, bottom += g.bottom, widthSum += g.right - g.left;
            ++count;
            m_minTop = std::min<int>(m_minTop, g.top);
            m_maxBottom = std::max<int>(m_maxBottom, g.bottom);
        }
        if (count) {
            m_meanTop = static_cast<int>(top / count);
            m_meanBottom = static_cast<int>(bottom / count);
            m_meanWidth = static_cast<int>(widthSum / count);
        }
    }

    // The column profile of glyph i with its peak, run and the ratio of the peak's place in the run
    // (rules on y, p and g). False when the box cannot be measured.
    bool stemProfile(int i, int& maxVal, int& end, float& r) {
        const OCR_RES& g = m_g[i];
        const int w = width(i);
        if (!checkable(i) || g.top >= g.bottom || w > kMaxGlyphRows)
            return false;
        int hist[kHistogramEntries] = {};
        int maxIdx = 0, runStart = 0, runEnd = 0;
        maxVal = 0;
        InkProfileRun(m_img, hist, w, g.top, g.bottom, g.left, g.right, maxVal, maxIdx, runStart, runEnd,
                      true);
        const int k = FindFlatRunBeforeStem(hist, w, maxIdx);
        end = runStart < k && k < runEnd ? k : runEnd;
        if (end == runStart)
            return false;
        r = static_cast<float>(maxIdx - runStart) / static_cast<float>(end - runStart);
        return true;
    }

    void glyph(int i);
    bool breveOrCircumflex(int i);
    void missedLetters(int i);
    void fixGapLetter(int x0, int y0, int x1, int y1, int refWidth, int glyphHeight, int i);
    bool placeRules(int i);
    bool cedilla(int i);

    CImage& m_img;
    const GlyphPixels m_px;
    CString& m_text;
    OCR_RES* m_g;
    int& m_n;
    const bool m_above, m_below, m_enlarged, m_place, m_dobPob;
    int m_meanTop = 0, m_meanBottom = 0, m_meanWidth = 0, m_minTop = 0, m_maxBottom = 0;
    bool m_ended = false;
};

// The rules on one glyph, in order; a rule that stops returns.
void RomanianPass::glyph(int i) {
    // 1. l read for I, between a space and a small letter.
    if (code(i) == 'l' && ch(i - 1) == ' ' && bIsLowerLatin(code(i + 1)) &&
        FirstColumnWithTwoRuns(m_img, m_g[i].top, m_g[i].bottom, m_g[i].left, m_g[i].right) == 2)
        set(i, 'I');
    // 2. L read for l beside a small letter.
    if (code(i) == 'L' &&
        ((i < m_n - 1 && bIsLowerLatin(code(i + 1))) || (i >= 1 && bIsLowerLatin(code(i - 1)))) &&
        ch(i - 1) != ' ')
        set(i, 'l');
    // 3. Breve or circumflex.
    if (m_above && breveOrCircumflex(i))
        return;
    // 4. Letters the engine missed in a gap or at either end.
    missedLetters(i);
    if (m_ended || i >= m_n)
        return;
    // 5. y read for ş or ţ.
    if (m_below && code(i) == 'y') {
        set(i, kSmallSCedilla);
        int maxVal = 0, end = 0;
        float r = 0;
        if (stemProfile(i, maxVal, end, r) && r > 0.26f && r <= 0.6666f &&
            static_cast<float>(maxVal) / static_cast<float>(height(i)) > 0.65f)
            set(i, kSmallTCedilla);
    }
    // 6. q read for ş.
    if (code(i) == 'q')
        set(i, kSmallSCedilla);
    // 7. p and g.
    if (code(i) == 'p' || code(i) == 'g') {
        int maxVal = 0, end = 0;
        float r = 0;
        if (stemProfile(i, maxVal, end, r)) {
            const float v = static_cast<float>(maxVal) / static_cast<float>(height(i));
            if (r <= 0.3333f && v > 0.8f) {
                set(i, 'p');
            } else if (r > 0.6666f && v > 0.8f) {
                set(i, 'g');
            } else if (r > 0.26f && r <= 0.6666f && v > 0.59f && m_below) {
                set(i, kSmallTCedilla);
                const OCR_RES g = m_g[i];
                if (g.left + end + 3 < g.right && (i == m_n - 1 || ch(i + 1) == ' ')) {
                    OCR_RES rec = withBox(g, g.left + end, g.top, g.right, g.bottom);
                    rec.code = 'i';
                    insert(i + 1, rec);
                }
            } else if (r > 0.3333f && r <= 0.83f && v <= 0.65f) {
                if (m_below)
                    set(i, kSmallSCedilla);
            } else if (m_below && code(i) == 'g' && rowGap(i)) {
                set(i, kSmallSCedilla);
            }
        }
    }
    // 8. t read for l: no cross bar over the rows above its lowest quarter.
    if (code(i) == 't') {
        if (!upright(i))
            return;
        const OCR_RES& g = m_g[i];
        const int w = width(i), limit = g.bottom - height(i) / 4;
        bool bar = false;
        for (int y = g.top; y < limit && !bar; ++y) {
            int k = 0;
            for (int x = g.left + 2; x <= g.right; ++x)
                k += dark(m_px, x, y);
            bar = k > w / 2;
        }
        if (!bar)
            set(i, 'l');
    }
    bool skipTen = false;
    // 9. f read for ţ: it reaches below the letters beside it.
    if (m_below && code(i) == 'f') {
        if (!checkable(i))
            return;
        float ref = static_cast<float>(m_meanBottom);
        const bool before = i >= 1 && bIsLatinLetter(code(i - 1));
        const bool after = i + 1 < m_n && bIsLatinLetter(code(i + 1));
        if (before && after)
            ref = (m_g[i - 1].bottom + m_g[i + 1].bottom) / 2.0f;
        else if (before)
            ref = m_g[i - 1].bottom;
        else if (after)
            ref = m_g[i + 1].bottom;
        if (m_g[i].bottom >= 1.11f * ref)
            set(i, kSmallTCedilla);
        skipTen = true;
    }
    // 10. One and U.
    if (!skipTen) {
        if (code(i) == '1' && i >= 1 && m_dobPob && bIsUpperLatin(code(i - 1))) {
            set(i, 'I');
        } else if (code(i) == 'U') {
            int xEnd = 0;
            const OCR_RES g = m_g[i];
            if (columnGap(i, xEnd) && xEnd - g.left >= 21 && g.right - xEnd < 15) {
                OCR_RES rec = withBox(g, xEnd + 1, g.top, g.right, g.bottom);
                rec.code = 'I';
                if (insert(i + 1, rec)) {
                    set(i, 'L');
                    m_g[i].right = static_cast<int16_t>(xEnd);
                }
                return;
            }
        }
    }
    // 11. Places only.
    if (m_place && placeRules(i))
        return;
    // 12. All fields.
    if (code(i) == 'K' && i >= 1 && bIsLowerLatin(code(i - 1))) {
        int xEnd = 0;
        const OCR_RES g = m_g[i];
        if (columnGap(i, xEnd)) {
            OCR_RES rec = withBox(g, xEnd + 3, g.top, g.right, g.bottom);
            rec.code = 'l';
            if (insert(i + 1, rec)) {
                set(i, 'i');
                m_g[i].right = static_cast<int16_t>(xEnd);
            }
        }
    } else if (code(i) == 'l' && rowGap(i)) {
        set(i, 'i');
        return;
    } else if (code(i) == 'n' && width(i) > height(i) + 5) {
        const OCR_RES g = m_g[i];
        const int half = width(i) / 2;
        OCR_RES rec = withBox(g, g.right - half + 2, g.top, g.right, g.bottom);
        rec.code = 'i';
        if (insert(i + 1, rec)) {
            set(i, 'r');
            m_g[i].right = static_cast<int16_t>(g.right - half);
        }
    }
    // 13. An n without a right stem is an r; every other letter but S, s, T, t ends here.
    if (code(i) == 'n' && !bHasDarkColumnRightOfCentre(m_img, &m_g[i])) {
        set(i, 'r');
        return;
    }
    const int c = code(i);
    if (c != 'S' && c != 's' && c != 'T' && c != 't')
        return;
    // 14. Cedillas under S, s, T and t.
    cedilla(i);
}

// Rule 3: true when the work on the glyph stops.
bool RomanianPass::breveOrCircumflex(int i) {
    const int c = code(i);
    if (c == kSmallABreve || c == kCapABreve || c == kCapACircumflex || c == kSmallACircumflex ||
        ch(i) == ' ' || ch(i) == 'n')
        return false;
    const OCR_RES g = m_g[i];
    int right = g.right, y0 = g.top;
    if (i < m_n - 1 && g.right > m_g[i + 1].left + 10 && m_g[i + 1].right > g.left) {
        right = m_g[i + 1].right;
        y0 = std::min(g.top, m_g[i + 1].top);
    } else if (!upright(i) && i != m_n - 1) {
        return true;
    }
    if (2 * g.bottom < m_meanBottom || y0 > m_meanBottom)
        return true;
    if (c == 'a')
        y0 = m_minTop == 0 ? 1 : m_minTop;
    if (y0 >= g.bottom)
        return true;
    const int count = right - g.left + 1;
    if (count < 1 || count > kMaxGlyphRows)
        return true;
    int hist[kHistogramEntries] = {};
    int maxVal = 0, maxIdx = 0, runStart = 0, runEnd = 0;
    InkProfileRun(m_img, hist, count, y0, g.bottom, g.left, right, maxVal, maxIdx, runStart, runEnd, true);
    const int x0 = g.left + runStart - 1, x1 = g.left + runStart + runEnd;
    const int next = code(i + 1);
    const bool join = i + 1 < m_n && ((c == 'c' && (next == 'i' || next == kSmallICircumflex)) ||
                                      (c == 'e' && (next == 'l' || next == 'f')) ||
                                      (c == 'a' && next == 'i' && m_g[i + 1].left < x1));
    if (i < 1 || !ClassifyBreveOrCircumflex(runEnd + 2, y0, g.bottom, x0, x1, m_text, m_g, m_img, i))
        return false;
    if (join) {
        OCR_RES& r = m_g[i];
        const OCR_RES& o = m_g[i + 1];
        r.left = std::min(r.left, o.left), r.top = std::min(r.top, o.top);
        r.right = std::max(r.right, o.right), r.bottom = std::max(r.bottom, o.bottom);
        RemoveGlyph(m_text, m_g, m_n, i + 1);
    }
    return true;
}

// Rule 4: the gap of a space, or the side of the first or last glyph.
void RomanianPass::missedLetters(int i) {
    const int H = m_px.height(), W = m_px.width();
    if (ch(i) == ' ' && i > 0 && i < m_n - 1) {
        const OCR_RES &a = m_g[i - 1], &b = m_g[i + 1];
        const int x0 = ch(i - 1) == ' ' ? a.left : a.right + 1;
        const int x1 = ch(i + 1) == ' ' ? b.right : b.left - 1;
        int y0 = std::max((a.top + b.top) / 2 - 5, 0);
        const int y1 = std::min((a.bottom + b.bottom) / 2 + 20, H - 1);
        const int gw = x1 - x0 + 1, gh = y1 - y0 + 1;
        int refWidth = gw;
        if (2 * m_meanWidth < gw && gw < 3 * m_meanWidth) {
            y0 = m_minTop;
            refWidth = m_meanWidth;
        } else if (!(gh > gw && gh <= kMaxLetterRows && 3 * gw > m_meanWidth)) {
            return;
        }
        fixGapLetter(x0, y0, x1, y1, refWidth, height(i), i);
        return;
    }
    const bool first = i == 0 && ch(0) != ' ';
    const bool last = m_n >= 2 && i == m_n - 1 && ch(i - 1) != ' ';
    if (!first && !last)
        return;
    const OCR_RES& g = m_g[i];
    const int x0 = first ? std::max(g.left - 2 * m_meanWidth, 0) : g.right + 1;
    const int x1 = first ? g.left - 1 : std::min(g.right + 2 * m_meanWidth, W - 1);
    const int y0 = m_minTop, y1 = std::min(m_maxBottom + 20, H - 1);
    if (x1 - x0 + 1 < 0 || y1 - y0 + 1 < 0) {
        m_ended = true;
        return;
    }
    const int before = m_n;
    fixGapLetter(x0, y0, x1, y1, m_meanWidth, 0, i);
    if (last && m_n > before)
        m_ended = true;
}

// FixGapLetter: a blob in the box x0..x1, y0..y1 that the engine did not read is an l, a T with a
// cedilla, an S with a cedilla or an i, set at i, inserted before glyph 0 or appended after the last.
void RomanianPass::fixGapLetter(int x0, int y0, int x1, int y1, int refWidth, int glyphHeight, int i) {
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w < 1 || h < 1 || w > kMaxGlyphRows || h > kMaxGlyphRows)
        return;
    int colHist[kHistogramEntries] = {}, rowHist[kHistogramEntries] = {};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            colHist[x - x0] += dark(m_px, x, y);
    int c0 = 0, c1 = 0, pc = 0, pv = 0;
    if (!LongestInkRun(colHist, w, c0, c1, pc, pv, refWidth, 0) || c1 < c0)
        return;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0 + c0; x <= x0 + c1; ++x)
            rowHist[y - y0] += dark(m_px, x, y);
    if (m_above && i != 0 &&
        ClassifyBreveOrCircumflex(c1 - c0, m_minTop == 0 ? 1 : m_minTop, y1, x0 + c0 - 1, x0 + c1 + 1, m_text,
                                  m_g, m_img, i))
        return;
    int r0 = 0, r1 = 0, pr = 0, prv = 0;
    if (!LongestInkRun(rowHist, h, r0, r1, pr, prv, glyphHeight, w) || r1 < r0)
        return;
    const int k = FindFlatRunBeforeStem(colHist, w, pc);
    const bool cut = c0 < k && k < c1;
    const int c1c = cut ? k : c1;
    const int bw = c1c - c0, bh = r1 - r0;
    if (bw <= 0 || bh <= 0)
        return;
    const float fill = i == m_n - 1 ? 1.0f : static_cast<float>(pv) / static_cast<float>(h);
    const float pos = static_cast<float>(pc - c0) / static_cast<float>(bw);
    const float low = static_cast<float>(pr - r0) / static_cast<float>(bh);
    // An l: a tall blob whose ink sits low and whose right columns cross a single run.
    if (static_cast<float>(pv) / static_cast<float>(h) > 0.5f && low >= 0.8f &&
        FirstColumnWithRuns(m_img, y0, y1, std::max(x0 + c1c - 3, x0 + c0), x0 + c1c) == 0) {
        if (i >= 1 && (bIsLatinLetter(code(i - 1)) || bIsNationalLetter(code(i - 1))))
            set(i, 'l');
        return;
    }
    if (!(m_below && bh >= bw && 4 * bw >= bh))
        return;
    OCR_RES blob = withBox(m_g[i], x0 + c0, y0 + r0, x0 + c1c, y0 + r1);
    blob.confidence = kNewConfidence;
    const bool upperBefore2 = i >= 2 && bIsUpperLatin(code(i - 1)) && bIsUpperLatin(code(i - 2));
    auto widen = [&](int at) {
        if (at >= 1 && bIsLatinLetter(code(at - 1)))
            m_g[at].left = static_cast<int16_t>(x0);
        if (bIsLatinLetter(code(at + 1)))
            m_g[at].right = static_cast<int16_t>(x1);
    };
    const bool tShape = pos >= 0.2f && pos <= 0.6666f && fill >= 0.5f && low < 0.5f;
    if (tShape) {
        if (i == 0) {
            blob.code = kCapTCedilla;
            insert(0, blob);
        } else if (i == m_n - 1) {
            if (bIsLatinLetter(code(i - 1))) {
                blob.code = static_cast<uint16_t>(bIsUpperLatin(code(i - 1)) ? kCapTCedilla : kSmallTCedilla);
                insert(m_n, blob);
            }
        } else {
            if (y0 + r1 <= m_meanBottom)
                return;
            set(i, upperBefore2 || bIsUpperLatin(code(i + 1)) ? kCapTCedilla : kSmallTCedilla);
            widen(i);
            if (cut) {
                OCR_RES rest = withBox(m_g[i], x0 + c1c + 1, y0, x1, y1);
                rest.code = 'i';
                rest.confidence = kNewConfidence;
                const int letter = m_g[i].code;
                m_g[i] = withBox(m_g[i], blob.left, blob.top, blob.right, blob.bottom);
                m_g[i].code = static_cast<uint16_t>(letter);
                insert(i + 1, rest);
            }
        }
        return;
    }
    const int ys = std::max(y0, 1);
    const int m = MaxRunsPerColumn(m_img, ys, y1, x0, x1);
    if (((pos <= 0.3333f || pos > 0.6666f) && m != 3 && m != 4) ||
        static_cast<float>(pv) / static_cast<float>(bh) >= 0.6f) {
        if (bh > 2 * bw && i == m_n - 1) {
            OCR_RES box = withBox(m_g[i], x0 + c0, ys, x0 + c1c, std::min(ys + r1, m_px.height() - 1));
            int yEnd = 0;
            OCR_RES probe = box;
            if (bGlyphHasRowGap(m_img, probe, nullptr, yEnd, 3)) {
                box.code = 'i';
                box.confidence = kNewConfidence;
                insert(m_n, box);
            }
        }
        return;
    }
    if (static_cast<float>(ys + r0) * 1.25f < static_cast<float>(m_meanTop) || i == 0 || i == m_n - 1) {
        if (i == 0) {
            blob.code = kCapSCedilla;
            insert(0, blob);
        } else if (i == m_n - 1) {
            if (bIsLatinLetter(code(i - 1)) && std::abs(y0 + r1 - m_g[i].bottom) <= 10) {
                blob.code = static_cast<uint16_t>(bIsUpperLatin(code(i - 1)) ? kCapSCedilla : kSmallSCedilla);
                insert(m_n, blob);
            }
        } else {
            set(i, kCapSCedilla);
            widen(i);
        }
        return;
    }
    if (y0 + r1 <= m_meanBottom)
        return;
    const bool upperAfter2 = bIsUpperLatin(code(i + 1)) && bIsUpperLatin(code(i + 2));
    set(i, upperBefore2 || upperAfter2 ? kCapSCedilla : kSmallSCedilla);
    widen(i);
}

// Rule 11, in place fields: true when the work on the glyph stops.
bool RomanianPass::placeRules(int i) {
    const OCR_RES g = m_g[i];
    const int c = code(i), h = height(i), w = width(i);
    if (c == '0' && i >= 1 && i < m_n - 5 && ch(i - 1) == ' ' && bIsLatinLetter(code(i + 1))) {
        set(i, 'O');
        return false;
    }
    if (c == '1' && i > 0 && i < m_n - 1 && bIsLowerLatin(code(i - 1)) && bIsLowerLatin(code(i + 1))) {
        set(i, 'i');
        return false;
    }
    if (c == 'r' && code(i + 1) == 'r' && i + 1 < m_n && width(i + 1) > 2 * w) {
        set(i, 'n');
        m_g[i].right = static_cast<int16_t>(std::max<int>(g.right, m_g[i + 1].left + w / 2 - 2));
        m_g[i + 1].left = static_cast<int16_t>(m_g[i + 1].left + w / 2 + 1);
        return false;
    }
    if (c == 'A' && i == m_n - 1 && i >= 1 && bIsLowerLatin(code(i - 1))) {
        int xEnd = 0;
        if (columnGap(i, xEnd)) {
            OCR_RES rec = withBox(g, xEnd + 3, g.top, g.right, g.bottom);
            rec.code = '4';
            if (insert(m_n, rec)) {
                set(i, '.');
                m_g[i].right = static_cast<int16_t>(xEnd);
            }
            return false;
        }
    }
    if (i >= 1 && code(i - 1) == 'S') {
        const int before = m_g[i - 1].bottom - m_g[i - 1].top;
        if (c == 'S' && h > before + 4)
            set(i, '5');
        else if (c == 'A' && h > before + 3)
            set(i, '4');
    }
    if (code(i) == 'O' && i > 0 && i < m_n - 1 && bIsLatinLetter(code(i - 1)) && bIsLowerLatin(code(i + 1)))
        set(i, 'u');
    if (code(i) == '1' && bIsDigit(code(i + 1))) {
        bool twoRuns = false;
        for (int x = g.left; x <= g.left + 2 && !twoRuns; ++x) {
            int cx = x, cy = g.top;
            twoRuns = CountDarkRunsAlongLine(m_img, g, cx, cy, 0, 1, false) == 2;
        }
        if (twoRuns && m_g[i + 1].bottom - m_g[i + 1].top + 1 > (g.bottom - g.top) + 4)
            set(i, 'I');
    }
    if (code(i) == '8' && w <= kMaxGlyphRows) {
        int hist[kHistogramEntries] = {};
        OCR_RES box = g;
        GlyphColumnDarkHistogram(m_img, hist, box);
        const int p = FindHistogramMaxIndex(hist, 0, w - 1);
        if (static_cast<float>(hist[p]) > 0.95f * static_cast<float>(h))
            set(i, 'B');
    }
    if (code(i) == kSmallICircumflex && rowGap(i))
        set(i, 'i');
    if (code(i) == 'm') {
        int xEnd = 0;
        if (columnGap(i, xEnd) && static_cast<float>(h) > 1.5f * static_cast<float>(g.right - xEnd)) {
            OCR_RES rec = withBox(g, xEnd + 2, g.top, g.right, g.bottom);
            rec.code = 'i';
            if (insert(i + 1, rec)) {
                set(i, 'n');
                m_g[i].right = static_cast<int16_t>(xEnd);
            }
            return true;
        }
    }
    return false;
}

// Rule 14: a cedilla under S, s, T or t, from the glyph's reach below its neighbours or a blob under it.
bool RomanianPass::cedilla(int i) {
    if (!checkable(i))
        return true;
    const OCR_RES g = m_g[i];
    const int c = code(i), w = width(i);
    int hist[kHistogramEntries] = {};
    if (bHasNoTallRowGap(m_img, hist, g.top, g.bottom, g.left, g.right)) {
        auto plain = [&](int k) {
            return k >= 0 && k < m_n && bIsLatinLetter(code(k)) && !bIsDescenderLetter(code(k));
        };
        bool low = false;
        if (plain(i - 1) && plain(i + 1))
            low = g.bottom > (m_g[i - 1].bottom + m_g[i + 1].bottom) / 2 + 3;
        else if (plain(i - 1))
            low = g.bottom >= 1.11f * m_g[i - 1].bottom;
        else if (plain(i + 1))
            low = g.bottom >= 1.11f * m_g[i + 1].bottom;
        else
            low = g.bottom >= 1.11f * m_meanBottom;
        if (low && m_below)
            set(i, cedillaOf(c));
    }
    const int band = m_enlarged ? 16 : 8;
    const int y0 = g.bottom + 1, y1 = std::min(g.bottom + band - 1, m_px.height() - 1);
    int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
    for (int y = std::max(y0, 0); y <= y1; ++y) {
        bool inked = false;
        for (int x = std::max<int>(g.left, 0); x <= std::min(g.right - 1, m_px.width() - 1); ++x)
            if (m_px.row(y)[x] < 200) {
                inked = true;
                c0 = c0 < 0 ? x : std::min(c0, x);
                c1 = std::max(c1, x);
            }
        if (inked) {
            r0 = r0 < 0 ? y : r0;
            r1 = y;
        }
    }
    if (c0 >= 0 && c1 > c0 && r1 > r0 && c1 - c0 + 1 <= w / 2 && m_below && r1 - r0 + 1 >= (c1 - c0 + 1) / 2)
        set(i, cedillaOf(c));
    return true;
}

} // namespace

void fnQuindle_FixRomania_OcrResults(CImage& img, CString& text, OCR_RES* glyphs, int& n,
                                     AOI_OperationMasks& mask, float /*scale*/, wchar_t* fldName) {
    if (!glyphs || n <= 0 || n > kFieldGlyphCapacity || text.GetLength() != n)
        return;
    const GlyphPixels px(img);
    if (!px.usable())
        return;
    RomanianPass(img, text, glyphs, n, mask, fldName).run();
}
