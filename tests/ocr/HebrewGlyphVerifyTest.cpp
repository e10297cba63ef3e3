// Hebrew glyph verification on glyphs drawn in code: a line of alef and bet (letters the verification
// leaves alone) on a top line at row 20 and a base line at row 50, with the glyph under test drawn in
// strokes between them; and boxes at and beyond the image's edges, which must read nothing outside it.
#include "ocr/ABBYY_Analyse.h"

#include "EngineFixtures.h"

#include "CImage.h"
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ocrtest;

constexpr uint16_t kAlef = 0x05D0, kBet = 0x05D1, kDalet = 0x05D3, kVav = 0x05D5, kHet = 0x05D7,
                   kYod = 0x05D9, kFinalKaf = 0x05DA, kResh = 0x05E8;
constexpr uint16_t kMaqaf = 0x05BE, kGeresh = 0x05F3, kGershayim = 0x05F4;
constexpr uint16_t kDeleted = 2048;
constexpr int kTopLine = 20, kBaseLine = 50;

std::wstring hebrewLetters() {
    std::wstring s;
    for (wchar_t c = 0x05D0; c <= 0x05EA; ++c)
        s += c;
    return s + L"\u05F3\u05F4";
}

// A field image with its records. Ink is drawn black on white, or in a colour on a 24-bit image.
class DrawnLine {
public:
    explicit DrawnLine(int bits = 8, COLORREF ink = RGB(0, 0, 0)) : m_image(240, 80, bits), m_ink(ink) {
        m_image.Set(255);
    }

    void stroke(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                BYTE* p = m_image.GetPtrXY(x, y);
                if (!p)
                    continue;
                if (m_image.GetBitCount() == 8) {
                    *p = 0;
                } else {
                    p[0] = GetBValue(m_ink);
                    p[1] = GetGValue(m_ink);
                    p[2] = GetRValue(m_ink);
                }
            }
    }
    // A letter that sits on both lines and that no rule changes, drawn solid.
    void filler(uint16_t code, int left, int right) {
        stroke(left, kTopLine, right, kBaseLine);
        add(code, left, kTopLine, right, kBaseLine);
    }
    void add(uint16_t code, int left, int top, int right, int bottom) {
        records.push_back(OCR_RES{code, 0.9f, static_cast<int16_t>(left), static_cast<int16_t>(top),
                                  static_cast<int16_t>(right), static_cast<int16_t>(bottom)});
    }
    // Runs the verification with room for extra records beyond those given, unless capacity is set.
    void verify(const std::wstring& allowed, bool hebrew = true, int capacity = 0) {
        const int count = static_cast<int>(records.size());
        driver.m_count = count;
        driver.m_capacity = capacity ? capacity : count + 16;
        driver.m_hebrew = hebrew;
        records.resize(static_cast<size_t>(driver.m_capacity) + 1, OCR_RES{});
        driver.VerifyHebrewGlyphs(m_image, records.data(), allowed.c_str());
        records.resize(static_cast<size_t>(driver.m_count));
    }
    std::wstring codes() const {
        std::wstring s;
        for (const OCR_RES& r : records)
            s += static_cast<wchar_t>(r.code);
        return s;
    }
    const CImage& image() const { return m_image; }

    std::vector<OCR_RES> records;
    TempFolder empty;
    ABBYY_Analyse driver{empty.wide()};

private:
    CImage m_image;
    COLORREF m_ink;
};

// A het whose top half shows 3 empty columns: vav (a stroke) beside resh (a bar and a right leg).
void drawHet(DrawnLine& line) {
    line.filler(kAlef, 10, 30);
    line.filler(kBet, 40, 60);
    line.stroke(70, kTopLine, 73, kBaseLine); // vav
    line.stroke(77, kTopLine, 95, 23);        // resh's bar
    line.stroke(92, kTopLine, 95, kBaseLine); // resh's leg
    line.add(kHet, 70, kTopLine, 95, kBaseLine);
    line.filler(kAlef, 105, 125);
    line.filler(kBet, 135, 155);
}

TEST(HebrewGlyphVerifyTest, HetWithAGapIsVavAndResh) {
    struct Case {
        const char* name;
        int bits;
        COLORREF ink;
    } cases[] = {
        {"grey field", 8, RGB(0, 0, 0)},
        // A colour field is read by its luminance: blue ink is dark although its blue byte is 255.
        {"colour field in blue ink", 24, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnLine line(c.bits, c.ink);
        drawHet(line);
        line.verify(hebrewLetters());
        ASSERT_EQ(line.codes(), std::wstring({kAlef, kBet, kVav, kResh, kAlef, kBet}));
        EXPECT_EQ(line.records[2].left, 70);
        EXPECT_EQ(line.records[2].right, 74); // ends where the gap begins
        EXPECT_EQ(line.records[3].left, 77);  // starts where it ends
        EXPECT_EQ(line.records[3].right, 95);
    }
}

TEST(HebrewGlyphVerifyTest, PairsStayWholeWithoutRoom) {
    struct Case {
        const char* name;
        bool room;
        std::wstring codes;
    } cases[] = {
        {"room for the split", true, std::wstring({kAlef, kBet, kVav, kResh, kAlef, kBet, kYod, kYod})},
        {"array at capacity - 1", false, std::wstring({kAlef, kBet, kHet, kAlef, kBet, 1522})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnLine line;
        drawHet(line);
        // A double yod as the engine may give it, split by the pass that ends the line.
        line.stroke(165, kTopLine, 168, 30);
        line.stroke(173, kTopLine, 176, 30);
        line.add(1522, 165, kTopLine, 176, 30);
        const int count = static_cast<int>(line.records.size());
        line.verify(hebrewLetters(), true, c.room ? 0 : count + 1);
        EXPECT_EQ(line.codes(), c.codes);
        if (c.room) {
            EXPECT_EQ(line.records[6].right, 169); // split at the middle, 170
            EXPECT_EQ(line.records[7].left, 171);
        } else {
            EXPECT_EQ(line.records[2].right, 95);
        }
    }
}

TEST(HebrewGlyphVerifyTest, FinalKafAfterALetterIsDalet) {
    DrawnLine line;
    line.filler(kAlef, 10, 30);
    line.filler(kBet, 40, 60);
    // A bar at the top line and a leg reaching far below the base line, as a final kaf; the engine's box
    // goes down with the leg.
    line.stroke(70, kTopLine, 90, 23);
    line.stroke(87, kTopLine, 90, 65);
    line.add(kFinalKaf, 70, kTopLine, 90, 65);
    line.filler(kAlef, 100, 120);
    line.verify(hebrewLetters());
    ASSERT_EQ(line.codes(), std::wstring({kAlef, kBet, kDalet, kAlef}));
    // The box ends at the first of the empty rows of its left half below its top quarter.
    EXPECT_EQ(line.records[2].bottom, kTopLine + 11);
    EXPECT_EQ(line.records[2].top, kTopLine);
}

// Degenerate boxes in a line of ordinary letters. A box far larger than the field (no engine reads one)
// keeps its letter, and its area, millions of pixels of paper around the field, is not scanned: read as
// white, the kaf would turn nun. A box standing upside down (top below bottom) reads nothing outside
// the profiles of its tests (the sanitizer build reports any such read).
TEST(HebrewGlyphVerifyTest, DegenerateBoxesInALine) {
    const uint16_t kKaf = 0x05DB;
    const auto lineWith = [](uint16_t code, int top, int right, int bottom) {
        auto line = std::make_unique<DrawnLine>();
        line->filler(kAlef, 10, 30);
        line->filler(kBet, 40, 60);
        line->filler(kAlef, 70, 90);
        line->filler(kBet, 100, 120);
        line->add(code, 130, top, right, bottom);
        line->verify(hebrewLetters() + L"-*0123456789");
        return line;
    };
    EXPECT_EQ(lineWith(kKaf, kTopLine, 130 + 6000, kTopLine + 6000)->codes(),
              std::wstring({kAlef, kBet, kAlef, kBet, kKaf}));
    for (uint16_t code = 0x05D0; code <= 0x05F4; ++code) {
        SCOPED_TRACE(code);
        const auto line = lineWith(code, kBaseLine, 150, kTopLine);
        EXPECT_LE(static_cast<int>(line->records.size()), line->driver.m_capacity - 1);
    }
}

TEST(HebrewGlyphVerifyTest, MarksAtTheTopOfTheLine) {
    struct Case {
        const char* name;
        uint16_t first, second; // two marks side by side (0: one mark only)
        bool hebrew;
        std::wstring codes;
    } cases[] = {
        {"two gereshes are one gershayim", kGeresh, kGeresh, true,
         std::wstring({kAlef, kBet, kGershayim, kDeleted, kAlef, kBet})},
        {"a quotation mark read in Hebrew is a gershayim", '"', 0, true,
         std::wstring({kAlef, kBet, kGershayim, kAlef, kBet})},
        {"a quotation mark read in another language stays", '"', 0, false,
         std::wstring({kAlef, kBet, '"', kAlef, kBet})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnLine line;
        line.filler(kAlef, 10, 30);
        line.filler(kBet, 40, 60);
        // Strokes above the top line, slanting like gereshes.
        for (int y = 14; y <= 24; ++y) {
            line.stroke(72 + (24 - y) / 3, y, 73 + (24 - y) / 3, y);
            line.stroke(79 + (24 - y) / 3, y, 80 + (24 - y) / 3, y);
        }
        if (c.second) {
            line.add(c.first, 72, 14, 76, 24);
            line.add(c.second, 79, 14, 83, 24);
        } else {
            line.add(c.first, 72, 14, 83, 24);
        }
        line.filler(kAlef, 95, 115);
        line.filler(kBet, 125, 145);
        line.verify(hebrewLetters() + L"\"", c.hebrew);
        EXPECT_EQ(line.codes(), c.codes);
        EXPECT_EQ(line.records[2].right, 83);
    }
}

TEST(HebrewGlyphVerifyTest, MaqafLevelWithItsNeighboursMiddleIsAHyphen) {
    struct Case {
        const char* name;
        int top, bottom;
        bool hyphenAllowed;
        uint16_t code;
    } cases[] = {
        {"level with the middle, hyphen allowed", 33, 37, true, '-'},
        {"level with the middle, hyphen not allowed", 33, 37, false, kMaqaf},
        {"at the top line", 18, 22, true, kMaqaf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnLine line;
        line.filler(kAlef, 10, 30);
        line.filler(kBet, 40, 60);
        line.stroke(66, c.top, 80, c.bottom);
        line.add(kMaqaf, 66, c.top, 80, c.bottom);
        line.filler(kAlef, 86, 106);
        line.filler(kBet, 116, 136);
        line.verify(hebrewLetters() + (c.hyphenAllowed ? L"-" : L""));
        ASSERT_EQ(line.records.size(), 5u);
        EXPECT_EQ(line.records[2].code, c.code);
    }
}

TEST(HebrewGlyphVerifyTest, BoxesAtTheImageEdgesReadNothingOutside) {
    // Every code a rule looks at, in boxes that reach the image's edges and lie partly or wholly
    // outside it; the sanitizer build reports any read beyond the image.
    const uint16_t rules[] = {
        kMaqaf, '"',    '*',    '0',       '1',     '7',        0x20AA, 0x05D2, kDalet, 0x05D4, kVav,
        kHet,   0x05D8, kYod,   kFinalKaf, 0x05DB,  0x05DC,     0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1,
        0x05E2, kResh,  0x05E9, 0x05EA,    kGeresh, kGershayim, 1522,   1528,   1529,
    };
    struct Place {
        const char* name;
        int left, top, right, bottom;
    } places[] = {
        {"left edge", 0, 20, 18, 50},
        {"right edge", 221, 20, 239, 50},
        {"top edge", 60, 0, 80, 30},
        {"bottom edge", 100, 50, 120, 79},
        {"beyond the left", -12, 20, 6, 50},
        {"beyond the right", 230, 20, 260, 50},
        {"far outside", 30000, -30000, 30020, -29970},
        {"whole image", 0, 0, 239, 79},
        {"larger than the image", -100, -100, 400, 200},
    };
    for (int bits : {8, 24}) {
        for (const Place& p : places) {
            SCOPED_TRACE(std::string(p.name) + (bits == 8 ? " grey" : " colour"));
            DrawnLine line(bits);
            // Ink along every edge, so that the tests find strokes to follow there.
            line.stroke(0, 0, 239, 2);
            line.stroke(0, 77, 239, 79);
            line.stroke(0, 0, 2, 79);
            line.stroke(237, 0, 239, 79);
            line.stroke(p.left + 4, p.top + 4, p.left + 6, p.bottom - 4);
            for (int k = 0; k < 4; ++k)
                line.add(kAlef, p.left, p.top, p.right, p.bottom);
            for (uint16_t code : rules) {
                line.add(code, p.left, p.top, p.right, p.bottom);
                line.add(kAlef, p.left, p.top, p.right, p.bottom);
            }
            line.verify(hebrewLetters() + L"-*0123456789");
            EXPECT_LE(static_cast<int>(line.records.size()), line.driver.m_capacity - 1);
        }
    }
}

// Letters drawn in the Culmus face, each boxed by its ink and read right: nothing to correct, the
// letters the engine confuses (vav, yod, dalet, resh, he, het) included.
TEST(HebrewGlyphVerifyTest, CulmusLettersReadRightStayAsTheyAre) {
    QUINDLE_SKIP_WITHOUT_FONT(kHebrewFont);
    const wchar_t* words[] = {
        L"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5",
        L"\u05D6\u05D7\u05D8\u05D9\u05DB\u05DC",
        L"\u05DE\u05E0\u05E1\u05E2\u05E4\u05E6",
        // A final kaf standing first, a final nun last.
        L"\u05DA\u05E7\u05E8\u05E9\u05EA\u05DF",
        L"\u05D5\u05D9\u05D5\u05D3\u05E8\u05D4\u05D7",
    };
    for (const wchar_t* word : words) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(word)));
        const CImage field = DrawnField(word, 48, kHebrewFont);
        // One record per run of inked columns, boxed by its ink.
        std::vector<OCR_RES> records;
        const int w = field.GetWidth(), h = field.GetHeight();
        const auto inked = [&](int x, int y) { return *field.GetPtrXY(x, y) < 100; };
        for (int x = 0, start = -1; x <= w; ++x) {
            bool any = false;
            for (int y = 0; x < w && y < h && !any; ++y)
                any = inked(x, y);
            if (any && start < 0)
                start = x;
            if (any || start < 0)
                continue;
            int top = h, bottom = -1;
            for (int xx = start; xx < x; ++xx)
                for (int y = 0; y < h; ++y)
                    if (inked(xx, y)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            const size_t k = records.size();
            ASSERT_LT(k, std::wcslen(word)) << "letters touch";
            records.push_back(OCR_RES{static_cast<uint16_t>(word[k]), 0.9f, static_cast<int16_t>(start),
                                      static_cast<int16_t>(top), static_cast<int16_t>(x - 1),
                                      static_cast<int16_t>(bottom)});
            start = -1;
        }
        ASSERT_EQ(records.size(), std::wcslen(word));
        TempFolder empty;
        ABBYY_Analyse driver(empty.wide());
        driver.m_count = static_cast<int>(records.size());
        driver.m_capacity = 64;
        driver.m_hebrew = true;
        records.resize(64);
        driver.GlyphStatistics(records.data());
        driver.VerifyHebrewGlyphs(field, records.data(), (hebrewLetters() + L" ").c_str());
        ASSERT_EQ(driver.m_count, static_cast<int>(std::wcslen(word)));
        for (int i = 0; i < driver.m_count; ++i)
            EXPECT_EQ(records[i].code, word[i]) << "letter " << i;
    }
}

TEST(HebrewGlyphVerifyTest, EmptyOrMissingInputChangesNothing) {
    TempFolder empty;
    ABBYY_Analyse driver(empty.wide());
    CImage none;
    OCR_RES r[4] = {{0x05D4, 0.9f, 10, 20, 30, 50}};
    driver.m_count = 1;
    driver.m_capacity = 4;
    // An image without pixels reads as white paper; no records, or none at all, do nothing.
    driver.VerifyHebrewGlyphs(none, r, L"");
    EXPECT_EQ(driver.m_count, 1);
    driver.VerifyHebrewGlyphs(none, nullptr, nullptr);
    driver.m_count = 0;
    driver.VerifyHebrewGlyphs(none, r, L"");
    EXPECT_EQ(r[0].code, 0x05D4);
}

} // namespace
