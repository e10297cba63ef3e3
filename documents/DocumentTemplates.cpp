// Loading the passport, MRZ-line and vehicle-document template lists.
#include "documents/DocumentTemplates.h"

#include "identify/RegionTemplates.h"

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
    LoadRegionSlot0(kRegionVehicleDocs, device, g_DVLAStates, g_DVLAStateCount, g_DVLATemplatesReady);
}

void LoadTemplates_Passports(int device) {
    g_MRZStateNamesReady = 0;
    LoadRegionSlot0(kRegionPassports, device, g_PassportStates, g_PassportStateCount,
                    g_PassportTemplatesReady);
}

void LoadTemplates_MRZlines(int device) {
    LoadRegionSlot0(kRegionMrzLines, device, g_MRZStates, g_MRZStateCount, g_MRZTemplatesReady);
}
