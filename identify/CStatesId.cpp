// The template matcher's state: the template list and its rescaling, the working template, the result
// iterator's reset and the getters of the selected template and of a line's strength.
#include "CStatesId.h"

#include "identify/MatcherFields.h"
#include "identify/MatcherLines.h"

#include "InitOrder.h"
#include "Trace.h"

#include <cstdlib>

// The template matcher is the first of the identification objects.
CStatesId GlobalIdClass QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 1);

namespace {

// Reference width of a template drawn before reference sizes were kept.
constexpr int kDefaultRefWidth = 1009;
// A template whose reference width differs from the image size by this much or less is not rescaled.
constexpr int kRescaleTolerancePx = 2;
// Lines whose first spot is at or beyond this index were made up, not traced.
constexpr int kMadeUpFirstSpot = 4000;
constexpr float kMadeUpStrength = 100.0f;
constexpr float kLevelPerStrength = 0.4f;

} // namespace

CStatesId::CStatesId() : m_workTemplate{}, m_results{}, m_scaledCopy{} {
    for (MATCH_RESULT& r : m_results)
        r = MATCH_RESULT{-1, 0, -1, {-1, -1, -1}, 0.0f};
}

CStatesId::~CStatesId() {
    CTemplateMem().FreeTemplate(&m_workTemplate);
}

void CStatesId::SetTemplateList(STATE_INFO* templates, int count) {
    if (count > kMaxMatcherTemplates)
        Trace("SetTemplateList: %d templates, the first %d are used\n", count, kMaxMatcherTemplates);
    m_pTemplates = templates;
    m_nTemplates = templates ? std::clamp(count, 0, kMaxMatcherTemplates) : 0;
    for (int t = 0; t < kMaxMatcherTemplates; ++t) {
        m_rescaled[t] = false;
        for (int p = 0; p < kMatcherPlanes; ++p)
            m_grade[t][p] = m_gradeDx[t][p] = m_gradeDy[t][p] = 0.0f;
    }
}

void CStatesId::RescaleTemplates(int size) {
    for (int t = 0; t < m_nTemplates; ++t) {
        STATE_INFO& tpl = m_pTemplates[t];
        if (tpl.RefWidth == 0)
            tpl.RefWidth = kDefaultRefWidth;
        if (std::abs(size - tpl.RefWidth) <= kRescaleTolerancePx)
            continue;
        const double factor = static_cast<double>(size) / tpl.RefWidth;
        scaleFieldRects(tpl, factor, factor);
        m_rescaled[t] = true;
    }
}

void CStatesId::ResetMatchResults() {
    m_curField = 0;
    m_iter = 0;
}

void CStatesId::NormalizeFields(STATE_INFO* tmpl) {
    CTemplateMem().NormalizeFields(tmpl);
}

const wchar_t* CStatesId::GetFieldName(int i) const {
    if (i < 0 || i >= usedFields(m_workTemplate) || !m_workTemplate.Fields[i].Name)
        return L"";
    return m_workTemplate.Fields[i].Name;
}

const wchar_t* CStatesId::GetFieldCharSet(int i) const {
    if (i < 0 || i >= usedFields(m_workTemplate) || !m_workTemplate.Fields[i].CharSet)
        return L"";
    return m_workTemplate.Fields[i].CharSet;
}

int CStatesId::GetSelectedTemplateParam() const {
    return m_selected >= 0 ? m_workTemplate.Param : 0;
}

int CStatesId::GetSelectedTemplateFlags() const {
    return m_selected >= 0 ? static_cast<int>(m_workTemplate.Flags) : -1;
}

void CStatesId::GetChainStrength(int plane, int line, float* mean, int* level) const {
    float m = 0.0f;
    int lv = 0;
    const PlaneLines pl = planeLines(plane);
    if (line >= 0 && line < pl.count) {
        const CHAIN_INFO& c = pl.lines[line];
        if (c.FirstSpot >= kMadeUpFirstSpot) {
            m = kMadeUpStrength;
            lv = static_cast<int>(kMadeUpStrength);
        } else {
            const SPOT_INFO* spots = mainContours.pSpots[plane];
            const int nSpots = spots ? mainContours.nSpots[plane] : 0;
            double sum = 0.0;
            int n = 0;
            // A broken link (outside the table, or a loop) ends the walk.
            for (int s = c.FirstSpot; s >= 0 && s < nSpots && n < nSpots; s = spots[s].NextInChain, ++n)
                sum += spots[s].GradAv;
            if (n > 0) {
                m = static_cast<float>(sum / n);
                lv = static_cast<int>(m * kLevelPerStrength);
            }
        }
    }
    if (mean)
        *mean = m;
    if (level)
        *level = lv;
}

void CStatesId::selectTemplate(int t) {
    CTemplateMem mem;
    mem.FreeTemplate(&m_workTemplate);
    m_workTemplate = STATE_INFO{};
    mem.CopyTemplate(&m_workTemplate, &m_pTemplates[t]);
    m_selected = t;
}

bool CStatesId::inSubset(int t) const {
    const bool secondSubset = (m_pTemplates[t].Flags & 0x20) != 0;
    return m_subsetMode ? secondSubset : !secondSubset;
}

void CStatesId::storeBaseField(STATE_INFO* tpl, int field) {
    const UINT32 base = static_cast<UINT32>(field < 0 || field > kNoBaseField ? kNoBaseField : field);
    tpl->Flags = (tpl->Flags & ~(0x3Fu << 10)) | (base << 10);
}
