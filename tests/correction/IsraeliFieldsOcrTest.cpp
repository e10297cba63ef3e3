// Drawn Hebrew fields read by Tesseract (heb) through "tesseract.exe", then corrected by the Israeli
// fixer against its built-in lists and a registered city and street list.
#include "correction/CIsraelFixer.h"

#include "ProcessSpawn.h"
#include "TextCodec.h"
#include "correction/IsraeliText.h"
#include "ocr/EngineFixtures.h"
#include "support/IsraeliDataWriters.h"

#include <gtest/gtest.h>

namespace {

using namespace ocrtest;

// The field's text as Tesseract reads it (visual order), one record per character.
bool readField(const TempFolder& dir, const std::wstring& visual, CString& text, std::vector<OCR_RES>& res,
               int& n) {
    // The steps hand over through files in the folder: the drawing becomes field.bmp, Tesseract
    // writes out.txt, and that text is read back. A failed step returns false, which the test
    // turns into a skip.
    const CImage field = DrawnField(visual.c_str(), 48, kHebrewFont);
    if (!field.ExportFile(dir.wideFile("field.bmp")))
        return false;
    // Page segmentation mode 7 treats the image as one text line. Tesseract adds ".txt" to the
    // output name itself.
    const SpawnResult run = SpawnAndWait(EnginesDir() + "/tesseract.exe",
                                         {dir.file("field.bmp"), dir.file("out"), "-l", "heb", "-psm", "7"});
    if (!run.started || run.exitCode != 0)
        return false;
    std::wstring read = Utf8ToWide(ReadFile(dir.file("out.txt")));
    // Trailing line breaks would otherwise count in n and get records of their own.
    while (!read.empty() && (read.back() == L'\n' || read.back() == L'\r'))
        read.pop_back();
    text = read.c_str();
    n = int(read.size());
    // Room beyond n is needed because the fixer may lengthen the text in place.
    res.assign(kIsraeliFieldRecords, OCR_RES{});
    // The boxes are made up, not measured: character i spans columns 20i to 20i + 18, so character
    // 2 gets 40 to 58.
    for (int i = 0; i < n; ++i)
        res[size_t(i)] = OCR_RES{
            static_cast<uint16_t>(read[size_t(i)]), 0.9f, int16_t(20 * i), 5, int16_t(20 * i + 18), 50};
    return n > 0;
}

CString rev(const wchar_t* s) {
    return ReverseText(CString(s));
}

} // namespace

TEST(IsraeliFieldsOcrTest, DrawnFieldsReadByTesseractGetTheirEntries) {
    QUINDLE_SKIP_WITHOUT_FONT(kHebrewFont);
    TempFolder dir;
    israeli_data::DataFolder folder;
    const std::wstring haifa = L"\x05D7\x05D9\x05E4\x05D4", herzl = L"\x05D4\x05E8\x05E6\x05DC";
    folder.registerCityList(
        israeli_data::listBytes({L"\x05EA\x05DC-\x05D0\x05D1\x05D9\x05D1," + herzl,
                                 haifa + L"," + L"\x05D4\x05DB\x05E8\x05DE\x05DC", haifa + L"," + herzl}));
    CIsraelFixer fixer;
    // Stays empty, so the corrections here rest on the text and its records.
    CImage image;
    struct Case {
        const wchar_t* field;
        std::wstring drawn; // visual order
        CString expected;   // visual order
        // False does not mean unchanged: the address case expects it together with a rewritten
        // street.
        bool result;
    } cases[] = {
        {L"Sex", std::wstring(rev(L"\x05E0\x05E7\x05D1\x05D4")), rev(L"\x05E0\x05E7\x05D1\x05D4"), true},
        {L"Nationality", std::wstring(rev(L"\x05D3\x05E8\x05D5\x05D6\x05D9")),
         rev(L"\x05D3\x05E8\x05D5\x05D6\x05D9"), false},
        // The street drawn with its last letter missing: rebuilt from the list.
        {L"Address", std::wstring(rev(haifa.c_str())) + L" 12 " + std::wstring(rev(L"\x05D4\x05E8\x05E6")),
         rev(haifa.c_str()) + L" 12 " + rev(herzl.c_str()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.field));
        CString text;
        std::vector<OCR_RES> res;
        int n = 0;
        // The skip ends the whole test, so the remaining cases do not run either.
        if (!readField(dir, c.drawn, text, res, n))
            GTEST_SKIP() << "tesseract with Hebrew data is not available";
        EXPECT_EQ(fixer.FixIsrael_Results(0, image, c.field, L"", text, res.data(), n, 0), c.result)
            << "read: " << text.ToUtf8();
        EXPECT_STREQ(text.GetString(), c.expected.GetString()) << "read: " << text.ToUtf8();
        // The count must follow the text: the address is drawn with 4 + 4 + 3 = 11 characters and
        // comes back with 12.
        EXPECT_EQ(n, c.expected.GetLength());
    }
}
