// The bar line of a bar group: element widths measured across the bars between consecutive edges, the
// module widths of bars and spaces from their width histograms, and the split of a group whose edges stop
// alternating.
#include "CBarCode1D.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxBarGroups = 1000;
// Consecutive edges further apart than this end the bar line.
constexpr float kMaxElementGap = 80.0f;
constexpr int kHistogramBins = 100;

// The first peak of a width histogram of n elements: the first bin that holds more than min(n / 8, 50)
// elements and more than twice the bin before it; 0 when there is none. Its whole-pixel width only says
// where the narrow elements lie: the bins that follow it while they hold at least half their predecessor
// (the peak as the histogram rule collects it) take in the wide elements of a symbol whose wide elements
// are less than twice its narrow ones.
int firstPeakBin(const INT32* histogram, int elements) {
    const int floor = std::min(elements / 8, 50);
    for (int b = 1; b < kHistogramBins; ++b)
        if (histogram[b] > floor && histogram[b] > 2 * histogram[b - 1])
            return b;
    return 0;
}

// The module of one colour, the mean width of its narrow elements: those within 30 % of m (the first
// peak's bin), taken again round that mean, twice. A wider window takes in the wide elements of a blurred
// print, whose two-module bars measure 1.6 narrow ones at 2.5 px modules.
float narrowMean(const BAR_CODE_LINE& line, int colour, float m) {
    for (int pass = 0; pass < 3 && m > 0; ++pass) {
        double sum = 0;
        int n = 0;
        for (int i = 0; i < line.count; ++i) {
            const float w = line.widths.data[i];
            if (line.colour.data[i] == colour && w >= 0.7f * m && w < 1.3f * m) {
                sum += w;
                ++n;
            }
        }
        if (n == 0)
            break;
        m = static_cast<float>(sum / n);
    }
    return m;
}

// The mean width of the elements of one colour at least 1.5 narrow ones wide (the wide elements of a
// two-width symbology); 0 when there are none.
float wideMean(const BAR_CODE_LINE& line, int colour, float narrow) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < line.count; ++i)
        if (line.colour.data[i] == colour && line.widths.data[i] >= 1.5f * narrow) {
            sum += line.widths.data[i];
            ++n;
        }
    return n ? static_cast<float>(sum / n) : 0.0f;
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
    m_fNarrowDark = m_fNarrowLight = m_fWideDark = m_fWideLight = 0;
    m_fInkSpread = 0;
    const int darkPeak = firstPeakBin(m_DarkHisto, m_iDarkCount);
    const int lightPeak = firstPeakBin(m_LightHisto, m_iLightCount);
    if (darkPeak <= 0 || lightPeak <= 0)
        return false;
    const float dark = narrowMean(m_BarLine, 0, float(darkPeak));
    const float light = narrowMean(m_BarLine, 1, float(lightPeak));
    m_fNarrowDark = dark;
    m_fNarrowLight = light;
    m_fWideDark = wideMean(m_BarLine, 0, dark);
    m_fWideLight = wideMean(m_BarLine, 1, light);
    // Every symbology read here has one-module bars and one-module spaces, so their two modules differ by
    // twice the ink spread (and blur): the bars are narrowed and the spaces widened by it, and both
    // modules become their mean. Modules more than 3 : 1 apart are no such pair (a peak of wide elements
    // was taken for the narrow one) and leave the widths as measured.
    const float spread = (dark - light) / 2;
    if (std::fabs(spread) * 4 >= dark + light)
        return true;
    m_fInkSpread = spread;
    for (int i = 0; i < m_BarLine.count; ++i)
        m_BarLine.widths.data[i] += m_BarLine.colour.data[i] ? spread : -spread;
    m_fNarrowDark = m_fNarrowLight = (dark + light) / 2;
    m_fWideDark = wideMean(m_BarLine, 0, m_fNarrowDark);
    m_fWideLight = wideMean(m_BarLine, 1, m_fNarrowLight);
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
