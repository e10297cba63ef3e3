// The Philippine licence-number fixer on drawn numbers laid out on its 13-cell grid, with a scripted OCR
// engine as the re-read: dash repair and the merge of the re-read, the dash-and-one four, the joined ones
// of place 5, the place-0 letter and the skipped five; and the re-read merge by itself.
#include "QuindleCorrection.h"
#include "QuindleOcr.h"
#include "correction/PhilippineFixers.h"
#include "identify/IdentifySettings.h"

#include "support/RenderedLine.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"
#include "support/TesseractFolder.h"
#include "tools/render/TextRender.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ReReadScope {
    ScratchDir dir;
    ScriptedOcrEngine engine{6};
    CString savedFolder = g_resultsFolder;
    ReReadScope() {
        g_resultsFolder = dir.path("");
        fnQuindle_InitOcr(6, CString(L"/ocr"));
        fnQuindle_SelectOcrLanguage(0);
    }
    ~ReReadScope() { g_resultsFolder = savedFolder; }
};

// Glyph k of the layout starts at column 20 + 20k and is 14 columns wide (right = left + 13), rows 10..29
// of a 300 x 40 field: the ink extent is 20 .. 273, a cell 19.46 columns and a third of it 6.
constexpr int kTop = 10, kBottom = 29;
int slot(int k) {
    return 20 + 20 * k;
}

void fill(CImage& img, int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = 0;
}

// A hollow digit box with 2-pixel strokes.
void drawDigit(CImage& img, int x0, int x1) {
    fill(img, x0, x1, kTop, kTop + 1);
    fill(img, x0, x1, kBottom - 1, kBottom);
    fill(img, x0, x0 + 1, kTop, kBottom);
    fill(img, x1 - 1, x1, kTop, kBottom);
}

struct Licence {
    CImage image{300, 40, 8};
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int count = 0;
    Licence() { image.Set(255); }
    OCR_RES& add(int code, int left, int right, float confidence = 0.8f, int top = kTop,
                 int bottom = kBottom) {
        OCR_RES& g = glyphs[static_cast<size_t>(count++)];
        g = OCR_RES{static_cast<uint16_t>(code), confidence,
                    static_cast<int16_t>(left),  static_cast<int16_t>(top),
                    static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
        text += static_cast<wchar_t>(code);
        return g;
    }
    // A digit drawn and read at slot k.
    void digit(int code, int k, float confidence = 0.8f) {
        drawDigit(image, slot(k), slot(k) + 13);
        add(code, slot(k), slot(k) + 13, confidence);
    }
    // A dash at slot k whose ink keeps 6 or more empty columns to both neighbours; its box reaches to 2
    // columns from them.
    void dash(int k) {
        fill(image, slot(k) + 1, slot(k) + 10, 19, 20);
        add('-', slot(k) - 5, slot(k) + 18);
    }
    void run(const wchar_t* name = L"License") {
        wchar_t field[32];
        std::wcsncpy(field, name, 31);
        field[31] = 0;
        fnQuindle_Fix_DL_Philippines_Results(image, field, L"0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ", text,
                                             glyphs.data(), count, 0);
    }
    std::wstring str() const { return std::wstring(text.GetString()); }
};

bool sameImage(const CImage& a, const CImage& b) {
    return std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

// The letter at place 0: a hollow box the rules of place 0 leave alone.
void letterA(Licence& l) {
    drawDigit(l.image, slot(0), slot(0) + 13);
    l.add('A', slot(0), slot(0) + 13);
}

// Two narrow ones read where the zero of place k stands, its two sides 7 columns apart.
void joinedOnes(Licence& l, int k) {
    fill(l.image, slot(k), slot(k) + 2, kTop, kBottom);
    l.add('1', slot(k), slot(k) + 2);
    fill(l.image, slot(k) + 7, slot(k) + 9, kTop, kBottom);
    l.add('1', slot(k) + 7, slot(k) + 9);
}

} // namespace

TEST(PhilippineLicenceFixerTest, EmptyFieldLeavesEvenTheImage) {
    ReReadScope s;
    Licence l;
    fill(l.image, 60, 100, 19, 20); // a dash-like bar over cells 3 and 4
    const CImage before = l.image;
    l.run();
    EXPECT_TRUE(sameImage(l.image, before));
    EXPECT_EQ(l.count, 0);
    EXPECT_TRUE(s.engine.Reads().empty());
}

TEST(PhilippineLicenceFixerTest, DashTouchingTheNextDigitIsCutAndTheFieldReadAgain) {
    ReReadScope s;
    Licence l;
    letterA(l);
    l.digit('2', 1);
    l.digit('9', 2);
    // The dash of place 3 runs into the digit of place 4.
    fill(l.image, slot(3) + 1, slot(4) - 1, 19, 20);
    l.add('-', slot(3) - 5, slot(4) - 1);
    l.digit('8', 4, 0.5f);
    l.digit('5', 5);
    l.dash(6);
    for (int k = 7; k < 13; ++k)
        l.digit('6', k);
    ASSERT_EQ(l.count, 13);

    // The re-read finds the same boxes and reads place 4 with more confidence as '5'.
    std::vector<OCR_RES> again(l.glyphs.begin(), l.glyphs.begin() + 13);
    again[4].code = '5';
    again[4].confidence = 0.95f;
    again[0].code = 'B';
    again[0].confidence = 0.1f; // less confident: the old letter stays
    s.engine.AnswerFile(s.dir.path("License_ReDoFld.bmp"), ScriptedReading::Of(again));
    l.run();

    ASSERT_EQ(s.engine.Reads().size(), 1u);
    EXPECT_EQ(l.str(), L"A29-55-666666");
    // The cut: the digit's first column less 3, painted 3 columns wide around it.
    for (int x = slot(4) - 4; x <= slot(4) - 2; ++x)
        EXPECT_EQ(*l.image.GetPtrXY(x, 19), 255) << x;
    EXPECT_EQ(*l.image.GetPtrXY(slot(4) - 6, 19), 0);
    EXPECT_EQ(*l.image.GetPtrXY(slot(4), 19), 0);
}

TEST(PhilippineLicenceFixerTest, SpaceOverADashCellWithABarBecomesADashWithoutReReading) {
    ReReadScope s;
    Licence l;
    letterA(l);
    l.digit('2', 1);
    l.digit('9', 2);
    fill(l.image, slot(3), slot(3) + 13, 19, 21);
    l.add(' ', slot(3) - 4, slot(3) + 15);
    l.digit('8', 4);
    l.digit('5', 5);
    l.dash(6);
    for (int k = 7; k < 13; ++k)
        l.digit('6', k);
    const CImage before = l.image;
    l.run();
    EXPECT_EQ(l.str(), L"A29-85-666666");
    EXPECT_TRUE(s.engine.Reads().empty());
    EXPECT_TRUE(sameImage(l.image, before));
}

TEST(PhilippineLicenceFixerTest, DashAndOneInOneCellBecomeAFourOnlyWithAPlaceTooMany) {
    for (const int glyphs : {14, 13}) {
        SCOPED_TRACE(glyphs);
        ReReadScope s;
        Licence l;
        letterA(l);
        l.digit('2', 1);
        l.digit('9', 2);
        l.dash(3);
        l.digit('8', 4);
        // Place 5 read as a dash and a one, both in cell 5.
        fill(l.image, slot(5) - 2, slot(5) + 4, 19, 20);
        l.add('-', slot(5) - 2, slot(5) + 4);
        fill(l.image, slot(5) + 7, slot(5) + 13, kTop, kBottom);
        l.add('1', slot(5) + 7, slot(5) + 13);
        l.dash(6);
        for (int k = 7; k < 13; ++k) {
            drawDigit(l.image, slot(k), slot(k) + 13);
            if (l.count < glyphs)
                l.add('6', slot(k), slot(k) + 13);
        }
        l.run();
        if (glyphs == 14) {
            EXPECT_EQ(l.str(), L"A29-84-666666");
            EXPECT_EQ(l.count, 13);
            EXPECT_EQ(l.glyphs[5].left, slot(5) - 2);
            EXPECT_EQ(l.glyphs[5].right, slot(5) + 13);
        } else {
            EXPECT_EQ(l.str(), L"A29-8-1-66666");
            EXPECT_EQ(l.count, 13);
        }
    }
}

TEST(PhilippineLicenceFixerTest, JoinedOnesGetTheSecondDashOnlyAtPlaceFive) {
    // Two narrow ones read for the zero of place 5, and the dash of place 6 lost.
    {
        ReReadScope s;
        Licence l;
        letterA(l);
        l.digit('2', 1);
        l.digit('9', 2);
        l.dash(3);
        l.digit('8', 4);
        joinedOnes(l, 5);
        for (int k = 7; k < 13; ++k)
            l.digit('6', k);
        l.run();
        EXPECT_EQ(l.str(), L"A29-80-666666");
        EXPECT_EQ(l.glyphs[5].right, slot(5) + 9);
        // The dash takes the box of the glyph it was put before, the average digit gap wide; that glyph
        // starts 2 columns after it.
        EXPECT_EQ(l.glyphs[6].left, slot(7));
        EXPECT_EQ(l.glyphs[7].left, l.glyphs[6].right + 2);
        EXPECT_EQ(l.glyphs[7].right, l.glyphs[8].left - 1);
    }
    {
        ReReadScope s;
        Licence l;
        letterA(l);
        l.digit('2', 1);
        l.digit('9', 2);
        l.dash(3);
        l.digit('8', 4);
        l.digit('5', 5);
        l.dash(6);
        l.digit('6', 7);
        joinedOnes(l, 8);
        for (int k = 9; k < 13; ++k)
            l.digit('6', k);
        l.run();
        EXPECT_EQ(l.str(), L"A29-85-606666");
    }
}

TEST(PhilippineLicenceFixerTest, JoinedOnesAtTheEndGetADashRightOfTheZero) {
    // Nothing follows the joined '0': the dash starts one column right of it, the average digit gap
    // wide. The ink of the later places is there (it sets the grid) but was not read.
    ReReadScope s;
    Licence l;
    letterA(l);
    l.digit('2', 1);
    l.digit('9', 2);
    l.dash(3);
    l.digit('8', 4);
    joinedOnes(l, 5);
    for (int k = 7; k < 13; ++k)
        drawDigit(l.image, slot(k), slot(k) + 13);
    l.run();
    ASSERT_EQ(l.str(), L"A29-80-");
    // The gaps before the digits of places 2, 4, 5 and 6: 7, 2, 7 and 5 columns, a mean of 5.
    EXPECT_EQ(l.glyphs[6].left, slot(5) + 10);
    EXPECT_EQ(l.glyphs[6].right, slot(5) + 15);
}

TEST(PhilippineLicenceFixerTest, PlacesAddedByTheReReadHaveNoCell) {
    // The re-read splits the last glyph into a dash and a one. Both lie in cell 12, but the added place 13
    // has no cell of its own, so the pair is not joined into a four.
    ReReadScope s;
    Licence l;
    letterA(l);
    l.digit('2', 1);
    l.digit('9', 2);
    fill(l.image, slot(3) + 1, slot(4) - 1, 19, 20);
    l.add('-', slot(3) - 5, slot(4) - 1);
    l.digit('8', 4);
    l.digit('5', 5);
    l.dash(6);
    for (int k = 7; k < 12; ++k)
        l.digit('6', k);
    fill(l.image, slot(12), slot(12) + 5, 19, 20);
    fill(l.image, slot(12) + 8, slot(12) + 13, kTop, kBottom);
    l.add('4', slot(12), slot(12) + 13);
    ASSERT_EQ(l.count, 13);
    std::vector<OCR_RES> again(l.glyphs.begin(), l.glyphs.begin() + 12);
    again.push_back(ScriptedGlyph('-', slot(12), slot(12) + 5, 0.9f, kTop, kBottom));
    again.push_back(ScriptedGlyph('1', slot(12) + 8, slot(12) + 13, 0.9f, kTop, kBottom));
    s.engine.AnswerFile(s.dir.path("License_ReDoFld.bmp"), ScriptedReading::Of(again));
    l.run();
    ASSERT_EQ(s.engine.Reads().size(), 1u);
    EXPECT_EQ(l.count, 14);
    EXPECT_EQ(l.str(), L"A29-85-66666-1");
}

TEST(PhilippineLicenceFixerTest, PlaceZeroSevenWithAStraightLeftEdgeIsAnF) {
    ReReadScope s;
    Licence l;
    // An F: stem, top bar and middle bar.
    fill(l.image, slot(0), slot(0) + 2, kTop, kBottom);
    fill(l.image, slot(0), slot(0) + 13, kTop, kTop + 2);
    fill(l.image, slot(0), slot(0) + 9, 19, 20);
    l.add('7', slot(0), slot(0) + 13);
    l.digit('2', 1);
    l.digit('9', 2);
    l.dash(3);
    l.digit('8', 4);
    l.digit('5', 5);
    l.dash(6);
    for (int k = 7; k < 13; ++k)
        l.digit('6', k);
    l.run();
    EXPECT_EQ(l.str(), L"F29-85-666666");
}

TEST(PhilippineLicenceFixerTest, FiveInsertedAfterAWideZeroIsNotExaminedAgain) {
    ReReadScope s;
    Licence l;
    letterA(l);
    l.digit('2', 1);
    // Place 2: a zero and a five read as one '0', well apart from the glyph before it.
    const int z = slot(2) + 20;
    drawDigit(l.image, z, z + 13);
    fill(l.image, z + 16, z + 24, kTop, kTop + 2);       // the five's top bar
    fill(l.image, z + 16, z + 17, kTop, 19);             // its upper left stroke
    fill(l.image, z + 16, z + 24, 19, 20);               // its middle bar
    fill(l.image, z + 23, z + 24, 19, kBottom);          // its lower right stroke
    fill(l.image, z + 16, z + 24, kBottom - 1, kBottom); // its bottom bar
    l.add('0', z, z + 24);
    // The glyph after the five is an 'O', which the place rules turn into '0'.
    drawDigit(l.image, slot(5), slot(5) + 13);
    l.add('O', slot(5), slot(5) + 13);
    for (int k = 6; k < 13; ++k)
        l.digit('6', k);
    l.run();
    EXPECT_EQ(l.str(), L"A20506666666");
    ASSERT_GE(l.count, 4);
    EXPECT_EQ(l.glyphs[3].code, '5');
    EXPECT_EQ(l.glyphs[3].left, z + 13);
    EXPECT_EQ(l.glyphs[2].right, z + 8);
}

TEST(PhilippineLicenceFixerTest, MergeSplitsAnOldGlyphTheReReadReadsAsTwo) {
    std::vector<OCR_RES> old = {ScriptedGlyph('A', 0, 10), ScriptedGlyph('8', 14, 40, 0.5f),
                                ScriptedGlyph('3', 44, 54)};
    const std::vector<OCR_RES> fresh = {ScriptedGlyph('1', 14, 25, 0.9f), ScriptedGlyph('2', 28, 40, 0.9f),
                                        ScriptedGlyph('8', 44, 54, 0.95f), ScriptedGlyph(' ', 60, 70)};
    old.resize(512);
    CString text(L"A83");
    const int n = MergeReReadGlyphs(old.data(), 3, fresh.data(), 4, text, 512);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::wstring(text.GetString()), L"A128");
    EXPECT_EQ(old[3].left, 44);
    EXPECT_FLOAT_EQ(old[3].confidence, 0.9f); // the character changes, the confidence stays
}

TEST(PhilippineLicenceFixerTest, RenderedNumberWithAJoinedDashIsReReadByTesseract) {
    namespace fs = std::filesystem;
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "no DejaVu Sans";
    ScratchDir dir;
    const CString savedFolder = g_resultsFolder;
    g_resultsFolder = dir.path("");
    ASSERT_TRUE(StartTesseractIn(dir));

    const std::wstring truth = L"N01-23-456789";
    CImage img;
    ASSERT_TRUE(RenderText(truth.c_str(), kDejaVuSansFont, 48, img, 20));
    std::vector<OCR_RES> boxes = rendered_line::inkColumnRuns(img, 0.5f);
    ASSERT_EQ(boxes.size(), truth.size());
    for (size_t k = 0; k < boxes.size(); ++k)
        boxes[k].code = static_cast<uint16_t>(truth[k]);
    // The second dash touches the 4 after it: a bar over the gap at the dash's rows.
    for (int y = boxes[6].top; y <= boxes[6].bottom; ++y)
        for (int x = boxes[6].right + 1; x < boxes[7].left; ++x)
            *img.GetPtrXY(x, y) = 0;

    // The first reading: the first dash read as a doubtful '1', the joined dash and 4 as one '4'.
    CString text;
    std::vector<OCR_RES> glyphs(512);
    int count = 0;
    for (size_t k = 0; k < boxes.size(); ++k) {
        OCR_RES g = boxes[k];
        g.confidence = 1.0f; // as the Tesseract driver reports its characters
        if (k == 3) {
            g.code = '1';
            g.confidence = 0.2f;
        } else if (k == 6) {
            g = boxes[7];
            g.left = boxes[6].left;
        } else if (k == 7) {
            continue;
        }
        glyphs[static_cast<size_t>(count++)] = g;
        text += static_cast<wchar_t>(g.code);
    }
    ASSERT_EQ(std::wstring(text.GetString()), L"N011234"
                                              L"56789");
    wchar_t name[] = L"License";
    fnQuindle_Fix_DL_Philippines_Results(img, name, L"0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ", text,
                                         glyphs.data(), count, 0);
    fnQuindle_CloseOcr();
    g_resultsFolder = savedFolder;

    // The joined dash was cut free in the image: a white column between the dash and the 4 over the
    // dash's rows, and the image went to Tesseract once more.
    EXPECT_TRUE(dir.exists("License_ReDoFld.bmp"));
    bool whiteColumn = false;
    for (int x = boxes[6].left + 1; x < boxes[7].left && !whiteColumn; ++x) {
        bool white = true;
        for (int y = boxes[6].top; y <= boxes[6].bottom; ++y)
            white = white && *img.GetPtrXY(x, y) == 255;
        whiteColumn = white;
    }
    EXPECT_TRUE(whiteColumn);
    // The Tesseract process reports the boxes of its characters evenly spread over the line, so the merge
    // by overlap meets the old glyphs only roughly: the number keeps its letter and at most its 13 places.
    EXPECT_LE(count, 13) << text.ToUtf8();
    EXPECT_GE(count, 11) << text.ToUtf8();
    EXPECT_EQ(text.GetAt(0), L'N') << text.ToUtf8();
}
