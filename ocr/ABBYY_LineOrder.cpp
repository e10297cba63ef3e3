// Line ordering and space repair of the ABBYY records, and the glyph statistics: the engine gives each
// line in its reading order (right to left for Hebrew) with spaces whose boxes span whole gaps and with
// duplicated glyphs; each line leaves here left to right, its spaces thin boxes beside a neighbour.
#include "ocr/ABBYY_Analyse.h"

#include "QuindleOcr.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint16_t kCr = '\r';
constexpr uint16_t kSpace = ' ';
constexpr uint16_t kLineSeparator = 0x2028;
constexpr uint16_t kDeleted = 2048;
// A mark lets a small glyph reach this much further towards its line's middle when lines are compared.
constexpr int kMarkReach = 15;

struct Marks {
    bool smallTop = false;    // stands at the top of the line: yod, geresh, gershayim, quotes
    bool smallBottom = false; // stands at its foot: low line, comma, full stop
};

Marks marksOf(uint16_t c) {
    Marks m;
    m.smallTop = c == 0x05F4 || c == 0x05F3 || c == 0x05D9 || c == '\'' || c == '"' || c == kSpace;
    m.smallBottom = c == '_' || c == ',' || c == '.' || c == kSpace;
    return m;
}

const OCR_RES kNoRecord = {0, 0.0f, 0, 0, 0, 0};

void traceSpace(const char* kind, const OCR_RES& s) {
    Trace("\n\nUnKnown Space Type: %s [%4d,%4d - %4d,%4d] !!!!\n\n", kind, s.left, s.top, s.right, s.bottom);
}

void setSpan(OCR_RES& r, int left, int right) {
    r.left = static_cast<int16_t>(left);
    r.right = static_cast<int16_t>(right);
}

// Makes the space j (whose box spans a whole gap) a thin box beside one of its neighbours.
void repairSpace(OCR_RES* r, int count, int lineFirst, int j) {
    const auto at = [&](int i) -> const OCR_RES& { return i >= 0 && i < count ? r[i] : kNoRecord; };
    OCR_RES& s = r[j];
    const OCR_RES &p = at(j - 1), &n = at(j + 1), &q = at(j - 2);
    const int L = s.left, R = s.right;
    if (R == p.left && L != n.right) {
        s.left = static_cast<int16_t>(R - 1);
    } else if (L == p.right && R != n.left) {
        s.right = static_cast<int16_t>(L + 1);
    } else if (L != p.right && R == n.left) {
        s.left = static_cast<int16_t>(R - 1);
    } else if ((R != p.left && L == n.right) || (L == p.right && R == n.left)) {
        s.right = static_cast<int16_t>(L + 1);
    } else if (R == p.left) {
        s.left = static_cast<int16_t>(R - 1);
    } else if (L <= p.left && R >= p.right) {
        // The space covers its previous glyph: it goes to the side of that glyph away from the one
        // before it.
        if (p.right <= q.right && p.left < q.left)
            setSpan(s, p.left - 2, p.left - 1);
        else
            setSpan(s, p.right + 1, p.right + 2);
    } else if ((R >= p.left || L <= n.right) && (L <= p.right || R >= n.left)) {
        traceSpace("Non middle and non OverLap", s);
    } else {
        // The space lies in the middle of the line, away from both neighbours: find the glyph it touches.
        int k = -1;
        for (int i = lineFirst; i <= count; ++i) {
            if (i == j)
                continue;
            if (i == count || r[i].code == kCr || r[i].code == kLineSeparator)
                break;
            if ((r[i].left > L && r[i].left < R) || (r[i].right > L && r[i].right < R)) {
                k = j - 1;
                break;
            }
            if (r[i].left == R || r[i].right == L) {
                k = i;
                break;
            }
        }
        if (k < 0)
            return;
        const OCR_RES& g = at(k);
        if (g.right == L)
            setSpan(s, g.right + 1, g.right + 2);
        else if (g.left == R)
            setSpan(s, g.left - 2, g.left - 1);
        else
            traceSpace("from a middle of last-next but no match found", s);
    }
}

// The vertical extent of a record as the ordering compares it: marks reach 15 pixels further.
struct Extent {
    int top, bottom;
};

Extent extentOf(const OCR_RES& r, const Marks& m) {
    return Extent{m.smallBottom ? r.top - kMarkReach : r.top, m.smallTop ? r.bottom + kMarkReach : r.bottom};
}

// Selection pass over [first, end): records move before those lying wholly above-left of them.
void orderLine(OCR_RES* r, std::vector<Marks>& marks, int first, int end) {
    for (int i = first; i < end; ++i) {
        for (int j = i + 1; j < end; ++j) {
            const Extent ei = extentOf(r[i], marks[i]), ej = extentOf(r[j], marks[j]);
            const int hi = r[i].bottom - r[i].top + 1, hj = r[j].bottom - r[j].top + 1;
            const int ci = (r[i].left + r[i].right) / 2, cj = (r[j].left + r[j].right) / 2;
            if (ej.top > ei.bottom)
                continue;
            bool exchange = ej.bottom < ei.top;
            if (!exchange) {
                if (hj < 2 || ci <= cj) {
                    // A glyph given twice in one box becomes a glyph and a space beside it; two glyphs
                    // sharing one box share it out.
                    if (j == i + 1 && hj >= 8 && ci == cj && r[i].top == r[j].top &&
                        r[i].bottom == r[j].bottom) {
                        if (r[i].code != r[j].code) {
                            const int c = ci;
                            r[i].right = static_cast<int16_t>(std::max(c - 1, r[i].left + 1));
                            r[j].left = static_cast<int16_t>(std::min(c + 1, r[j].right - 1));
                        } else {
                            r[j].code = kSpace;
                            setSpan(r[j], r[i].right + 1, r[i].right + 2);
                        }
                    }
                    continue;
                }
                const int o = std::min(ei.bottom, ej.bottom) - std::max(ei.top, ej.top) + 1;
                const float oi = static_cast<float>(o) / hi, oj = static_cast<float>(o) / hj;
                const bool marked =
                    marks[i].smallTop || marks[i].smallBottom || marks[j].smallTop || marks[j].smallBottom;
                exchange =
                    (std::min(ei.bottom, ej.bottom) > std::max(ei.top, ej.top) && (oi > 0.5f || oj > 0.5f)) ||
                    ((oi > 0.25f || oj > 0.25f) && marked);
            }
            if (exchange) {
                std::swap(r[i], r[j]);
                std::swap(marks[i], marks[j]);
            }
        }
    }
}

bool isSpace(const OCR_RES& r) {
    return r.code == kSpace;
}

// Trims the spaces of [first, end) off their neighbours; a space between spaces, or one overlapping its
// next glyph after a space, is deleted.
void trimSpaces(OCR_RES* r, int count, int first, int end) {
    static const OCR_RES kNone = {'x', 0.0f, 0, 0, 0, 0};
    const auto at = [&](int i) -> const OCR_RES& { return i >= 0 && i < count ? r[i] : kNone; };
    for (int k = first; k < end; ++k) {
        if (!isSpace(r[k]))
            continue;
        const OCR_RES &p = at(k - 1), &n = at(k + 1);
        bool remove = false;
        if (p.right != 0 && r[k].left < p.right) {
            if (!isSpace(n))
                r[k].left = static_cast<int16_t>(std::min(r[k].right - 1, p.right + 1));
            else
                remove = true;
        }
        const bool overlapsNext = n.right != 0 && r[k].right > n.left;
        if (overlapsNext && !isSpace(p))
            r[k].right = static_cast<int16_t>(std::max(n.left - 1, r[k].left + 1));
        if (remove || (overlapsNext && isSpace(p))) {
            r[k].left = 0;
            r[k].right = 0;
            r[k].code = kDeleted;
        }
    }
}

} // namespace

void ABBYY_Analyse::OrderLines(OCR_RES* records) {
    const int count = m_count;
    if (!records || count <= 0)
        return;
    std::vector<Marks> marks(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        marks[i] = marksOf(records[i].code);
    int first = 0;
    while (first < count) {
        int end = first;
        while (end < count && records[end].code != kCr) {
            if (end > first && records[end].code == kLineSeparator) {
                records[end].code = kCr;
                break;
            }
            if (end > first && records[end].code == kSpace)
                repairSpace(records, count, first, end);
            ++end;
        }
        orderLine(records, marks, first, end);
        trimSpaces(records, count, first, end);
        first = end + 1;
    }
}

void ABBYY_Analyse::GlyphStatistics(const OCR_RES* records) {
    m_avgHeight = 0.0f;
    m_typicalGap = 0.0f;
    const int count = m_count;
    if (!records || count <= 0)
        return;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += records[i].bottom - records[i].top;
    m_avgHeight = sum / count;
    const int limit = static_cast<int>(0.66666f * m_avgHeight + 0.5f);
    std::vector<int> gaps;
    for (int i = 0; i + 1 < count; ++i) {
        const int g = records[i + 1].left - records[i].right;
        if (g >= 1 && g <= limit)
            gaps.push_back(g);
    }
    if (gaps.empty())
        return;
    std::sort(gaps.begin(), gaps.end());
    const size_t n = gaps.size() / 2 + 1;
    float total = 0.0f;
    for (size_t i = 0; i < n; ++i)
        total += gaps[i];
    m_typicalGap = total / n;
}
