// Where the machine-readable-zone lines lie: the candidate chains of the three colour planes, their
// grouping into lines and the fit of the lines to the InfoLine fields of a template.
#include "documents/MrzLines.h"

#include "documents/MrzTextFixes.h"
#include "identify/DocumentTemplates.h"

#include "CContours.h"
#include "CStatesId.h"

#include "QuindleTemplates.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

// Picks out the character chains that look like lines of a machine-readable zone and fits a
// template's InfoLine fields to them. FindMRZLineCandidates measures the chains of the three
// planes, ranks the likely ones, puts them in order down the page and hands them on for filtering
// and grouping. SetMRZTemplatLines then takes the grouped lines, averages each over the planes
// that show it and writes the boxes into the template. Both work on chain indexes into
// mainContours, so the chains must be found first and stay unchanged between the two calls.
float g_PassportAngle = 0.0f;

namespace {

bool usableChain(const CHAIN_INFO& c) {
    return c.Sel == 1 && c.Stat == kChainValid;
}

// The count is held to the allocated size, maxChainIdx being a last index and so one less than it.
// A plane without a chain store gives 0, so loops over it simply do not run.
int chainCount(int p) {
    const int n = mainContours.nChains[p];
    const int cap = mainContours.maxChainIdx[p] + 1;
    if (!mainContours.pChains[p] || n <= 0)
        return 0;
    return cap > 0 ? std::min(n, cap) : 0;
}

// Mean of the two inclusive heights held as top and bottom pairs in LTRB. With 100, 134, 104 and
// 140 the heights are 35 and 37, and the result is (34 + 36 + 2) / 2 = 36.
int characterHeight(const CHAIN_INFO& c) {
    return ((c.LTRB[1] - c.LTRB[0]) + (c.LTRB[3] - c.LTRB[2]) + 2) / 2;
}

int centreOf(const CHAIN_INFO& c) {
    return (c.LTRB[0] + c.LTRB[1] + c.LTRB[2] + c.LTRB[3]) / 4;
}

// Kept in ascending score: the first slot with a greater score takes the candidate and the slots from
// there move down (the last falls off); a list with room and no greater score appends it.
void insertCandidate(int p, const MRZ_CANDIDATE& c) {
    MRZ_CANDIDATE* list = g_MRZCandidates[p];
    int& n = g_MRZCandidateCount[p];
    for (int i = 0; i < n; ++i)
        if (list[i].score > c.score) {
            // With room left the move starts at the free slot n; in a full list it starts at the
            // last slot, whose entry is overwritten. Either way no write goes past the array.
            for (int j = std::min(n, kMaxMRZCandidates - 1); j > i; --j)
                list[j] = list[j - 1];
            list[i] = c;
            n = std::min(n + 1, kMaxMRZCandidates);
            return;
        }
    if (n < kMaxMRZCandidates)
        list[n++] = c;
}

// Compacts the list in place and keeps its order. The write position never passes the read
// position, so no entry is lost before it has been tested.
template <typename Keep> void keepCandidates(int p, Keep keep) {
    int kept = 0;
    for (int i = 0; i < g_MRZCandidateCount[p]; ++i)
        if (keep(g_MRZCandidates[p][i]))
            g_MRZCandidates[p][kept++] = g_MRZCandidates[p][i];
    g_MRZCandidateCount[p] = kept;
}

const wchar_t* const kInfoLineNames[kMaxMRZTexts] = {L"InfoLine1", L"InfoLine2", L"InfoLine3",
                                                     L"InfoLine4", L"InfoLine5", L"InfoLine6"};

// The stored field count is clamped to the array size, and fields without a name are passed over;
// -1 means not found.
int findField(const STATE_INFO* tmpl, const wchar_t* name) {
    const int n = std::clamp<int>(tmpl->nFields, 0, kMaxTemplateFields);
    for (int i = 0; i < n; ++i)
        if (tmpl->Fields[i].Name && std::wcscmp(tmpl->Fields[i].Name, name) == 0)
            return i;
    return -1;
}

void copyString(WCHAR* dst, const wchar_t* src) {
    // wcsncpy adds no terminator when the source fills the space, so the last place is set to zero
    // by hand. The target must hold kTemplateStringChars characters.
    std::wcsncpy(dst, src, kTemplateStringChars - 1);
    dst[kTemplateStringChars - 1] = 0;
}

// The state "MRZ_Template" of the library's own data, made on first use.
struct BuiltInMRZState {
    STATES_LIST_ITEM state{};
    BuiltInMRZState() {
        CTemplateMem mem;
        state.nTemplates = 1;
        mem.AllocState(&state);
        copyString(state.Name, L"MRZ_Template");
        state.Param1 = 90;
        state.Param2 = 80;
        state.Flags = 0;
        state.Param3 = 2;
        state.Param4 = 1;
        STATE_INFO& t = state.Templates[0];
        mem.AllocTemplate(&t);
        copyString(t.Name, L"GeneralPassport");
        copyString(t.String2, L"GeneralPassport_Header.bmp");
        t.Flags = 2;
        t.Param = 10;
        t.nFields = 4;
        t.DocType = 0;
        t.RefWidth = 1009;
        t.RefHeight = 634;
        struct Row {
            const wchar_t* name;
            RECT r;
            bool text;
        };
        // Starting boxes only: SetMRZTemplatLines replaces them for the lines it finds. There is
        // no InfoLine4 to InfoLine6 here, so a search for those names gives -1.
        const Row rows[4] = {{L"InfoLine1", {335, 123, 500, 146}, true},
                             {L"InfoLine2", {335, 168, 467, 192}, true},
                             {L"InfoLine3", {335, 168, 467, 192}, true},
                             {L"Picture", {43, 263, 265, 530}, false}};
        for (int i = 0; i < 4; ++i) {
            FIELD_INFO& f = t.Fields[i];
            mem.AllocField(&f);
            copyString(f.Name, rows[i].name);
            f.Left = static_cast<INT16>(rows[i].r.left);
            f.Top = static_cast<INT16>(rows[i].r.top);
            f.Right = static_cast<INT16>(rows[i].r.right);
            f.Bottom = static_cast<INT16>(rows[i].r.bottom);
            if (rows[i].text) {
                f.PlaneEnable[0] = f.PlaneEnable[1] = f.PlaneEnable[2] = 1;
                f.ChainMatch = 1;
                f.Found = 1;
                f.Value = 20;
                copyString(f.CharSet, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<>'.,");
            }
        }
    }
    ~BuiltInMRZState() { CTemplateMem().FreeState(&state); }
    // The destructor frees the state's memory, so a copy holding the same pointers would free it
    // twice.
    BuiltInMRZState(const BuiltInMRZState&) = delete;
    BuiltInMRZState& operator=(const BuiltInMRZState&) = delete;
};

} // namespace

// Puts chains lying to the left, at the same height and of similar gradient, in front of the given
// chain, and returns true if at least one was added.
bool JoinLeftNeighbourChains(int p, int chain) {
    if (p < 0 || p > 2 || chain < 0 || chain >= chainCount(p) || !mainContours.pSpots[p])
        return false;
    CHAIN_INFO* chains = mainContours.pChains[p];
    SPOT_INFO* spots = mainContours.pSpots[p];
    const int spotLimit = std::min(mainContours.nSpots[p], mainContours.maxSpotIdx[p] + 1);
    CHAIN_INFO& a = chains[chain];
    const float ga = a.GradAv;
    // Band and left edge are taken once, before the loop, so each neighbour is measured against
    // the chain as it was and not as it grows.
    const int bandTop = a.LTRB[0], bandBottom = a.LTRB[1];
    // Three quarters of the height, rounded up. For a difference of 30 this is 93 / 4 = 23, and
    // the shared rows must be more than that.
    const int need = (3 * (bandBottom - bandTop) + 3) / 4;
    const int left = a.Left;
    bool joined = false;
    for (int j = 0; j < chainCount(p); ++j) {
        if (j == chain)
            continue;
        const CHAIN_INFO& b = chains[j];
        // The chain's gradient must lie between half and one and a half times the neighbour's: for
        // a neighbour of 80, from 40 to 120.
        if (!usableChain(b) || !(b.GradAv * 0.5f <= ga && ga <= b.GradAv * 1.5f) || b.Left >= left)
            continue;
        const int overlap = std::min<int>(b.Bottom, bandBottom) - std::max<int>(b.Top, bandTop) + 1;
        if (overlap <= need)
            continue;
        if (b.LastSpot < 0 || b.LastSpot >= spotLimit || b.FirstSpot < 0 || b.FirstSpot >= spotLimit ||
            a.FirstSpot < 0 || a.FirstSpot >= spotLimit)
            continue;
        // The neighbour's tail is linked to the present head before the head moves to the
        // neighbour's first spot. In the other order the old head would be lost. A further
        // neighbour goes in front of the new head.
        spots[b.LastSpot].NextInChain = a.FirstSpot;
        spots[a.FirstSpot].PrevInChain = b.LastSpot;
        a.FirstSpot = b.FirstSpot;
        a.nChars = static_cast<INT16>(a.nChars + b.nChars);
        a.Left = std::min(a.Left, b.Left);
        a.Right = std::max(a.Right, b.Right);
        joined = true;
    }
    return joined;
}

int FindMRZLineCandidates(int width, int height, int /*reserved*/, int maxLines, bool dpiWas300) {
    // A line is expected to fill 86 % of the image width. At width 1200 that is 1032, and chains
    // 825 to 1186 wide are accepted.
    const double expected = 0.86 * width;
    const int lo = static_cast<int>(expected * 0.8), hi = static_cast<int>(expected * 1.15);
    for (int p = 0; p < 3; ++p) {
        g_MRZCandidateCount[p] = 0;
        for (int i = 0; i < chainCount(p); ++i) {
            const CHAIN_INFO& c = mainContours.pChains[p][i];
            if (!usableChain(c))
                continue;
            const int w = c.Right - c.Left + 1;
            const int h = characterHeight(c);
            const int n = c.nChars;
            const bool inWindow = w >= lo && w <= hi;
            // A second way in for images that were at 300 DPI: widths up to 1430, from 1000 with
            // more than 42 characters and from 1050 otherwise.
            const bool at300 = dpiWas300 && w <= 1430 && w >= (n > 42 ? 1000 : 1050);
            if (!inWindow && !at300)
                continue;
            // A gradient above 100 costs nothing; one of 60 gives -0.4, which adds 0.5 * 0.16 =
            // 0.08 to the score.
            const double g = c.GradAv > 100.0f ? 0.0 : c.GradAv / 100.0 - 1.0;
            const double r = c.HeightWidthRatio;
            // Weighted squared deviations, so lower is better and 0 is a perfect line: height 35,
            // the expected width, ratio 1.6 and 44 characters. A width 10 % off adds 0.02, and 30
            // characters instead of 44 add about 0.05.
            const double score = 0.25 * std::pow(h / 35.0 - 1.0, 2) + 2.0 * std::pow(w / expected - 1.0, 2) +
                                 0.5 * g * g + std::pow(1.0 - r / 1.6, 2) + 0.5 * std::pow(1.0 - n / 44.0, 2);
            MRZ_CANDIDATE cand{};
            cand.chain = i;
            cand.width = w;
            cand.height = h;
            cand.left = c.Left;
            cand.right = c.Right;
            cand.centreY = centreOf(c);
            cand.spots = n;
            cand.score = static_cast<float>(score);
            // The join changes the chain itself, so both ends are read again from it. Score, width
            // and character count remain those measured before.
            if (n < 44 && JoinLeftNeighbourChains(p, i)) {
                cand.left = mainContours.pChains[p][i].Left;
                cand.right = mainContours.pChains[p][i].Right;
            }
            insertCandidate(p, cand);
        }
        // The score order has done its work of choosing which candidates stay. From here they run
        // from top to bottom, which the pair test below relies on.
        std::stable_sort(
            g_MRZCandidates[p], g_MRZCandidates[p] + g_MRZCandidateCount[p],
            [](const MRZ_CANDIDATE& a, const MRZ_CANDIDATE& b) { return a.centreY < b.centreY; });
    }
    if (height >= 600)
        for (int p = 0; p < 3; ++p) {
            // On images at least 600 high only candidates centred in the lower half are kept.
            keepCandidates(p, [height](const MRZ_CANDIDATE& c) { return c.centreY >= height / 2; });
            if (g_MRZCandidateCount[p] == 2 && maxLines >= 2) {
                const MRZ_CANDIDATE& a = g_MRZCandidates[p][0];
                const MRZ_CANDIDATE& b = g_MRZCandidates[p][1];
                // Two lines of one zone lie close together. With heights 30 and 34 the limit is
                // 128, so centres at 700 and 860 are too far apart and only the lower candidate
                // stays.
                if (std::abs(b.centreY - a.centreY) > 2 * (a.height + b.height)) {
                    g_MRZCandidates[p][0] = b;
                    g_MRZCandidateCount[p] = 1;
                }
            }
        }
    FilterLineCandidates(height, maxLines);
    return GroupMRZLines();
}

// Built on the first call and shared by all callers, so boxes written into its template are still
// there at the next call.
STATES_LIST_ITEM* GetMRZTemplateState() {
    static BuiltInMRZState builtIn;
    return &builtIn.state;
}

int SetMRZTemplatLines(STATE_INFO* tmpl, int lineCount, bool /*reserved*/, bool shortLines, bool check) {
    if (!tmpl)
        return -1;
    const int limit = shortLines ? 30 : 39;
    // When lines exist but both of the first two texts are too short, at most 30 or 39 characters,
    // it leaves with -1 before the template is changed.
    if (check && g_MRZLineCount > 0 && g_MRZTexts[0].GetLength() <= limit &&
        g_MRZTexts[1].GetLength() <= limit)
        return -1;
    const int lines = std::clamp(lineCount, 0, kMaxMRZTexts);
    int fields[kMaxMRZTexts];
    bool any = false;
    for (int k = 0; k < kMaxMRZTexts; ++k) {
        // Lines beyond the count and names the template lacks both become -1, the one mark the
        // loops below test for.
        fields[k] = k < lines ? findField(tmpl, kInfoLineNames[k]) : -1;
        any = any || fields[k] >= 0;
    }
    const int picture = findField(tmpl, L"Picture");
    if (!any) {
        Trace("SetMRZTemplatLines failed - %3d\n", -1);
        return -1;
    }
    long sumY[kMaxMRZTexts] = {}, sumH[kMaxMRZTexts] = {};
    double sumG[kMaxMRZTexts] = {};
    int count[kMaxMRZTexts] = {};
    for (int k = 0; k < lines; ++k)
        if (fields[k] >= 0) {
            // Reversed extremes, so the first chain found sets both edges and chains from the
            // other planes can only widen the box.
            tmpl->Fields[fields[k]].Left = 32000;
            tmpl->Fields[fields[k]].Right = 0;
        }
    // The line table may hold fewer lines than there are field names, so reading it is bounded
    // separately.
    const int tableLines = std::min(lines, kMaxMRZLines);
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < tableLines; ++k) {
            // A line need not show in each plane; a negative or outdated index leaves that plane
            // out of the averages.
            const int ch = g_MRZLines[k].chain[p];
            if (fields[k] < 0 || ch < 0 || ch >= chainCount(p))
                continue;
            const CHAIN_INFO& c = mainContours.pChains[p][ch];
            FIELD_INFO& f = tmpl->Fields[fields[k]];
            sumY[k] += centreOf(c);
            sumH[k] += characterHeight(c);
            sumG[k] += c.GradAv;
            ++count[k];
            f.Left = std::min(f.Left, c.Left);
            f.Right = std::max(f.Right, c.Right);
            f.Found = 1;
            f.Flags1 |= 0x10;
        }
    for (int k = 0; k < lines; ++k) {
        if (fields[k] < 0 || count[k] == 0)
            continue;
        FIELD_INFO& f = tmpl->Fields[fields[k]];
        // Averages over the planes that showed the line. Centres 700, 702 and 701 with heights 36,
        // 35 and 34 give 701 and 35, so the box runs from 684 to 718.
        const int yc = static_cast<int>(sumY[k] / count[k]);
        const int hl = static_cast<int>(sumH[k] / count[k]);
        const float gl = static_cast<float>(sumG[k] / count[k]);
        f.Top = static_cast<INT16>(yc - hl / 2);
        f.Bottom = static_cast<INT16>(yc + hl / 2);
        // A mean gradient of 75 gives 15 and one of 110 gives 30; 140 would give 42 and is capped
        // at 40.
        const int level = std::min(40, static_cast<int>((gl - 40.0f) * 30.0f / 70.0f));
        f.Value = static_cast<UINT32>(level);
    }
    // The picture is placed from the first line alone, so it keeps its box when that line was not
    // found. A line starting at left 100, top 900 puts it at 50 to 500 across and 300 to 880 down.
    if (picture >= 0 && fields[0] >= 0 && count[0] > 0) {
        const FIELD_INFO& l1 = tmpl->Fields[fields[0]];
        FIELD_INFO& pic = tmpl->Fields[picture];
        pic.Left = static_cast<INT16>(l1.Left - 50);
        pic.Right = static_cast<INT16>(l1.Left + 400);
        pic.Top = static_cast<INT16>(l1.Top - 600);
        pic.Bottom = static_cast<INT16>(l1.Top - 20);
    }
    GlobalIdClass.m_dx = 0;
    GlobalIdClass.m_dy = 0;
    GlobalIdClass.m_selected = 0;
    CTemplateMem mem;
    // The caller may pass the work template itself; freeing it first would then destroy the source
    // of the copy. Otherwise the old one is freed and cleared, so no stale pointers remain when
    // the copy is made.
    if (&GlobalIdClass.m_workTemplate != tmpl) {
        mem.FreeTemplate(&GlobalIdClass.m_workTemplate);
        GlobalIdClass.m_workTemplate = STATE_INFO{};
        mem.CopyTemplate(&GlobalIdClass.m_workTemplate, tmpl);
    }
    return 0;
}
