// The Ligature driver against the "limngr32.dll" stand-in: the library session, the TIFF copy of a
// field, the request record of each call, failures, and a Hebrew word read right to left.
#include "ocr/LIG_Analyse.h"

#include "EngineFixtures.h"
#include "contours/TraceCapture.h"
#include "engines/LigatureResultWriter.h"
#include "engines/LigatureStandIn.h"

#include "identify/IdentifySettings.h"

#include "CImage.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ocrtest;
using quindle::engines::LigatureResultChar;
using quindle::engines::LigatureStandInControl;
using quindle::engines::WriteLigatureResult;

// Copies the bytes out with memcpy, so an offset into the request need not suit the alignment of
// T. Nothing checks the range: offset plus sizeof(T) must stay within kLigRequestBytes, and T must
// have the width of the field being read.
template <typename T> T field(const std::array<uint8_t, kLigRequestBytes>& request, size_t offset) {
    T v;
    std::memcpy(&v, request.data() + offset, sizeof v);
    return v;
}

class LigDriverTest : public ::testing::Test {
public:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use lig
        // without checking it again.
        ASSERT_TRUE(lig) << "stand-in " << EnginesDir() << "/limngr32.dll";
        CImage image = DrawnField(L"42", 30);
        ASSERT_TRUE(image.ExportFile(dir.wideFile("field.bmp")));
    }

    // Prepares a successful two-character answer. Tests that expect a failure start from it too,
    // so that a result of 0 comes from the one thing they change.
    void scriptDigits() {
        lig->scripted = true;
        lig->result = WriteLigatureResult(
            {LigatureResultChar{'4', 0, 10, 10, 30, 40, 90}, LigatureResultChar{'2', 0, 35, 10, 55, 40, 80}});
    }

    // Returns what Analyse returns, which the tests take as the number of records: 2 for "42", 0
    // for a failure. The image name is relative to the temporary folder, and text and records are
    // shared by successive runs in a test.
    int run(LIG_Analyse& driver, const std::string& image = "field.bmp") {
        CImage unused;
        return driver.Analyse(dir.wideFile(image), L"", text, records, unused, false, kCapacity);
    }

    static constexpr int kCapacity = 16;
    StandIn<LigatureStandInControl> lig{EnginesDir() + "/limngr32.dll",
                                        quindle::engines::kLigatureStandInControlEntry};
    TempFolder dir;
    CString text;
    OCR_RES records[kCapacity] = {};
};

TEST_F(LigDriverTest, BitmapIsReadThroughAOneBitTiffBesideIt) {
    scriptDigits();
    LIG_Analyse driver(Wide(EnginesDir()));
    ASSERT_TRUE(driver.IsInitialised());
    EXPECT_EQ(run(driver), 2);
    EXPECT_EQ(TextOf(text), L"42");
    EXPECT_EQ(TextOf(driver.GetImageFile()), TextOf(dir.wideFile("field.tif")));
    EXPECT_EQ(lig->imageFile, TextOf(dir.wideFile("field.tif")));
    CImage copy;
    // Reading the copy back shows that it is a real image file; its depth then shows the reduction
    // to one bit per pixel.
    ASSERT_NE(copy.ImportFile(dir.wideFile("field.tif")), 0);
    EXPECT_EQ(copy.GetBitCount(), 1);
    // A TIFF is handed over as it is, whatever the case of its extension.
    fs::rename(dir.file("field.tif"), dir.file("own.TIFF"));
    EXPECT_EQ(run(driver, "own.TIFF"), 2);
    EXPECT_EQ(lig->imageFile, TextOf(dir.wideFile("own.TIFF")));
    // A converted copy would have appeared under this name, as field.tif did for field.bmp.
    EXPECT_FALSE(fs::exists(dir.file("own.tif")));
}

TEST_F(LigDriverTest, RequestRecordsOfEachCall) {
    scriptDigits();
    {
        // The inner block ends the driver's life before LiCloseLib is looked up below, since the
        // session is closed on destruction.
        LIG_Analyse driver(Wide(EnginesDir()));
        driver.SetLanguages(26, 0);
        EXPECT_EQ(driver.GetLanguageBits(), kLigLanguageHebrew);
        run(driver);
        const auto* init = lig->Last("LiInitLib");
        ASSERT_NE(init, nullptr);
        EXPECT_EQ(field<uint16_t>(*init, 0), 51);
        // The engine followed the 32-bit address fields to the folders' texts.
        EXPECT_EQ(lig->folder, TextOf(Wide(EnginesDir())));
        EXPECT_EQ(lig->tempFolder, TextOf(Wide(MapPath(g_resultsFolder.GetString()))));

        const auto* load = lig->Last("LiGetImage");
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(field<uint16_t>(*load, 26), 1);
        EXPECT_EQ(field<uint16_t>(*load, 38), 1);
        // The same field at offset 40 is zero here and must be non-zero in the LiOCR request,
        // because the image handle exists only once LiGetImage has returned.
        EXPECT_EQ(field<uint32_t>(*load, 40), 0u);
        EXPECT_EQ(field<uint16_t>(*load, 50), 1);

        const auto* ocr = lig->Last("LiOCR");
        ASSERT_NE(ocr, nullptr);
        EXPECT_EQ(field<uint16_t>(*ocr, 38), 1);
        EXPECT_NE(field<uint32_t>(*ocr, 40), 0u) << "the handle LiGetImage returned";
        EXPECT_EQ(field<uint32_t>(*ocr, 52), 0x40000u);
        EXPECT_EQ(field<uint16_t>(*ocr, 74), 0x2004);
        EXPECT_EQ(field<uint32_t>(*ocr, 76), 32768u);
        EXPECT_EQ(field<uint16_t>(*ocr, 84), 0);

        const auto* get = lig->Last("LiGetText");
        ASSERT_NE(get, nullptr);
        EXPECT_EQ(field<uint16_t>(*get, 82), 1990);
        EXPECT_EQ(field<uint16_t>(*get, 86), 2);
        EXPECT_NE(field<uint32_t>(*get, 88), 0u);
        EXPECT_EQ(field<uint32_t>(*get, 92), 51199u);
    }
    const auto* close = lig->Last("LiCloseLib");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(field<uint16_t>(*close, 0), 3);
    EXPECT_EQ(LIG_Analyse::LanguageBits(31), 2);
    EXPECT_EQ(LIG_Analyse::LanguageBits(9), 1024);
}

TEST_F(LigDriverTest, EveryFailureGivesNoRecord) {
    struct Case {
        const char* name;
        void (*prepare)(LigatureStandInControl&);
        const char* traced;
    } cases[] = {
        {"image not loaded", [](LigatureStandInControl& c) { c.log.answers["LiGetImage"] = 0; },
         "Ligature OCR error, stand-in failure"},
        {"no image handle", [](LigatureStandInControl& c) { c.noHandle = true; }, nullptr},
        {"recognition failed", [](LigatureStandInControl& c) { c.log.answers["LiOCR"] = 0; },
         "Ligature OCR error, stand-in failure"},
        {"text query failed", [](LigatureStandInControl& c) { c.log.answers["LiGetText"] = 0; }, nullptr},
        {"plain-text result",
         [](LigatureStandInControl& c) {
             // Plain text yields no records, but it is expected in the trace. All three characters
             // up to the terminating zero are expected there, although the reported length is 2.
             c.format = kLigFormatPlain;
             c.result.assign({'4', '2', 'x', 0});
             c.plainLength = 2;
         },
         "42x\n"},
        {"plain-text length past the buffer",
         [](LigatureStandInControl& c) {
             // The reported length is the largest 32-bit value while the text has two characters,
             // so it cannot serve as an index into the result; adding 1 to it in 32 bits would
             // even wrap to 0.
             c.format = kLigFormatPlain2003;
             c.result.assign({'o', 'k', 0});
             c.plainLength = 0xFFFFFFFFu;
         },
         "ok"},
        {"unknown format", [](LigatureStandInControl& c) { c.format = 1234; }, nullptr},
        {"result without signature",
         [](LigatureStandInControl& c) { c.result = WriteLigatureResult({}, std::nullopt, false); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: Reset drops what the previous case set, scriptDigits restores the
        // good answer, and prepare then spoils it. With prepare before scriptDigits, the
        // plain-text results would be overwritten by the digits.
        lig->Reset();
        scriptDigits();
        c.prepare(lig.get());
        LIG_Analyse driver(Wide(EnginesDir()));
        TraceCapture trace;
        EXPECT_EQ(run(driver), 0);
        if (c.traced) {
            EXPECT_TRUE(trace.contains(c.traced)) << trace.text();
        }
    }
    // An image the driver cannot read is not handed over, and no stale copy is read in its place.
    lig->Reset();
    scriptDigits();
    LIG_Analyse driver(Wide(EnginesDir()));
    WriteFile(dir.file("broken.bmp"), "BM not a bitmap");
    // This is the name the driver would give its own copy of broken.bmp, so an unnoticed
    // conversion failure would hand over this old content. The count of LiGetImage calls shows
    // that the library was never asked.
    WriteFile(dir.file("broken.tif"), "stale");
    EXPECT_EQ(run(driver, "broken.bmp"), 0);
    EXPECT_EQ(lig->log.Count("LiGetImage"), 0);
}

TEST_F(LigDriverTest, SessionAndLoading) {
    {
        lig->log.answers["LiInitLib"] = 0;
        // The capture starts before the driver is built, because the constructor already tries to
        // load the library and open the session.
        TraceCapture trace;
        LIG_Analyse driver(Wide(EnginesDir()));
        EXPECT_TRUE(driver.IsLoaded());
        EXPECT_FALSE(driver.IsInitialised());
        EXPECT_EQ(run(driver), 0);
        EXPECT_TRUE(trace.contains("Ligature OCR main DLLs failed to load, stand-in failure."));
    }
    EXPECT_EQ(lig->log.Count("LiCloseLib"), 0) << "no session to close";
    {
        TraceCapture trace;
        // The temporary folder holds no library, so loading itself fails, unlike the block above,
        // where the library loads but refuses the session.
        LIG_Analyse driver(dir.wide());
        EXPECT_FALSE(driver.IsLoaded());
        EXPECT_EQ(run(driver), 0);
        EXPECT_TRUE(trace.contains("limngr32.dll not found - Ligature OCR loading failed."));
    }
    {
        // Without an entry the driver calls the library counts as not loaded: no session is opened.
        StandIn<LigatureStandInControl> partial{PartialEnginesDir() + "/limngr32.dll",
                                                quindle::engines::kLigatureStandInControlEntry};
        ASSERT_TRUE(partial);
        LIG_Analyse driver(Wide(PartialEnginesDir()));
        EXPECT_FALSE(driver.IsLoaded());
        EXPECT_EQ(run(driver), 0);
        // Counted in the log of the partial library's own control, not in that of lig.
        EXPECT_EQ(partial->log.Count("LiInitLib"), 0);
    }
    LIG_Analyse fromApplicationFolder{CString()};
    EXPECT_TRUE(fromApplicationFolder.IsInitialised());
}

TEST_F(LigDriverTest, HebrewWordReadsRightToLeft) {
    QUINDLE_SKIP_WITHOUT_FONT(kHebrewFont);
    // "shalom" as printed: final mem, vav, lamed, shin from left to right.
    const CImage word = DrawnField(L"\x05DD\x05D5\x05DC\x05E9", 48, kHebrewFont);
    ASSERT_TRUE(word.ExportFile(dir.wideFile("word.bmp")));
    // No result is scripted here, unlike in the digit tests.
    LIG_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguage(26);
    ASSERT_EQ(run(driver, "word.bmp"), 4);
    // The drawn string reversed: the records come in reading order, so the rightmost glyph, shin,
    // is record 0 and the leftmost, final mem, is record 3.
    const uint16_t logical[] = {0x05E9, 0x05DC, 0x05D5, 0x05DD};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(records[k].code, logical[k]);
        // Records carry Unicode while the text carries one code-page value per letter, with alef
        // at 0xE0: shin gives 0x05E9 - 0x05D0 + 0xE0 = 0xF9.
        EXPECT_EQ(text.GetAt(k), static_cast<wchar_t>(logical[k] - 0x05D0 + 0xE0)) << "code-page bytes";
        if (k) {
            // Each later letter must lie further left, which shows that the boxes were reordered
            // together with the codes.
            EXPECT_LT(records[k].left, records[k - 1].left);
        }
    }
}

} // namespace
