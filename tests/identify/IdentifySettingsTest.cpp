// The identification settings: template file names per region, slot and device set, the connected
// device and its tilt rule, folders, bank and database paths and the small getters.
#include "identify/IdentifySettings.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "state/IdentifyGlobals.h"
#include "state/MedicalCardGlobals.h"
#include "state/OcrFrontState.h"

#include "contours/TraceCapture.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

namespace {

// out starts as "stale", so an empty result shows that the getter cleared it and did not merely
// leave it alone.
CString templateName(int region, int slot, int device) {
    CString out(L"stale");
    fnQuindle_Get_IDTemplates_FullName(region, slot, out, device);
    return out;
}

// Keeps the paths of one region in one device set, and the device settings, across a test.
class SettingsScope {
public:
    // The defaults suit tests that change only the device settings: region 0 of device set 0 is
    // then saved and put back unchanged. All three slots are read because the setter writes the
    // three at once.
    explicit SettingsScope(int region = 0, int device = 0) : m_region(region), m_device(device) {
        for (int s = 0; s < 3; ++s)
            m_paths[s] = templateName(region, s, device);
        m_device0 = g_nConnectedDevice;
        m_machine = g_nMachineType;
    }
    ~SettingsScope() {
        fnQuindle_DoSet_IDTemplates_FullName(m_region, m_paths[0], m_paths[1], m_paths[2], m_device);
        // Written straight to the globals, since fnQuindle_SetConnectedDevice writes a trace and
        // keeps the old code for a number it does not know. The two are saved apart because they
        // can differ: device 7 gives machine type 7 but leaves the code as it was.
        g_nConnectedDevice = m_device0;
        g_nMachineType = m_machine;
    }

private:
    int m_region, m_device;
    CString m_paths[3];
    int m_device0, m_machine;
};

} // namespace

TEST(IdentifySettingsTest, TemplateFileNamesAtLoad) {
    // Nothing is set here, so these are the load-time names only as long as the tests that change
    // them put them back, as SettingsScope does.
    struct Case {
        int region, slot, device;
        const wchar_t* name;
    } cases[] = {
        {0, 0, 0, L"UsaIDs.dat"},
        {3, 0, 0, L"EuropeIDs.dat"},
        {3, 1, 0, L"EuropeSIDs.dat"},
        {3, 2, 0, L"EuropeBwIDs.dat"},
        {3, 1, 3, L""}, // the device sets fill slot 0 only
        {3, 1, 4, L""},
        {7, 0, 0, L"GeneralIDs.dat"},
        {0, 0, 1, L"Tlks_UsaIDs.dat"},
        {2, 0, 2, L"TulkPass_AmericaIDs.dat"},
        {0, 0, 3, L"Tulk72_UsaIDs.dat"},
        {6, 0, 4, L"Tulk72_AfricaIDs.dat"},
        {4, 0, 5, L"Mobile_AustraliaIDs.dat"},
        {9, 0, 0, L"DVLA.dat"},
        {9, 0, 5, L"DVLA.dat"},
        {10, 0, 0, L"Passports.dat"},
        {10, 0, 2, L"Tlks_Passports.dat"},
        {11, 0, 4, L"MRZlines.dat"},
        {12, 0, 1, L"Medical.dat"},
        {8, 0, 0, L""},
        {13, 0, 0, L""},
        {15, 0, 5, L""},
        {0, 1, 0, L""},
        // Out of range: empty, whatever out held.
        {16, 0, 0, L""},
        {-1, 0, 0, L""},
        {0, 3, 0, L""},
        {0, -1, 0, L""},
        {0, 0, 6, L""},
        {0, 0, -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.region) + "/" + std::to_string(c.slot) + "/" +
                     std::to_string(c.device));
        EXPECT_EQ(templateName(c.region, c.slot, c.device), CString(c.name));
    }
}

TEST(IdentifySettingsTest, Devices3And4ShareOneSetOfNames) {
    // Saving through device 4 covers device 3 as well, because the two read the same names.
    SettingsScope scope(1, 4);
    CString a(L"/cards/a.dat"), b(L"/cards/b.dat"), c(L"");
    // Stored under 4 and read back under 3. Slot 1, empty at load in these sets, can be filled
    // too, while device set 0 must keep its own name.
    fnQuindle_DoSet_IDTemplates_FullName(1, a, b, c, 4);
    EXPECT_EQ(templateName(1, 0, 3), a);
    EXPECT_EQ(templateName(1, 1, 3), b);
    EXPECT_EQ(templateName(1, 1, 4), b);
    EXPECT_EQ(templateName(1, 0, 0), CString(L"CanadaIDs.dat"));
    // Another region or device is ignored.
    fnQuindle_DoSet_IDTemplates_FullName(16, b, b, b, 4);
    fnQuindle_DoSet_IDTemplates_FullName(1, b, b, b, 6);
    EXPECT_EQ(templateName(1, 0, 4), a);
}

TEST(IdentifySettingsTest, ConnectedDevice) {
    SettingsScope scope;
    struct Step {
        int device;
        int machine, code;
        const char* trace;
    } steps[] = {
        {3, 3, 3, "Tulk72 Scanner Device\n"},
        {7, 7, 3, nullptr},
        {0, 0, 0, "Normal Scanner Device\n"},
        {1, 1, 1, "Sorbrel Scanner Device\n"},
        {-2, -2, 1, nullptr},
        {5, 5, 5, "Mobile Device\n"},
        {4, 4, 4, "Tulk Dbl Scanner Device\n"},
        {2, 2, 2, "TulkPass Scanner Device\n"},
    };
    // The steps must run in this order. Devices 0 to 5 set both values, while 7 and -2 set the
    // machine type only and write no trace, so the code expected for them is the one left by the
    // step before: 3 for device 7, 1 for device -2.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.device);
        TraceCapture trace;
        fnQuindle_SetConnectedDevice(s.device);
        EXPECT_EQ(fnQuindle_GetMachineType(), s.machine);
        EXPECT_EQ(g_nConnectedDevice, s.code);
        EXPECT_EQ(trace.text(), s.trace ? s.trace : "");
    }
    fnQuindle_SetMachineType(11);
    EXPECT_EQ(fnQuindle_GetMachineType(), 11);
    // Still 2 from the last step: fnQuindle_SetMachineType changes the machine type alone.
    EXPECT_EQ(g_nConnectedDevice, 2);
}

TEST(IdentifySettingsTest, TiltCorrectionIsOffForTheDevicesWhoseImagesComeStraight) {
    SettingsScope scope;
    const int expected[6] = {1, 0, 0, 0, 1, 0};
    for (int device = 0; device < 6; ++device) {
        SCOPED_TRACE(device);
        g_nConnectedDevice = device;
        // Only devices 0 and 4 let a requested correction through; a flag of 0 stays 0 for each of
        // the six.
        EXPECT_EQ(DeviceTiltFlag(1), expected[device]);
        EXPECT_EQ(DeviceTiltFlag(0), 0);
    }
}

TEST(IdentifySettingsTest, ResultsFolder) {
    const CString old = g_resultsFolder;
    // The load-time folder, so a test that runs earlier in the process and sets another one has to
    // put this one back.
    EXPECT_EQ(old, CString(L"\\results\\"));
    TraceCapture trace;
    CString folder(L"/tmp/out/");
    fnQuindle_Set_Results_Folder(folder);
    EXPECT_EQ(g_resultsFolder, folder);
    EXPECT_EQ(trace.text(), "Set results folder /tmp/out/\n");
    g_resultsFolder = old;
}

TEST(IdentifySettingsTest, IdBanksPerGroup) {
    struct Case {
        int group;
        const wchar_t* file;
        const wchar_t* folder;
    } defaults[] = {
        {0, L"UsaIDs.bin", L"IDs_Names\\Usa\\"},
        {6, L"AfricaIDs.bin", L"IDs_Names\\Africa\\"},
        {7, L"", L""},
        {11, L"", L""},
        {14, L"Invoice_ISR.bin", L"IDs_Names\\Invoice_ISR\\"},
        {15, L"IDsMarks.bin", L"IDs_Names\\IDsMarks\\"},
    };
    for (const Case& c : defaults) {
        SCOPED_TRACE(c.group);
        CString file, folder;
        fnQuindle_Get_IDbank_FullName(c.group, file);
        fnQuindle_Get_IDbank_NamesDir(c.group, folder);
        EXPECT_EQ(file, CString(c.file));
        EXPECT_EQ(folder, CString(c.folder));
    }
    // The current bank's load-time name, as long as no other suite's reader has set a bank in this process.
    if (testing::UnitTest::GetInstance()->test_suite_to_run_count() == 1)
        EXPECT_EQ(g_currentIdBankPath, CString(L"\\MyBin\\UsaIDs.bin"));

    // Storing a bank path changes two globals, the group's entry and the current bank, so both are
    // saved along with the names folder.
    const CString oldFile = g_idBankFile[5], oldFolder = g_idBankNamesDir[5],
                  oldCurrent = g_currentIdBankPath;
    CString bank(L"/banks/Asia.bin"), names(L"/samples/asia/");
    fnQuindle_Set_IDbank_FullName(5, bank);
    fnQuindle_Set_IDbank_NamesDir(5, names);
    CString out;
    fnQuindle_Get_IDbank_FullName(5, out);
    EXPECT_EQ(out, bank);
    EXPECT_EQ(g_currentIdBankPath, bank);
    fnQuindle_Get_IDbank_NamesDir(5, out);
    EXPECT_EQ(out, names);
    // Groups out of range: nothing stored, outputs as they were.
    CString other(L"/other.bin");
    fnQuindle_Set_IDbank_FullName(16, other);
    fnQuindle_Set_IDbank_FullName(-1, other);
    EXPECT_EQ(g_currentIdBankPath, bank);
    // fnQuindle_Get_IDTemplates_FullName empties its output for a bad index, but these getters
    // leave it alone, so a caller that reuses a string sees its earlier content.
    out = L"kept";
    fnQuindle_Get_IDbank_FullName(16, out);
    fnQuindle_Get_IDbank_NamesDir(-3, out);
    EXPECT_EQ(out, CString(L"kept"));
    g_idBankFile[5] = oldFile;
    g_idBankNamesDir[5] = oldFolder;
    g_currentIdBankPath = oldCurrent;

    EXPECT_TRUE(fnQuindle_Get_IDbank_EnableState(15, 299));
    // 15 and 299 are the last group and entry accepted. The flag is on at load and is switched
    // back on after the check.
    fnQuindle_Set_IDbank_EnableState(15, 299, false);
    EXPECT_FALSE(fnQuindle_Get_IDbank_EnableState(15, 299));
    fnQuindle_Set_IDbank_EnableState(15, 299, true);
    fnQuindle_Set_IDbank_EnableState(16, 0, false);
    fnQuindle_Set_IDbank_EnableState(0, 300, false);
    // Out of range, a write is dropped and a read answers false, so false alone does not tell a
    // disabled entry from one that does not exist.
    EXPECT_FALSE(fnQuindle_Get_IDbank_EnableState(16, 0));
    EXPECT_FALSE(fnQuindle_Get_IDbank_EnableState(0, 300));
    EXPECT_FALSE(fnQuindle_Get_IDbank_EnableState(0, -1));
    EXPECT_TRUE(fnQuindle_Get_IDbank_EnableState(0, 0));
}

TEST(IdentifySettingsTest, RotationBanksFollowTheEngineAndTheDocumentLanguage) {
    const CString eng = g_engRotBankPath, heb = g_hebRotBankPath, med = g_medicalDbPath;
    const int docLanguage = g_nDocLanguage, engine = g_nOcrType;
    EXPECT_EQ(eng, CString(L"\\MyBin\\EngRotDB.bin"));
    EXPECT_EQ(heb, CString(L"\\MyBin\\HebRotDB.bin"));
    EXPECT_EQ(g_checksDbPath, CString(L"\\MyBin\\ChecksDB.bin"));

    CString path(L"D:\\Banks\\Rot\\any.bin");
    // Only the folder is taken from the path: any.bin is dropped and three fixed file names are
    // joined to what is left. Three globals change, so three are put back at the end.
    fnQuindle_Set_RotBank_FullName(path);
    EXPECT_EQ(g_engRotBankPath, CString(L"D:\\Banks\\Rot\\EngRotDB.bin"));
    EXPECT_EQ(g_hebRotBankPath, CString(L"D:\\Banks\\Rot\\HebRotDB.bin"));
    EXPECT_EQ(g_medicalDbPath, CString(L"D:\\Banks\\Rot\\MedDB.bin"));

    struct Case {
        int engine, docLanguage;
        int language;
        const wchar_t* bank;
    } cases[] = {
        {0, 0, 0, L"D:\\Banks\\Rot\\EngRotDB.bin"},
        {0, 26, 26, L"D:\\Banks\\Rot\\HebRotDB.bin"},
        {3, 0, 26, L"D:\\Banks\\Rot\\HebRotDB.bin"},
        {6, 25, 0, L"D:\\Banks\\Rot\\EngRotDB.bin"},
    };
    // Engine 3 gives language 26 even for document language 0, engine 0 follows the document
    // language in both its rows, and engine 6 with 25 gives 0. The bank goes with the language: 26
    // picks HebRotDB.bin, 0 picks EngRotDB.bin.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.engine) + "/" + std::to_string(c.docLanguage));
        g_nOcrType = c.engine;
        fnQuindle_SelectDocLanguage(c.docLanguage);
        CString out;
        // Starts at a value no case expects, so that a 0 must have been written by the call.
        int language = -1;
        fnQuindle_Get_RotBank_FullName(out, language);
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(out, CString(c.bank));
    }
    g_engRotBankPath = eng;
    g_hebRotBankPath = heb;
    g_medicalDbPath = med;
    g_nDocLanguage = docLanguage;
    g_nOcrType = engine;

    const CString checks = g_checksDbPath;
    CString micr(L"/db/micr.bin");
    // Unlike the rotation bank path, this one is stored whole, file name included.
    fnQuindle_Set_ChecksBank_FullName(micr);
    EXPECT_EQ(g_checksDbPath, micr);
    g_checksDbPath = checks;
}

TEST(IdentifySettingsTest, SmallSettingsAndGetters) {
    // The two flags are given opposite values, both ways round, which shows that each argument
    // reaches its own global. The last call leaves both false for the tests that follow.
    fnQuindle_SetDeviceProperties(true, false);
    EXPECT_TRUE(g_bTemplateInMemory);
    EXPECT_FALSE(g_bSecondDeviceProperty);
    fnQuindle_SetDeviceProperties(false, true);
    EXPECT_FALSE(g_bTemplateInMemory);
    EXPECT_TRUE(g_bSecondDeviceProperty);
    fnQuindle_SetDeviceProperties(false, false);

    fnQuindle_SetLogicalOrder(true);
    EXPECT_TRUE(g_bLogicalOrder);
    fnQuindle_SetLogicalOrder(false);

    // The record must still be unfilled here, so no earlier test in the process may leave it
    // filled; the reset to zeros below lets this test run again.
    EXPECT_EQ(g_hardwareStatus.filled, 0);
    g_hardwareStatus.status = 9;
    fnQuindle_FillHardwareStatus();
    EXPECT_EQ(g_hardwareStatus.status, 0);
    EXPECT_EQ(g_hardwareStatus.filled, 1);
    g_hardwareStatus.status = 4;
    fnQuindle_FillHardwareStatus(); // filled once only
    EXPECT_EQ(g_hardwareStatus.status, 4);
    g_hardwareStatus = {0, 0};

    const float angle = g_fIdFineAngle;
    g_fIdFineAngle = 0.0175f;
    EXPECT_EQ(fnQuindle_GetIdFineAngle(), 0.0175f);
    g_fIdFineAngle = angle;
    const bool zoomed = g_bMedicalImageZoomed;
    for (bool z : {false, true}) {
        g_bMedicalImageZoomed = z;
        EXPECT_EQ(fnQuindle_MedicalNeedScaleDown(), z);
    }
    g_bMedicalImageZoomed = zoomed;

    const int lang = g_nOcrLang[0];
    // 49 is the last index accepted; 50 and -1 leave g_nOcrLang[0] at the 7 selected here.
    g_europeLanguage[49] = 7;
    fnQuindle_SelectEuropeLanguage(49);
    EXPECT_EQ(g_nOcrLang[0], 7);
    fnQuindle_SelectEuropeLanguage(50);
    fnQuindle_SelectEuropeLanguage(-1);
    EXPECT_EQ(g_nOcrLang[0], 7);
    // Cleared before the loop, which expects zero in the whole table.
    g_europeLanguage[49] = 0;
    for (int state = 0; state < kEuropeStates; ++state)
        EXPECT_EQ(g_europeLanguage[state], 0);
    g_nOcrLang[0] = lang;
}
