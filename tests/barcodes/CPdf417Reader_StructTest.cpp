// The scan-line PDF417 reader's structure on zint symbols located by the crop detection: the codeword
// width and row count limits, the enlargement of low-resolution symbols, lost rows against the EC
// level, and the choice of eight element edges among a cell's lobes.
#include "barcodes/CPdf417Reader.h"

#include "CBarCode1D.h"
#include "CContours.h"
#include "Pdf417Grids.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/Pdf417Compaction.h"
#include "support/OutputDigest.h"
#include "support/TraceLog.h"
#include "support/ZintSymbols.h"

#include "QuindleBarcodes.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

using namespace zint_symbols;

// A drawn zint PDF417 with its candidate geometry written in the contour store: side lines over the first
// and under the last row, ends where the crop detection puts them: at the boundaries after the start and
// before the stop pattern. yScale squeezes the image and its geometry across the rows.
struct Placed {
    CImage image;
    int rows = 0;
};

Placed place(const Symbol& s, const MatrixDrawing& m, double yScale = 1.0, bool turned = false) {
    Placed out;
    out.rows = int(encodeRows(s).size());
    out.image = drawMatrixSymbol(s, m);
    if (yScale != 1.0)
        out.image.Scale(out.image.GetWidth(), int(out.image.GetHeight() * yScale + 0.5));
    const float q = float(m.quietModules * m.modulePx), cw = 17.0f * float(m.modulePx);
    float top = float(q * yScale), bottom = float((q + float(out.rows * m.rowHeightPx)) * yScale);
    float start = q + cw, stop = q + cw * float(s.option2 + 3);
    if (turned) {
        // A half turn: the stop pattern comes first, and the geometry is mirrored on both axes; the
        // smaller end is then the stop side's boundary.
        out.image.Rotate90ClockWise(2);
        const float w = float(out.image.GetWidth()), h = float(out.image.GetHeight());
        std::swap(top, bottom);
        top = h - top, bottom = h - bottom;
        std::swap(start, stop);
        start = w - start, stop = w - stop;
    }
    mainContours.barSide1Slope[0] = mainContours.barSide2Slope[0] = 0;
    mainContours.barSide1Intercept[0] = top;
    mainContours.barSide2Intercept[0] = bottom;
    mainContours.barSymbolEnds[0][0] = mainContours.barSymbolEnds[1][0] = start;
    mainContours.barSymbolEnds[2][0] = mainContours.barSymbolEnds[3][0] = stop;
    mainContours.barAreaCwWidth[0] = cw;
    mainContours.barAreaReversed[0] = turned ? 1 : 0;
    return out;
}

MatrixDrawing drawing(int modulePx, int rowPx) {
    MatrixDrawing m;
    m.modulePx = modulePx;
    m.rowHeightPx = rowPx;
    m.quietModules = 10;
    return m;
}

// Paints rows [from, to) of a drawn symbol (quiet zone excluded) in the paper grey.
void blankRows(CImage& img, const MatrixDrawing& m, int from, int to) {
    const int top = m.quietModules * m.modulePx;
    for (int y = top + from * m.rowHeightPx; y < top + to * m.rowHeightPx; ++y)
        if (BYTE* row = img.GetPtrXY(0, y))
            std::fill(row, row + img.GetWidth(), BYTE(m.paper));
}

std::wstring readDirect(CImage& img, int& flags) {
    std::vector<wchar_t> out(4096);
    int length = 4096;
    flags = 0;
    if (!fnQuindle_Locat2DBarCode2(img, out.data(), length, flags, 0, true, nullptr))
        return L"";
    return std::wstring(out.data(), size_t(length));
}

const char* const kText = "ID<<DOE<<JANE<<1234567890 AND MORE";

TEST(CPdf417ReaderStructTest, CodewordWidthAndRowCountLimits) {
    const MatrixDrawing m = drawing(3, 9);
    const Symbol s{BARCODE_PDF417, kText, 4};
    Placed p = place(s, m);
    ASSERT_GE(p.rows, 5);
    int flags = 0;
    EXPECT_EQ(readDirect(p.image, flags), std::wstring(kText, kText + std::char_traits<char>::length(kText)));
    EXPECT_EQ(flags, 1);
    for (float width : {24.0f, 201.0f}) {
        SCOPED_TRACE(width);
        TraceLog log;
        CPdf417Reader reader(p.image, 0, nullptr);
        reader.m_fCwWidth = width;
        EXPECT_FALSE(reader.GetStructFromLines());
        EXPECT_TRUE(log.has("GetStructFromLines: the column width is not supported")) << log.text;
    }
    // Only two rows left of the symbol.
    blankRows(p.image, m, 2, p.rows);
    TraceLog log;
    EXPECT_EQ(readDirect(p.image, flags), L"");
    EXPECT_EQ(flags, 4);
    EXPECT_TRUE(log.has("Have not found enough rows. Probably not a PDF417 barcode\n")) << log.text;
}

TEST(CPdf417ReaderStructTest, LowRowsAreEnlargedBelowSevenPixels) {
    // 4 px modules (68 px codewords): 7 px rows are read as they stand; squeezed to 6.9 px they are
    // enlarged first. Both read the text.
    const std::string text = "LOW RESOLUTION ROWS 0123456789";
    for (const auto& [scale, enlarged] : {std::pair{1.0, false}, std::pair{6.9 / 7.0, true}}) {
        SCOPED_TRACE(scale);
        Placed p = place({BARCODE_PDF417, text, 4}, drawing(4, 7), scale);
        TraceLog log;
        int flags = 0;
        EXPECT_EQ(readDirect(p.image, flags), std::wstring(text.begin(), text.end()));
        EXPECT_EQ(flags, 1) << log.text;
        EXPECT_EQ(log.has("Low resolution - increase image"), enlarged) << log.text;
    }
}

TEST(CPdf417ReaderStructTest, LostRowIsRebuiltOnlyWithEnoughCorrection) {
    // Two data columns (4 with the row indicators), ten rows, the first ones blanked: the codewords of a
    // lost row are erasures at known places, rebuilt while they number no more than the EC codewords less
    // two (one row of 2 at levels 2 and 1, 8 and 4 EC codewords), refused beyond (two rows at level 0, 2
    // EC codewords).
    const struct {
        int level, lost;
        const char* text;
        bool read;
    } cases[] = {{2, 1, "ABCDEFGHIJKLMNOPQRSTUV", true},
                 {1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", true},
                 {0, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const Symbol s{BARCODE_PDF417, c.text, 2, 0, c.level};
        const MatrixDrawing m = drawing(3, 9);
        Placed p = place(s, m);
        ASSERT_EQ(p.rows, 10);
        blankRows(p.image, m, 0, c.lost);
        TraceLog log;
        int flags = 0;
        const std::wstring got = readDirect(p.image, flags);
        if (c.read) {
            EXPECT_EQ(got, std::wstring(c.text, c.text + std::char_traits<char>::length(c.text)));
            EXPECT_EQ(flags, 1);
            EXPECT_TRUE(log.has("PDF structure: cols = 4, rows = 10")) << log.text;
        } else {
            EXPECT_EQ(flags, 4);
            EXPECT_TRUE(log.has("number of missing codewords is too large")) << log.text;
        }
    }
}

TEST(CPdf417ReaderStructTest, RowsLostAtTheTopKeepTheOrientation) {
    // One data column at level 2 (8 EC codewords): three rows lost at the top are three erasures. The
    // groups of three counted from either end of the found rows then point the wrong way; the order of
    // the rows the indicators name does not. Read upright and turned.
    const std::string text = "ActiveBarcode";
    const Symbol s{BARCODE_PDF417, text, 1, 0, 2};
    const MatrixDrawing m = drawing(3, 9);
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        // The geometry of the whole symbol, the image with its first three rows painted over.
        Placed p = place(s, m, 1.0, turned);
        ASSERT_GE(p.rows, 12);
        p.image = drawMatrixSymbol(s, m);
        blankRows(p.image, m, 0, 3);
        if (turned)
            p.image.Rotate90ClockWise(2);
        TraceLog log;
        int flags = 0;
        EXPECT_EQ(readDirect(p.image, flags), std::wstring(text.begin(), text.end())) << log.text;
        EXPECT_EQ(flags, 1);
    }
}

std::wstring asRead(const std::string& bytes) {
    std::wstring out;
    for (unsigned char c : bytes)
        out += c == 0 ? L'\n' : g_Cp437ToUnicode[c];
    return out;
}

constexpr int kMatrixFloor = 24;
constexpr int kMatrixTurnedFloor = 24;

TEST(CPdf417ReaderStructTest, ZintMatrixSample) {
    // A deterministic sample of levels 0-5, 2-20 data columns, 2-4 px modules, text, numeric and byte
    // data, upright and turned by half a turn; then the widest symbols, and blanked data cells against
    // the EC level.
    const std::string kinds[] = {
        "PDF417 SAMPLE Text, with lower case & punctuation: 42!",
        "31415926535897932384626433832795028841971693993751058209749445923078164062862089986280348253421",
        std::string("\x01\x02"
                    "binary\xff\xe9\x80\x7f\x1b\x03 bytes\x90\xa0\x00 end",
                    26),
    };
    unsigned seed = 57;
    const auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int read = 0, readTurned = 0;
    const int cases = 24;
    for (int i = 0; i < cases; ++i) {
        const int level = int(next(6)), columns = 2 + int(next(19)), module = 2 + int(next(3));
        const int kind = i % 3;
        const std::string& data = kinds[kind];
        const Symbol sym{BARCODE_PDF417, data, columns, 0, level};
        // Symbols less than 36 px tall are refused as too narrow: short ones get taller rows.
        const int rows = int(encodeRows(sym).size());
        const int rowPx = std::max(3 * module, 40 / std::max(rows, 1) + 1);
        for (bool turned : {false, true}) {
            SCOPED_TRACE("level " + std::to_string(level) + " columns " + std::to_string(columns) +
                         " module " + std::to_string(module) + " kind " + std::to_string(kind) +
                         (turned ? " turned" : ""));
            Placed p = place(sym, drawing(module, rowPx), 1.0, turned);
            g_bBarcodeUpsideDown = !turned;
            int flags = 0;
            const std::wstring got = readDirect(p.image, flags);
            // A symbol is read exactly or not at all, and a turned one is reported so.
            EXPECT_TRUE(flags != 1 || got == asRead(data));
            if (flags == 1 && got == asRead(data)) {
                EXPECT_EQ(g_bBarcodeUpsideDown, turned);
                ++(turned ? readTurned : read);
            } else {
                std::printf("not read: level %d, %d columns, %d px modules, data %d%s: flags %d\n", level,
                            columns, module, kind, turned ? ", turned" : "", flags);
            }
        }
    }
    // The floors of the first run; every miss is printed above.
    EXPECT_GE(read, kMatrixFloor) << read << " of " << cases;
    EXPECT_GE(readTurned, kMatrixTurnedFloor) << readTurned << " of " << cases;
    for (int columns : {29, 30}) {
        SCOPED_TRACE(columns);
        Placed p = place({BARCODE_PDF417, kinds[1] + kinds[1] + kinds[0], columns, 0, 3}, drawing(2, 14));
        int flags = 0;
        TraceLog log;
        EXPECT_EQ(readDirect(p.image, flags), asRead(kinds[1] + kinds[1] + kinds[0])) << log.text;
        EXPECT_EQ(flags, 1);
    }
    // Level 2 (8 EC codewords), 4 data columns: k data cells of the middle rows painted over.
    for (const auto& [k, want] : {std::pair{4, 1}, std::pair{16, 8}}) {
        SCOPED_TRACE(k);
        const MatrixDrawing m = drawing(3, 9);
        const std::string text = kinds[0] + kinds[0];
        Placed p = place({BARCODE_PDF417, text, 4, 0, 2}, m);
        ASSERT_GE(p.rows * 4, k + 8);
        const int x0 = (m.quietModules + 34) * m.modulePx, cw = 17 * m.modulePx;
        for (int c = 0; c < k; ++c) {
            const int row = 1 + c / 4, col = c % 4;
            for (int y = (m.quietModules + row * 3) * m.modulePx + 1;
                 y < (m.quietModules + row * 3) * m.modulePx + m.rowHeightPx - 1; ++y)
                if (BYTE* line = p.image.GetPtrXY(x0 + col * cw + 2, y))
                    std::fill(line, line + cw - 4, BYTE(m.paper));
        }
        int flags = 0;
        const std::wstring got = readDirect(p.image, flags);
        EXPECT_EQ(flags, want);
        if (want == 1) {
            EXPECT_EQ(got, asRead(text));
        }
    }
}

TEST(CPdf417ReaderStructTest, ThreeRowSymbolsReadBothWays) {
    // Three rows give the orientation vote nothing to count (every row is in group 0 counted from either
    // end): a turned symbol keeps the flip of its geometry and is read from its last row. With two cells
    // of each indicator kind, every candidate voting and the first value taken on a tie, the 26 bytes at
    // 13 columns read only with the cell edges placed between pixels: edges off by a third of a pixel let
    // two runners-up that agree survive the one-module test and tie with the true column count.
    const std::string bytes("\x01\x02"
                            "binary\xff\xe9\x80\x7f\x1b\x03 bytes\x90\xa0\x00 end",
                            26);
    const struct {
        const char* name;
        std::string data;
        int columns, level, module;
    } cases[] = {
        {"text, 15 columns", "PDF417 SAMPLE Text, with lower case & punctuation: 42!", 15, 0, 2},
        {"bytes, 19 columns", bytes, 19, 0, 3},
        {"bytes, 13 columns", bytes, 13, 2, 3},
    };
    for (const auto& c : cases)
        for (bool turned : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (turned ? ", turned" : ""));
            const Symbol s{BARCODE_PDF417, c.data, c.columns, 0, c.level};
            ASSERT_EQ(encodeRows(s).size(), 3u);
            Placed p = place(s, drawing(c.module, 14), 1.0, turned);
            g_bBarcodeUpsideDown = !turned;
            int flags = 0;
            TraceLog log;
            EXPECT_EQ(readDirect(p.image, flags), asRead(c.data)) << log.text;
            EXPECT_EQ(flags, 1);
            EXPECT_EQ(g_bBarcodeUpsideDown, turned);
        }
}

TEST(CPdf417ReaderStructTest, LongTextIsCutToTheBuffer) {
    // 150 digits into a 100-character buffer: the first 100 are copied and reported.
    std::string digits;
    for (int i = 0; i < 150; ++i)
        digits += char('0' + (i * 7) % 10);
    Placed p = place({BARCODE_PDF417, digits, 6}, drawing(3, 9));
    std::vector<wchar_t> out(100);
    int length = 100, flags = 0;
    ASSERT_TRUE(fnQuindle_Locat2DBarCode2(p.image, out.data(), length, flags, 0, true, nullptr));
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(std::wstring(out.data(), 100), std::wstring(digits.begin(), digits.begin() + 100));
}

TEST(CPdf417ReaderStructTest, SelectBarEdgesKeepsTheRealElements) {
    // levels: the first bar's grey, then the grey each lobe leads into.
    const struct {
        const char* name;
        std::vector<int> levels;
        bool ok;
        std::array<int, 8> chosen;
    } cases[] = {
        {"a grey dip inside a space",
         {20, 230, 20, 230, 200, 230, 20, 230, 20, 230, 20},
         true,
         {0, 1, 2, 5, 6, 7, 8, 9}},
        {"weak bars kept while twice the fifth",
         {20, 220, 20, 200, 180, 210, 60, 150, 90, 160, 105, 130, 120},
         true,
         {0, 1, 2, 5, 6, 7, 8, 9}},
        {"a ripple inside the first bar",
         {20, 50, 20, 220, 20, 220, 20, 220, 20, 220, 20},
         true,
         {2, 3, 4, 5, 6, 7, 8, 9}},
        {"the remaining bar by its levels",
         {20, 220, 20, 220, 30, 120, 100, 230, 200, 230, 205, 215, 190},
         true,
         {0, 1, 2, 3, 4, 5, 6, 11}},
        {"three bar starts", {20, 230, 20, 230, 20, 230, 20, 230}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<int, 8> chosen{};
        ASSERT_EQ(SelectBarEdges(c.levels.data(), chosen.data(), int(c.levels.size()) - 1), c.ok);
        if (c.ok) {
            EXPECT_EQ(chosen, c.chosen);
        }
    }
}

TEST(CPdf417ReaderStructTest, ShortAndLowRowSymbolsAreRead) {
    // Symbols under 36 px high (the row search needs some 50 scan lines) are enlarged across their rows
    // rather than refused; rows of three or four pixels, blurred, whose found boundaries are not the
    // symbol's rows are laid evenly once the row indicators name them. Both read the text, verified.
    const std::string& text = pdf417_grids::kSmallSymbolText;
    const pdf417_grids::SmallSymbolCase cases[] = {
        {"5 rows of 7 px", 3, 7, 6, false, "Short symbol - increase image across the rows"},
        {"7 rows of 4 px", 4, 4, 4, false, "Short symbol - increase image across the rows"},
        {"5 rows of 3 px", 3, 3, 6, false, "Short symbol - increase image across the rows"},
        {"14 rows of 4 px, blurred", 3, 4, 2, true, "Rows laid evenly: 14 rows"},
        {"14 rows of 3 px, blurred", 4, 3, 2, true, "Rows laid evenly: 14 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Placed p = place({BARCODE_PDF417, text, c.columns}, drawing(c.modulePx, c.rowPx));
        if (c.blurred)
            p.image.Smooth();
        TraceLog log;
        int flags = 0;
        EXPECT_EQ(readDirect(p.image, flags), std::wstring(text.begin(), text.end())) << log.text;
        EXPECT_EQ(flags, 1);
        EXPECT_TRUE(log.has(c.trace)) << log.text;
    }
}

} // namespace

// The real symbols through the whole-image location and reading: the text, the result flags and every
// trace of the reading (the structure of each symbol tried, the rows it found, its enlargement, what the
// table read and the correction made of it). The expected outputs hold the whole reading of each image.
TEST(CPdf417ReaderStructTest, RealSymbolsKeepTheirWholeReading) {
    struct Case {
        const char* image;
        uint64_t output;
    };
    const Case cases[] = {
        {"01", 0xa5c4b4ba37bd0ffcull},
        {"02", 0x21ff6a72033cf09aull},
        {"03", 0xfdeadf4cc251dac4ull},
        {"03-aliased", 0x396920e68539b0f2ull},
        {"03-cut-bot", 0x6adf26f2a6bf82b3ull},
        {"03-cut-top", 0x1dc146e34203d97full},
        {"03-flipped", 0xa5d0fcba83f285a8ull},
        {"03-rot90", 0x8d6e915fa3e8735eull},
        {"04", 0xe8cac78cc1c200f6ull},
        {"05", 0x9fb70b01522b2052ull},
        {"06", 0x7d0fb33545213f4ull},
        {"07", 0xbf3a82152894ff15ull},
        {"09", 0x82b9fde3329d6968ull},
        {"10", 0xed8a76c1cc2f4e8bull},
        {"11", 0x225c2eeb49c1009bull},
        {"12-mixed-ecis", 0x14a80c71380c48b3ull},
        {"13-readerinit", 0xab08ba7003667f8full},
    };
    const std::string folder = QUINDLE_SHARED_DATA_DIR "/barcodes/pdf417-1/";
    int decoded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const std::string path = folder + c.image + ".png";
        CImage img;
        if (!img.ImportFile(CString(path.c_str())))
            GTEST_SKIP() << "no " << path;
        TraceLog log;
        std::vector<wchar_t> out(4096);
        int length = 4096, flags = 0;
        const bool found = fnQuindle_Locat2DBarCode2(img, out.data(), length, flags, 0, false, nullptr);
        OutputDigest d;
        d.add(found), d.add(flags), d.add(length);
        for (int i = 0; i < length; ++i)
            d.add(out[size_t(i)]);
        // The trace lines without the timings of the location.
        size_t lines = 0;
        for (size_t at = 0; at < log.text.size();) {
            const size_t end = std::min(log.text.find('\n', at), log.text.size());
            const std::string line = log.text.substr(at, end - at);
            if (line.find("time") == std::string::npos && line.find("orientation at") == std::string::npos) {
                d.add(line);
                ++lines;
            }
            at = end + 1;
        }
        EXPECT_GE(lines, 2u);
        decoded += flags == 1;
        EXPECT_EQ(d.h, c.output);
    }
    EXPECT_EQ(decoded, 14);
}

// The structure read straight from drawn symbols of every EC level, 2 to 20 data columns and 2 to 4 px
// modules, upright and turned, at full height and squeezed into low rows, blurred with noise, with their
// ends placed off the codeword boundaries, and with rows painted over at the top, inside and at the
// bottom: the rows, columns, level, orientation and row clusters, and the nine element edges and the
// validity of every cell of the grid, to the bit. The expected output holds the whole structure of the
// sample.
TEST(CPdf417ReaderStructTest, WholeStructureOfDrawnSymbolsHolds) {
    CPdf417Reader::ExpandWidthTable();
    unsigned seed = 91;
    const auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    OutputDigest d;
    int read = 0, tried = 0;
    for (int i = 0; i < 20; ++i) {
        const int level = i % 5 == 4 || i % 7 == 5 ? 4 : int(next(6));
        const int columns = 2 + int(next(19)), module = 2 + int(next(3));
        const std::string data = std::string(kText) + std::to_string(i * 7919) + (i % 2 ? " lower case" : "");
        const Symbol sym{BARCODE_PDF417, data, columns, 0, level};
        const int rows = int(encodeRows(sym).size());
        const int rowPx = std::max(3 * module, 40 / std::max(rows, 1) + 1);
        const double squeeze = i % 4 == 3 ? 6.5 / rowPx : 1.0;
        for (bool turned : {false, true}) {
            SCOPED_TRACE(std::to_string(i) + (turned ? " turned" : ""));
            const MatrixDrawing m = drawing(module, rowPx);
            Placed p = place(sym, m, squeeze, turned);
            if (squeeze == 1.0 && !turned) {
                if (i % 5 == 4)
                    blankRows(p.image, m, 0, 1);
                else if (i % 7 == 5)
                    blankRows(p.image, m, p.rows - 1, p.rows);
                else if (i % 6 == 2)
                    blankRows(p.image, m, 2, 3);
            }
            if (i % 3 == 1) {
                BYTE* bits = p.image.GetBits();
                for (DWORD k = 0; k < p.image.GetSize(); ++k)
                    bits[k] = BYTE(std::clamp(int(bits[k]) + int(next(81)) - 40, 0, 255));
                p.image.Smooth();
            }
            const float shift = 0.7f * float(i % 4) - 1.0f;
            for (int e = 0; e < 4; ++e)
                mainContours.barSymbolEnds[e][0] += e < 2 ? shift : -shift;
            CPdf417Reader reader(p.image, 0, nullptr);
            const bool ok = reader.GetStructFromLines();
            ++tried;
            read += ok;
            d.add(ok);
            if (!ok)
                continue;
            d.add(reader.m_iRows), d.add(reader.m_iCols), d.add(reader.m_iErrLvl),
                d.add(reader.m_bUpsideDown);
            d.add(reader.m_fCwWidth == 100.0f);
            for (INT32 c : reader.m_RowClusters)
                d.add(c);
            for (int r = 0; r < reader.m_iRows; ++r)
                for (int c = 0; c < reader.DataColumns(); ++c) {
                    const PDF417_CW_CANDIDATES& cell = reader.Cell(r, c);
                    d.add(cell.valid);
                    for (float e : cell.edges) {
                        uint32_t bits;
                        std::memcpy(&bits, &e, sizeof bits);
                        d.add(bits);
                    }
                }
        }
    }
    EXPECT_EQ(read, 38) << "of " << tried;
    EXPECT_EQ(d.h, 0x5b386e9b8e521f4cull);
}
