// The glyph tests and field edits that the Czech, Slovak and Slovenian field fixers share: a field's text
// and glyph records kept in step, and the gap, profile and run questions they ask of a glyph box on the
// field image (8-bit grey, ink dark). Pixels outside the image read as light, so boxes raised above the
// image top or reaching past its edges are safe to pass.
#pragma once

#include "correction/FieldGlyphEdits.h"
#include "numeric/Saturate.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <cwchar>

namespace quindle::caron_fields {

// The smallest gap, in columns or rows, that the gap tests of these fixers ask for.
constexpr int kMinGap = 3;

using quindle::saturateToInt16;
inline int widthOf(const OCR_RES& g) {
    return g.right - g.left + 1;
}
inline int heightOf(const OCR_RES& g) {
    return g.bottom - g.top + 1;
}
inline int centreColumn(const OCR_RES& g) {
    return (g.left + g.right) / 2;
}

// A copy of g with other edges.
inline OCR_RES withEdges(const OCR_RES& g, int left, int top, int right, int bottom) {
    OCR_RES b = g;
    b.left = saturateToInt16(left);
    b.top = saturateToInt16(top);
    b.right = saturateToInt16(right);
    b.bottom = saturateToInt16(bottom);
    return b;
}
// A copy of g whose top is raised by rows, not above row 0.
inline OCR_RES raisedBy(const OCR_RES& g, int rows) {
    return withEdges(g, g.left, std::max(g.top - rows, 0), g.right, g.bottom);
}

inline bool sameName(const wchar_t* name, const wchar_t* s) {
    return name && std::wcscmp(name, s) == 0;
}

// Column gap of the box (xEnd: the column where its first inked run of columns ends) and row gap (yEnd),
// at least kMinGap wide. The box is a copy: the histogram's cut at 512 does not reach the caller.
inline bool columnGap(const CImage& img, OCR_RES box, int& xEnd) {
    return bGlyphHasColumnGap(img, box, nullptr, xEnd, kMinGap);
}
inline bool rowGap(const CImage& img, OCR_RES box, int& yEnd) {
    return bGlyphHasRowGap(img, box, nullptr, yEnd, kMinGap);
}
inline bool rowGap(const CImage& img, const OCR_RES& box) {
    int yEnd = 0;
    return rowGap(img, box, yEnd);
}

// The column (columns) or row histogram of the box, zeroed beyond the box.
struct Histogram {
    int v[kHistogramEntries] = {};
    int last = 0; // the index of the box's last column (row), at most 511
    Histogram(const CImage& img, OCR_RES box, bool columns) {
        if (columns)
            GlyphColumnDarkHistogram(img, v, box);
        else
            GlyphRowDarkHistogram(img, v, box);
        last = std::clamp(columns ? box.right - box.left : box.bottom - box.top, 0, kMaxGlyphRows - 1);
    }
    // The first run of non-zero entries [from, to] over the whole box (both 0 when there is none).
    void firstRun(int& from, int& to) const {
        from = 0;
        to = last;
        FindFirstNonZeroRun(v, last, from, to);
    }
    // The peak index over 0..upTo (the last of equal maxima).
    int peak(int upTo) const { return FindHistogramMaxIndex(v, 0, std::min(upTo, kMaxGlyphRows)); }
};

// Column profile of a glyph with the peak searched over columns 0..upTo: pos = m / w, fill = count(m) / h
// (w and h of the box, both at least 1 or the measures are 0).
struct ColumnPeak {
    int m = 0, count = 0;
    float pos = 0.0f, fill = 0.0f;
    ColumnPeak(const CImage& img, const OCR_RES& box, int upTo) {
        const Histogram h(img, box, true);
        m = h.peak(upTo);
        count = h.v[m];
        const int w = widthOf(box), ht = heightOf(box);
        if (w >= 1 && ht >= 1) {
            pos = static_cast<float>(m) / static_cast<float>(w);
            fill = static_cast<float>(count) / static_cast<float>(ht);
        }
    }
};

// Dark runs crossed walking down column x of the box from row y0 (the walk stops 5 rows under the box).
inline int verticalRuns(const CImage& img, const OCR_RES& box, int x, int y0) {
    int cx = x, cy = y0;
    return CountDarkRunsAlongLine(img, box, cx, cy, 0, 1, false);
}
inline int verticalRuns(const CImage& img, const OCR_RES& box, int x, int y0, DarkRunList& runs) {
    return CollectDarkRunsAlongLine(img, box, runs, x, y0, 0, 1);
}
// Dark runs crossed walking right along row y from the box's left edge: the counting form (a run still
// open at the box's right edge is not counted) and the collecting form (it is).
inline int horizontalRunsCounting(const CImage& img, const OCR_RES& box, int y) {
    int cx = box.left, cy = y;
    return CountDarkRunsAlongLine(img, box, cx, cy, 1, 0, false);
}
inline int horizontalRuns(const CImage& img, const OCR_RES& box, int y, DarkRunList& runs) {
    return CollectDarkRunsAlongLine(img, box, runs, box.left, y, 1, 0);
}
inline int horizontalRuns(const CImage& img, const OCR_RES& box, int y) {
    DarkRunList runs;
    return horizontalRuns(img, box, y, runs);
}

// Column scan: the vertical runs from the box top at columns x0..x1 in turn (clipped to the image's
// columns when clip is set), stopping at the first column with more than 2. Gives that column's count, or
// the last one's; runs (when given) receive that column's runs.
inline int columnScan(const CImage& img, const OCR_RES& box, int x0, int x1, bool clip,
                      DarkRunList* runs = nullptr) {
    if (clip) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, img.GetWidth() - 1);
    }
    DarkRunList local;
    DarkRunList& r = runs ? *runs : local;
    r.clear();
    int count = 0;
    for (int x = x0; x <= x1; ++x) {
        count = verticalRuns(img, box, x, box.top, r);
        if (count > 2)
            break;
    }
    return count;
}

// A field's text and glyph records, edited together: character i of the text belongs to record i.
// Insertions and removals are refused (nothing changes) when the text and the count disagree, so the two
// never drift further apart.
class FieldEdit {
public:
    FieldEdit(CString& text, OCR_RES* glyphs, int& n) : m_text(text), m_g(glyphs), m_n(n) {}
    int n() const { return m_n; }
    // Text character i, 0 outside the text.
    int letter(int i) const { return m_text.GetAt(i); }
    // Glyph code i, 0 outside 0..n-1.
    int code(int i) const { return i >= 0 && i < m_n ? m_g[i].code : 0; }
    OCR_RES& glyph(int i) { return m_g[i]; }
    const OCR_RES& glyph(int i) const { return m_g[i]; }
    void set(int i, int c) { SetGlyphCode(m_text, m_g, i, c); }
    bool canInsert() const { return m_text.GetLength() == m_n && m_n < kFieldGlyphCapacity; }
    bool canRemove() const { return m_text.GetLength() == m_n; }
    // Inserts rec (its code also into the text) at place at.
    bool insert(int at, const OCR_RES& rec) { return canInsert() && InsertGlyph(m_text, m_g, m_n, at, rec); }
    bool remove(int at) {
        if (!canRemove() || at < 0 || at >= m_n)
            return false;
        RemoveGlyph(m_text, m_g, m_n, at);
        return true;
    }
    CString& text() { return m_text; }

private:
    CString& m_text;
    OCR_RES* m_g;
    int& m_n;
};

} // namespace quindle::caron_fields
