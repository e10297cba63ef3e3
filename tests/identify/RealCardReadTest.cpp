// A whole card read on the shared card images: the general-cards templates located, the field images
// written and each field read by the real Tesseract through the OCR front. Skipped without
// ../shared/data.
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "CStatesId.h"
#include "identify/IdentifySettings.h"
#include "support/EditDistance.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string cardPath(const std::string& name) {
    return std::string(QUINDLE_SHARED_DATA_DIR) + "/cards/" + name + ".png";
}

// Gives the index by which fnQuindle_Analyse_Field is told the field. The comparison minds upper
// and lower case, so "fName1" must be spelt as in g_fieldNames; an unknown name gives -1.
int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (CString(g_fieldNames[i]).Compare(name) == 0)
            return i;
    return -1;
}

// The card templates, a results folder and a Tesseract working folder of the test's own.
struct CardRead {
    ScratchDir dir;
    STATES_LIST_ITEM* states = nullptr;
    int count = 0;
    // Initialised before the constructor body sets the new folder, so it holds the old one.
    CString savedFolder = g_resultsFolder;
    bool ok = false;
    CardRead() {
        CTemplateFile reader;
        CString version;
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
        // Tesseract is started only once the templates were read and hold exactly one state; a
        // failure at any step leaves ok false.
        ok = reader.ReadTemplateFile(CString(QUINDLE_CARD_TEMPLATES), version, &states, count) &&
             count == 1 && StartTesseractIn(dir);
    }
    ~CardRead() {
        // The OCR is closed while its working folder still exists, since dir is destroyed only
        // after this body. The list's contents are freed before the array that holds them, and
        // GlobalIdClass is then given an empty list so that it keeps no pointer to freed memory.
        fnQuindle_CloseOcr();
        CTemplateMem().FreeStateList(states, count);
        delete[] states;
        GlobalIdClass.SetTemplateList(nullptr, 0);
        fnQuindle_Set_Results_Folder(savedFolder);
        fnQuindle_Init_AOIs();
    }
    std::wstring locate(const std::string& name) {
        CImage card;
        const std::string p = cardPath(name);
        if (!card.ImportFile(CString(p.c_str())))
            return L"(unread)";
        fnQuindle_LocateTemplate(card, states, 0, 1, 0, nullptr, nullptr);
        CString tpl;
        // No match gives an empty name and an unreadable image "(unread)", so a failed comparison
        // shows which of the two happened.
        return fnQuindle_GetLastTemplate(tpl) >= 0 ? std::wstring(tpl.GetString()) : L"";
    }
};

} // namespace

TEST(RealCardReadTest, TheFrontOfTheIdCardReadsItsFields) {
    if (!fs::exists(cardPath("id_card_td1_a_front")))
        GTEST_SKIP() << "no shared card images";
    CardRead read;
    ASSERT_TRUE(read.ok);
    // Must come before the field reads: fnQuindle_Analyse_Field is handed no image and works on
    // what this run left behind.
    ASSERT_EQ(read.locate("id_card_td1_a_front"), L"id_card_td1_a_front");
    struct Case {
        const wchar_t* field;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"LastName", L"Family name"},
        {L"fName1", L"Given names (line 1)"},
        {L"Birthdate", L"Birth date"},
        {L"DocumentNumber", L"DOC. NUMBER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.field).ToUtf8());
        CString text;
        OCR_RES chars[128] = {};
        EXPECT_GT(fnQuindle_Analyse_Field(fieldIndex(c.field), text, chars, 128, CString()), 0);
        text.Trim();
        // Up to two wrong, missing or extra characters pass: "DOC NUMBER" is 1 away from "DOC.
        // NUMBER".
        EXPECT_LE(text_distance::editDistance(std::wstring(text.GetString()), c.text), 2u) << text.ToUtf8();
    }
}

TEST(RealCardReadTest, TheResidencePermitIsNotTakenForTheIdCard) {
    if (!fs::exists(cardPath("rp_card_td1_front")))
        GTEST_SKIP() << "no shared card images";
    CardRead read;
    ASSERT_TRUE(read.ok);
    // An empty name passes as well: finding no template also means the permit was not taken for
    // the ID card.
    EXPECT_NE(read.locate("rp_card_td1_front"), L"id_card_td1_a_front");
}
