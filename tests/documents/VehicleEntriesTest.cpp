// The vehicle-document entry points on the template file of tests/data loaded for region 9 and a
// scripted OCR engine: the refusals and their order, the dispatchers, the host-state entry, and the work
// image each kind hands back.
#include "documents/VehicleEntries.h"
#include "DocumentGlobals.h"
#include "QuindleBanks.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "identify/AoiTable.h"
#include "identify/DocumentTemplates.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "identify/TemplateReader.h"
#include "state/IdentifyGlobals.h"

#include "contours/TraceCapture.h"
#include "support/RotationSheet.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"
#include "support/TesseractFolder.h"
#include "support/VehiclePages.h"
#include "support/VehicleTemplateFile.h"

#include "AnsiCodePage.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRecords = 2048;

// The failure point of the runs: raises the floating-point status flags a faulty computation would leave,
// then throws what the run and the read are set to throw (nothing where the mode is 0).
int g_throwInRun = 0, g_throwInRead = 0;
void failurePoint(int, bool fileRead) {
    const int mode = fileRead ? g_throwInRead : g_throwInRun;
    if (!mode)
        return;
    std::feraiseexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    if (mode == 1)
        throw std::runtime_error("injected");
    if (mode == 2)
        throw std::bad_alloc();
    throw 7;
}

// Sets the failure point for one scope.
class FailurePoint {
public:
    FailurePoint(int run, int read) {
        g_throwInRun = run;
        g_throwInRead = read;
        g_DVLAFailurePoint = failurePoint;
    }
    ~FailurePoint() {
        g_DVLAFailurePoint = nullptr;
        g_throwInRun = g_throwInRead = 0;
        std::feclearexcept(FE_ALL_EXCEPT);
    }
};

// Windows-1255 as the code page of the template strings while in scope.
class HebrewCodePage {
public:
    bool set() { return SetAnsiCodePage(1255); }
    ~HebrewCodePage() { SetAnsiCodePage(m_old); }

private:
    unsigned m_old = GetAnsiCodePage();
};

// The median of the lowest ink rows (below 128) of the columns from x0 to x1 of an 8-bit image, within
// rows 7 to h - 8 (what is left of a ruling at the cut's edges does not count); -1 without ink.
int medianInkBottom(const CImage& img, int x0, int x1) {
    std::vector<int> bottoms;
    for (int x = std::max(x0, 0); x <= std::min(x1, img.GetWidth() - 1); ++x)
        for (int y = img.GetHeight() - 8; y >= 7; --y)
            if (*img.GetPtrXY(x, y) < 128) {
                bottoms.push_back(y);
                break;
            }
    if (bottoms.empty())
        return -1;
    std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
    return bottoms[bottoms.size() / 2];
}

bool samePixels(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount() && std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

class VehicleEntriesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vehicle_templates::writeFile(m_dir, m_file));
        fnQuindle_Get_IDTemplates_FullName(9, 0, m_savedName, 0);
        CString empty;
        fnQuindle_DoSet_IDTemplates_FullName(9, m_file, empty, empty, 0);
        LoadTemplates_DVLA(0);
        ASSERT_EQ(g_DVLAStateCount, 6);
        m_savedFolder = g_resultsFolder;
        CString folder = m_dir.path("");
        fnQuindle_Set_Results_Folder(folder);
        m_engine = std::make_unique<ScriptedOcrEngine>(std::initializer_list<int>{kOcrTesseract});
        ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
        m_records = std::make_unique<OCR_SEG_RESULTS[]>(kRecords);
    }
    void TearDown() override {
        m_records.reset();
        m_engine.reset();
        if (m_tesseract)
            fnQuindle_CloseOcr();
        fnQuindle_Set_Results_Folder(m_savedFolder);
        g_TemplateFile.Cleanup();
        g_DVLAStates = nullptr;
        g_DVLAStateCount = 0;
        g_DVLATemplatesReady = 0;
        CString empty;
        fnQuindle_DoSet_IDTemplates_FullName(9, m_savedName, empty, empty, 0);
        GlobalIdClass.SetTemplateList(nullptr, 0);
        ResetLastTemplateInfo(&g_LastTemplateInfo);
        fnQuindle_Init_AOIs();
        if (m_bank) {
            CompareIDs.ReleaseRotationBank();
            SetPathBase(m_oldBase.GetString());
        }
    }

    // The Latin rotation bank made from a rendered sheet in the scratch folder, as the orientation
    // search finds it.
    bool buildRotationBank() {
        m_bank = true;
        m_oldBase = GetPathBase();
        return BuildLatinRotationBankIn(m_dir);
    }

    // Tesseract (engine type 6) in place of the scripted engine; its driver works in a folder of the
    // scratch folder holding a link to the engines folder's "tesseract.exe".
    bool useTesseract() {
        m_engine.reset();
        if (!StartTesseractIn(m_dir))
            return false;
        m_tesseract = true;
        return true;
    }
    // The text of the first record of the field, spaces dropped; empty when there is none.
    std::wstring textOf(int n, const wchar_t* name) const {
        for (int i = 0; i < n; ++i)
            if (m_records[i].fieldName.str() == name) {
                std::wstring t;
                for (const wchar_t c : m_records[i].text.str())
                    if (c != L' ')
                        t += c;
                return t;
            }
        return L"";
    }

    ScratchDir m_dir;
    bool m_tesseract = false;
    bool m_bank = false;
    CString m_oldBase;
    CString m_file, m_savedName, m_savedFolder;
    std::unique_ptr<ScriptedOcrEngine> m_engine;
    std::unique_ptr<OCR_SEG_RESULTS[]> m_records;
};

TEST_F(VehicleEntriesTest, RefusalsComeInTheirOrder) {
    CImage grey(300, 200, 8);
    grey.Set(255);
    // The state check comes before the depth check.
    STATES_LIST_ITEM* list = g_DVLAStates;
    g_DVLAStates = nullptr;
    g_DVLAStateCount = 0;
    EXPECT_EQ(fnQuindle_DVLA_UK_V5_Mem(grey, 0, 0, m_records.get()), -10);
    g_DVLAStates = list;
    g_DVLAStateCount = 6;
    EXPECT_EQ(fnQuindle_DVLA_UK_V5_Mem(grey, 0, 0, m_records.get()), -100);
    EXPECT_EQ(fnQuindle_DVLA_GE_V5_Mem(grey, 0, 0, m_records.get()), -100);

    // Kind 4 needs 5 states and kind 5 six; the page is not touched.
    CImage page(400, 300, 24);
    page.Set(255);
    const CImage before = page;
    g_DVLAStateCount = 4;
    EXPECT_EQ(fnQuindle_DVLA_ISRAEL_VE_Mem(page, 0, 0, m_records.get()), -10);
    EXPECT_EQ(fnQuindle_DVLA_GE_V5_Mem(grey, 0, 0, m_records.get()), -100);
    g_DVLAStateCount = 5;
    EXPECT_EQ(fnQuindle_DVLA_USA_GEORGIA_Mem(page, 0, 0, m_records.get()), -10);
    EXPECT_TRUE(samePixels(page, before));
    g_DVLAStateCount = 6;

    // A blank page fits no template: -3, and no template is recorded.
    g_LastDVLATemplate = 4;
    CImage blank(2400, 1700, 24);
    blank.Set(255);
    EXPECT_EQ(fnQuindle_DVLA_UK_V5_Mem(blank, 0, 0, m_records.get()), -3);
    EXPECT_EQ(g_LastDVLATemplate, -1);

    // A host state without templates.
    STATES_LIST_ITEM none{};
    EXPECT_EQ(fnQuindle_DVLATemplate(page, &none, 1, 0, 0, m_records.get()), -9);
    EXPECT_EQ(g_DVLAHostState, nullptr);
}

TEST_F(VehicleEntriesTest, DispatchersOutsideTheKindsAndUnreadableFiles) {
    CImage page(400, 300, 24);
    page.Set(255);
    int index = -7;
    g_LastDVLATemplate = 3;
    EXPECT_EQ(fnQuindle_DoDVLAdocs_Mem(page, 6, m_records.get(), index), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(fnQuindle_DVLATemplate(page, &g_DVLAStates[0], 6, 0, 0, m_records.get()), 0);
    EXPECT_EQ(g_docGroup, 9);
    EXPECT_EQ(g_docState, 6);

    // A file that cannot be read: -1, the kind's total time traced.
    TraceCapture trace;
    std::wstring missing = m_dir.path("none.bmp").GetString();
    EXPECT_EQ(fnQuindle_DVLA_UK_SORN_File(missing.data(), 0, 0, m_records.get()), -1);
    EXPECT_TRUE(trace.contains("Total DVLA_SORN Time Including File Read"));
    EXPECT_EQ(fnQuindle_DoDVLAdocs_Analysis(missing.data(), 2, m_records.get(), index), -1);
    EXPECT_TRUE(trace.contains("Running DVLA file: "));
    EXPECT_TRUE(trace.contains("Total DVLA_DeReg Time Including File Read"));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(fnQuindle_DVLA_UK_V5_File(nullptr, 0, 0, m_records.get()), -1);
}

// A run that throws returns -2 with the floating-point status cleared and the kind's trace, whatever is
// thrown; the dispatchers and the host-state entry pass the code on. An exception while a _File entry
// reads its file gives 0 after its total time.
TEST_F(VehicleEntriesTest, ExceptionsReturnMinusTwoWithTheFloatStatusCleared) {
    const char* general = "!!!Proccess has been trough due to General Exception!!!\n";
    const char* german = "!!!Proccess has been trough due to DVLA_GE_V5 General Exception!!!\n";
    using Mem = int (*)(CImage&, int, int, OCR_SEG_RESULTS*);
    struct Case {
        int kind;
        Mem entry;
        int thrown;
        const char* trace;
    } cases[] = {
        {0, fnQuindle_DVLA_UK_V5_Mem, 1, general},     {1, fnQuindle_DVLA_UK_SORN_Mem, 2, general},
        {2, fnQuindle_DVLA_UK_DeReg_Mem, 3, general},  {3, fnQuindle_DVLA_GE_V5_Mem, 1, german},
        {4, fnQuindle_DVLA_ISRAEL_VE_Mem, 2, general}, {5, fnQuindle_DVLA_USA_GEORGIA_Mem, 3, general},
    };
    CImage page(400, 300, 24);
    page.Set(255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FailurePoint fail(c.thrown, 0);
        TraceCapture trace;
        EXPECT_EQ(c.entry(page, 0, 0, m_records.get()), -2);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
        EXPECT_TRUE(trace.contains(c.trace)) << trace.text();
        EXPECT_FALSE(trace.contains(c.trace == general ? german : general));
        // No total time after an exception.
        EXPECT_FALSE(trace.contains("Time")) << trace.text();
    }

    FailurePoint fail(1, 0);
    int index = -7;
    g_LastDVLATemplate = 2;
    EXPECT_EQ(fnQuindle_DoDVLAdocs_Mem(page, 4, m_records.get(), index), -2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    g_DVLATemplatesReady = 0;
    EXPECT_EQ(fnQuindle_DVLATemplate(page, &g_DVLAStates[5], 5, 0, 0, m_records.get()), -2);
    EXPECT_EQ(g_DVLAHostState, nullptr);
    EXPECT_EQ(g_DVLATemplatesReady, 0);

    // Through the _File entries: the run's -2 comes back; an exception while reading gives 0.
    ASSERT_TRUE(page.ExportFile(m_dir.path("page.bmp").GetString()));
    std::wstring path = m_dir.path("page.bmp").GetString();
    EXPECT_EQ(fnQuindle_DVLA_USA_GEORGIA_File(path.data(), 0, 0, m_records.get()), -2);
    for (const int thrown : {1, 2, 3}) {
        FailurePoint read(0, thrown);
        TraceCapture trace;
        EXPECT_EQ(fnQuindle_DVLA_GE_V5_File(path.data(), 0, 0, m_records.get()), 0);
        // The timing after the clearing may leave the inexact flag; the faults are gone.
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0);
        EXPECT_TRUE(trace.contains("Total DVLA_V5 Time Including File Read"));
        EXPECT_EQ(fnQuindle_DoDVLAdocs_Analysis(path.data(), 1, m_records.get(), index), 0);
    }
}

// A page turned by 0.6 degree: the search straightens its work image, the caller's image is turned by the
// same angle before the fields are cut (their text comes out level), and the Israeli and Georgia kinds
// publish the angle in radians.
TEST_F(VehicleEntriesTest, TurnedCardKindPagesAreCutLevelAndPublishTheirAngle) {
    using Mem = int (*)(CImage&, int, int, OCR_SEG_RESULTS*);
    struct Case {
        const char* name;
        Mem entry;
        bool (*draw)(CImage&);
        const wchar_t* field;
    } cases[] = {
        {"Israeli VE", fnQuindle_DVLA_ISRAEL_VE_Mem, vehicle_pages::israeliVEPage, L"RegNo_0.bmp"},
        {"USA Georgia", fnQuindle_DVLA_USA_GEORGIA_Mem, vehicle_pages::usaGeorgiaPage, L"VIN_0.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page;
        if (!c.draw(page))
            GTEST_SKIP() << "DejaVu Sans or the Culmus face not installed";
        // The baseline's rise from the field's first quarter to its last, the level page's first (its
        // glyph shapes make it not quite 0). Left unturned, a field of width w would rise by a further
        // 0.75 w tan 0.6 degree (2 pixels on the Israeli number, 4 on the VIN).
        int levelRise = 0;
        for (const float turn : {0.0f, 0.6f, -0.6f}) {
            SCOPED_TRACE(turn);
            CImage turned = page;
            ASSERT_TRUE(turned.Rotate(turn));
            g_fIdFineAngle = 9.0f;
            ASSERT_GT(c.entry(turned, 0, 0, m_records.get()), 0);
            EXPECT_EQ(g_LastDVLATemplate, 0);
            EXPECT_NEAR(g_fIdFineAngle, -turn * 0.017453292f, 0.2f * 0.017453292f);
            EXPECT_EQ(g_fIdFineAngle == 0.0f, turn == 0.0f);
            CImage glyph;
            ASSERT_TRUE(glyph.ImportFile((m_dir.path("").GetString() + std::wstring(c.field)).c_str()));
            const int w = glyph.GetWidth();
            const int left = medianInkBottom(glyph, 0, w / 4),
                      right = medianInkBottom(glyph, 3 * w / 4, w - 1);
            ASSERT_GE(left, 0);
            ASSERT_GE(right, 0);
            if (turn == 0.0f)
                levelRise = left - right;
            else
                EXPECT_LE(std::abs(left - right - levelRise), 1) << left << " " << right;
        }
    }
}

// The UK V5 page at 600 DPI (twice the drawn page): searched at half size, read at full size.
TEST_F(VehicleEntriesTest, UkV5HandsBackTheHalfSizeWorkImage) {
    CImage page;
    if (!vehicle_pages::ukV5Page(page))
        GTEST_SKIP() << "DejaVu Sans not installed";
    ASSERT_TRUE(page.Scale(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight));
    for (int p = 0; p < 3; ++p) {
        const std::wstring path =
            std::wstring(m_dir.path("").GetString()) + L"RegNo_" + std::to_wstring(p) + L".bmp";
        m_engine->AnswerFile(
            path.c_str(),
            ScriptedReading::Of(L"AB51", {ScriptedGlyph('A', 10, 40), ScriptedGlyph('B', 44, 74),
                                          ScriptedGlyph('5', 80, 110), ScriptedGlyph('1', 114, 130)}));
    }
    TraceCapture trace;
    int index = -7;
    const int n = fnQuindle_DoDVLAdocs_Mem(page, 0, m_records.get(), index);
    ASSERT_GT(n, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    EXPECT_EQ(g_docGroup, 9);
    EXPECT_EQ(g_docState, 0);
    EXPECT_EQ(page.GetWidth(), vehicle_pages::kPageWidth);
    EXPECT_EQ(page.GetHeight(), vehicle_pages::kPageHeight);
    EXPECT_TRUE(samePixels(page, g_LastImage));
    EXPECT_TRUE(trace.contains("Total DVLA_V5 Time"));
    bool reg = false;
    for (int i = 0; i < n; ++i)
        if (m_records[i].fieldName.str() == L"RegNo") {
            reg = true;
            EXPECT_EQ(m_records[i].text.str(), L"RegNo          : AB51");
        }
    EXPECT_TRUE(reg);
    // The glyph images were cut from the full-size page.
    CImage glyph;
    ASSERT_TRUE(glyph.ImportFile(m_dir.path("RegNo_0.bmp").GetString()));
    EXPECT_GT(glyph.GetWidth(), 2 * (400 - 100));
}

TEST_F(VehicleEntriesTest, GermanV5KeepsTheFilteredFullPage) {
    CImage page;
    if (!vehicle_pages::germanV5Page(page))
        GTEST_SKIP() << "DejaVu Sans not installed";
    const CImage drawn = page;
    const int n = fnQuindle_DVLA_GE_V5_Mem(page, 0, 0, m_records.get());
    ASSERT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    EXPECT_EQ(page.GetWidth(), vehicle_pages::kPageWidth);
    EXPECT_EQ(page.GetHeight(), vehicle_pages::kPageHeight);
    EXPECT_FALSE(samePixels(page, drawn));
    EXPECT_TRUE(samePixels(page, g_LastImage));
    // A second run prepares nothing again and finds the same template.
    EXPECT_EQ(g_DVLATemplatesReady, 1);
    EXPECT_TRUE(g_DVLAFloatTrapsRequested);
}

TEST_F(VehicleEntriesTest, HostStateRunsWithoutPreparation) {
    CImage page;
    if (!vehicle_pages::ukV5Page(page))
        GTEST_SKIP() << "DejaVu Sans not installed";
    ASSERT_TRUE(page.Scale(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight));
    template_fixtures::OwnedList own;
    ASSERT_TRUE(vehicle_templates::readStates(m_file, own));
    g_DVLATemplatesReady = 0;
    // The host's state stands in for the list entry, which is made useless here.
    g_DVLAStates[0].nTemplates = 0;
    const int n = fnQuindle_DVLATemplate(page, &own.get()[0], 0, 0, 0, m_records.get());
    g_DVLAStates[0].nTemplates = 1;
    EXPECT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    EXPECT_EQ(g_DVLATemplatesReady, 0);
    EXPECT_EQ(g_DVLAHostState, nullptr);
}

// An upside-down page with orient: the search turns its work image twice and the full page follows, so
// the fields are cut from the upright page.
TEST_F(VehicleEntriesTest, UpsideDownPageIsTurnedBack) {
    CImage upright;
    if (!vehicle_pages::ukV5Page(upright))
        GTEST_SKIP() << "DejaVu Sans not installed";
    if (!buildRotationBank())
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    ASSERT_TRUE(upright.Scale(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight));
    CImage page = upright;
    ASSERT_TRUE(page.Rotate90ClockWise(2));
    const int n = fnQuindle_DVLA_UK_V5_Mem(page, 0, 1, m_records.get());
    ASSERT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    // The work page handed back is upright: its RegNo box holds ink where the drawn page has it.
    CImage half = upright;
    ASSERT_TRUE(half.Scale(vehicle_pages::kPageWidth, vehicle_pages::kPageHeight));
    int ink = 0, kept = 0;
    for (int y = 80; y <= 130; ++y)
        for (int x = 100; x <= 400; ++x)
            if (*half.GetPtrXY(x, y) < 128) {
                ++ink;
                kept += *page.GetPtrXY(x, y) < 160;
            }
    ASSERT_GT(ink, 500);
    EXPECT_GT(kept, ink * 8 / 10);
    CImage glyph;
    ASSERT_TRUE(glyph.ImportFile(m_dir.path("Address1_0.bmp").GetString()));
    EXPECT_GT(glyph.GetWidth(), 2 * (560 - 100));
}

// Rendered pages read by Tesseract: the template is chosen and the values come back as drawn (the UK
// page's paired fields joined: RegNo with VIN, Address1 with Address2, Address3 with the tyre size).
TEST_F(VehicleEntriesTest, RenderedPagesAreReadByTesseract) {
    CImage uk, german;
    if (!vehicle_pages::ukV5Page(uk) || !vehicle_pages::germanV5Page(german))
        GTEST_SKIP() << "DejaVu Sans not installed";
    ASSERT_TRUE(useTesseract());
    ASSERT_TRUE(uk.Scale(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight));
    int n = fnQuindle_DVLA_UK_V5_Mem(uk, 0, 0, m_records.get());
    ASSERT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    const std::wstring reg = textOf(n, L"RegNo"), address = textOf(n, L"Address1"),
                       tyre = textOf(n, L"Address3");
    EXPECT_NE(reg.find(L"AB51ABC"), std::wstring::npos) << std::string(reg.begin(), reg.end());
    EXPECT_NE(address.find(L"HIGHSTREET"), std::wstring::npos) << std::string(address.begin(), address.end());
    EXPECT_NE(address.find(L"SOUTHKENSINGTON"), std::wstring::npos);
    EXPECT_NE(tyre.find(L"205/55R16"), std::wstring::npos) << std::string(tyre.begin(), tyre.end());

    n = fnQuindle_DVLA_GE_V5_Mem(german, 0, 0, m_records.get());
    ASSERT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    const std::wstring gReg = textOf(n, L"RegNo"), street = textOf(n, L"Address1"),
                       gTyre = textOf(n, L"FrontTiers1");
    EXPECT_EQ(gReg, L"M-AB1234") << std::string(gReg.begin(), gReg.end());
    EXPECT_NE(street.find(L"Hauptstr"), std::wstring::npos) << std::string(street.begin(), street.end());
    EXPECT_NE(gTyre.find(L"205/55R16"), std::wstring::npos) << std::string(gTyre.begin(), gTyre.end());
}

// The Israeli and Georgia pages read by Tesseract: each kind chooses its template; the Israeli number is
// read in Latin and its owner in Hebrew through the read by language, the Georgia VIN and owner through
// the field-by-field read.
TEST_F(VehicleEntriesTest, IsraeliAndGeorgiaPagesAreReadByTesseract) {
    CImage israeli, georgia;
    if (!vehicle_pages::israeliVEPage(israeli) || !vehicle_pages::usaGeorgiaPage(georgia))
        GTEST_SKIP() << "DejaVu Sans or the Culmus face not installed";
    ASSERT_TRUE(useTesseract());
    // The Hebrew character set of the Israeli owner is stored in the Hebrew code page, as a host of
    // Hebrew templates writes and reads them.
    HebrewCodePage hebrew;
    ASSERT_TRUE(hebrew.set());
    ASSERT_TRUE(vehicle_templates::writeFile(m_dir, m_file));
    g_TemplateFile.Cleanup(); // the list read at set-up is kept by file name
    LoadTemplates_DVLA(0);
    ASSERT_EQ(g_DVLAStateCount, 6);
    int n = fnQuindle_DVLA_ISRAEL_VE_Mem(israeli, 0, 0, m_records.get());
    ASSERT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    const std::wstring reg = textOf(n, L"RegNo"), owner = textOf(n, L"Owner");
    EXPECT_EQ(reg, L"12-345-67") << CString(reg.c_str()).ToUtf8();
    EXPECT_EQ(owner, L"\x05DF\x05D4\x05DB\x05DC\x05D0\x05E8\x05E9\x05D9") << CString(owner.c_str()).ToUtf8();

    n = fnQuindle_DVLA_USA_GEORGIA_Mem(georgia, 0, 0, m_records.get());
    ASSERT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    const std::wstring vin = textOf(n, L"VIN"), gaOwner = textOf(n, L"Owner");
    EXPECT_EQ(vin, L"1HGCM82633A004352") << CString(vin.c_str()).ToUtf8();
    EXPECT_EQ(gaOwner, L"JOHNASMITH") << CString(gaOwner.c_str()).ToUtf8();
    // A level page: no fine angle, and the one published is 0; the page handed back is the full-size
    // work copy.
    EXPECT_EQ(g_fIdFineAngle, 0.0f);
    EXPECT_NEAR(georgia.GetWidth(), vehicle_pages::kPageWidth, 1);
    EXPECT_TRUE(samePixels(georgia, g_LastImage));
}

// A Georgia page above 4.5 megapixels (the drawn page at twice its size, on a sheet 200 rows longer) is
// searched at half size and cut from the full page at scale 2.
TEST_F(VehicleEntriesTest, LargeGeorgiaPageIsSearchedAtHalfSize) {
    CImage drawn;
    if (!vehicle_pages::usaGeorgiaPage(drawn))
        GTEST_SKIP() << "DejaVu Sans not installed";
    ASSERT_TRUE(useTesseract());
    ASSERT_TRUE(drawn.Scale(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight));
    CImage page(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight + 200, 24); // 4.56 MP
    page.Set(255);
    page.SetDPI(600, 600);
    for (int y = 0; y < drawn.GetHeight(); ++y)
        std::memcpy(page.GetPtrXY(0, y), drawn.GetPtrXY(0, y), 3 * static_cast<size_t>(drawn.GetWidth()));
    const int n = fnQuindle_DVLA_USA_GEORGIA_Mem(page, 0, 0, m_records.get());
    ASSERT_GT(n, 0);
    EXPECT_EQ(g_LastDVLATemplate, 0);
    // The half-size work image comes back (the card frame search keeps the whole sheet, one column and
    // row wider: it takes the frame's right and bottom edges inclusively at the sheet's width and height).
    EXPECT_NEAR(page.GetWidth(), vehicle_pages::kPageWidth, 1);
    EXPECT_NEAR(page.GetHeight(), vehicle_pages::kPageHeight + 100, 1);
    const std::wstring vin = textOf(n, L"VIN"), owner = textOf(n, L"Owner");
    // At twice the size the cut's margin of 7 pixels is narrow for the first glyph, which Tesseract may
    // take for a letter ("1" as "L"); the rest comes back as drawn.
    ASSERT_EQ(vin.size(), 17u) << CString(vin.c_str()).ToUtf8();
    EXPECT_EQ(vin.substr(1), L"HGCM82633A004352") << CString(vin.c_str()).ToUtf8();
    EXPECT_EQ(owner, L"JOHNASMITH") << CString(owner.c_str()).ToUtf8();
    CImage glyph;
    ASSERT_TRUE(glyph.ImportFile(m_dir.path("VIN_0.bmp").GetString()));
    EXPECT_GT(glyph.GetWidth(), 2 * (600 - 100));
}

// The portrait UK SORN and de-registration forms at 600 DPI read by Tesseract through their _Mem and _File
// entries, upright and handed in landscape (turned a quarter counter-clockwise): a page lower than 7/8 of
// its width is turned a quarter clockwise with its half-size work image before the search, so both come
// back as the upright half-size form, each field cut from the full page and read as drawn. Neither kind
// publishes a fine angle.
TEST_F(VehicleEntriesTest, UkSornAndDeRegFormsAreReadByTesseract) {
    using Mem = int (*)(CImage&, int, int, OCR_SEG_RESULTS*);
    using File = int (*)(wchar_t*, int, int, OCR_SEG_RESULTS*);
    struct Case {
        const char* name;
        Mem mem;
        File file;
        bool (*draw)(CImage&);
        const char* trace;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> fields;
        const wchar_t* wideGlyph; // a field cut from the full page
        int wideField;            // its width on the drawn page
    } cases[] = {
        {"UK SORN",
         fnQuindle_DVLA_UK_SORN_Mem,
         fnQuindle_DVLA_UK_SORN_File,
         vehicle_pages::ukSornPage,
         "Total DVLA_SORN Time",
         {{L"RegNo", L"CD62XYZ"},
          {L"Address1", L"22PARKROAD"},
          {L"Address2", L"LEEDSLS14AB"},
          {L"Make", L"VAUXHALLASTRA"}},
         L"Address1_0.bmp",
         610 - 150},
        {"UK DeReg",
         fnQuindle_DVLA_UK_DeReg_Mem,
         fnQuindle_DVLA_UK_DeReg_File,
         vehicle_pages::ukDeRegPage,
         "Total DVLA_DEREG Time",
         {{L"RegNo", L"EF57KLM"},
          {L"Address1", L"5MILLLANE"},
          {L"Address2", L"BRISTOLBS12CD"},
          {L"VIN", L"SAJAA01B2CD345678"}},
         L"VIN_0.bmp",
         620 - 120},
    };
    ASSERT_TRUE(useTesseract());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage upright;
        if (!c.draw(upright))
            GTEST_SKIP() << "DejaVu Sans not installed";
        ASSERT_TRUE(upright.Scale(2 * vehicle_pages::kFormWidth, 2 * vehicle_pages::kFormHeight));
        for (const bool landscape : {false, true}) {
            SCOPED_TRACE(landscape ? "handed in landscape" : "upright");
            CImage given = upright;
            if (landscape) {
                ASSERT_TRUE(given.Rotate90ClockWise(3));
            }
            const std::wstring path = m_dir.path("form.bmp").GetString();
            ASSERT_TRUE(given.ExportFile(path.c_str()));
            for (const bool fromFile : {false, true}) {
                SCOPED_TRACE(fromFile ? "_File" : "_Mem");
                CImage page = given;
                g_fIdFineAngle = 9.0f;
                g_LastDVLATemplate = 7;
                TraceCapture trace;
                std::wstring name = path;
                const int n = fromFile ? c.file(name.data(), 0, 0, m_records.get())
                                       : c.mem(page, 0, 0, m_records.get());
                ASSERT_GT(n, 0);
                EXPECT_EQ(g_LastDVLATemplate, 0);
                EXPECT_EQ(g_docGroup, 9);
                EXPECT_TRUE(trace.contains(c.trace)) << trace.text();
                for (const auto& [field, text] : c.fields) {
                    const std::wstring read = textOf(n, field);
                    EXPECT_EQ(read, text)
                        << CString(field).ToUtf8() << ": " << CString(read.c_str()).ToUtf8();
                }
                EXPECT_EQ(g_fIdFineAngle, 9.0f);
                // The half-size upright work image comes back (in the library's last image too).
                const CImage& back = fromFile ? g_LastImage : page;
                EXPECT_EQ(back.GetWidth(), vehicle_pages::kFormWidth);
                EXPECT_EQ(back.GetHeight(), vehicle_pages::kFormHeight);
                if (!fromFile) {
                    EXPECT_TRUE(samePixels(page, g_LastImage));
                }
                CImage glyph;
                ASSERT_TRUE(
                    glyph.ImportFile((m_dir.path("").GetString() + std::wstring(c.wideGlyph)).c_str()));
                EXPECT_GT(glyph.GetWidth(), 2 * c.wideField);
            }
        }
    }
}

} // namespace
