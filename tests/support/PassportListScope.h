// The passport list of a template description loaded from a scratch folder for one test, with
// Tesseract reading and the results folder in the scratch folder; all put back when it goes.
#pragma once

#include "CContours.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "documents/PassportGlobals.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "support/DescribedTemplateFile.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"
#include "support/TraceLog.h"

#include "CImage.h"

#include <string>

struct PassportList {
    ScratchDir dir;
    CString saved, savedFolder = g_resultsFolder;
    bool ok = false;
    // description: the text of a passport template description (three states, as the tests' own).
    explicit PassportList(const std::string& description) {
        fnQuindle_Get_IDTemplates_FullName(10, 0, saved, 0);
        if (!described_templates::writeText(description, dir.path("Passports.dat")))
            return;
        CString empty, passports = dir.path("Passports.dat");
        fnQuindle_ResetPassportTemplates();
        fnQuindle_DoSet_IDTemplates_FullName(10, passports, empty, empty, 0);
        LoadTemplates_Passports(0);
        fnQuindle_Init_PassPorts();
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
        ok = g_PassportStateCount == 3 && StartTesseractIn(dir);
    }
    ~PassportList() {
        fnQuindle_CloseOcr();
        fnQuindle_Set_Results_Folder(savedFolder);
        fnQuindle_Init_AOIs();
        fnQuindle_SetGroupNo_stateNum(0, 0);
        GlobalIdClass.SetTemplateList(nullptr, 0);
        fnQuindle_ResetPassportTemplates();
        CString empty;
        fnQuindle_DoSet_IDTemplates_FullName(10, saved, empty, empty, 0);
        mainContours.ReInitializMem(CContours::kDefaultSpots, CContours::kDefaultChains);
    }
    PassportList(const PassportList&) = delete;
    PassportList& operator=(const PassportList&) = delete;
    // The page through the passport search; the trace of the run.
    std::string locate(CImage& page) {
        TraceLog log;
        fnQuindle_SetGroupNo_stateNum(10, -1);
        g_docState = -1;
        fnQuindle_LocateTemplate4Pasport(page, g_PassportStates, 0, 0, 0, nullptr, nullptr);
        return log.text;
    }
};
