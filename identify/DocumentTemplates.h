// The template lists of the passport, machine-readable-zone and vehicle-document roads: read from the
// template files of regions 10, 11 and 9 through the library's template reader, which owns them.
#pragma once

#include "CImage.h"
#include "CString.h"
#include "QuindleTemplates.h"

// Passport states (region 10); null and 0 before a load and after a failed one.
extern STATES_LIST_ITEM* g_PassportStates;
extern int g_PassportStateCount;
// Set once the passport templates are normalised; cleared when a new list is read or the list released.
extern int g_PassportTemplatesReady;
// Set once the MRZ state-name list is built from the passport list; cleared by every passport load.
extern int g_MRZStateNamesReady;
// Machine-readable-zone line states (region 11) and their preparation flag.
extern STATES_LIST_ITEM* g_MRZStates;
extern int g_MRZStateCount;
extern int g_MRZTemplatesReady;
// Vehicle-document states (region 9), one per document kind, and their preparation flag.
extern STATES_LIST_ITEM* g_DVLAStates;
extern int g_DVLAStateCount;
extern int g_DVLATemplatesReady;

// Each reads slot 0 of its region for the device (the path of the device's file-name set) under the
// keys (region, device). A failed read leaves the list null and the count 0. Reading again what the
// reader still holds hands out the same, already prepared list.
void LoadTemplates_DVLA(int device);
void LoadTemplates_Passports(int device);
void LoadTemplates_MRZlines(int device);

// ---- What the passport road prepares from the two lists

// Set once the MRZ state-name list is built; also cleared by fnQuindle_ResetPassportTemplates.
// The MRZ names of the passport templates (the first characters of the zone each stands for), each once,
// with the passport state that gave it first, ended by "VISA_CARD"; 512 names at most.
constexpr int kMaxMRZStateNames = 512;
extern CString g_MRZStateNames[kMaxMRZStateNames];
extern int g_MRZStateNameOwners[kMaxMRZStateNames];
extern int g_MRZStateNameCount;
// The index of the last passport state (0 when there are none): the state of the MRZ-only reads.
extern int g_LastPassportState;
// The passport state owning a template whose MRZ name is exactly "VISAC"; -2 until one is seen, and kept
// when a rebuilt list holds none.
extern int g_VisaStateIndex;
// The texts of the MRZ lines last read (top first), and copies of them that nothing reads back.
constexpr int kMaxMRZTexts = 6;
extern CString g_MRZTexts[kMaxMRZTexts];
extern CString g_MRZTextCopies[kMaxMRZTexts];
// The work image of the passport road: 1 x 1, 8 bits, between runs.
extern CImage g_PassportWorkImage;

// Builds the MRZ state-name list from the passport list, unless it is built already.
void BuildMRZStateNames();
