// The VORN driver against the "VORNOcr64.dll" stand-in imported from the library's folder: the database
// folder, the character set before each field, one or two images, the engine's count passed on, and a
// library that is missing or incomplete.
#include "ocr/VORN_Analyse.h"

#include "EngineFixtures.h"
#include "contours/TraceCapture.h"
#include "engines/VornStandIn.h"

#include "CImage.h"
#include "WinPath.h"

#include <gtest/gtest.h>

namespace {

using namespace ocrtest;
using quindle::engines::VornStandInControl;

std::string importedPath() {
    return std::string(MapPath(GetModuleFolder().GetString())) + "VORNOcr64.dll";
}

class VornDriverTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn) << importedPath();
        ASSERT_TRUE(BindVornLibrary(CString()));
        ASSERT_TRUE(DrawnField(L"12345", 40).ExportFile(dir.wideFile("field.bmp")));
    }
    void TearDown() override { BindVornLibrary(CString()); }

    std::vector<std::string> callsFrom(const std::string& first) const {
        const auto& calls = vorn->log.calls;
        auto it = std::find(calls.begin(), calls.end(), first);
        return std::vector<std::string>(it, calls.end());
    }

    StandIn<VornStandInControl> vorn{importedPath(), quindle::engines::kVornStandInControlEntry};
    TempFolder dir;
    CString text;
    OCR_RES records[16] = {};
};

TEST_F(VornDriverTest, CharactersAreDisabledBeforeTheAllowedOnesEveryField) {
    VORN_Analyse driver(Wide("/opt/vorn"));
    EXPECT_EQ(vorn->binFolder, L"/opt/vorn");
    EXPECT_EQ(driver.Analyse(dir.wideFile("field.bmp"), L"0123456789", text, records, 16, L""), 5);
    EXPECT_EQ(TextOf(text), L"12345");
    const std::vector<std::string> expected = {
        "fnVornOCR_DisableAllChars", "fnVornOCR_SetEnCharacters 0123456789 0",
        "fnVornOCR_Ocr_ProcessImage 1 0 0", "fnVornOCR_Ocr_GetOcrResults 16"};
    EXPECT_EQ(callsFrom("fnVornOCR_DisableAllChars"), expected);

    // No allowed character: every one stays disabled, and nothing is read.
    vorn->log.calls.clear();
    EXPECT_EQ(driver.Analyse(dir.wideFile("field.bmp"), L"", text, records, 16, L""), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(vorn->log.calls[1], "fnVornOCR_SetEnCharacters  0");
    EXPECT_TRUE(vorn->allDisabled);
    EXPECT_TRUE(vorn->enabled.empty());
}

TEST_F(VornDriverTest, SecondImageOnlyWhenGiven) {
    ASSERT_TRUE(CImage(30, 20, 24).ExportFile(dir.wideFile("second.bmp")));
    VORN_Analyse driver(dir.wide());
    driver.Analyse(dir.wideFile("field.bmp"), L"1", text, records, 16, L"");
    EXPECT_EQ(vorn->images, 1);
    driver.Analyse(dir.wideFile("field.bmp"), L"1", text, records, 16, dir.wideFile("second.bmp"));
    EXPECT_EQ(vorn->images, 2);
    EXPECT_EQ(vorn->log.Count("fnVornOCR_Ocr_ProcessImage 2 0 0"), 1);
    // The image read hands the image over as it is.
    CImage grey(64, 32, 8);
    OcrRead r;
    r.image = &grey;
    r.allowed = L"1";
    r.text = &text;
    r.records = records;
    r.capacity = 16;
    driver.ReadImage(r);
    EXPECT_EQ(vorn->width, 64);
    EXPECT_EQ(vorn->bitCount, 8);
    EXPECT_EQ(vorn->images, 1);
}

TEST_F(VornDriverTest, EngineCountAndTextArePassedOnAsTheyAre) {
    vorn->scripted = true;
    vorn->records = {OCR_RES{'A', 0.9f, 1, 2, 3, 4}, OCR_RES{'B', 0.8f, 5, 6, 7, 8}};
    vorn->text = L"AB?";
    vorn->count = 7;
    VORN_Analyse driver(dir.wide());
    TraceCapture trace;
    EXPECT_EQ(driver.Analyse(dir.wideFile("field.bmp"), L"AB", text, records, 16, L""), 7);
    EXPECT_EQ(TextOf(text), L"AB?");
    EXPECT_EQ(records[1].right, 7);
    EXPECT_TRUE(trace.contains(">>>>>>>>VORN_Analyse::Analyse  m_VORN_ok=1  m_OCR_lib=0"));
    EXPECT_TRUE(trace.contains(">>>>>>>>VORN_Analyse::Analyse: nChars:  7 - resStr:AB?\n"));
}

TEST_F(VornDriverTest, WithoutTheLibraryTheDriverIsNotSetUp) {
    {
        ASSERT_FALSE(BindVornLibrary(dir.wide())) << "no VORNOcr64.dll in an empty folder";
        VORN_Analyse driver(dir.wide());
        EXPECT_FALSE(driver.IsSetUp());
        TraceCapture trace;
        EXPECT_EQ(driver.Analyse(dir.wideFile("field.bmp"), L"1", text, records, 16, L""),
                  VORN_Analyse::kNotSetUp);
        EXPECT_TRUE(trace.contains("m_VORN_ok=0"));
    }
    {
        // A library without one of the five operations is not bound.
        EXPECT_FALSE(BindVornLibrary(Wide(PartialEnginesDir())));
        VORN_Analyse driver(dir.wide());
        EXPECT_EQ(driver.Analyse(dir.wideFile("field.bmp"), L"1", text, records, 16, L""),
                  VORN_Analyse::kNotSetUp);
    }
    // A driver whose binding was released since it was made has no engine left.
    ASSERT_TRUE(BindVornLibrary(CString()));
    VORN_Analyse driver(dir.wide());
    EXPECT_TRUE(driver.IsSetUp());
    BindVornLibrary(dir.wide());
    EXPECT_EQ(driver.Analyse(dir.wideFile("field.bmp"), L"1", text, records, 16, L""),
              VORN_Analyse::kNotSetUp);
}

} // namespace
