// The cell alignment of an MRZ line's reading on drawn OCR-B lines: like glyph cells settle each other's
// reading, the stretch of cells where the reading added a letter is held in doubt, and a group of cells read
// as fillers counts as fillers where their shape is not a filler's.
#include "documents/MrzLines.h"

#include "CImage.h"
#include "tools/render/GlyphCells.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kOcrBFont = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
constexpr int kPitch = 30, kX0 = 20, kTop = 15;

// The line drawn in 30-pixel cells; a '#' cell gets a low, centred block instead of a glyph.
bool drawLine(const std::wstring& line, CImage& img) {
    CellFont font;
    if (!FitFontToCell(kOcrBFont, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<", 22, 30, 300, 300, font))
        return false;
    img = CImage(static_cast<int>(line.size()) * kPitch + 2 * kX0, 60, 8);
    img.Set(255);
    std::wstring glyphs = line;
    for (wchar_t& c : glyphs)
        if (c == L'#')
            c = L' ';
    if (!DrawGlyphCells(font, 300, 300, glyphs.c_str(), L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", kX0, kTop,
                        kPitch, 22, img))
        return false;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == L'#')
            for (int y = kTop + 10; y < kTop + 20; ++y)
                for (int x = 0; x < 14; ++x)
                    *img.GetPtrXY(kX0 + static_cast<int>(i) * kPitch + 4 + x, y) = 0;
    return true;
}

// A reading as the engine gives it: one record a character, each read with confidence 1.
std::vector<OCR_RES> records(const CString& text) {
    std::vector<OCR_RES> r(128);
    for (int i = 0; i < text.GetLength(); ++i) {
        r[static_cast<size_t>(i)].code = text[i];
        r[static_cast<size_t>(i)].confidence = 1.0f;
    }
    return r;
}

// The cells found on img with text, read so, aligned to them: their count; text takes the aligned reading.
int alignReading(CImage& img, CString& text) {
    std::vector<OCR_RES> glyphs = records(text);
    return AlignMRZLineToCells(img, text, glyphs.data(), text.GetLength(), 128);
}

} // namespace

TEST(MrzLineCellsTest, LikeCellsSettleEachOthersReading) {
    if (!FontAvailable(kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    const std::wstring line = L"P<UTAHANSEN<<KARL" + std::wstring(27, L'<');
    CImage img;
    ASSERT_TRUE(drawLine(line, img));
    const std::wstring fillers(27, L'<');
    struct Case {
        const char* name;
        std::wstring reading, expected;
    };
    const Case cases[] = {
        // The three A cells read A, R, A: the R goes.
        {"one of three misread", L"P<UTRHANSEN<<KARL" + fillers, line},
        // The last A lost: its cell is unread, and its group gives it the A.
        {"one of three lost", L"P<UTAHANSEN<<KRL" + fillers, line},
        // The two N cells read M and N: no reading leads, both stay.
        {"two that disagree", L"P<UTAHAMSEN<<KARL" + fillers, L"P<UTAHAMSEN<<KARL" + fillers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString text(c.reading.c_str());
        std::vector<OCR_RES> glyphs = records(text);
        const int n = AlignMRZLineToCells(img, text, glyphs.data(), text.GetLength(), 128);
        ASSERT_EQ(n, 44);
        EXPECT_EQ(std::wstring(text.GetString()), c.expected);
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(glyphs[static_cast<size_t>(j)].code, text[j]) << j;
        EXPECT_GT(glyphs[14].confidence, 0.0f);
    }
}

TEST(MrzLineCellsTest, TheStretchWhereALetterWasAddedIsHeldInDoubt) {
    if (!FontAvailable(kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    const std::wstring line = L"P<UTAHANSEN<<KARL" + std::wstring(27, L'<');
    CImage img;
    ASSERT_TRUE(drawLine(line, img));
    // A 'W' the engine added between the N and the S of HANSEN.
    CString text((L"P<UTAHANWSEN<<KARL" + std::wstring(27, L'<')).c_str());
    std::vector<OCR_RES> glyphs = records(text);
    std::vector<MRZ_CELL_NOTE> notes;
    const int n = AlignMRZLineToCells(img, text, glyphs.data(), text.GetLength(), 128, &notes);
    ASSERT_EQ(n, 44);
    ASSERT_EQ(notes.size(), 44u);

    EXPECT_EQ(text.GetLength(), 44);
    // Which letter of "UTAHANWSEN" is the added one the fillers around the stretch do not say: the whole
    // stretch is in doubt, the 'P' before the filler and the fillers are not.
    for (int j = 2; j <= 10; ++j)
        EXPECT_TRUE(notes[static_cast<size_t>(j)].doubtful) << j;
    EXPECT_FALSE(notes[0].doubtful);
    EXPECT_FALSE(notes[1].doubtful);
    for (int j = 17; j < 44; ++j)
        EXPECT_FALSE(notes[static_cast<size_t>(j)].doubtful) << j;
    // A clean reading leaves every cell clear.
    CString clean(line.c_str());
    glyphs = records(clean);
    AlignMRZLineToCells(img, clean, glyphs.data(), clean.GetLength(), 128, &notes);
    for (const MRZ_CELL_NOTE& note : notes)
        EXPECT_FALSE(note.doubtful);
    // No line of cells: no notes.
    CImage blank(300, 60, 8);
    blank.Set(255);
    CString few(L"P<UTA");
    AlignMRZLineToCells(blank, few, glyphs.data(), 5, 128, &notes);
    EXPECT_TRUE(notes.empty());
}

TEST(MrzLineCellsTest, CellsThatReadAsFillersAreFillersWhateverTheirShape) {
    if (!FontAvailable(kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    // Fillers printed as blocks (a worn or blurred '<' loses its chevron), an engine 'K' among them.
    const std::wstring drawn = L"HANSEN########KARL########";
    CImage img;
    ASSERT_TRUE(drawLine(drawn, img));
    CString text(L"HANSEN<<<<K<<<<KARL<<<<<<<<");
    ASSERT_EQ(alignReading(img, text), 26);
    EXPECT_EQ(std::wstring(text.GetString()), L"HANSEN<<<<<<<<KARL<<<<<<<<");
}

TEST(MrzLineCellsTest, AZoneWhosePitchWidensAlongItGetsNoFillersBetweenItsGlyphs) {
    if (!FontAvailable(kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    // A zone photographed at a slant: its pitch and glyphs widen along the line, to 2.5 times their width at
    // its right end, where two neighbouring glyphs then stand two of its first pitches apart.
    const std::wstring drawn = L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
    CImage flat;
    ASSERT_TRUE(drawLine(drawn, flat));
    const double c = 0.3;
    const int width = static_cast<int>(flat.GetWidth() / (1.0 - c));
    CImage img(width, flat.GetHeight(), 8);
    for (int y = 0; y < flat.GetHeight(); ++y)
        for (int x = 0; x < width; ++x) {
            const int from = static_cast<int>(x - c * x * x / width);
            *img.GetPtrXY(x, y) = *flat.GetPtrXY(std::min(from, flat.GetWidth() - 1), y);
        }
    CString text(drawn.c_str());
    EXPECT_EQ(alignReading(img, text), 44);
    EXPECT_EQ(std::wstring(text.GetString()), drawn);
}

namespace {

// The columns of ink of an 8-bit line image.
std::vector<bool> inkColumns(const CImage& img) {
    std::vector<bool> ink(static_cast<size_t>(img.GetWidth()), false);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (*img.GetPtrXY(x, y) < 128)
                ink[static_cast<size_t>(x)] = true;
    return ink;
}

// The image without the white columns between cells cell and cell + 1, so their glyphs touch.
CImage closeGap(const CImage& img, int cell) {
    const std::vector<bool> ink = inkColumns(img);
    int from = kX0 + (cell + 1) * kPitch, to = from;
    while (from > 0 && !ink[static_cast<size_t>(from - 1)])
        --from;
    while (to < img.GetWidth() && !ink[static_cast<size_t>(to)])
        ++to;
    CImage out(img.GetWidth() - (to - from), img.GetHeight(), 8);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < out.GetWidth(); ++x)
            *out.GetPtrXY(x, y) = *img.GetPtrXY(x < from ? x : x + (to - from), y);
    return out;
}

} // namespace

TEST(MrzLineCellsTest, ACountOneOffTheFormatIsMendedByTheGlyphsLikeness) {
    if (!FontAvailable(kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    const std::wstring drawn = L"PMKORHONG<<KIL<DONG<<<<<<<<<<<<<<<<<<<<<<<<<";
    CImage flat;
    ASSERT_TRUE(drawLine(drawn, flat));
    // A sliver of ink past the last cell (the edge of the crop), as tall as the capitals.
    CImage sliver(flat);
    const int end = kX0 + static_cast<int>(drawn.size()) * kPitch + 4;
    for (int y = kTop; y < kTop + 22; ++y)
        for (int x = end; x < end + 2; ++x)
            *sliver.GetPtrXY(x, y) = 0;
    struct Case {
        const char* name;
        CImage img;
    } cases[] = {{"a sliver past the end", sliver}, {"K and I touching", closeGap(flat, 11)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString text(drawn.c_str());
        EXPECT_EQ(alignReading(c.img, text), 44);
        EXPECT_EQ(std::wstring(text.GetString()), drawn);
    }
}
