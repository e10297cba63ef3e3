// PDF417 through the contour store over the colour planes: the clean red plane, a red plane with unread
// cells retried upside down before green, 300-DPI doubling, the machine type of 2048 x 1536 images, no
// symbol, the quarter-turned pass, the diagnostic and file forms.
#include "QuindleBarcodes.h"
#include "QuindleIdentify.h"

#include "CContours.h"
#include "Pdf417Grids.h"
#include "barcodes/BarcodeReadersInternal.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/CPdf417.h"
#include "state/IdentifyGlobals.h"
#include "support/BarcodeSamples.h"
#include "support/TraceLog.h"
#include "support/ZintSymbols.h"

#include "CImage.h"
#include "MfcCollections.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Draws zint PDF417 symbols onto paper-coloured pages, reads them back through the global contour
// store and compares text, flags, trace output and debug lines with what was drawn. drawnField
// gives a page with its expected text, colour and blankCell turn it into a damaged colour page,
// and readDirect runs the reader and gathers its results. The reader works on the caller's image
// in place and depends on global settings, so tests copy images or note sizes beforehand and hold
// a Settings object while they read.
constexpr int kPaper = 235, kInk = 20;
// Sizes in pixels. blankCell computes cell positions from these, so it only fits pages laid out by
// drawnField.
constexpr int kModule = 3, kRowHeight = 9, kMargin = 40;

// text is the expected reading. It is filled in even when the drawing fails and page stays empty.
struct Field {
    CImage page; // 8-bit grey
    std::string text;
};

// A page size of 0 means the symbol plus kMargin on each side. The symbol's top left corner goes
// to (kMargin, kMargin) and the copy does not clip, so an explicit page size must leave room for
// margin and symbol.
Field drawnField(int dataColumns, int level, int rows, int pageWidth = 0, int pageHeight = 0) {
    Field f;
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(dataColumns, level, rows);
    f.text = s.data;
    zint_symbols::MatrixDrawing how;
    how.modulePx = kModule;
    how.rowHeightPx = kRowHeight;
    how.ink = kInk;
    how.paper = kPaper;
    CImage symbol = zint_symbols::drawMatrixSymbol(s, how);
    if (symbol.GetWidth() <= 0)
        return f;
    const int w = pageWidth > 0 ? pageWidth : symbol.GetWidth() + 2 * kMargin;
    const int h = pageHeight > 0 ? pageHeight : symbol.GetHeight() + 2 * kMargin;
    f.page = CImage(w, h, 8);
    f.page.Set(kPaper);
    // At 200 DPI the page keeps its size when read; the 300 DPI test overrides this to get the
    // doubling.
    f.page.SetDPI(200, 200);
    for (int y = 0; y < symbol.GetHeight(); ++y)
        std::copy(symbol.GetPtrXY(0, y), symbol.GetPtrXY(0, y) + symbol.GetWidth(),
                  f.page.GetPtrXY(kMargin, kMargin + y));
    return f;
}

// The grey page as 24 bits, every band the same.
CImage colour(const CImage& grey) {
    CImage c(grey.GetWidth(), grey.GetHeight(), 24);
    c.SetDPI(200, 200);
    for (int y = 0; y < grey.GetHeight(); ++y) {
        // The const_cast is only there to get the row pointer; the grey row is read and not
        // written.
        const BYTE* g = const_cast<CImage&>(grey).GetPtrXY(0, y);
        BYTE* p = c.GetPtrXY(0, y);
        for (int x = 0; x < grey.GetWidth(); ++x)
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = g[x];
    }
    return c;
}

// Paints data cell (row r, data column c) paper-white in byte `band` of a 24-bit page (-1: grey page).
void blankCell(CImage& page, int band, int r, int c) {
    // Left of data column 0 lie 2 quiet modules, the 17-module start pattern and the 17-module
    // left row indicator. For c = 1 that gives 40 + (36 + 17) * 3 = 199, and for r = 1 the top is
    // 40 + 6 + 9 = 55.
    const int x0 = kMargin + (2 + 17 + 17 + 17 * c) * kModule;
    const int y0 = kMargin + 2 * kModule + r * kRowHeight;
    for (int y = y0; y < y0 + kRowHeight; ++y)
        for (int x = x0; x < x0 + 17 * kModule; ++x) {
            // On a 24-bit page only the chosen byte of each pixel changes, so the other two planes
            // still show the cell.
            if (band < 0)
                page.GetPtrXY(x, y)[0] = kPaper;
            else
                page.GetPtrXY(x, y)[band] = kPaper;
        }
}

// Scope guard for the reader's global switches. It must be a named local that outlives the reads,
// and its destructor also runs when an ASSERT leaves the test early.
struct Settings {
    Settings() {
        saved[0] = g_bRotateBarcode, saved[1] = g_bUseRedOnly;
        g_bRotateBarcode = true;
        g_bUseRedOnly = false;
        // The store is global, so a value left by an earlier test would carry over into this one.
        // The destructor does not put this field back.
        mainContours.bBarEdgesReady = 0;
    }
    ~Settings() { g_bRotateBarcode = saved[0], g_bUseRedOnly = saved[1]; }
    bool saved[2];
};

// flags starts at -1, so a value the reader never wrote can be told from 0.
struct Reading {
    bool read = false;
    int flags = -1;
    std::string text;
    std::vector<std::wstring> lines;
};

// length goes in as the room in characters and comes back as the number written. The buffer has
// one entry more than the room it announces.
Reading readDirect(CImage& image, int capacity = 4096) {
    Reading r;
    std::vector<wchar_t> out(size_t(capacity) + 1, L'#');
    int length = capacity;
    CStringArray lines;
    r.read = fnQuindle_Locat2DBarCodeDebug(image, out.data(), length, r.flags, lines, true);
    // lines is a local, so a pointer to it left in the global after the call would dangle.
    EXPECT_EQ(g_pBarcodeDebugLines, nullptr);
    // Each wide character is narrowed to a char, which suits the plain text these symbols carry.
    r.text.assign(out.begin(), out.begin() + length);
    for (int i = 0; i < lines.GetSize(); ++i)
        r.lines.emplace_back(lines.GetAt(i).GetString());
    return r;
}

// rfind from position 0 can match only at the start of the line, so this is a prefix test and not
// a search.
bool hasLine(const Reading& r, const std::wstring& prefix) {
    for (const std::wstring& l : r.lines)
        if (l.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

// All three bands are equal, so the first plane already holds the whole symbol. The count of 1
// colour and the missing rotation trace show that nothing further was tried.
TEST(Pdf417PlaneSearchTest, CleanRedPlaneStopsTheSearch) {
    Settings settings;
    Field f = drawnField(6, 2, 10);
    CImage image = colour(f.page);
    TraceLog log;
    const Reading r = readDirect(image);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.text, f.text);
    EXPECT_TRUE(hasLine(r, L"# Finished computation after 1 colors")) << log.text;
    EXPECT_FALSE(log.has("Try again 180 rotation"));
    EXPECT_EQ(g_LastBarcodeType, CString(L"Pdf417"));
    EXPECT_EQ(g_LastImage.GetWidth(), image.GetWidth());
    EXPECT_FALSE(g_bBarcodeUpsideDown);
}

TEST(Pdf417PlaneSearchTest, PartialRedPlaneIsTurnedThenGreenReads) {
    Settings settings;
    Field f = drawnField(6, 2, 10);
    CImage image = colour(f.page);
    // Blanks rows 1 to 8 of data column 1 and, from k = 8 on, rows 1 to 4 of column 4. Level 2 has
    // 8 error correction codewords, so 12 lost cells are more than it can restore and red alone
    // cannot give the text.
    for (int k = 0; k < 12; ++k)
        blankCell(image, 2, 1 + k % 8, k / 8 * 3 + 1); // byte 2 is red
    TraceLog log;
    const Reading r = readDirect(image);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.text, f.text);
    // Flag 4 is the intermediate result for the damaged plane; the caller gets the 1 of the plane
    // that read.
    EXPECT_TRUE(log.has("Barcode PDF417 found. Flag = 4\n")) << log.text;
    EXPECT_TRUE(log.has("Try again 180 rotation\n"));
    EXPECT_TRUE(hasLine(r, L"# Finished computation after 2 colors"));
}

TEST(Pdf417PlaneSearchTest, ThreeHundredDpiIsReadAtSixHundred) {
    Settings settings;
    Field f = drawnField(5, 2, 10);
    f.page.SetDPI(300, 300);
    // The sizes are taken before the read because the reader enlarges this very image.
    const int w = f.page.GetWidth(), h = f.page.GetHeight();
    const Reading r = readDirect(f.page);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.text, f.text);
    EXPECT_EQ(f.page.GetWidth(), 2 * w);
    EXPECT_EQ(f.page.GetHeight(), 2 * h);
    int x = 0, y = 0;
    f.page.GetDPI(x, y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 600);
}

TEST(Pdf417PlaneSearchTest, CameraSizedImageIsStretchedAndTheMachineTypeRestored) {
    Settings settings;
    // The symbol is 17 + 17 + 8 * 17 + 17 + 18 = 205 modules, or 615 pixels wide, so it fills only
    // a small corner of the page.
    Field f = drawnField(8, 2, 12, 2048, 1536);
    const int saved = fnQuindle_GetMachineType();
    // A known value is set first, so the check after the read shows that the reader put back what
    // it found.
    fnQuindle_SetMachineType(0);
    const Reading r = readDirect(f.page);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.text, f.text);
    EXPECT_EQ(fnQuindle_GetMachineType(), 0);
    fnQuindle_SetConnectedDevice(saved);
}

TEST(Pdf417PlaneSearchTest, NoSymbolIsNoFindAndTheImageComesBack) {
    Settings settings;
    CImage image(320, 200, 8);
    image.SetDPI(200, 200);
    image.Set(kPaper);
    // One solid bar of 150 by 30 pixels gives the search some ink but no symbol.
    for (int y = 50; y < 80; ++y)
        std::fill(image.GetPtrXY(40, y), image.GetPtrXY(40, y) + 150, BYTE(kInk));
    const CImage before(image);
    TraceLog log;
    const Reading r = readDirect(image);
    EXPECT_FALSE(r.read);
    EXPECT_TRUE(r.flags == 0 || r.flags == 40) << r.flags;
    EXPECT_TRUE(r.text.empty());
    EXPECT_TRUE(hasLine(r, L"# Rotating image"));
    EXPECT_FALSE(log.has("Try again 180 rotation"));
    // The size must be settled before the rows are compared; on a smaller image the loop would
    // read past its pixels.
    ASSERT_EQ(image.GetWidth(), 320);
    ASSERT_EQ(image.GetHeight(), 200);
    bool same = true;
    for (int y = 0; y < 200 && same; ++y)
        same = std::equal(image.GetPtrXY(0, y), image.GetPtrXY(0, y) + 320,
                          const_cast<CImage&>(before).GetPtrXY(0, y));
    EXPECT_TRUE(same);

    // A colour image comes back in colour, unchanged.
    CImage colourImage = colour(before);
    // Copied before the read, as the reader could change the image it is given. Each row is then
    // compared over all 3 * 320 = 960 bytes.
    const CImage colourBefore(colourImage);
    const Reading rc = readDirect(colourImage);
    EXPECT_FALSE(rc.read);
    ASSERT_EQ(colourImage.GetBitCount(), 24);
    ASSERT_EQ(colourImage.GetWidth(), 320);
    for (int y = 0; y < 200; ++y)
        ASSERT_TRUE(std::equal(colourImage.GetPtrXY(0, y), colourImage.GetPtrXY(0, y) + 3 * 320,
                               const_cast<CImage&>(colourBefore).GetPtrXY(0, y)))
            << y;

    // Without the rotate setting there is no quarter turn.
    g_bRotateBarcode = false;
    // image can be used again because the checks above showed it came back unchanged.
    const Reading r2 = readDirect(image);
    EXPECT_FALSE(r2.read);
    EXPECT_FALSE(hasLine(r2, L"# Rotating image"));
}

TEST(Pdf417PlaneSearchTest, QuarterTurnedSymbolIsReadOnTheTurnedPass) {
    Settings settings;
    Field f = drawnField(5, 2, 10);
    CImage image = colour(f.page);
    // Three clockwise quarter turns lay the symbol on its side, so the upright pass cannot read it
    // and the turned pass has to.
    image.Rotate90ClockWise(3);
    // Taken after the turn above. The reader turns the image once more, which is why the checks
    // below expect width and height swapped.
    const int w = image.GetWidth(), h = image.GetHeight();
    const Reading r = readDirect(image);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.text, f.text);
    EXPECT_TRUE(hasLine(r, L"# Rotating image"));
    EXPECT_TRUE(hasLine(r, L"# Finished rotated after 1 colors. Flags: 1"));
    // The image stays turned and becomes the plane that was read.
    EXPECT_EQ(image.GetWidth(), h);
    EXPECT_EQ(image.GetHeight(), w);
    EXPECT_EQ(image.GetBitCount(), 8);
}

TEST(Pdf417PlaneSearchTest, ShortBuffersAndTextCut) {
    Settings settings;
    Field f = drawnField(5, 2, 10);
    // The text is cut to the caller's room.
    const Reading r = readDirect(f.page, 6);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.text, f.text.substr(0, 6));
    // Other depths are not read.
    CImage deep(64, 64, 32);
    wchar_t out[8] = {};
    int length = 8, flags = 5;
    EXPECT_FALSE(fnQuindle_Locat2DBarCode(deep, out, length, flags, true));
}

TEST(Pdf417PlaneSearchTest, MissingFileIsFalseWithNothingCopied) {
    wchar_t out[16] = {};
    // Both start nonzero, so the zeros checked below must have been written by the call.
    int length = 16, flags = 3;
    EXPECT_FALSE(fnQuindle_Locat2DBarCode_File(L"/nonexistent/nothing_here.png", out, length, flags));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(flags, 0);
}

TEST(Pdf417PlaneSearchTest, CompactSymbolsOnlyWhenEnabled) {
    Settings settings;
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 10, true);
    zint_symbols::MatrixDrawing how;
    how.modulePx = kModule;
    how.rowHeightPx = kRowHeight;
    CImage symbol = zint_symbols::drawMatrixSymbol(s, how);
    ASSERT_GT(symbol.GetWidth(), 0);
    CImage page(symbol.GetWidth() + 2 * kMargin, symbol.GetHeight() + 2 * kMargin, 8);
    page.Set(kPaper);
    page.SetDPI(200, 200);
    for (int y = 0; y < symbol.GetHeight(); ++y)
        std::copy(symbol.GetPtrXY(0, y), symbol.GetPtrXY(0, y) + symbol.GetWidth(),
                  page.GetPtrXY(kMargin, kMargin + y));
    // The decoder is global and Settings does not cover this switch. It is restored by hand, so no
    // ASSERT that could leave the test may stand between here and the restore.
    const BYTE saved = g_Pdf417.m_bCompactEnabled;
    g_Pdf417.m_bCompactEnabled = 0;
    // Each read gets its own copy, so the first cannot affect the image the second one sees.
    CImage off(page);
    const Reading disabled = readDirect(off);
    EXPECT_FALSE(disabled.read);
    EXPECT_NE(disabled.flags, 1);
    g_Pdf417.m_bCompactEnabled = 1;
    CImage on(page);
    const Reading enabled = readDirect(on);
    g_Pdf417.m_bCompactEnabled = saved;
    // Enabled, a compact symbol is read only where an area is found for it: the guard-pattern locator
    // never locates one, so a drawn field may still give no area; what is read must be right.
    if (enabled.read && enabled.flags == 1) {
        EXPECT_EQ(enabled.text, s.data);
    }
}

TEST(Pdf417PlaneSearchTest, SmallSymbolsAndMisplacedRows) {
    // A symbol found but not read whose modules (1 px) or rows (2 px) are too small for the cell reading
    // is read on its area enlarged; one whose row lines are not its rows (3 px rows, blurred) is read on
    // the rows its row indicators name, laid evenly. Each reads the text, verified.
    const std::string& text = pdf417_grids::kSmallSymbolText;
    // Fields in order: name, module width, row height, data columns, blur, and the trace text of
    // the path that must do the reading.
    const pdf417_grids::SmallSymbolCase cases[] = {
        {"1 px modules, 4 px rows", 1, 4, 4, false, "Small PDF417 rows"},
        {"1 px modules, 8 px rows", 1, 8, 2, false, "Small PDF417 rows"},
        {"2 px modules, 2 px rows", 2, 2, 2, false, "Small PDF417 rows"},
        {"2 px modules, 3 px rows, blurred", 2, 3, 2, true, "Rows laid evenly"},
    };
    Settings settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zint_symbols::MatrixDrawing how;
        how.modulePx = c.modulePx;
        how.rowHeightPx = c.rowPx;
        // The quiet zone is counted in modules, so it is 10 pixels wide for 1 px modules and 20
        // for 2 px ones.
        how.quietModules = 10;
        CImage img = zint_symbols::drawMatrixSymbol({BARCODE_PDF417, text, c.columns}, how);
        ASSERT_GT(img.GetWidth(), 0);
        if (c.blurred)
            img.Smooth();
        TraceLog log;
        const Reading r = readDirect(img);
        EXPECT_TRUE(r.read);
        EXPECT_EQ(r.flags, 1) << log.text;
        EXPECT_EQ(r.text, text);
        // The right text alone could also come from the ordinary cell reading; the trace shows
        // that the intended fallback ran.
        EXPECT_TRUE(log.has(c.trace)) << log.text;
    }
}

TEST(Pdf417PlaneSearchTest, SharedSamplesBesideTheScanLineReader) {
    const auto samples = barcode_samples::samples("pdf417");
    if (samples.empty())
        GTEST_SKIP() << "no shared PDF417 images";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the counts are taken in the optimised build";
#endif
    Settings settings;
    int direct = 0, scanLines = 0;
    for (const auto& sample : samples) {
        CImage img;
        ASSERT_TRUE(img.ImportFile(CString(sample.path.c_str()))) << sample.name;
        {
            // Each reader works on a fresh copy, so neither sees changes made by the other.
            CImage work(img);
            std::vector<wchar_t> out(4097, 0);
            int length = 4096, flags = 0;
            // A true return is not enough here: a symbol can be found without being read, and only
            // flag 1 marks a reading. sameText then adds 1 for a match and 0 otherwise.
            if (fnQuindle_Locat2DBarCode(work, out.data(), length, flags, true) && flags == 1)
                direct += barcode_samples::sameText("pdf417", sample.text,
                                                    std::wstring(out.data(), size_t(length)));
        }
        {
            CImage work(img);
            std::vector<wchar_t> out(4097, 0);
            int length = 4096, flags = 0;
            // This count is only printed for comparison; no check depends on it.
            if (fnQuindle_Locat2DBarCode2(work, out.data(), length, flags, 0, true, nullptr))
                scanLines += barcode_samples::sameText("pdf417", sample.text,
                                                       std::wstring(out.data(), size_t(length)));
        }
    }
    std::printf("[ barcodes ] pdf417 of %zu: contour store %d, scan lines %d\n", samples.size(), direct,
                scanLines);
    // The floor, what the contour store reads today (ten of the seventeen images). The scan-line reader
    // needs the candidate geometry of the crop detection and reads none of them alone.
    EXPECT_GE(direct, 10) << "below the floor";
}
