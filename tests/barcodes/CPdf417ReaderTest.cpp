// The scan-line PDF417 reader: its width table, codeword matching, table read and, on zint symbols
// located by the crop detection, the structure and the whole decode.
#include "barcodes/CPdf417Reader.h"

#include "CBarCode1D.h"
#include "CContours.h"
#include "support/Pdf417ReaderGrids.h"
#include "support/ZintSymbols.h"

#include "QuindleBarcodes.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

using namespace zint_symbols;

// A cell whose edges give exactly the widths of value v of table t at px pixels a module.
PDF417_CW_CANDIDATES exactCell(int t, int v, float px) {
    PDF417_CW_CANDIDATES c;
    float x = 3;
    c.edges[0] = x;
    for (int i = 0; i < 8; ++i)
        c.edges[i + 1] = x += px * g_Pdf417Widths[t][v][i];
    return c;
}

TEST(CPdf417ReaderTest, WidthTableAndExactMatches) {
    CPdf417Reader::ExpandWidthTable();
    const BYTE first[8] = {3, 1, 1, 1, 1, 1, 3, 6};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g_Pdf417Widths[0][0][i], first[i]);
    for (int t = 0; t < 3; ++t)
        for (int v = 0; v < 929; ++v) {
            int sum = 0;
            for (int i = 0; i < 8; ++i)
                sum += g_Pdf417Widths[t][v][i];
            ASSERT_EQ(sum, 17) << t << " " << v;
        }
    CPdf417Reader reader(CImage(), 0, nullptr);
    for (UINT32 mode : {3u, 0u})
        for (const auto& [t, v] : std::vector<std::pair<int, int>>{{0, 0}, {1, 500}, {2, 928}}) {
            PDF417_CW_CANDIDATES c = exactCell(t, v, 3.0f);
            EXPECT_EQ(reader.CodeToWord(c, INT16(t), mode), v);
            EXPECT_EQ(c.scores[0], 0.0f);
            // All three tables: the same answer.
            EXPECT_EQ(reader.CodeToWord(c, -1, mode), v);
            EXPECT_EQ(c.clusters[0], t);
        }
    PDF417_CW_CANDIDATES invalid;
    invalid.valid = 0;
    EXPECT_EQ(reader.CodeToWord(invalid, 0, 3), kNoCodeword);
    PDF417_CW_CANDIDATES unmeasured;
    EXPECT_EQ(reader.CodeToWord(unmeasured, 0, 3), kNoCodeword);
}

// Writes the exact edges of every grid codeword, so that TableRead reads them back.
void drawGrid(CPdf417Reader& r, const std::vector<UINT16>& all) {
    const int W = r.DataColumns();
    for (int i = 0; i < int(all.size()); ++i) {
        const int row = i / W;
        r.Cell(row, i % W) = exactCell(row % 3, all[size_t(i)], 4.0f);
    }
}

TEST(CPdf417ReaderTest, TableReadReadsChecksAndDecodes) {
    CPdf417Reader::ExpandWidthTable();
    struct Case {
        const char* name;
        std::vector<UINT16> data;
        int level, columns;
        int damaged; // cells drawn as another codeword
        bool ok;
        std::wstring text;
    };
    const Case cases[] = {
        {"clean level 2", {1, 27 * 30 + 1}, 2, 5, 0, true, L"ABb"},
        {"two errors at level 2", {1, 1, 1, 1, 1, 1}, 2, 4, 2, true, L"ABABABABABAB"},
        {"many errors at level 1", {1, 1, 1, 1, 1, 1}, 1, 4, 5, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPdf417Reader reader(CImage(), 0, nullptr);
        std::vector<UINT16> all = pdf417_test::fillReader(reader, c.data, c.level, c.columns);
        std::vector<UINT16> drawn = all;
        for (int k = 0; k < c.damaged; ++k)
            drawn[size_t(1 + 2 * k)] = UINT16((drawn[size_t(1 + 2 * k)] + 100) % 900);
        drawGrid(reader, drawn);
        EXPECT_EQ(reader.TableRead(), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::wstring(reader.m_Text.m_Text.GetString()), c.text);
            for (size_t i = 0; i < reader.m_Data.size(); ++i)
                EXPECT_EQ(*reader.m_Data[i], all[i]);
        }
    }
}

TEST(CPdf417ReaderTest, TableReadDescriptorPaddingAndRefusals) {
    CPdf417Reader::ExpandWidthTable();
    {
        // A descriptor of 7 in a 3 x 4 grid at level 0 (12 cells, 2 EC) is set to 10.
        CPdf417Reader reader(CImage(), 0, nullptr);
        reader.SetStructure(3, 6, 0);
        std::vector<UINT16> all = {7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
        drawGrid(reader, all);
        reader.TableRead();
        EXPECT_EQ(reader.m_iDataCount, 10);
        EXPECT_EQ(reader.Cell(0, 0).codewords[0], 10);
    }
    {
        // Trailing padding: 10 10 20 30 40 900 900 512 900 900 gives the 512 as 900.
        CPdf417Reader reader(CImage(), 0, nullptr);
        reader.SetStructure(4, 5, 2); // 12 cells: 10 data would leave 2, not 8, for EC
        std::vector<UINT16> all = {10, 10, 20, 30, 40, 900, 900, 512, 900, 900, 0, 0};
        reader.SetStructure(6, 5, 2); // 18 cells: 10 data, 8 EC
        all.resize(18, 0);
        drawGrid(reader, all);
        reader.TableRead();
        EXPECT_EQ(reader.m_iDataCount, 10);
        EXPECT_EQ(*reader.m_Data[7], 900);
        EXPECT_EQ(*reader.m_Data[4], 40);
    }
    {
        CPdf417Reader reader(CImage(), 0, nullptr);
        reader.SetStructure(3, 4, 9);
        EXPECT_FALSE(reader.TableRead());
        CPdf417Reader tooMany(CImage(), 0, nullptr);
        tooMany.SetStructure(3, 4, 2); // 6 cells for 8 EC codewords
        EXPECT_FALSE(tooMany.TableRead());
    }
    {
        // A reserved best candidate moves behind the scored ones.
        CPdf417Reader reader(CImage(), 0, nullptr);
        reader.SetStructure(3, 5, 0);
        std::vector<UINT16> all(9, 0);
        all[0] = 7;
        all[1] = 905;
        drawGrid(reader, all);
        // Half a module moved from the second element to the third: neighbours of 905 match as well.
        reader.Cell(0, 1).edges[2] += 2.0f;
        reader.TableRead();
        // Every candidate before the 905 has a score, none after it.
        const PDF417_CW_CANDIDATES& c = reader.Cell(0, 1);
        int at = 0;
        while (at < 4 && c.codewords[at] != 905)
            ++at;
        ASSERT_LT(at, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.scores[i] < kNoScore, i < at) << i;
    }
}

CImage pdf417Crop(const std::string& data, int columns, int level, int modulePx, bool upsideDown) {
    MatrixDrawing m;
    m.modulePx = modulePx;
    m.rowHeightPx = 3 * modulePx;
    m.quietModules = 10;
    const Symbol s{BARCODE_PDF417, data, columns, 0, level};
    CImage img = drawMatrixSymbol(s, m);
    if (upsideDown)
        img.Rotate90ClockWise(2);
    return img;
}

TEST(CPdf417ReaderTest, ZintSymbolsDecodeThroughTheCropDetection) {
    struct Case {
        std::string data;
        int columns, module;
        bool upsideDown;
        int level = -1;
    };
    const Case cases[] = {
        {"IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more", 8, 3, false},
        {"IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more", 8, 3, true},
        {"IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more text to fill", 10, 3, false},
        {"IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more text to fill", 10, 3, true},
        // Narrow symbols: fewer full-height lines than a linear code needs (about 20 with two data
        // columns), and ends at the row indicator and the stop pattern, which span 4 codeword columns.
        {"IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more", 2, 2, false},
        {"IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more", 2, 3, true},
        {"IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more", 2, 4, false},
        {"31415926535897932384626433832795028841971693993751058209749445923078164062862089986", 3, 3, false},
        {"31415926535897932384626433832795028841971693993751058209749445923078164062862089986", 3, 2, true},
        // Six and seven rows turned: the sampled rows align some bar ends as strongly as the codeword
        // starts, and the codeword starts are told by their number.
        {"PDF417 SAMPLE Text, with lower case & punctuation: 42!", 8, 3, true, 2},
        {"PDF417 SAMPLE Text, with lower case & punctuation: 42!", 8, 4, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + " cols " + std::to_string(c.columns) + (c.upsideDown ? " turned" : ""));
        CImage crop = pdf417Crop(c.data, c.columns, c.level, c.module, c.upsideDown);
        ASSERT_GT(crop.GetWidth(), 0);
        CBarCode1D detector(crop);
        ASSERT_TRUE(detector.BarcodesDetectAndMap(crop));
        ASSERT_GE(detector.m_iRects, 1);
        const BarcodeRect br = detector.m_Rects.data[0];
        ASSERT_TRUE(br.is2D);
        CImage work;
        ASSERT_TRUE(crop.Crop(br.rect, 250, &work));
        std::vector<wchar_t> out(4096);
        int length = 4096, flags = 0;
        ASSERT_TRUE(fnQuindle_Locat2DBarCode2(work, out.data(), length, flags, 0, true, &br));
        EXPECT_EQ(flags, 1);
        std::wstring want(c.data.begin(), c.data.end());
        EXPECT_EQ(std::wstring(out.data(), size_t(length)), want);
    }
}

} // namespace
