// The identification settings: defaults, setters and getters of folders, devices, template file names
// per region, slot and device set, bank and database paths.
#include "identify/IdentifySettings.h"

#include "QuindleIdentify.h"
#include "identify/RegionTemplates.h"
#include "state/IdentifyGlobals.h"
#include "state/MedicalCardGlobals.h"
#include "state/OcrFrontState.h"

#include "EntryGuard.h"
#include "InitOrder.h"
#include "Trace.h"
#include "WinPath.h"

#include <array>
#include <cstring>

namespace {

// The five sets of template file names: device 0, 1, 2, 3 and 4 (shared), 5.
constexpr int kDeviceSets = 5;

// Devices 3 and 4 share set 3, so a path stored for one is seen by the other. The -1 for an
// unknown device must be tested before the path table is indexed.
int deviceSet(int device) {
    static constexpr int kSetOfDevice[kDeviceCount] = {0, 1, 2, 3, 3, 4};
    return device >= 0 && device < kDeviceCount ? kSetOfDevice[device] : -1;
}

// Also guards the ID bank calls, whose group numbers index tables of the same size.
bool validRegion(int region) {
    return region >= 0 && region < kRegionCount;
}

// The default file names of slot 0 per region in the four device sets after the generic one; rows 8 and
// 13 to 15 are empty in every set.
struct DeviceSetNames {
    const wchar_t* prefix; // of the region files 0 to 7
    const wchar_t* passports;
};
// Covers sets 1 to 4, so the row for a set is its number minus one.
constexpr DeviceSetNames kDeviceSetNames[kDeviceSets - 1] = {
    {L"Tlks_", L"Tlks_Passports.dat"},
    {L"TulkPass_", L"Tlks_Passports.dat"},
    {L"Tulk72_", L"Tlks_Passports.dat"},
    {L"Mobile_", L"Tlks_Passports.dat"},
};
constexpr const wchar_t* kRegionFileNames[8] = {L"UsaIDs.dat",    L"CanadaIDs.dat",    L"AmericaIDs.dat",
                                                L"EuropeIDs.dat", L"AustraliaIDs.dat", L"AsiaIDs.dat",
                                                L"AfricaIDs.dat", L"GeneralIDs.dat"};

using TemplatePathTable =
    std::array<std::array<std::array<CString, kTemplateSlots>, kRegionCount>, kDeviceSets>;

// Builds the table from literals alone, so it doesn't depend on any other global string having
// been constructed.
TemplatePathTable defaultTemplatePaths() {
    TemplatePathTable t;
    auto& generic = t[0];
    for (int r = 0; r < 8; ++r)
        generic[r][0] = kRegionFileNames[r];
    // Only Europe, region 3, has defaults in slots 1 and 2, and only in the generic set.
    generic[3][1] = L"EuropeSIDs.dat";
    generic[3][2] = L"EuropeBwIDs.dat";
    generic[9][0] = L"DVLA.dat";
    generic[10][0] = L"Passports.dat";
    generic[11][0] = L"MRZlines.dat";
    generic[12][0] = L"Medical.dat";
    for (int set = 1; set < kDeviceSets; ++set) {
        const DeviceSetNames& names = kDeviceSetNames[set - 1];
        // The prefix is joined to the shared file name: set 2 and region 3 give
        // TulkPass_EuropeIDs.dat. Rows 9 to 12 below take whole names without the prefix step.
        for (int r = 0; r < 8; ++r)
            t[set][r][0] = CString(names.prefix) + kRegionFileNames[r];
        t[set][9][0] = L"DVLA.dat";
        t[set][10][0] = names.passports;
        t[set][11][0] = L"MRZlines.dat";
        t[set][12][0] = L"Medical.dat";
    }
    return t;
}

// The position is the group number, so the order matters: group 12 is Medical.bin and group 15
// IDsMarks.bin. An entry put in the middle would move the later groups to other banks.
constexpr const wchar_t* kIdBankFiles[kRegionCount] = {L"UsaIDs.bin",
                                                       L"CanadaIDs.bin",
                                                       L"AmericaIDs.bin",
                                                       L"EuropeIDs.bin",
                                                       L"AustraliaIDs.bin",
                                                       L"AsiaIDs.bin",
                                                       L"AfricaIDs.bin",
                                                       L"",
                                                       L"",
                                                       L"",
                                                       L"",
                                                       L"",
                                                       L"Medical.bin",
                                                       L"Ship.bin",
                                                       L"Invoice_ISR.bin",
                                                       L"IDsMarks.bin"};
// Runs parallel to kIdBankFiles; a group has to keep the same position in both.
constexpr const wchar_t* kIdBankNamesDirs[kRegionCount] = {L"IDs_Names\\Usa\\",
                                                           L"IDs_Names\\Canada\\",
                                                           L"IDs_Names\\America\\",
                                                           L"IDs_Names\\Europe\\",
                                                           L"IDs_Names\\Australia\\",
                                                           L"IDs_Names\\Asia\\",
                                                           L"IDs_Names\\Africa\\",
                                                           L"",
                                                           L"",
                                                           L"",
                                                           L"",
                                                           L"",
                                                           L"IDs_Names\\Medical\\",
                                                           L"IDs_Names\\Ship\\",
                                                           L"IDs_Names\\Invoice_ISR\\",
                                                           L"IDs_Names\\IDsMarks\\"};

// Indexed by device number, not by template set: devices 3 and 4 share their templates but have
// separate texts.
constexpr const wchar_t* kDeviceTraces[kDeviceCount] = {
    L"Normal Scanner Device\n", L"Sorbrel Scanner Device\n",  L"TulkPass Scanner Device\n",
    L"Tulk72 Scanner Device\n", L"Tulk Dbl Scanner Device\n", L"Mobile Device\n"};

} // namespace

// The default path and file-name tables are the ninth of the identification objects.
CString g_resultsFolder QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = L"\\results\\";
// Holds the path of the latest fnQuindle_Set_IDbank_FullName call, whichever group it was for.
CString g_currentIdBankPath QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = L"\\MyBin\\UsaIDs.bin";
// Constructed without text; NamedTablesInit fills it, and the folder table, one initialization
// step later.
CString g_idBankFile[kRegionCount] QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9);
CString g_idBankNamesDir[kRegionCount] QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9);
// This path, the Hebrew one and the medical database move together through
// fnQuindle_Set_RotBank_FullName.
CString g_engRotBankPath QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = L"\\MyBin\\EngRotDB.bin";
CString g_hebRotBankPath QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = L"\\MyBin\\HebRotDB.bin";
CString g_medicalDbPath QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = L"\\MyBin\\MedDB.bin";
// Has a setter of its own and doesn't follow the folder of the rotation banks.
CString g_checksDbPath QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = L"\\MyBin\\ChecksDB.bin";

namespace {

TemplatePathTable g_templatePaths QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = defaultTemplatePaths();

// Fills the two named tables once their strings exist.
struct NamedTablesInit {
    // Runs at step 10, after the strings of step 9. Assigning earlier would write to CString
    // objects that don't exist yet, and their construction would then discard the names.
    NamedTablesInit() {
        for (int i = 0; i < kRegionCount; ++i) {
            g_idBankFile[i] = kIdBankFiles[i];
            g_idBankNamesDir[i] = kIdBankNamesDirs[i];
        }
    }
} g_namedTablesInit QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 10);

} // namespace

// Zeroed before any constructor runs, then set to ones by EnableTableInit at step 2.
BYTE g_idBankEnable[kRegionCount][kIdBankIds] = {};
// Kept apart from g_nConnectedDevice: setting the device changes both, setting the machine type
// changes only this one.
int g_nMachineType = 0;
bool g_bTemplateInMemory = false;
bool g_bSecondDeviceProperty = false;
HARDWARE_STATUS g_hardwareStatus = {0, 0};
int g_europeLanguage[kEuropeStates] = {};

namespace {
// Every id of every group is enabled at load (the bank object's part of loading).
struct EnableTableInit {
    // Filling by bytes gives the value 1 in each element because the elements are single bytes.
    EnableTableInit() { std::memset(g_idBankEnable, 1, sizeof(g_idBankEnable)); }
} g_enableTableInit QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 2);
} // namespace

// Devices 1, 2, 3 and 5 suppress the tilt; device 0 and also device 4 reach the default and keep
// the caller's value.
int DeviceTiltFlag(int tilt) {
    switch (g_nConnectedDevice) {
    case 1:
    case 2:
    case 3:
    case 5:
        return 0;
    default:
        return tilt;
    }
}

void fnQuindle_Set_Results_Folder(CString& folder) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_Results_Folder", [&] {
        g_resultsFolder = folder;
        Trace(L"Set results folder %s\n", g_resultsFolder.GetString());
    });
}

// The machine type takes the number before the range check. A call with 7 therefore sets the type
// to 7 while the connected device, and with it the choice of colour filters, stays as it was.
void fnQuindle_SetConnectedDevice(int device) {
    g_nMachineType = device;
    if (device < 0 || device >= kDeviceCount)
        return;
    g_nConnectedDevice = device;
    Trace(kDeviceTraces[device]);
}

// Leaves the connected device alone. The two aren't interchangeable: fnQuindle_FindID takes its
// tilt from the machine type, fnQuindle_FindID_Mem from the device.
void fnQuindle_SetMachineType(int type) {
    g_nMachineType = type;
}

int fnQuindle_GetMachineType() {
    return g_nMachineType;
}

// Replaces all three slots at once, so an empty path clears its slot instead of keeping the old
// name. Only the table changes; no templates are loaded and the device stays the same.
void fnQuindle_DoSet_IDTemplates_FullName(int region, CString& path0, CString& path1, CString& path2,
                                          int device) {
    QUINDLE_GUARDED_ENTRY_VOID("DoSet_IDTemplates_FullName", [&] {
        const int set = deviceSet(device);
        if (!validRegion(region) || set < 0)
            return;
        auto& slots = g_templatePaths[set][region];
        slots[0] = path0;
        slots[1] = path1;
        slots[2] = path2;
    });
}

void fnQuindle_Set_IDTemplates_FullName(int region, CString& path0, CString& path1, CString& path2,
                                        int device) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_IDTemplates_FullName", [&] {
        // Tested before anything else, so a wrong region leaves the connected device and machine
        // type untouched.
        if (!validRegion(region))
            return;
        // The order counts: the paths are in the table and the device is current before the load
        // begins, so whatever the load reads from either is already new.
        fnQuindle_DoSet_IDTemplates_FullName(region, path0, path1, path2, device);
        fnQuindle_SetConnectedDevice(device);
        LoadRegionTemplates(region, device);
    });
}

void fnQuindle_Get_IDTemplates_FullName(int region, int slot, CString& out, int device) {
    QUINDLE_GUARDED_ENTRY_VOID("Get_IDTemplates_FullName", [&] {
        const int set = deviceSet(device);
        if (!validRegion(region) || slot < 0 || slot >= kTemplateSlots || set < 0) {
            // A wrong argument empties the output, whereas the ID bank getters leave the caller's
            // string unchanged.
            out.Empty();
            return;
        }
        out = g_templatePaths[set][region][slot];
    });
}

// Changes two things, the group's own entry and the current bank path. Setting paths for several
// groups in a row leaves the last one current.
void fnQuindle_Set_IDbank_FullName(int group, CString& path) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_IDbank_FullName", [&] {
        if (!validRegion(group))
            return;
        g_currentIdBankPath = path;
        g_idBankFile[group] = path;
    });
}

void fnQuindle_Get_IDbank_FullName(int group, CString& path) {
    QUINDLE_GUARDED_ENTRY_VOID("Get_IDbank_FullName", [&] {
        // For an invalid group the caller's string keeps its old text, so a caller that must tell
        // the cases apart should clear it first.
        if (validRegion(group))
            path = g_idBankFile[group];
    });
}

// The folder is stored as given, with no separator added; the defaults end in a backslash.
void fnQuindle_Set_IDbank_NamesDir(int group, CString& folder) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_IDbank_NamesDir", [&] {
        if (validRegion(group))
            g_idBankNamesDir[group] = folder;
    });
}

void fnQuindle_Get_IDbank_NamesDir(int group, CString& folder) {
    QUINDLE_GUARDED_ENTRY_VOID("Get_IDbank_NamesDir", [&] {
        if (validRegion(group))
            folder = g_idBankNamesDir[group];
    });
}

// Out-of-range numbers are ignored without notice. The switch lasts only in memory: nothing here
// writes it to the bank file.
void fnQuindle_Set_IDbank_EnableState(int group, int id, bool enable) {
    if (validRegion(group) && id >= 0 && id < kIdBankIds)
        g_idBankEnable[group][id] = enable ? 1 : 0;
}

// False covers both a disabled id and numbers outside the table. The range tests come first so
// that the table is never read out of bounds.
bool fnQuindle_Get_IDbank_EnableState(int group, int id) {
    return validRegion(group) && id >= 0 && id < kIdBankIds && g_idBankEnable[group][id] != 0;
}

// Only drive and folder of the path are used, its file name is dropped, and the three databases
// get their fixed names in that folder.
void fnQuindle_Set_RotBank_FullName(CString& path) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_RotBank_FullName", [&] {
        const CWinPath parts(path);
        // The file names are appended directly, so the folder part has to bring its closing
        // separator.
        const CString folder = parts.GetDrive() + parts.GetDir();
        g_engRotBankPath = folder + L"EngRotDB.bin";
        g_hebRotBankPath = folder + L"HebRotDB.bin";
        g_medicalDbPath = folder + L"MedDB.bin";
    });
}

void fnQuindle_Get_RotBank_FullName(CString& out, int& language) {
    QUINDLE_GUARDED_ENTRY_VOID("Get_RotBank_FullName", [&] {
        // English is the default answer; the test below replaces language and path together, so
        // they always name the same bank.
        language = kOcrLangEnglish;
        out = g_engRotBankPath;
        // Either condition is enough: OCR type 3 selects the Hebrew bank even if the document
        // language is another.
        if (fnQuindle_GetOcrType() == 3 || g_nDocLanguage == kOcrLangHebrew) {
            language = kOcrLangHebrew;
            out = g_hebRotBankPath;
        }
    });
}

void fnQuindle_Set_ChecksBank_FullName(CString& path) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_ChecksBank_FullName", [&] { g_checksDbPath = path; });
}

void fnQuindle_SetLogicalOrder(bool on) {
    g_bLogicalOrder = on;
}

void fnQuindle_SetDeviceProperties(bool inMemory, bool second) {
    g_bTemplateInMemory = inMemory;
    g_bSecondDeviceProperty = second;
}

void fnQuindle_FillHardwareStatus() {
    // The status is filled once; later calls return here and keep what is stored until the filled
    // mark is cleared.
    if (g_hardwareStatus.filled)
        return;
    g_hardwareStatus.status = 0;
    g_hardwareStatus.filled = 1;
}

// Translates a state index into a language through g_europeLanguage. An index outside the table
// leaves the selected language as it is.
void fnQuindle_SelectEuropeLanguage(int state) {
    if (state >= 0 && state < kEuropeStates)
        fnQuindle_SelectOcrLanguage(g_europeLanguage[state]);
}

float fnQuindle_GetIdFineAngle() {
    return g_fIdFineAngle;
}

bool fnQuindle_MedicalNeedScaleDown() {
    return g_bMedicalImageZoomed;
}
