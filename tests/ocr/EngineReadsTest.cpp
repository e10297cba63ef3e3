// Fields read end to end through the OCR front (fnQuindle_InitOcr, fnQuindle_Analyse_File) by the
// engines of types 4 to 7: drawn fields in DejaVu Sans, and a printed line of the shipped page read by
// the real Tesseract through "tesseract.exe".
#include "EngineFixtures.h"
#include "engines/LigatureStandIn.h"
#include "engines/RtkStandIn.h"
#include "engines/VornStandIn.h"

#include "ocr/OcrDriver.h"
#include "ocr/VORN_Analyse.h"

#include "CImage.h"
#include "QuindleOcr.h"
#include "WinPath.h"

#include <gtest/gtest.h>

namespace {

using namespace ocrtest;

constexpr const wchar_t* kAlphanumeric = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";

// A Tesseract folder of the test's own (the driver writes its files there), with the adapter.
void linkAdapter(const TempFolder& dir) {
    fs::create_directory(dir.file("configs"));
    fs::create_symlink(EnginesDir() + "/tesseract.exe", dir.file("tesseract.exe"));
}

struct Read {
    int result = 0;
    CString text;
};

// Selects the engine for all languages, reads the field file (and, for the VORN library, which reads
// images, the field image), and closes the engines again.
Read readField(int type, const CString& folder, const CString& file, const wchar_t* allowed) {
    Read r;
    EXPECT_TRUE(fnQuindle_InitOcr(type, folder));
    fnQuindle_SelectOcrLanguage(0);
    CImage image;
    if (type == kOcrVorn) {
        EXPECT_NE(image.ImportFile(file), 0);
    }
    OCR_RES records[128];
    r.result = fnQuindle_Analyse_File(file, allowed, r.text, records, image, false, 128, false, nullptr);
    fnQuindle_CloseOcr();
    return r;
}

TEST(EngineReadsTest, EveryEngineTypeReadsADrawnNumber) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    // Each stand-in starts from its own default: recognition by libtesseract.
    StandIn<quindle::engines::RtkStandInControl> rtk(EnginesDir() + "/RTK.dll",
                                                     quindle::engines::kRtkStandInControlEntry);
    StandIn<quindle::engines::LigatureStandInControl> lig(EnginesDir() + "/limngr32.dll",
                                                          quindle::engines::kLigatureStandInControlEntry);
    ASSERT_TRUE(BindVornLibrary(CString()));
    TempFolder dir;
    linkAdapter(dir);
    ASSERT_TRUE(DrawnField(L"12345", 40).ExportFile(dir.wideFile("Number.bmp")));
    struct Case {
        int type;
        CString folder;
        int records; // RTK ends the line with a CR record
    } cases[] = {{kOcrRtk, Wide(EnginesDir()), 6},
                 {kOcrLigature, Wide(EnginesDir()), 5},
                 {kOcrTesseract, dir.wide(), 5},
                 {kOcrVorn, Wide(EnginesDir()), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Read r = readField(c.type, c.folder, dir.wideFile("Number.bmp"), L"0123456789");
        EXPECT_EQ(TextOf(r.text), L"12345");
        EXPECT_EQ(r.result, c.records);
    }
}

TEST(EngineReadsTest, TesseractReadsADrawnFieldFromItsBitmap) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    TempFolder dir;
    linkAdapter(dir);
    const wchar_t* line = L"Jordan Smith 1987";
    ASSERT_TRUE(DrawnField(line, 36).ExportFile(dir.wideFile("Name.bmp")));
    const Read r = readField(kOcrTesseract, dir.wide(), dir.wideFile("Name.bmp"), kAlphanumeric);
    EXPECT_EQ(TextOf(r.text), line);
    EXPECT_EQ(r.result, static_cast<int>(std::wcslen(line)));
}

TEST(EngineReadsTest, TesseractReadsThePrintedFirstLineOfThePage) {
    CImage page;
    ASSERT_NE(page.ImportFile(Wide(std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.tif")), 0);
    // The first line, rows 92 to 121 and columns 36 to 579, with a white margin round it.
    CImage field;
    ASSERT_TRUE(page.Crop(RECT{36 - 12, 92 - 12, 579 + 12, 121 + 12}, 255, &field));
    TempFolder dir;
    linkAdapter(dir);
    ASSERT_TRUE(field.ExportFile(dir.wideFile("Line1.bmp")));
    const Read r = readField(kOcrTesseract, dir.wide(), dir.wideFile("Line1.bmp"), kAlphanumeric);
    EXPECT_EQ(TextOf(r.text), L"This is a lot of 12 point text to test the");
}

} // namespace
