// Loading, normalising and querying the template lists of the regions.
#include "identify/RegionTemplates.h"

#include "DocumentGlobals.h"
#include "QuindleIdentify.h"
#include "identify/DocumentTemplates.h"
#include "identify/TemplateReader.h"

#include "EntryGuard.h"

STATES_LIST_ITEM* g_regionStates[kRegionCount] = {};
int g_regionStateCount[kRegionCount] = {};
int g_regionNormalised[kRegionCount] = {};
STATES_LIST_ITEM* g_europeStates[2] = {};
int g_europeNormalised[2] = {};

namespace {

void clearEurope() {
    // The reader may still hold the slots that were read; they are released with the others, so that a
    // later load reads all three again and normalises them once.
    g_TemplateFile.Cleanup();
    g_regionStates[kRegionEurope] = nullptr;
    g_europeStates[0] = g_europeStates[1] = nullptr;
    g_regionStateCount[kRegionEurope] = 0;
    g_regionNormalised[kRegionEurope] = 0;
    g_europeNormalised[0] = g_europeNormalised[1] = 0;
}

void loadEurope(int device) {
    STATES_LIST_ITEM** lists[kTemplateSlots] = {&g_regionStates[kRegionEurope], &g_europeStates[0],
                                                &g_europeStates[1]};
    int* normalised[kTemplateSlots] = {&g_regionNormalised[kRegionEurope], &g_europeNormalised[0],
                                       &g_europeNormalised[1]};
    int& count = g_regionStateCount[kRegionEurope];
    for (int slot = 0; slot < kTemplateSlots; ++slot) {
        CString path;
        fnQuindle_Get_IDTemplates_FullName(kRegionEurope, slot, path, device);
        if (ReadRegionTemplateList(kRegionEurope, device, slot, path, *lists[slot], count, *normalised[slot]))
            continue;
        if (slot == 0 || !path.IsEmpty()) {
            clearEurope();
            return;
        }
        *lists[slot] = nullptr;
    }
}

void normaliseList(STATES_LIST_ITEM* list, int count) {
    if (!list)
        return;
    CTemplateMem mem;
    for (int s = 0; s < count; ++s)
        if (list[s].Templates)
            for (int t = 0; t < list[s].nTemplates; ++t)
                mem.NormalizeFields(&list[s].Templates[t]);
}

void normaliseOnce(STATES_LIST_ITEM* list, int count, int& normalised) {
    if (normalised)
        return;
    normalised = 1;
    normaliseList(list, count);
}

int initRegion(int region) {
    const int count = g_regionStateCount[region];
    normaliseOnce(g_regionStates[region], count, g_regionNormalised[region]);
    if (region == kRegionEurope)
        for (int k = 0; k < 2; ++k)
            normaliseOnce(g_europeStates[k], count, g_europeNormalised[k]);
    return 0;
}

} // namespace

bool ReadRegionTemplateList(int region, int device, int slot, const CString& path, STATES_LIST_ITEM*& list,
                            int& count, int& ready) {
    RegisterTemplateListHolder(&list, &count, &ready);
    STATES_LIST_ITEM* const before = list;
    STATES_LIST_ITEM* read = list;
    int n = count;
    if (!g_TemplateFile.ReadTemplateFileEx(region, device, slot, path, &read, n))
        return false;
    // A released list cleared the flag already; a list read afresh (at whatever address) is not yet
    // normalised, a list the reader still held is.
    if (read != before)
        ready = 0;
    list = read;
    count = n;
    return true;
}

void LoadRegionSlot0(int region, int device, STATES_LIST_ITEM*& list, int& count, int& ready) {
    CString path;
    fnQuindle_Get_IDTemplates_FullName(region, 0, path, device);
    if (ReadRegionTemplateList(region, device, 0, path, list, count, ready))
        return;
    list = nullptr;
    count = 0;
    ready = 0;
}

void LoadRegionTemplates(int region, int device) {
    g_docGroup = region >= 0 && region < kRegionCount ? region : -1;
    if (region == kRegionEurope)
        loadEurope(device);
    else if ((region >= 0 && region <= 7) || region == kRegionMedical)
        LoadRegionSlot0(region, device, g_regionStates[region], g_regionStateCount[region],
                        g_regionNormalised[region]);
    else if (region == kRegionVehicleDocs)
        LoadTemplates_DVLA(device);
    else if (region == kRegionPassports)
        LoadTemplates_Passports(device);
    else if (region == kRegionMrzLines)
        LoadTemplates_MRZlines(device);
}

STATES_LIST_ITEM* RegionStateList(int region, int& count) {
    count = 0;
    STATES_LIST_ITEM* list = nullptr;
    if ((region >= 0 && region <= 7) || region == kRegionMedical) {
        list = g_regionStates[region];
        count = g_regionStateCount[region];
    } else if (region == kRegionVehicleDocs) {
        list = g_DVLAStates;
        count = g_DVLAStateCount;
    } else if (region == kRegionPassports) {
        list = g_PassportStates;
        count = g_PassportStateCount;
    } else if (region == kRegionMrzLines) {
        list = g_MRZStates;
        count = g_MRZStateCount;
    }
    if (!list)
        count = 0;
    return list;
}

void ClearStateFlagBit8(int region, int state) {
    if (region < 0 || region > 7)
        return;
    int count = 0;
    STATES_LIST_ITEM* list = RegionStateList(region, count);
    if (list && state >= 0 && state < count)
        list[state].Flags &= static_cast<UINT16>(~kStateFlagInfraredInRed);
}

int fnQuindle_Init_USA_States() {
    return QUINDLE_GUARDED_ENTRY("Init_USA_States", 0, [] { return initRegion(0); });
}
int fnQuindle_Init_Canada_States() {
    return QUINDLE_GUARDED_ENTRY("Init_Canada_States", 0, [] { return initRegion(1); });
}
int fnQuindle_Init_SouthAmerica_States() {
    return QUINDLE_GUARDED_ENTRY("Init_SouthAmerica_States", 0, [] { return initRegion(2); });
}
int fnQuindle_Init_Europe_States() {
    return QUINDLE_GUARDED_ENTRY("Init_Europe_States", 0, [] { return initRegion(kRegionEurope); });
}
int fnQuindle_Init_Australia_States() {
    return QUINDLE_GUARDED_ENTRY("Init_Australia_States", 0, [] { return initRegion(4); });
}
int fnQuindle_Init_Asia_States() {
    return QUINDLE_GUARDED_ENTRY("Init_Asia_States", 0, [] { return initRegion(5); });
}
int fnQuindle_Init_Africa_States() {
    return QUINDLE_GUARDED_ENTRY("Init_Africa_States", 0, [] { return initRegion(6); });
}
int fnQuindle_Init_GeneralCards_States() {
    return QUINDLE_GUARDED_ENTRY("Init_GeneralCards_States", 0, [] { return initRegion(7); });
}
int fnQuindle_Init_MedicalCards() {
    return QUINDLE_GUARDED_ENTRY("Init_MedicalCards", 0, [] { return initRegion(kRegionMedical); });
}

void fnQuindle_GetStateList(int /*region*/, int /*device*/, STATES_LIST_ITEM** list, int& count) {
    if (list)
        *list = nullptr;
    count = 0;
}

int fnQuindle_UV_Authenticate(int region, int state, int tmpl) {
    if (region != g_docGroup || !((region >= 0 && region <= 7) || (region >= 9 && region <= 11)))
        return 0;
    int count = 0;
    STATES_LIST_ITEM* list = RegionStateList(region, count);
    if (!list || state < 0 || state >= count)
        return 0;
    const STATES_LIST_ITEM& s = list[state];
    if (!s.Templates || tmpl < 0 || tmpl >= s.nTemplates)
        return 0;
    return (s.Templates[tmpl].Flags & kTemplateFlagUvAvailable) ? 1 : 0;
}

int fnQuindle_GetTemplateNames(int device, int region, int slot, CStringArray& out) {
    return QUINDLE_GUARDED_ENTRY("GetTemplateNames", -1, [&] {
        out.RemoveAll();
        CString path;
        fnQuindle_Get_IDTemplates_FullName(region, slot, path, device);
        if (path.IsEmpty())
            return -1;
        CTemplateFile reader;
        CString version;
        STATES_LIST_ITEM* list = nullptr;
        int count = 0;
        if (!reader.ReadTemplateFile(path, version, &list, count))
            return -1;
        for (int s = 0; s < count; ++s) {
            for (int t = 0; t < list[s].nTemplates; ++t) {
                CString name;
                name.Format(L"%s %s", list[s].Name, list[s].Templates[t].Name);
                out.Add(name);
            }
        }
        CTemplateMem().FreeStateList(list, count);
        delete[] list;
        return out.GetSize() > 0 ? 0 : -1;
    });
}
