// Codeword matching of measured cells against the element widths of the three cluster tables, and the
// table read of the scan-line PDF417 reader: length descriptor, reserved codewords, second opinions,
// trailing padding, the Reed-Solomon check and correction and the text.
#include "barcodes/CPdf417Reader.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Codewords 903 to 920 apart from 913, which has to stay readable because it is the shift to a
// single byte in byte compaction. The mode latches 900 to 902 also lie outside the range.
bool reserved(UINT16 cw) {
    return (cw >= 903 && cw <= 912) || (cw >= 914 && cw <= 920);
}

// Keeps the four slots sorted by rising score, the best match in slot 0. On a tie the newcomer
// goes in front: 0.5 put into 0.2, 0.5, 0.9 lands in slot 1 and pushes the older 0.5 to slot 2.
void insertCandidate(PDF417_CW_CANDIDATES& cell, float score, UINT16 value, BYTE table) {
    // The negated comparison also turns away a NaN score, which would otherwise break the
    // ordering.
    if (!(score < cell.scores[3]))
        return;
    int p = 0;
    while (p < 3 && cell.scores[p] < score)
        ++p;
    for (int i = 3; i > p; --i) {
        cell.scores[i] = cell.scores[i - 1];
        cell.codewords[i] = cell.codewords[i - 1];
        cell.clusters[i] = cell.clusters[i - 1];
    }
    cell.scores[p] = score;
    cell.codewords[p] = value;
    cell.clusters[p] = table;
}

} // namespace

// Refills the cell's candidates from scratch, so earlier results are lost. Both modes accept the
// same patterns and differ only in how they rank them. A negative cluster searches all three
// tables; one above 2 searches none and leaves the cell empty.
UINT16 CPdf417Reader::CodeToWord(PDF417_CW_CANDIDATES& cell, INT16 cluster, UINT32 mode) const {
    for (int i = 0; i < 4; ++i) {
        cell.scores[i] = kNoScore;
        cell.codewords[i] = kNoCodeword;
    }
    if (!cell.valid)
        return kNoCodeword;
    float E[8];
    for (int i = 0; i < 8; ++i)
        E[i] = cell.edges[i + 1] - cell.edges[i];
    const float span = cell.edges[8] - cell.edges[0];
    if (span == 0)
        return kNoCodeword;
    // A PDF417 symbol character is 17 modules wide, so this converts measured widths to modules:
    // with a span of 34, an element of 6 becomes 3.
    const float s = 17.0f / span;
    // Most patterns are refused on their first element: the first element's test is the same for every
    // pattern whose first element has the same width (at most 17 modules), so it is made once per width.
    constexpr int kWidths = 18;
    bool firstFits[kWidths];
    // Mirrors the arithmetic of the full test below, including the max with zero, so the shortcut
    // refuses exactly what that test would refuse on its first element.
    for (int k = 0; k < kWidths; ++k)
        firstFits[k] = !(std::max(0.0f, std::fabs(E[0] * s - float(k))) >= 1.0f);
    const int t0 = cluster < 0 ? 0 : cluster, t1 = cluster < 0 ? 2 : cluster;
    for (int t = t0; t <= t1 && t < 3; ++t)
        for (int v = 0; v < 929; ++v) {
            const BYTE* w = g_Pdf417Widths[t][v];
            if (w[0] < kWidths && !firstFits[w[0]])
                continue;
            float d[8];
            float m = 0;
            bool rejected = false;
            for (int i = 0; i < 8; ++i) {
                d[i] = E[i] * s - float(w[i]);
                m = std::max(m, std::fabs(d[i]));
                // One element off by a whole module or more rules the pattern out, however well
                // the rest fits.
                if (m >= 1.0f) {
                    rejected = true;
                    break;
                }
            }
            if (rejected)
                continue;
            float score = 0;
            if (mode == 3) {
                // Even and odd elements get separate scales, so bars that are too wide overall at
                // the expense of the spaces cost little.
                const float a = float(w[0] + w[2] + w[4] + w[6]) / (E[0] + E[2] + E[4] + E[6]);
                const float b = float(w[1] + w[3] + w[5] + w[7]) / (E[1] + E[3] + E[5] + E[7]);
                for (int i = 0; i < 8; ++i)
                    score += std::fabs(E[i] * (i % 2 ? b : a) - float(w[i]));
            } else {
                // A misplaced edge widens one element and narrows its neighbour by the same
                // amount, so opposite errors are cancelled pairwise from left to right. Errors of
                // 0.5 and -0.3 become 0.2 and 0. What remains is weighted by the largest original
                // error.
                for (int i = 0; i < 7; ++i)
                    if (d[i] * d[i + 1] < 0) {
                        const float shift = std::min(std::fabs(d[i]), std::fabs(d[i + 1]));
                        if (d[i] <= 0)
                            d[i + 1] -= shift, d[i] += shift;
                        else
                            d[i + 1] += shift, d[i] -= shift;
                    }
                float largest = 0;
                for (float x : d)
                    largest = std::max(largest, std::fabs(x));
                score = largest * m;
            }
            insertCandidate(cell, score, UINT16(v), BYTE(t));
        }
    return cell.codewords[0];
}

bool CPdf417Reader::TableRead() {
    const int W = DataColumns();
    for (int r = 0; r < m_iRows; ++r)
        for (int c = 0; c < W; ++c)
            CodeToWord(Cell(r, c), INT16(m_RowClusters[size_t(r)]), 3);
    if (m_iErrLvl < 0 || m_iErrLvl > 8) {
        Trace("TableRead: error level should be between 0 and 8. Current is %d\n", m_iErrLvl);
        return false;
    }
    const int total = W * m_iRows;
    // Level 0 gives 2 error correction codewords, level 8 gives 512.
    m_iEcCount = 2 << m_iErrLvl;
    if (m_iEcCount > total - 5) {
        Trace("TableRead: more error codes than possible codewords\n");
        return false;
    }
    PDF417_CW_CANDIDATES& descriptor = Cell(0, 0);
    // The length descriptor counts itself, the data and the padding, but not the error correction.
    // With 4 columns, 10 rows and level 2, only 40 - 8 = 32 is accepted. Either way, data and
    // error correction together fill the grid exactly.
    m_iDataCount = -1;
    for (int i = 0; i < 4 && m_iDataCount < 0; ++i)
        if (descriptor.codewords[i] != kNoCodeword && descriptor.codewords[i] + m_iEcCount == total)
            m_iDataCount = descriptor.codewords[i];
    if (m_iDataCount < 0) {
        Trace("TableRead: number of codewords does not match the calculated one. Fix total codewords "
              "number.\n");
        m_iDataCount = total - m_iEcCount;
        descriptor.codewords[0] = UINT16(m_iDataCount);
    }
    // A zero score stays below the 1.0 that a second opinion requires.
    descriptor.scores[0] = 0.0f;

    struct Alternative {
        int index;
        UINT16 codeword;
    };
    std::vector<Alternative> alternatives;
    m_Data.clear();
    m_Ec.clear();
    for (int r = 0; r < m_iRows; ++r)
        for (int c = 0; c < W; ++c) {
            PDF417_CW_CANDIDATES& cell = Cell(r, c);
            if (int(m_Data.size()) < m_iDataCount) {
                bool anyReserved = false;
                // Only data cells are filtered, since an error correction codeword may take any
                // value. Refused candidates sink to the back in the sort below.
                for (int i = 0; i < 4; ++i)
                    if (reserved(cell.codewords[i])) {
                        cell.scores[i] = kNoScore;
                        anyReserved = true;
                    }
                if (anyReserved)
                    for (int i = 0; i < 3; ++i)
                        for (int j = i + 1; j < 4; ++j)
                            if (cell.scores[i] > cell.scores[j]) {
                                std::swap(cell.scores[i], cell.scores[j]);
                                std::swap(cell.codewords[i], cell.codewords[j]);
                                std::swap(cell.clusters[i], cell.clusters[j]);
                            }
                // Scoring clears the candidates, so the second opinion works on a copy.
                PDF417_CW_CANDIDATES copy = cell;
                CodeToWord(copy, INT16(m_RowClusters[size_t(r)]), 0);
                // A low ratio of best to runner-up means a clear winner. With 1.2 / 1.6 = 0.75
                // here and 0.1 / 0.4 = 0.25 in the copy, 0.75 exceeds 0.375 and the other reading
                // is noted, but not yet used.
                if (copy.codewords[0] != cell.codewords[0] && cell.scores[0] > 1.0f &&
                    double(cell.scores[0]) / double(cell.scores[1]) >
                        1.5 * (double(copy.scores[0]) / double(copy.scores[1])))
                    alternatives.push_back({int(m_Data.size()), copy.codewords[0]});
                // The lists hold pointers into the cells, so later changes made through them
                // rewrite the grid.
                m_Data.push_back(&cell.codewords[0]);
            } else if (int(m_Ec.size()) < m_iEcCount) {
                m_Ec.push_back(&cell.codewords[0]);
            }
        }

    // Trailing padding: a codeword beside padding 900s is taken for one.
    int P = 0;
    // Walks back from the end and turns a codeword into 900 if one of the four before it is 900.
    // The first that has none ends the real data, and P is the index just after it.
    for (int i = m_iDataCount - 1; i >= 0; --i) {
        if (*m_Data[size_t(i)] == 900)
            continue;
        bool nearPad = false;
        for (int j = i - 1; j >= std::max(0, i - 4); --j)
            nearPad = nearPad || *m_Data[size_t(j)] == 900;
        if (nearPad) {
            *m_Data[size_t(i)] = 900;
            continue;
        }
        P = i + 1;
        break;
    }

    // A fixed seed makes any rand() draws during correction repeat from run to run.
    std::srand(0);
    bool result = Calc_ECD_CW();
    if (!result)
        result = CorrectErrors();
    if (!result) {
        // Second opinions are applied only once the first correction has failed, and only before
        // P, so that restored padding is not overwritten.
        for (const Alternative& a : alternatives)
            if (a.index < P)
                *m_Data[size_t(a.index)] = a.codeword;
        result = CorrectErrors();
    }
    if (m_iDataCount >= 2) {
        std::vector<UINT16> values;
        values.reserve(m_Data.size());
        for (UINT16* d : m_Data)
            values.push_back(*d);
        // The text is decoded even when correction failed, so only the return value tells whether
        // it can be relied on.
        m_Text.DecodeCodewords(values, 1);
    }
    return result;
}
