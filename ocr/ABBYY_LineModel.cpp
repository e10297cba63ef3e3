// The text-line model of the ABBYY records: the top line and base line of the line holding a record,
// fitted to the tops and bottoms of its reference glyphs (digits, capitals and the Hebrew letters that
// reach those lines) with one common slope, and the width statistics of its broad and narrow glyphs.
#include "ocr/ABBYY_Analyse.h"

#include "ocr/HebrewLetters.h"

#include "CMat.h"
#include "QuindleOcr.h"

#include <cmath>
#include <vector>

namespace {

// A point whose height differs this much from both its neighbours is an outlier of its line.
constexpr float kOutlier = 8.0f;
// Intercepts within this distance vote for one another in the robust intercept.
constexpr float kInterceptTolerance = 3.0f;

bool isDigit(uint16_t c) {
    return c >= '0' && c <= '9';
}

bool isCapital(uint16_t c) {
    return c >= 'A' && c <= 'Z';
}

// Which of the two lines a glyph marks: digits and capitals both, Hebrew letters by their flags.
bool marksTop(uint16_t c) {
    return isDigit(c) || isCapital(c) || HebrewLetterHas(c, kHebrewTop);
}
bool marksBase(uint16_t c) {
    return isDigit(c) || isCapital(c) || HebrewLetterHas(c, kHebrewBase);
}
bool isReference(uint16_t c) {
    return isDigit(c) || isCapital(c) || IsHebrewLetter(c);
}

float centreX(const OCR_RES& r) {
    return (r.left + r.right) / 2.0f;
}

struct Points {
    CVector<float> x, y;
    void add(float px, float py) {
        x.Add(px);
        y.Add(py);
    }
};

// Removes, in one pass, each point whose height differs by kOutlier or more from all its remaining
// neighbours; a set of one point is kept.
void thin(Points& p) {
    int i = 0;
    while (p.y.count > 1 && i < p.y.count) {
        const bool hasPrev = i > 0, hasNext = i + 1 < p.y.count;
        const bool farPrev = !hasPrev || std::fabs(p.y[i] - p.y[i - 1]) >= kOutlier;
        const bool farNext = !hasNext || std::fabs(p.y[i] - p.y[i + 1]) >= kOutlier;
        if (farPrev && farNext) {
            p.x.RemoveAt(i, 1);
            p.y.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
}

// The intercept most reference glyphs of the array agree on (top or bottom less slope times centre):
// the mean of the values within 3 of the best-supported one, or -1 when none has company.
float robustIntercept(const OCR_RES* r, int count, float slope, bool top) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        if (isReference(r[i].code))
            values.push_back((top ? r[i].top : r[i].bottom) - slope * centreX(r[i]));
    int best = -1, bestCount = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        int n = 0;
        for (float v : values)
            n += std::fabs(v - values[i]) <= kInterceptTolerance;
        if (n > bestCount) {
            bestCount = n;
            best = static_cast<int>(i);
        }
    }
    if (bestCount <= 1)
        return -1.0f;
    float sum = 0.0f;
    for (float v : values)
        if (std::fabs(v - values[best]) <= kInterceptTolerance)
            sum += v;
    return sum / bestCount;
}

} // namespace

bool ABBYY_Analyse::BuildLineModel(const OCR_RES* records, int start, bool backward, bool forward,
                                   bool statistics) {
    if (!records || start < 0 || start >= m_count)
        return false;
    const OCR_RES& s = records[start];
    const int T = s.top, B = s.bottom;
    m_lineFirst = m_lineLast = start;
    Points top, base;
    const auto take = [&](const OCR_RES& r) {
        if (marksTop(r.code))
            top.add(centreX(r), r.top);
        if (marksBase(r.code))
            base.add(centreX(r), r.bottom);
    };
    if (forward) {
        int centre = (T + B) / 2;
        for (int i = start; i < m_count; ++i) {
            const OCR_RES& r = records[i];
            if (r.bottom < centre || r.top > centre) {
                if (r.bottom < T || r.top > B)
                    break;
                m_lineLast = i;
                continue;
            }
            take(r);
            centre = (r.top + 6 * centre + r.bottom) / 8;
            m_lineLast = i;
        }
    }
    if (backward) {
        int centre = (T + B) / 2;
        for (int i = forward ? start - 1 : start; i >= 0; --i) {
            const OCR_RES& r = records[i];
            if (!(r.bottom > centre && r.top < centre)) {
                if (r.bottom < T || r.top > B)
                    break;
                m_lineFirst = i;
                continue;
            }
            take(r);
            centre = (r.top + 6 * centre + r.bottom) / 8;
            m_lineFirst = i;
        }
    }
    thin(top);
    thin(base);
    if (top.x.count + base.x.count < 4) {
        ++m_lineLast;
        return false;
    }

    CMat mat;
    float slope = 0.0f;
    mat.PairwiseSlopeTwoSets(top.x, top.y, base.x, base.y, &slope);
    float baseMax = 0.0f, baseMode = 0.0f, topMin = 0.0f, topMode = 0.0f;
    if (base.x.count > 0) {
        mat.InterceptMaxAndMode(base.x, base.y, slope, &baseMax, &baseMode);
    } else {
        baseMax = baseMode = robustIntercept(records, m_count, slope, false);
        if (baseMax < 0.0f)
            return false;
    }
    if (top.x.count > 0) {
        mat.InterceptMinAndMode(top.x, top.y, slope, &topMin, &topMode);
    } else {
        topMin = topMode = robustIntercept(records, m_count, slope, true);
        if (topMin < 0.0f)
            return false;
    }

    const float x = centreX(s);
    m_lineTop = static_cast<int>(slope * x + topMin + 0.5f);
    m_lineBottom = static_cast<int>(slope * x + baseMax - 0.5f);
    m_baseLineAtFirst = slope * x + baseMode;
    m_topLineAtFirst = slope * x + topMode;
    m_lineSlope = slope;
    m_topIntercept = topMode;
    m_baseIntercept = baseMode;
    if (m_lineBottom - m_lineTop < 5)
        return false;

    if (statistics) {
        ResetStatistics();
        const float height = baseMode - topMode;
        for (int i = m_lineFirst; i <= m_lineLast && i < m_count && height > 0.0f; ++i) {
            const OCR_RES& r = records[i];
            const float ratio = (r.right - r.left - 1) / height;
            const uint16_t c = r.code;
            const bool broad = isDigit(c) || isCapital(c) || HebrewLetterHas(c, kHebrewBroad);
            const bool narrow = c == '1' || c == 'I' || HebrewLetterHas(c, kHebrewNarrow);
            if (broad) {
                m_broadSum += ratio;
                m_broadCount += 1.0f;
            }
            if (narrow) {
                m_narrowSum += ratio;
                m_narrowCount += 1.0f;
            }
        }
        if (m_broadCount >= 1.0f)
            m_broadMean = m_broadSum / m_broadCount;
        if (m_narrowCount >= 1.0f)
            m_narrowMean = m_narrowSum / m_narrowCount;
        if (m_broadMean > 0.0f)
            m_narrowRatio = 0.6f * m_broadMean;
        else if (m_narrowMean > 0.0f)
            m_narrowRatio = 1.3f * m_narrowMean;
        else
            m_narrowRatio = kDefaultNarrowRatio;
    }
    return true;
}

void ABBYY_Analyse::LinePosition(const OCR_RES& glyph, float& topLine, float& baseLine) const {
    const float x = centreX(glyph);
    topLine = m_lineSlope * x + m_topIntercept;
    baseLine = m_lineSlope * x + m_baseIntercept;
}
