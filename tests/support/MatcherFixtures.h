// Fixtures of the template matcher's tests: text lines planted into the chain tables of planes 0 to 2 of
// the global contour store, templates drawn in code as one state, and the matcher put back as at load.
#pragma once

#include "CContours.h"
#include "CStatesId.h"
#include "QuindleTemplates.h"
#include "identify/MatcherLines.h"

#include <cwchar>
#include <string>

namespace matcher_fixtures {

inline CStatesId& matcher() {
    return GlobalIdClass;
}

// Sizes the global store for the location run (4000 spots, 1024 lines per buffer), empties the line
// and spot tables of buffers 0 to 2 and records the image size; empties them again when it goes.
class PlantedLines {
public:
    explicit PlantedLines(int width = 1011, int height = 638) {
        mainContours.ReInitializMem(4000, 1024);
        clear();
        mainContours.imgWidth = width;
        mainContours.imgHeight = height;
    }
    ~PlantedLines() { clear(); }
    PlantedLines(const PlantedLines&) = delete;
    PlantedLines& operator=(const PlantedLines&) = delete;

    // A valid, usable line with the box l..r, t..b (the averages, inner extents and end tops and
    // bottoms on the box), the strength as its edge strength, no spots; returns its index.
    int add(int plane, int l, int t, int r, int b, float strength = 100.0f) {
        const int i = mainContours.nChains[plane]++;
        CHAIN_INFO& c = mainContours.pChains[plane][i];
        c = lineOfBox(l, t, r, b);
        c.AvHeight = static_cast<INT16>(b - t + 1);
        c.AvWidth = static_cast<INT16>(r - l + 1);
        c.Stat = 1;
        c.GradAv = strength;
        return i;
    }
    // The same line in all three planes.
    void addAll(int l, int t, int r, int b, float strength = 100.0f) {
        for (int p = 0; p < 3; ++p)
            add(p, l, t, r, b, strength);
    }
    CHAIN_INFO& at(int plane, int i) { return mainContours.pChains[plane][i]; }
    int count(int plane) const { return mainContours.nChains[plane]; }

    // A spot of the plane with the given edge strength, linked after prev (-1: the first of a line).
    int addSpot(int plane, float strength, int prev) {
        const int s = mainContours.nSpots[plane]++;
        SPOT_INFO& sp = mainContours.pSpots[plane][s];
        sp = SPOT_INFO{};
        sp.PrevInChain = static_cast<INT16>(prev);
        sp.NextInChain = -1;
        sp.GradAv = strength;
        if (prev >= 0)
            mainContours.pSpots[plane][prev].NextInChain = static_cast<INT16>(s);
        return s;
    }

private:
    static void clear() {
        for (int p = 0; p < 3; ++p) {
            mainContours.nChains[p] = 0;
            mainContours.nSpots[p] = 0;
        }
    }
};

// One state of n templates "T0", "T1", ... without fields, reference size 1009 x 634, freed with it.
class TemplateSet {
public:
    explicit TemplateSet(int n) {
        m_state.nTemplates = n;
        CTemplateMem mem;
        mem.AllocState(&m_state);
        for (int t = 0; t < n; ++t) {
            STATE_INFO& tpl = m_state.Templates[t];
            mem.AllocTemplate(&tpl);
            mem.CopyText(tpl.Name, (L"T" + std::to_wstring(t)).c_str(), kTemplateStringChars);
            tpl.RefWidth = 1009;
            tpl.RefHeight = 634;
        }
    }
    ~TemplateSet() { CTemplateMem().FreeState(&m_state); }
    TemplateSet(const TemplateSet&) = delete;
    TemplateSet& operator=(const TemplateSet&) = delete;

    STATE_INFO& operator[](int t) { return m_state.Templates[t]; }
    STATE_INFO* templates() { return m_state.Templates; }
    int count() const { return m_state.nTemplates; }
    STATES_LIST_ITEM* state() { return &m_state; }

    // Appends a text field (role 0) enabled for the planes whose bits are set, named name.
    FIELD_INFO& field(int t, int l, int top, int r, int b, int planes = 7, const wchar_t* name = L"Name") {
        STATE_INFO& tpl = m_state.Templates[t];
        FIELD_INFO& f = tpl.Fields[tpl.nFields++];
        f = FIELD_INFO{};
        CTemplateMem().AllocField(&f);
        CTemplateMem().CopyText(f.Name, name, kTemplateStringChars);
        f.Left = static_cast<INT16>(l);
        f.Top = static_cast<INT16>(top);
        f.Right = static_cast<INT16>(r);
        f.Bottom = static_cast<INT16>(b);
        for (int p = 0; p < 3; ++p)
            f.PlaneEnable[p] = (planes >> p) & 1;
        return f;
    }

private:
    STATES_LIST_ITEM m_state{};
};

// The matcher as at load: no list, no selection, offset 0, scales 1, modes 0, empty results, an empty
// working template.
inline void resetMatcher() {
    CStatesId& m = GlobalIdClass;
    m.SetTemplateList(nullptr, 0);
    CTemplateMem().FreeTemplate(&m.m_workTemplate);
    m.m_workTemplate = STATE_INFO{};
    m.m_selected = -1;
    m.m_dx = m.m_dy = 0;
    m.m_scaleX = m.m_scaleY = 1.0f;
    m.m_quality = 0.0f;
    m.m_areaMode = m.m_subsetMode = m.m_scaledColour = m.m_trimMarker = 0;
    m.m_nResults = 0;
    m.ResetMatchResults();
    for (int p = 0; p < 3; ++p) {
        m.m_bestGrade[p] = 0.0f;
        m.m_bestTemplate[p] = -1;
        m.m_bestDx[p] = m.m_bestDy[p] = 0;
    }
}

// Makes template t of the set the matcher's list selection at offset (dx, dy), as a selection rule would.
inline void selectForTest(TemplateSet& set, int t, int dx = 0, int dy = 0) {
    CStatesId& m = GlobalIdClass;
    m.SetTemplateList(set.templates(), set.count());
    CTemplateMem().FreeTemplate(&m.m_workTemplate);
    m.m_workTemplate = STATE_INFO{};
    CTemplateMem().CopyTemplate(&m.m_workTemplate, &set[t]);
    m.m_selected = t;
    m.m_dx = dx;
    m.m_dy = dy;
}

// Lines planted, the matcher reset before and after each test.
struct MatcherScope {
    MatcherScope() { resetMatcher(); }
    ~MatcherScope() { resetMatcher(); }
};

} // namespace matcher_fixtures
