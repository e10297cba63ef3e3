// The document adders of the table of areas of interest (a full table, a missing or foreign chain, the
// narrow names, the caller's value words), the marking of enclosed short lines and the reading-order
// sort of bank checks.
#include "QuindleDocuments.h"

#include "CContours.h"
#include "contours/TraceCapture.h"
#include "documents/AoiAdders.h"
#include "identify/AoiTable.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The adders under test write to the global table g_aoiTable and read the global chain store
// mainContours, so the fixture resets both around each test. A chain put in the store by a test
// must not reach the next one through the count.
class AoiAddersTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainContours.ReInitializMem(4000, 1024);
        fnQuindle_Init_AOIs();
    }
    void TearDown() override {
        // savedChains stays 0 unless putChain ran, so a test without a chain leaves the count of
        // buffer 1 at 0.
        mainContours.nChains[1] = savedChains;
        fnQuindle_Init_AOIs();
    }
    // Chain 0 of buffer 1 with distinct values in every field the adders read.
    void putChain() {
        // The count is saved before it is overwritten. A second call in one test would save the 1
        // written below and lose the earlier count.
        savedChains = mainContours.nChains[1];
        CHAIN_INFO c{};
        c.Left = 40;
        c.LineTop = 14;
        c.LineBottom = 30;
        c.avTopY = 11;
        c.avBotY = 33;
        c.AvWidth = 9;
        c.nChars = 7;
        const UINT8 text[4] = {3, 10, 20, 30}, ground[4] = {5, 200, 210, 220};
        std::memcpy(c.ColorA, text, 4);
        std::memcpy(c.ColorB, ground, 4);
        c.GradAv = 61.5f;
        c.ColorScore = 0.75f;
        c.TopYAtCenter = 12.0f;
        c.Slope = -0.03f;
        mainContours.pChains[1][0] = c;
        mainContours.nChains[1] = 1;
    }
    int savedChains = 0;
    CImage field = CImage(12, 6, 8);
};

// The two rectangles differ in each corresponding edge, so an adder that swaps the area and the
// line rectangle fails the checks on right and bottom.
const RECT kArea{10, 20, 110, 50}, kSecond{20, 40, 220, 100};

TEST_F(AoiAddersTest, AddersFillTheirFields) {
    putChain();
    field.Set(250);
    CImage colour(3, 3, 24);
    struct Case {
        const char* name;
        int buffer, chain;
        bool chainValues;
    } cases[] = {{"valid chain", 1, 0, true},
                 {"chain -1", 1, -1, false},
                 {"chain past the buffer's count", 1, 1, false},
                 {"buffer outside the store", 7, 0, false},
                 {"negative buffer", -1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the table for each case makes the new record land in slot 0 again, which is the
        // slot r refers to.
        fnQuindle_Init_AOIs();
        AOI_INFO& r = g_aoiTable[0];
        // The 77s go in after the reset and before the add. A field that still reads 77 afterwards
        // was left alone by the adder, which is what the cases without a usable chain expect.
        r.lineValue = r.lineValue2 = r.reDoMode = r.lineInt1 = r.lineInt2 = 77;
        r.charHeight = r.charWidth = r.lineSize = r.refGradient = r.consistency = 77.0f;
        // Unlike the numbers, this old text must be gone in every case: the adder empties the
        // field name even when there is no chain.
        r.fieldName = L"old";
        fnQuindle_Add_Business_AOI(kArea, kSecond, 3, L"Buf01_Chain0000.bmp", L"AB", 12, c.buffer, c.chain,
                                   field, L"second", &colour);
        ASSERT_EQ(g_nAoiCount, 1);
        EXPECT_EQ(r.rect.right, 110);
        EXPECT_EQ(r.lineRect.bottom, 100);
        EXPECT_EQ(r.imagePath, CString(L"Buf01_Chain0000.bmp"));
        EXPECT_EQ(r.lineText, CString(L"second"));
        EXPECT_EQ(r.fieldName, CString(L""));
        EXPECT_EQ(r.charSet, CString(L"AB"));
        EXPECT_EQ(r.kind, 3);
        EXPECT_EQ(r.fieldIndex, 12);
        // Buffer and chain index are stored as passed, even when they name no chain, so a reader
        // of the record has to check their range itself.
        EXPECT_EQ(r.plane, c.buffer);
        EXPECT_EQ(r.chainIndex, c.chain);
        EXPECT_EQ(r.fieldImage.GetWidth(), 12);
        EXPECT_EQ(r.colourImage.GetBitCount(), 24);
        if (c.chainValues) {
            EXPECT_EQ(r.lineValue, 12);
            EXPECT_EQ(r.lineValue2, 0);
            // The character count of the chain, nChars = 7, ends up in reDoMode.
            EXPECT_EQ(r.reDoMode, 7);
            EXPECT_EQ(r.colourTag[1], 10);
            EXPECT_EQ(r.colourTag2[3], 220);
            EXPECT_FLOAT_EQ(r.consistency, 0.75f);
            // With the chain from putChain, 22 is avBotY 33 less avTopY 11, and the 16 below is
            // LineBottom 30 less LineTop 14.
            EXPECT_FLOAT_EQ(r.charHeight, 22.0f);
            EXPECT_FLOAT_EQ(r.charWidth, 16.0f);
            EXPECT_FLOAT_EQ(r.lineSize, 9.0f);
            EXPECT_FLOAT_EQ(r.topOffset, 2.0f);
            EXPECT_FLOAT_EQ(r.bottomOffset, 21.0f);
            EXPECT_FLOAT_EQ(r.refGradient, 61.5f);
            // lineInt1 is an integer field that carries the bit pattern of the float slope, so it
            // has to be cast back bit by bit; a numeric conversion would give a meaningless value.
            EXPECT_FLOAT_EQ(std::bit_cast<float>(r.lineInt1), -0.03f);
            EXPECT_EQ(r.lineInt2, 40);
        } else {
            EXPECT_EQ(r.lineValue, 77);
            EXPECT_EQ(r.reDoMode, 77);
            EXPECT_EQ(r.lineInt2, 77);
            EXPECT_FLOAT_EQ(r.charHeight, 77.0f);
            EXPECT_FLOAT_EQ(r.refGradient, 77.0f);
        }
    }
}

TEST_F(AoiAddersTest, CheckAddersKeepTheirOwnValues) {
    putChain();
    AOI_INFO& r = g_aoiTable[0];
    // These two are planted in the still unused slot 0, to show further down that the check adder
    // does not touch them.
    r.lineInt1 = 5;
    r.consistency = 4.0f;
    fnQuindle_Add_ChecksOnce_AOI(kArea, kSecond, 6, L"F001.bmp", L"0123", 2, 1, 0, 9, field);
    EXPECT_EQ(r.layoutValue, 9);
    EXPECT_EQ(r.reDoMode, 7);
    EXPECT_FLOAT_EQ(r.refGradient, 61.5f);
    EXPECT_EQ(r.lineInt2, 40);
    // Slope and colour values are not the check adder's.
    EXPECT_EQ(r.lineInt1, 5);
    EXPECT_FLOAT_EQ(r.consistency, 4.0f);

    fnQuindle_Add_AOI_4SegChecks(kArea, 5, 0x1234, L"Seg.bmp", L"MICR", L"0123", 8, 2, 11, 42.5f, field);
    // The table is not reset between the two adds, so the segment record follows the first one in
    // slot 1.
    const AOI_INFO& s = g_aoiTable[1];
    EXPECT_EQ(s.lineRect.left, kArea.left);
    EXPECT_EQ(s.opMask, 0x1234u);
    EXPECT_EQ(s.fieldName, CString(L"MICR"));
    EXPECT_EQ(s.fieldIndex, 8);
    EXPECT_EQ(s.lineValue, 8);
    EXPECT_EQ(s.lineValue2, 8);
    EXPECT_EQ(s.layoutValue, 11);
    EXPECT_FLOAT_EQ(s.charHeight, 14.0f);
    EXPECT_FLOAT_EQ(s.charWidth, 14.0f);
    EXPECT_FLOAT_EQ(s.refGradient, 42.5f);
    EXPECT_EQ(s.lineInt2, 0);
}

TEST_F(AoiAddersTest, NarrowAddersWidenTheirTextsAndCopyTheValueWords) {
    using Adder = void (*)(RECT, RECT, int, const char*, const char*, int, int, void*, CImage&);
    const Adder adders[] = {fnQuindle_Add_Medical_AOI, fnQuindle_Add_Receipt_AOI, fnQuindle_Add_Ship_AOI_0};
    for (Adder add : adders) {
        // b is passed as the plane and also selects the gradient word, so each of the three planes
        // has to be tried.
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(b);
            fnQuindle_Init_AOIs();
            // These adders take no chain index, and the 55 shows that they leave the slot's old
            // one in place.
            g_aoiTable[0].chainIndex = 55;
            // The record is read by word position: 0 and 1 give the line values, 5 gives lineInt2,
            // 19 and 20 the character height and width, and 24 + b the gradient of plane b. Float
            // values are stored as their bit patterns.
            uint32_t words[28] = {};
            words[0] = 101;
            words[1] = 102;
            words[5] = 105;
            words[19] = std::bit_cast<uint32_t>(19.5f);
            words[20] = std::bit_cast<uint32_t>(20.5f);
            for (int k = 0; k < 3; ++k)
                words[24 + k] = std::bit_cast<uint32_t>(24.5f + static_cast<float>(k));
            // The second text is split in two literals because a hex escape takes every hex digit
            // that follows: written as one, the 1 would become part of the escape.
            add(kArea, kSecond, 0, "ABCDEF",
                "\xC4"
                "1",
                4, b, words, field);
            const AOI_INFO& r = g_aoiTable[0];
            EXPECT_EQ(r.imagePath, CString(L"ABCDEF"));
            EXPECT_EQ(r.imagePath.GetLength(), 6);
            EXPECT_EQ(r.charSet, CString(L"\u00C41"));
            EXPECT_EQ(r.chainIndex, 55);
            EXPECT_EQ(r.lineValue, 101);
            EXPECT_EQ(r.lineValue2, 102);
            EXPECT_EQ(r.lineInt2, 105);
            EXPECT_FLOAT_EQ(r.charHeight, 19.5f);
            EXPECT_FLOAT_EQ(r.charWidth, 20.5f);
            EXPECT_FLOAT_EQ(r.refGradient, 24.5f + static_cast<float>(b));
        }
    }
    // No value record: only the texts and numbers.
    fnQuindle_Init_AOIs();
    // Null texts become empty strings and the record is still added.
    fnQuindle_Add_Medical_AOI(kArea, kSecond, 0, nullptr, nullptr, 4, 0, nullptr, field);
    EXPECT_EQ(g_nAoiCount, 1);
    EXPECT_EQ(g_aoiTable[0].imagePath, CString(L""));
}

TEST_F(AoiAddersTest, FullTableTakesNoMoreAndTheLineAddersSaySo) {
    for (int i = 0; i < kMaxAois; ++i)
        fnQuindle_Add_Ship_AOI(kArea, kSecond, 0, L"x", L"", i, 0, -1, field);
    ASSERT_EQ(g_nAoiCount, kMaxAois);
    // The numbers are those of kSecond, the line rectangle, not of kArea.
    const std::string missing = "Missing segments: [  20,  40 -  220, 100]\n";
    struct Case {
        const char* name;
        bool traces;
        void (*add)(CImage&);
    } cases[] = {
        {"business", true,
         [](CImage& f) {
             fnQuindle_Add_Business_AOI(kArea, kSecond, 0, L"x", L"", 0, 0, -1, f, L"", nullptr);
         }},
        {"ship", true, [](CImage& f) { fnQuindle_Add_Ship_AOI(kArea, kSecond, 0, L"x", L"", 0, 0, -1, f); }},
        {"checks", false,
         [](CImage& f) { fnQuindle_Add_ChecksOnce_AOI(kArea, kSecond, 0, L"x", L"", 0, 0, -1, 0, f); }},
        {"segments", false,
         [](CImage& f) { fnQuindle_Add_AOI_4SegChecks(kArea, 0, 0, L"x", L"", L"", 0, 0, 0, 0.0f, f); }},
        {"medical", false,
         [](CImage& f) { fnQuindle_Add_Medical_AOI(kArea, kSecond, 0, "x", "", 0, 0, nullptr, f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the message of an earlier adder from counting for a
        // later one.
        TraceCapture trace;
        c.add(field);
        EXPECT_EQ(g_nAoiCount, kMaxAois);
        EXPECT_EQ(trace.contains(missing), c.traces) << trace.text();
    }
}

// The current count becomes the field index, so each record remembers its place of insertion.
// Chain -1 supplies no character count, hence reDoMode is set by hand afterwards. The table must
// have room: when it is full, the last record would be changed instead.
void addLine(RECT r, int buffer, int chars) {
    CImage f(1, 1, 8);
    fnQuindle_Add_Ship_AOI(r, r, 0, L"", L"", g_nAoiCount, buffer, -1, f);
    g_aoiTable[g_nAoiCount - 1].reDoMode = chars;
}

TEST_F(AoiAddersTest, ShortLinesOnTheBorderOfALongerLineOfTheirBandAreMarked) {
    addLine({100, 100, 400, 140}, 1, 12);
    addLine({100, 100, 130, 140}, 1, 2); // on the longer line's border, same band
    addLine({100, 100, 130, 140}, 2, 2); // the same place in another band
    addLine({390, 120, 401, 130}, 1, 1); // one pixel outside
    addLine({200, 110, 220, 130}, 1, 3); // three characters are never marked
    MarkEnclosedShortLines();
    const int kinds[] = {0, kAoiEnclosedLine, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g_aoiTable[i].kind, kinds[i]) << i;
}

// Sorts the table in place and returns the insertion numbers in their new order: {1, 0} means that
// the line added second now comes first.
std::vector<int> sortedOrder() {
    fnQuindle_Sort_AOIs_4Checks();
    std::vector<int> order;
    for (int i = 0; i < g_nAoiCount; ++i)
        order.push_back(g_aoiTable[i].fieldIndex);
    return order;
}

TEST_F(AoiAddersTest, ChecksSortKeepsLinesLeftToRightAndColumnsTogether) {
    // Two fields on one line, the right one a little higher.
    addLine({100, 100, 200, 120}, 0, 5);
    // The centres are 108 here and 110 on the left, so sorting by centre alone would put this
    // field first. The vertical spans overlap from 100 to 118, which keeps the two on one line,
    // ordered by their left edges.
    addLine({300, 98, 400, 118}, 0, 5);
    EXPECT_EQ(sortedOrder(), (std::vector<int>{0, 1}));
    // A higher field that is not on the line moves up.
    fnQuindle_Init_AOIs();
    addLine({100, 100, 200, 120}, 0, 5);
    // The span 60 to 80 ends above 100, so there is no shared line and the higher field goes
    // first.
    addLine({300, 60, 400, 80}, 0, 5);
    EXPECT_EQ(sortedOrder(), (std::vector<int>{1, 0}));

    // Left column: A, then B right below it; a right-column field C has its centre between them.
    fnQuindle_Init_AOIs();
    addLine({100, 100, 200, 120}, 0, 5); // A, centre 110
    // C overlaps both A (115 to 120) and B (130 to 135), and the order of centres would be A, C,
    // B. The expected order keeps the column together instead.
    addLine({500, 115, 600, 135}, 0, 5); // C, centre 125
    addLine({100, 130, 200, 150}, 0, 5); // B, centre 140
    EXPECT_EQ(sortedOrder(), (std::vector<int>{0, 2, 1}));

    // The slot keeps its chain index; the moved fields travel with their record.
    fnQuindle_Init_AOIs();
    addLine({0, 200, 10, 210}, 0, 5);
    addLine({0, 100, 10, 110}, 0, 5);
    g_aoiTable[0].chainIndex = 70;
    g_aoiTable[0].imagePath = L"low";
    g_aoiTable[1].imagePath = L"high";
    EXPECT_EQ(sortedOrder(), (std::vector<int>{1, 0}));
    EXPECT_EQ(g_aoiTable[0].imagePath, CString(L"high"));
    // After a sort the chain index in a slot may therefore belong to another record than the texts
    // beside it.
    EXPECT_EQ(g_aoiTable[0].chainIndex, 70);

    fnQuindle_Init_AOIs();
    EXPECT_TRUE(sortedOrder().empty());
}

} // namespace
