// The bar line of a bar group: element widths measured across the bars between consecutive edges, the
// module widths of bars and spaces from their width histograms, and the split of a group whose edges stop
// alternating.
#include "barcodes/CBarCode1D.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxBarGroups = 1000;
// Consecutive edges further apart than this end the bar line.
constexpr float kMaxElementGap = 80.0f;
constexpr int kHistogramBins = 100;

// The count-weighted mean of the first peak of a width histogram; 0 when there is none.
float histogramModule(const INT32* histogram, int elements) {
    const int floor = std::min(elements / 8, 50);
    int start = -1;
    for (int b = 1; b < kHistogramBins; ++b) {
        if (histogram[b] > floor && histogram[b] > 2 * histogram[b - 1]) {
            start = b;
            break;
        }
    }
    if (start < 0)
        return 0;
    double sum = 0, weight = 0;
    for (int b = start; b < kHistogramBins; ++b) {
        if (b > start && 2 * histogram[b] < histogram[b - 1])
            break;
        sum += double(histogram[b]) * b;
        weight += histogram[b];
    }
    return weight > 0 ? static_cast<float>(sum / weight) : 0.0f;
}

} // namespace

void CBarCode1D::MakeBarLine(int group) {
    m_BarLine.count = 0;
    if (m_iEdgeLines < 10)
        return;
    m_BarLine.Init(m_iEdgeLines - 1);
    std::fill(std::begin(m_LightHisto), std::end(m_LightHisto), 0);
    std::fill(std::begin(m_DarkHisto), std::end(m_DarkHisto), 0);
    m_iLightCount = m_iDarkCount = 0;
    const EDGE_LINE* seg = m_EdgeLines.data;
    const float c = std::cos(std::atan(m_BarGroups.data[group].slope));
    int p = m_BarGroups.data[group].firstEdge;
    int walked = 1;
    for (int guard = m_iEdgeLines; p >= 0 && guard > 0; --guard) {
        const int e = seg[p].next;
        if (e < 0)
            break;
        const bool sameKind = (seg[p].strength > 0) == (seg[e].strength > 0);
        if (sameKind || seg[e].intercept - seg[p].intercept > kMaxElementGap) {
            Trace("Group splitting at line %d\n", e);
            SplitBarGroup(group, p, e, walked);
            break;
        }
        const float w = c * (seg[e].intercept - seg[p].intercept);
        const int colour = seg[e].strength < 0 ? 1 : 0;
        if (m_BarLine.count < m_BarLine.capacity) {
            m_BarLine.widths.data[m_BarLine.count] = w;
            m_BarLine.colour.data[m_BarLine.count] = colour;
            ++m_BarLine.count;
        }
        const int bin = std::clamp(static_cast<int>(std::lround(w)), 0, kHistogramBins - 1);
        if (colour) {
            ++m_LightHisto[bin];
            ++m_iLightCount;
        } else {
            ++m_DarkHisto[bin];
            ++m_iDarkCount;
        }
        p = e;
        ++walked;
    }
    EstimateModuleWidths();
}

bool CBarCode1D::EstimateModuleWidths() {
    m_fNarrowDark = m_fNarrowLight = 0;
    const float dark = histogramModule(m_DarkHisto, m_iDarkCount);
    const float light = histogramModule(m_LightHisto, m_iLightCount);
    if (dark <= 0 || light <= 0)
        return false;
    m_fNarrowDark = dark;
    m_fNarrowLight = light;
    return true;
}

void CBarCode1D::SplitBarGroup(int group, int lastEdge, int firstEdge, int kept) {
    if (m_iBarGroups >= kMaxBarGroups)
        return;
    BAR_GROUP& g = m_BarGroups.data[group];
    const int index = m_iBarGroups++;
    BAR_GROUP& split = m_BarGroups.data[index];
    split = g;
    split.firstEdge = split.leftEdge = firstEdge;
    split.rightEdge = split.lastEdge = g.rightEdge;
    g.rightEdge = g.lastEdge = lastEdge;
    m_EdgeLines.data[lastEdge].next = -1;
    for (int e = firstEdge, guard = m_iEdgeLines; e >= 0 && guard > 0; e = m_EdgeLines.data[e].next, --guard)
        m_EdgeLines.data[e].group = index;
    recomputeBox(g);
    recomputeBox(split);
    split.barCount = g.barCount - kept;
    g.barCount = kept;
}
