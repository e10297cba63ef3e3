// Loading the passport, MRZ-line and vehicle-document template lists.
#include "identify/DocumentTemplates.h"

#include "CStatesId.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "documents/VehicleEntries.h"
#include "identify/RegionTemplates.h"
#include "identify/TemplateReader.h"

#include "InitOrder.h"

// Holds the template lists for passports, MRZ lines and vehicle documents, with flags for the
// one-time work already done on them. A loader fills its list and count through LoadRegionSlot0.
// The init calls for passports and MRZ lines then normalise the fields of their templates, guarded
// by a ready flag. The passport call also gathers the distinct String2 values of its templates
// into a name table that closes with VISA_CARD. The reset call empties that table and lets go of
// the passport list.
STATES_LIST_ITEM* g_PassportStates = nullptr;
int g_PassportStateCount = 0;
int g_PassportTemplatesReady = 0;
int g_MRZStateNamesReady = 0;
STATES_LIST_ITEM* g_MRZStates = nullptr;
int g_MRZStateCount = 0;
int g_MRZTemplatesReady = 0;
STATES_LIST_ITEM* g_DVLAStates = nullptr;
int g_DVLAStateCount = 0;
int g_DVLATemplatesReady = 0;

void LoadTemplates_DVLA(int device) {
    // No template of the new list has been chosen yet.
    g_LastDVLATemplate = -1;
    LoadRegionSlot0(kRegionVehicleDocs, device, g_DVLAStates, g_DVLAStateCount, g_DVLATemplatesReady);
}

void LoadTemplates_Passports(int device) {
    // The names come from the passport list, so a new list makes them stale; clearing the flag
    // lets the next BuildMRZStateNames gather them again.
    g_MRZStateNamesReady = 0;
    LoadRegionSlot0(kRegionPassports, device, g_PassportStates, g_PassportStateCount,
                    g_PassportTemplatesReady);
}

void LoadTemplates_MRZlines(int device) {
    LoadRegionSlot0(kRegionMrzLines, device, g_MRZStates, g_MRZStateCount, g_MRZTemplatesReady);
}

CString g_MRZTexts[kMaxMRZTexts] QUINDLE_INIT_ORDER(QUINDLE_ORDER_DOCUMENTS + 2);
CString g_MRZTextCopies[kMaxMRZTexts] QUINDLE_INIT_ORDER(QUINDLE_ORDER_DOCUMENTS + 3);
CString g_MRZStateNames[kMaxMRZStateNames] QUINDLE_INIT_ORDER(QUINDLE_ORDER_DOCUMENTS + 4);
int g_MRZStateNameOwners[kMaxMRZStateNames] = {};
int g_MRZStateNameCount = 0;
int g_LastPassportState = 0;
int g_VisaStateIndex = -2;
CImage g_PassportWorkImage QUINDLE_INIT_ORDER(QUINDLE_ORDER_DOCUMENTS + 5)(1, 1, 8);

namespace {

constexpr const wchar_t* kVisaCardName = L"VISA_CARD";

// A null list or a state without templates is passed over, so this may run before anything is
// loaded.
void normaliseStates(STATES_LIST_ITEM* list, int count) {
    if (!list)
        return;
    for (int s = 0; s < count; ++s)
        if (list[s].Templates)
            for (int t = 0; t < list[s].nTemplates; ++t)
                GlobalIdClass.NormalizeFields(&list[s].Templates[t]);
}

bool holdsName(const CString& name) {
    for (int k = 0; k < g_MRZStateNameCount; ++k)
        if (g_MRZStateNames[k].Compare(name) == 0)
            return true;
    return false;
}

} // namespace

void BuildMRZStateNames() {
    if (g_MRZStateNamesReady)
        return;
    g_MRZStateNamesReady = 1;
    g_MRZStateNameCount = 0;
    // Index of the last passport state, or 0 when the list is empty, so it is not negative.
    g_LastPassportState = g_PassportStateCount > 0 ? g_PassportStateCount - 1 : 0;
    if (g_PassportStateCount > 0 && g_PassportStates) {
        for (int s = 0; s < g_PassportStateCount; ++s) {
            const STATES_LIST_ITEM& state = g_PassportStates[s];
            if (!state.Templates)
                continue;
            for (int t = 0; t < state.nTemplates; ++t) {
                const WCHAR* mrz = state.Templates[t].String2;
                if (!mrz || !mrz[0])
                    continue;
                const CString name(mrz);
                // This test stands before the capacity and duplicate checks, so the state is noted
                // even when its name is not stored again. With several matches the last one wins.
                if (name.Compare(L"VISAC") == 0)
                    g_VisaStateIndex = s;
                // The last place is kept for the end mark.
                if (g_MRZStateNameCount < kMaxMRZStateNames - 1 && !holdsName(name)) {
                    // The name and the index of the first state that carries it share one slot
                    // number, so the two arrays must be filled together.
                    g_MRZStateNames[g_MRZStateNameCount] = name;
                    g_MRZStateNameOwners[g_MRZStateNameCount] = s;
                    ++g_MRZStateNameCount;
                }
            }
        }
    }
    g_MRZStateNames[g_MRZStateNameCount++] = CString(kVisaCardName);
}

int fnQuindle_Init_PassPorts() {
    fnQuindle_Init_AOIs();
    BuildMRZStateNames();
    // The flag is set only once a list exists, so a call made before loading leaves the
    // normalising to a later one.
    if (!g_PassportTemplatesReady && g_PassportStates) {
        g_PassportTemplatesReady = 1;
        normaliseStates(g_PassportStates, g_PassportStateCount);
    }
    return 0;
}

int fnQuindle_Init_MRZlines() {
    fnQuindle_Init_AOIs();
    if (!g_MRZTemplatesReady) {
        g_MRZTemplatesReady = 1;
        normaliseStates(g_MRZStates, g_MRZStateCount);
    }
    return 0;
}

void fnQuindle_ResetPassportTemplates() {
    if (g_MRZStateNamesReady) {
        for (int k = 0; k < g_MRZStateNameCount && k < kMaxMRZStateNames; ++k) {
            g_MRZStateNames[k].Empty();
            g_MRZStateNameOwners[k] = 0;
        }
        g_MRZStateNameCount = 0;
        g_MRZStateNamesReady = 0;
    }
    g_TemplateFile.Cleanup();
    g_PassportStates = nullptr;
    g_PassportStateCount = 0;
}

// Hands out the shared list itself, not a copy, so the pointer must not be kept across a reset.
// The list argument may be null when only the count is wanted.
void fnQuindle_GetPassportTemplates(STATES_LIST_ITEM** list, int& count) {
    if (list)
        *list = g_PassportStates;
    count = g_PassportStateCount;
}
