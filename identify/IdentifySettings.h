// The identification pipeline's settings as the library's own code reads them: folders, template, bank
// and database paths, the machine type and device properties, and the device rule for tilt correction.
#pragma once

#include "CString.h"
#include "WinTypes.h"

constexpr int kRegionCount = 16;
// The regions whose templates are loaded apart from the others.
constexpr int kRegionEurope = 3;
constexpr int kRegionVehicleDocs = 9;
constexpr int kRegionPassports = 10;
constexpr int kRegionMrzLines = 11;
constexpr int kRegionMedical = 12;
constexpr int kTemplateSlots = 3;
constexpr int kDeviceCount = 6;
constexpr int kIdBankIds = 300;
constexpr int kEuropeStates = 50;

// The results folder: prefix of every field image written ("\results\" at load).
extern CString g_resultsFolder;
// The current ID bank path ("\MyBin\UsaIDs.bin"), and per document group the bank file and the folder
// of its sample images.
extern CString g_currentIdBankPath;
extern CString g_idBankFile[kRegionCount];
extern CString g_idBankNamesDir[kRegionCount];
// Non-zero: the id of the group takes part in the bank comparison; all 1 at load.
extern BYTE g_idBankEnable[kRegionCount][kIdBankIds];
// Rotation banks, medical-card database and check (magnetic-ink) database.
extern CString g_engRotBankPath;
extern CString g_hebRotBankPath;
extern CString g_medicalDbPath;
extern CString g_checksDbPath;
// The machine type of fnQuindle_SetConnectedDevice and fnQuindle_SetMachineType; 0 at load.
extern int g_nMachineType;
// fnQuindle_SetDeviceProperties: the location run works on a rescaled copy of the state; the second
// property is kept only. Both false at load.
extern bool g_bTemplateInMemory;
extern bool g_bSecondDeviceProperty;
// The hardware status record: status and whether it was filled; 0, 0 at load.
struct HARDWARE_STATUS {
    INT32 status;
    INT32 filled;
};
extern HARDWARE_STATUS g_hardwareStatus;
// One OCR language per Europe state, chosen by fnQuindle_SelectEuropeLanguage; all 0 (English) at load.
extern int g_europeLanguage[kEuropeStates];

// The tilt flag of a location or detection run as the device allows it: 0 for the devices 1, 2, 3 and 5
// (their images come straight), the flag itself for devices 0 and 4.
int DeviceTiltFlag(int tilt);
