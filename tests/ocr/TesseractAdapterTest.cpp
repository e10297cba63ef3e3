// "tesseract.exe", our adapter on libtesseract, on drawn fields: run by the driver with a digit
// whitelist, and run directly on a Hebrew word, whose text and boxes come out in visual order.
#include "ocr/TESS_Analyse.h"

#include "EngineFixtures.h"

#include "ProcessSpawn.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace ocrtest;

// A Tesseract folder of the test's own, with the adapter of the engines folder.
void linkAdapter(const TempFolder& dir) {
    fs::create_directory(dir.file("configs"));
    fs::create_symlink(EnginesDir() + "/tesseract.exe", dir.file("tesseract.exe"));
}

TEST(TesseractAdapterTest, DrawnDigitsWithTheDigitWhitelistReadExactly) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    TempFolder dir;
    linkAdapter(dir);
    const CImage field = DrawnField(L"0123456789", 40);
    ASSERT_TRUE(field.ExportFile(dir.wideFile("digits.bmp")));
    TESS_Analyse driver(dir.wide());
    CString text;
    OCR_RES records[32];
    CImage loaded;
    EXPECT_EQ(
        driver.Analyse(dir.wideFile("digits.bmp"), L"0123456789", text, records, loaded, false, 32, true),
        10);
    EXPECT_EQ(TextOf(text), L"0123456789");
    EXPECT_EQ(records[9].code, L'9');
}

TEST(TesseractAdapterTest, HebrewWordComesOutInVisualOrderWithOneBoxPerLetter) {
    QUINDLE_SKIP_WITHOUT_FONT(kHebrewFont);
    TempFolder dir;
    // "shalom" as it stands on the page: final mem, vav, lamed, shin from left to right.
    const std::wstring visual = L"\x05DD\x05D5\x05DC\x05E9";
    const CImage field = DrawnField(visual.c_str(), 48, kHebrewFont);
    ASSERT_TRUE(field.ExportFile(dir.wideFile("word.bmp")));
    const SpawnResult run = SpawnAndWait(EnginesDir() + "/tesseract.exe",
                                         {dir.file("word.bmp"), dir.file("out"), "-l", "heb", "-psm", "7"});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Utf8ToWide(ReadFile(dir.file("out.txt"))), visual + L"\n") << "no form feed, visual order";
    const std::vector<std::string> boxes = ReadLines(dir.file("out.rects.txt"));
    ASSERT_EQ(boxes.size(), visual.size());
    int previousLeft = -1;
    for (const std::string& line : boxes) {
        SCOPED_TRACE(line);
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d", &l, &t, &r, &b), 4);
        EXPECT_GT(l, previousLeft);
        EXPECT_LE(l, r);
        EXPECT_LE(t, b);
        EXPECT_LT(r, field.GetWidth());
        EXPECT_LT(b, field.GetHeight());
        previousLeft = l;
    }
}

TEST(TesseractAdapterTest, UnreadableImageWritesNothing) {
    TempFolder dir;
    WriteFile(dir.file("junk.bmp"), "not an image");
    const SpawnResult run =
        SpawnAndWait(EnginesDir() + "/tesseract.exe", {dir.file("junk.bmp"), dir.file("out")});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    EXPECT_EQ(SpawnAndWait(EnginesDir() + "/tesseract.exe", {"only-one"}).exitCode, 2);
}

} // namespace
