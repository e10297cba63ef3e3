// Row-count estimate of the scan-line detector: the accepted lines grouped into bands of like row
// indicators per image side, each band's indicator matched to the codeword patterns, and the matches
// voted into the symbol's rows, data columns and error-correction level.
#include "barcodes/CBarcode2D.h"

#include "barcodes/CPdf417.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Band {
    BAR_ELEMENT codeword[8] = {};
    bool hasCodeword = false;
    int lines = 0;
    float width = 0;
};

struct Match {
    int cluster = -1; // 0, 1, 2 for clusters 0, 3, 6
    int value = -1;
    float error = 1000000.0f;
};

// Orders widths less than one pixel apart as equal (their difference truncated), by insertion, which is
// safe with that comparison.
void sortWidths(std::vector<float>& w) {
    for (size_t i = 1; i < w.size(); ++i) {
        const float v = w[i];
        size_t j = i;
        while (j > 0 && static_cast<int>(w[j - 1] - v) > 0) {
            w[j] = w[j - 1];
            --j;
        }
        w[j] = v;
    }
}

// The codeword patterns split into their module counts once: a band is tested against up to all 2787 of
// them, and splitting a pattern's bits costs more than testing it.
struct CodewordModules {
    int modules[8];
    int n;
    int bars, spaces;    // modules of the even and of the odd runs
    float inOrder[2][8]; // the first eight module counts as floats, as read and read backwards
};

// Module sums a pattern's runs can reach: a pattern is one bit per module in 32 bits.
constexpr int kMaxModuleSum = 32;

const CodewordModules& codewordModules(int cluster, int value) {
    static const std::vector<CodewordModules> table = [] {
        std::vector<CodewordModules> t(static_cast<size_t>(kPdf417Clusters) * kPdf417Codewords);
        for (int c = 0; c < kPdf417Clusters; ++c)
            for (int v = 0; v < kPdf417Codewords; ++v) {
                CodewordModules& m = t[static_cast<size_t>(c) * kPdf417Codewords + v];
                int all[32];
                m.n = CBarcode2D::PatternModules(g_Pdf417CodewordPatterns[c][v], all, 32);
                // A codeword is four bars and four spaces; the band holds eight elements.
                m.n = std::min(m.n, 8);
                std::copy(all, all + m.n, m.modules);
                m.bars = m.spaces = 0;
                for (int p = 0; p < m.n; ++p)
                    (p % 2 == 0 ? m.bars : m.spaces) += m.modules[p];
                for (int p = 0; p < m.n; ++p) {
                    m.inOrder[0][p] = static_cast<float>(m.modules[p]);
                    m.inOrder[1][m.n - 1 - p] = static_cast<float>(m.modules[p]);
                }
            }
        return t;
    }();
    return table[static_cast<size_t>(cluster) * kPdf417Codewords + value];
}

// A band's indicator as CBarcode2D::TestModules measures it before it looks at the pattern (the colour
// order, the widths summed per run parity, the bound on the whole width): the same for every codeword
// pattern, so measured once per band. The per-pattern error keeps TestModules' arithmetic and order.
struct BandWidths {
    bool usable = false;
    float width[8] = {};
    float even = 0, odd = 0; // summed widths of the elements of even and odd runs
    // k / (even + odd), k / even and k / odd for every module sum k a pattern can have: the same
    // divisions TestModules makes per pattern, made once per band.
    float wholeScale[kMaxModuleSum + 1] = {};
    float evenScale[kMaxModuleSum + 1] = {};
    float oddScale[kMaxModuleSum + 1] = {};
};

BandWidths measureBand(const BAR_ELEMENT* e, bool reversed, float expectedWidth) {
    constexpr int n = 8;
    BandWidths b;
    const BAR_ELEMENT& first = reversed ? e[n - 1] : e[0];
    const BAR_ELEMENT& second = reversed ? e[n - 2] : e[1];
    if (first.grey > second.grey)
        return b;
    for (int i = 0; i < n; ++i) {
        const int p = reversed ? n - 1 - i : i;
        (p % 2 == 0 ? b.even : b.odd) += e[i].width;
        b.width[i] = e[i].width;
    }
    if (b.even <= 0 || b.odd <= 0)
        return b;
    if (expectedWidth > 0) {
        const float ratio = (b.even + b.odd) / expectedWidth;
        if (ratio < 0.9f || ratio > 1.1f)
            return b;
    }
    for (int k = 0; k <= kMaxModuleSum; ++k) {
        b.wholeScale[k] = static_cast<float>(k) / (b.even + b.odd);
        b.evenScale[k] = static_cast<float>(k) / b.even;
        b.oddScale[k] = static_cast<float>(k) / b.odd;
    }
    b.usable = true;
    return b;
}

// TestModules' error of a usable band against an eight-run pattern.
// The deviations are finite and not negative, so their maximum is the same in any order: it is taken
// pairwise, which the compiler can keep in vector registers.
float codewordError(const BandWidths& b, const CodewordModules& m, bool reversed) {
    const float whole = b.wholeScale[m.bars + m.spaces];
    const float evenScale = b.evenScale[m.bars];
    const float oddScale = b.oddScale[m.spaces];
    const float* __restrict modules = m.inOrder[reversed ? 1 : 0];
    const float* __restrict width = b.width;
    float parity[8], all[8];
    for (int i = 0; i < 8; ++i) {
        const float scale = i % 2 == 0 ? evenScale : oddScale;
        parity[i] = std::fabs(width[i] * scale - modules[i]);
        all[i] = std::fabs(width[i] * whole - modules[i]);
    }
    for (int half = 4; half >= 1; half /= 2)
        for (int i = 0; i < half; ++i) {
            parity[i] = std::max(parity[i], parity[i + half]);
            all[i] = std::max(all[i], all[i + half]);
        }
    return std::min(parity[0], all[0]);
}

} // namespace

CPdf417_2::CPdf417_2(CBarcode2D* owner) : m_pOwner(owner) {
    const std::vector<SCAN_LINE_REC>& lines = owner->m_Lines;
    m_iLines = static_cast<int>(lines.size());
    int mirrored = 0;
    for (const SCAN_LINE_REC& l : lines)
        mirrored += l.mirrored ? 1 : 0;
    m_bMirrored = 2 * mirrored > m_iLines ? 1 : 0;
    if (owner->m_bCompact) {
        if (2 * mirrored > m_iLines)
            m_bLeftOff = 1;
        else
            m_bRightOff = 1;
    }
}

void CPdf417_2::Estimate() {
    m_iRows = m_iColumns = m_iEcLevel = -1;
    const std::vector<SCAN_LINE_REC>& lines = m_pOwner->m_Lines;
    int cellLines[30][3] = {};
    float cellSums[30][3] = {};

    for (int side = 0; side < 2; ++side) {
        const bool off = side == 0 ? m_bLeftOff : m_bRightOff;
        std::vector<Band> closed;
        Band band;
        bool started = true, replace = false, full = false;
        for (const SCAN_LINE_REC& l : lines) {
            if (full)
                break;
            if ((l.mirrored != 0) != (m_bMirrored != 0))
                continue;
            const int at = side == 0 ? l.leftIndicator : l.rightIndicator;
            if (at < 0 || at + 8 > l.count)
                continue;
            const BAR_ELEMENT* cw = l.elements.data() + at;
            if (!band.hasCodeword || off) {
                std::copy(cw, cw + 8, band.codeword);
                band.hasCodeword = true;
                band.lines = 0;
                band.width = 0;
                started = true;
                replace = false;
                continue;
            }
            if (replace) {
                std::copy(cw, cw + 8, band.codeword);
                band.lines = 0;
                replace = false;
            }
            bool match = true;
            for (int k = 0; k < 8 && match; ++k)
                match = std::fabs(cw[k].width - band.codeword[k].width) <= kBandTolerancePx;
            if (match) {
                if (started) {
                    band.width = 0;
                    for (int k = 0; k < 8; ++k)
                        band.width += band.codeword[k].width;
                    started = false;
                }
                ++band.lines;
                continue;
            }
            if (band.lines >= 1) {
                closed.push_back(band);
                if (static_cast<int>(closed.size()) >= kMaxBands) {
                    Trace("CPdf417_2: more than %d bands on one side; the rest of the lines is not used\n",
                          kMaxBands);
                    full = true;
                    continue;
                }
                band = Band();
                started = true;
            }
            replace = true;
        }
        if (closed.empty())
            continue;

        std::vector<float> widths;
        for (const Band& b : closed)
            widths.push_back(b.width);
        sortWidths(widths);
        const float sideWidth = widths[widths.size() / 4];

        for (const Band& b : closed) {
            Match best, runnerUp;
            bool failed = false;
            const bool reversed = m_bMirrored != 0;
            const BandWidths measured = measureBand(b.codeword, reversed, sideWidth);
            for (int c = 0; c < kPdf417Clusters && !failed && best.error >= 0.2f; ++c)
                for (int v = 0; v < kPdf417Codewords; ++v) {
                    float err = 0;
                    const CodewordModules& m = codewordModules(c, v);
                    bool tested = true;
                    if (m.n == 8 && measured.usable)
                        err = codewordError(measured, m, reversed);
                    else
                        tested =
                            CBarcode2D::TestModules(b.codeword, m.modules, m.n, 0, err, reversed, sideWidth);
                    if (!tested) {
                        failed = true;
                        break;
                    }
                    if (err < best.error) {
                        runnerUp = best;
                        best = {c, v, err};
                    }
                    if (err < 0.2f)
                        break;
                }
            if (best.cluster < 0 || best.error > 1.0f)
                continue;
            // The left indicator of a row of cluster k carries the value of kind k, the right one that of
            // kind k + 2; a mirrored symbol has them on the other sides.
            const bool symbolLeft = (side == 0) != (m_bMirrored != 0);
            for (const Match* m : {&best, &runnerUp}) {
                if (m->cluster < 0)
                    continue;
                const int kind = symbolLeft ? m->cluster : (m->cluster + 2) % 3;
                cellLines[m->value % 30][kind] += b.lines;
                cellSums[m->value % 30][kind] += static_cast<float>(b.lines) * m->error;
            }
        }
    }

    float chosenScore[3] = {10000, 10000, 10000};
    int chosenLines[3] = {};
    int chosen[3] = {-1, -1, -1};
    for (int v = 0; v < 30; ++v)
        for (int k = 0; k < 3; ++k) {
            const int n = cellLines[v][k];
            const float score = n > 10 ? cellSums[v][k] / (2.0f * n) : 10000.0f;
            const bool lower = score < chosenScore[k];
            const bool stronger =
                score < 100 && chosenLines[k] >= 1 && n > 4 * chosenLines[k] && score < 2 * chosenScore[k];
            if (lower || stronger) {
                chosenScore[k] = score;
                chosenLines[k] = n;
                chosen[k] = v;
            }
        }
    const int a = chosen[0], b = chosen[1], c = chosen[2];
    m_iColumns = c + 1;
    m_iEcLevel = b / 3;
    m_iRows = 3 * a + b % 3 + 1;
}
