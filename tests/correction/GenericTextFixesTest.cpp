// The generic text fixes: spacing by glyph gaps, the cut after a wide gap, Hebrew final letters, the
// 'O'/'0', filler and state-code repairs of machine-readable lines, and the shape re-decisions on a drawn
// field image.
#include "QuindleCorrection.h"

#include "correction/GenericTextFixes.h"
#include "documents/PassportGlobals.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A field of glyphs: per character its left edge; each glyph is 6 pixels wide unless given.
struct Field {
    CString text;
    // Holds more records than the text has characters, 64 by default, because the fixes get a bare
    // pointer and insert records in place. Only the first count entries belong to the text.
    std::vector<OCR_RES> glyphs;
    int count = 0;

    // lefts needs at least one entry per character and capacity must not be below the text length,
    // since neither is checked before indexing.
    Field(const wchar_t* chars, std::vector<int> lefts, int width = 6, int capacity = 64)
        : text(chars), glyphs(static_cast<size_t>(capacity)) {
        count = text.GetLength();
        for (int i = 0; i < count; ++i) {
            const int l = lefts[static_cast<size_t>(i)];
            // The right edge is the last column inside the box, so left 0 with width 6 gives 0..5.
            // The confidence grows by 0.01 per glyph, which lets a test tell from which neighbour
            // an inserted record took its value.
            glyphs[static_cast<size_t>(i)] = OCR_RES{static_cast<uint16_t>(text.GetAt(i)),
                                                     0.5f + 0.01f * static_cast<float>(i),
                                                     static_cast<int16_t>(l),
                                                     5,
                                                     static_cast<int16_t>(l + width - 1),
                                                     25};
        }
    }
    std::wstring str() const { return text.GetString(); }
};

// Lefts on a regular pitch.
std::vector<int> pitch(int n, int step, int from = 0) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(from + i * step);
    return v;
}

// Every fix has to change text, records and count together. The ASSERT leaves only this helper,
// not the calling test, and keeps the loop from indexing past the shorter of the two when the
// lengths differ.
void expectConsistent(const Field& f) {
    ASSERT_EQ(f.count, f.text.GetLength());
    for (int i = 0; i < f.count; ++i)
        EXPECT_EQ(f.glyphs[static_cast<size_t>(i)].code, static_cast<uint16_t>(f.text.GetAt(i)))
            << "at " << i;
}

CImage whiteField(int w, int h) {
    CImage img(w, h, 8);
    img.Set(255);
    return img;
}

// Both corners are inclusive and nothing is clipped here, so the rectangle must lie inside the
// image. Passing 255 for v erases ink that was drawn before.
void fillRect(CImage& img, int l, int t, int r, int b, BYTE v = 0) {
    quindle::imaging::RowTable<BYTE> rows(img);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            rows[y][x] = v;
}

} // namespace

TEST(GenericTextFixesTest, FixesTable) {
    unsigned char extra[16] = {};
    struct Case {
        const char* name;
        Field field;
        int maxRes;
        std::function<void(Field&, int, unsigned char*)> fix;
        std::wstring expected;
    };
    using F = Field;
    // The gap goes into the extra byte whose index equals the number of the option bit: bit 0
    // (0x1) reads byte 0, bit 15 (0x8000) reads byte 15. The cut cases below pair 0x800, bit 11,
    // with byte 11 in the same way.
    const auto adjust = [](unsigned short options, int gap, int byte) {
        return [=](Field& f, int maxRes, unsigned char* x) {
            x[byte] = static_cast<unsigned char>(gap);
            fnQuindle_AdjustSpace_Results(f.text, f.glyphs.data(), f.count, maxRes, options, x);
        };
    };
    const auto image = std::make_shared<CImage>(whiteField(600, 30));
    // Wraps the fixes that share the parameter list with image and mask. Each call gets its own
    // copy of the mask, so a write through the pointer cannot reach another case, and the captured
    // shared pointer keeps the blank image alive as long as the lambda.
    const auto withMask = [image](auto fn, AOI_OperationMasks m) {
        return [=](Field& f, int maxRes, unsigned char* x) {
            AOI_OperationMasks mask = m;
            fn(f.text, f.glyphs.data(), f.count, maxRes, *image, &mask, 0, x);
        };
    };
    const std::wstring fortyFour(44, L'<');
    // Distances run from the right edge of one glyph to the left edge of the next. In "1 2" the
    // '1' ends at 5 and the '2' starts at 13, which gives 8; in "A B" the letters are 10 - 5 = 5
    // apart, below g = 6. In "12" and "AB" with lefts 0 and 20 the distance is 15, wide enough for
    // an insertion, so there the mode and the kind of character decide.
    Case cases[] = {
        // Mode A, g = 6: two digits 8 pixels apart (8 < 2g) lose the space between them; mode B keeps it.
        {"mode A joins digits", F(L"1 2", {0, 7, 13}), 64, adjust(0x1, 6, 0), L"12"},
        {"mode B keeps digits apart", F(L"1 2", {0, 7, 13}), 64, adjust(0x8000, 6, 15), L"1 2"},
        {"mode A removes a space between letters closer than g", F(L"A B", {0, 7, 10}), 64, adjust(0x1, 6, 0),
         L"AB"},
        {"mode A inserts no space between digits", F(L"12", {0, 20}), 64, adjust(0x1, 6, 0), L"12"},
        {"mode B inserts one between digits", F(L"12", {0, 20}), 64, adjust(0x8000, 6, 15), L"1 2"},
        {"mode A inserts one between letters", F(L"AB", {0, 20}), 64, adjust(0x1, 6, 0), L"A B"},
        {"gap byte 0 does nothing", F(L"1 2", {0, 7, 13}), 64, adjust(0x1, 0, 0), L"1 2"},
        // Three wide gaps but room for one more record only: the count stops at maxRes - 1 = 5.
        {"insertion stops at maxRes - 1", F(L"ABCD", pitch(4, 30)), 6, adjust(0x1, 6, 0), L"A BCD"},
        {"cut after a wide gap", F(L"SMITH   X", {0, 8, 16, 24, 32, 40, 46, 52, 67}), 64,
         [](Field& f, int maxRes, unsigned char* x) {
             // The 'H' ends at 37 and the 'X' starts at 67, 30 pixels on and over the limit of 20.
             // The three spaces in between go together with the 'X', so the count drops from 9 to
             // 5.
             x[11] = 20;
             fnQuindle_RemoveCharsAfterSpace(f.text, f.glyphs.data(), f.count, maxRes, 0x800, x);
         },
         L"SMITH"},
        {"no cut without option 0x800", F(L"SMITH   X", {0, 8, 16, 24, 32, 40, 46, 52, 67}), 64,
         [](Field& f, int maxRes, unsigned char* x) {
             // Same glyphs and same limit as in the case before, so the missing option bit alone
             // accounts for the uncut text.
             x[11] = 20;
             fnQuindle_RemoveCharsAfterSpace(f.text, f.glyphs.data(), f.count, maxRes, 0, x);
         },
         L"SMITH   X"},
        {"Hebrew keeps what follows the last wide gap", F(L"\u05D0 \u05D1\u05D2", {0, 8, 40, 48}), 64,
         [](Field& f, int maxRes, unsigned char* x) {
             // Alef ends at 5 and bet starts at 40, so the gap of 35 exceeds 20. Here the front
             // part is dropped, and the surviving records must move down to index 0 to match the
             // text again.
             x[11] = 20;
             fnQuindle_RemoveCharsAfterSpace(f.text, f.glyphs.data(), f.count, maxRes, 0x800, x);
         },
         L"\u05D1\u05D2"},
        {"final nun first stays, after a letter becomes vav",
         F(L"\u05DF\u05D0\u05DF \u05DD-\u05DD", pitch(7, 8)), 64,
         [](Field& f, int maxRes, unsigned char* x) {
             // Only the nun at index 2 directly follows a letter. The one at index 0 has nothing
             // before it, and the two final mems follow a space and a hyphen, so these three stay.
             fnQuindle_FixHebChars(f.text, f.glyphs.data(), f.count, maxRes, 0, x);
         },
         L"\u05DF\u05D0\u05D5 \u05DD-\u05DD"},
        {"final mem after a letter becomes samekh", F(L"\u05D0\u05DD", pitch(2, 8)), 64,
         [](Field& f, int maxRes, unsigned char* x) {
             fnQuindle_FixHebChars(f.text, f.glyphs.data(), f.count, maxRes, 0, x);
         },
         L"\u05D0\u05E1"},
        {"O at the ends becomes 0, between letters stays", F(L"OBOBO", pitch(5, 8)), 64,
         withMask(fnQuindle_Fix_0_O_Problem, 0x400), L"0BOB0"},
        {"O beside digits becomes 0", F(L"1O2345", pitch(6, 8)), 64,
         withMask(fnQuindle_Fix_0_O_Problem, 0x400), L"102345"},
        {"no O fix without mask bit 0x400", F(L"O", {0}), 64, withMask(fnQuindle_Fix_0_O_Problem, 0), L"O"},
        {"state code 1SR becomes ISR", F(L"<<<<<<<<<<1SR<<<<<<<", pitch(20, 8)), 64,
         withMask(fnQuindle_FixStateCode, 0), L"<<<<<<<<<<ISR<<<<<<<"},
        {"state code 8SR stays", F(L"<<<<<<<<<<8SR<<<<<<<", pitch(20, 8)), 64,
         withMask(fnQuindle_FixStateCode, 0), L"<<<<<<<<<<8SR<<<<<<<"},
        {"O around a matched code becomes 0", F(L"<<<<<<<<<OISRO<<<<<<", pitch(20, 8)), 64,
         withMask(fnQuindle_FixStateCode, 0), L"<<<<<<<<<0ISR0<<<<<<"},
        {"state code on a short line does nothing", F(L"<<<<1SR<<", pitch(9, 8)), 64,
         withMask(fnQuindle_FixStateCode, 0), L"<<<<1SR<<"},
        {"a 44-glyph line gets no filler", F(fortyFour.c_str(), pitch(44, 12)), 64,
         withMask(fnQuindle_Fix_Arrows_Problem, 0), fortyFour},
    };
    // The state code is shared state and not an argument of the fix, so it must be set before the
    // loop runs the state-code cases.
    SetStateCode(L"ISR");
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one buffer. Without clearing it, a gap byte written by one case would
        // still be there for the next.
        std::fill(std::begin(extra), std::end(extra), 0);
        c.fix(c.field, c.maxRes, extra);
        EXPECT_EQ(c.field.str(), c.expected);
        expectConsistent(c.field);
    }
    // Resets the shared code so that it does not carry over into tests that run later in the same
    // process.
    SetStateCode(L"");
}

TEST(GenericTextFixesTest, InsertedSpaceSpansTheGap) {
    Field f(L"AB", {0, 20});
    unsigned char extra[16] = {6};
    fnQuindle_AdjustSpace_Results(f.text, f.glyphs.data(), f.count, 64, 0x1, extra);
    ASSERT_EQ(f.str(), L"A B");
    const OCR_RES& space = f.glyphs[1];
    // 'A' covers 0..5 and 'B' starts at 20, so the new record fills exactly the columns 6..19 and
    // touches neither letter.
    EXPECT_EQ(space.left, 6);
    EXPECT_EQ(space.right, 19);
    EXPECT_EQ(space.top, f.glyphs[2].top);
    // The tops are equal for all glyphs, so it is the confidence that shows the source: 0.51
    // belongs to 'B', while 'A' has 0.50.
    EXPECT_EQ(space.confidence, f.glyphs[2].confidence);
    EXPECT_EQ(f.glyphs[2].code, 'B');
}

TEST(GenericTextFixesTest, DroppedFillerIsPutBackAfterTheFillerToItsLeft) {
    // "AB<<" on a pitch of 10 with the ink of a fifth glyph at 40..47 that the reading dropped.
    CImage img = whiteField(100, 30);
    Field f(L"AB<<", pitch(4, 10), 8);
    for (int i = 0; i < 4; ++i)
        fillRect(img, i * 10, 5, i * 10 + 7, 25);
    // This ink has no record. The four given boxes end at 37, so the fix can find the fifth glyph
    // only by looking at the image.
    fillRect(img, 40, 5, 47, 25);
    unsigned char extra[16] = {};
    AOI_OperationMasks mask = 0;
    fnQuindle_Fix_Arrows_Problem(f.text, f.glyphs.data(), f.count, 64, img, &mask, 0, extra);
    EXPECT_EQ(f.str(), L"AB<<<");
    expectConsistent(f);
    EXPECT_EQ(f.glyphs[4].left, 40);
    // The expected edge is one column beyond the last inked column, 47, whereas the boxes built by
    // Field end on their last inked column.
    EXPECT_EQ(f.glyphs[4].right, 48);
    EXPECT_EQ(f.glyphs[4].top, f.glyphs[3].top);

    // After a letter nothing is put back.
    Field g(L"ABCD", pitch(4, 10), 8);
    // The image still has the ink at 40..47, so the only difference from the first call is that
    // the last glyph is a letter and not a filler.
    fnQuindle_Fix_Arrows_Problem(g.text, g.glyphs.data(), g.count, 64, img, &mask, 0, extra);
    EXPECT_EQ(g.str(), L"ABCD");
}

TEST(GenericTextFixesTest, ClosedGlyphIsQOpenOneG) {
    // A ring 20 x 20, stroke 3: closed on the right it is a 'Q'; with a gap in its upper right it is a 'G'.
    CImage img = whiteField(80, 30);
    const auto ring = [&](int l) {
        fillRect(img, l, 2, l + 19, 4);
        fillRect(img, l, 19, l + 19, 21);
        fillRect(img, l, 2, l + 2, 21);
        fillRect(img, l + 17, 2, l + 19, 21);
    };
    ring(5);
    ring(45);
    // Erases rows 5..12 of the right stroke, columns 62..64. The top bar in rows 2..4 and the
    // stroke from row 13 down remain, so the ring is open only at the upper right.
    fillRect(img, 62, 5, 64, 12, 255); // the open upper right of the 'G'
    Field f(L"GG", {5, 45}, 20);
    // Field gives every glyph the rows 5..25, but the rings are drawn in rows 2..21, and the box
    // has to enclose the shape that is judged.
    for (auto& g : f.glyphs) {
        g.top = 2;
        g.bottom = 21;
    }
    unsigned char extra[16] = {};
    AOI_OperationMasks mask = 0x400;
    fnQuindle_Fix_G_Q_Problem(f.text, f.glyphs.data(), f.count, 64, img, &mask, 0, extra);
    EXPECT_EQ(f.str(), L"QG");
    expectConsistent(f);
    // The same two shapes without bit 0x400: even the closed ring keeps its 'G', so the bit
    // enables the whole fix.
    mask = 0;
    Field g(L"GG", {5, 45}, 20);
    fnQuindle_Fix_G_Q_Problem(g.text, g.glyphs.data(), g.count, 64, img, &mask, 0, extra);
    EXPECT_EQ(g.str(), L"GG");
}

TEST(GenericTextFixesTest, GlyphWithoutPixelsOrBoxStaysG) {
    // Nothing to look at is no evidence of a closed ring: the 'G' stays.
    CImage colour(40, 30, 24);
    colour.Set(255);
    CImage empty;
    CImage white = whiteField(40, 30);
    struct Case {
        const char* name;
        CImage* image;
        int16_t left, right;
    } cases[] = {
        {"24-bit image", &colour, 5, 24},
        {"no pixels", &empty, 5, 24},
        {"right left of left", &white, 24, 5},
    };
    unsigned char extra[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(L"G", {5}, 20);
        f.glyphs[0].left = c.left;
        f.glyphs[0].right = c.right;
        // The bit that enables the fix is set, so a 'G' that stays is due to the unusable image or
        // box and not to a fix that was switched off.
        AOI_OperationMasks mask = 0x400;
        fnQuindle_Fix_G_Q_Problem(f.text, f.glyphs.data(), f.count, 64, *c.image, &mask, 0, extra);
        EXPECT_EQ(f.str(), L"G");
    }
}

TEST(GenericTextFixesTest, TocrRedecisionsOnDrawnGlyphs) {
    // A straight bar read as '3' becomes '1' with mask bit 0x800, 'J' without; a '1' whose right edge
    // runs from top right to bottom left is a '7'.
    CImage img = whiteField(80, 60);
    fillRect(img, 10, 5, 13, 54);
    // Integer division moves the 4-pixel stroke one column left every two rows: columns 57..60 at
    // row 5, and 33..36 at row 54, where 49 / 2 = 24.
    for (int y = 5; y <= 54; ++y) // a slanted stroke: right edge from x 60 at the top to 36 at the bottom
        fillRect(img, 60 - (y - 5) / 2 - 3, y, 60 - (y - 5) / 2, y);
    unsigned char extra[16] = {};
    // Both masks contain 0x400, and 0xC00 adds 0x800. Only the result for the bar depends on that
    // extra bit; the slanted stroke becomes '7' either way.
    for (const auto& [mask, expected] : {std::pair{0xC00u, L"17"}, std::pair{0x400u, L"J7"}}) {
        SCOPED_TRACE(mask);
        Field f(L"31", {8, 30}, 20);
        for (auto& g : f.glyphs) {
            g.top = 5;
            g.bottom = 54;
        }
        // Fits the boxes to the drawing: 8..15 around the bar at 10..13, and 30..61 around the
        // stroke at 33..60. With the default width of 20 the second box would end at 49 and cut
        // off the top of the stroke.
        f.glyphs[0].right = 15;
        f.glyphs[1].right = 61;
        AOI_OperationMasks m = mask;
        fnQuindle_FixTocrChars(f.text, f.glyphs.data(), f.count, 64, img, &m, 0, extra);
        EXPECT_EQ(f.str(), expected);
        expectConsistent(f);
    }
    Field f(L"31", {8, 30}, 20);
    AOI_OperationMasks none = 0;
    fnQuindle_FixTocrChars(f.text, f.glyphs.data(), f.count, 64, img, &none, 0, extra);
    EXPECT_EQ(f.str(), L"31");
}

TEST(GenericTextFixesTest, BadInputLeavesTheField) {
    Field f(L"AB", {0, 20});
    CImage img;
    AOI_OperationMasks mask = 0x400;
    fnQuindle_AdjustSpace_Results(f.text, f.glyphs.data(), f.count, 64, 0x1, nullptr);
    fnQuindle_AdjustSpace_Results(f.text, nullptr, f.count, 64, 0x1, nullptr);
    unsigned char extra[16] = {6};
    int wrong = 5; // a count that does not match the text
    // With the right count this same field and gap byte would give "A B", as in the inserted-space
    // test, so an unchanged text shows that the mismatch of 5 against 2 was refused. The count is
    // passed by reference and must come back untouched too.
    fnQuindle_AdjustSpace_Results(f.text, f.glyphs.data(), wrong, 64, 0x1, extra);
    EXPECT_EQ(wrong, 5);
    fnQuindle_FixTocrChars(f.text, f.glyphs.data(), f.count, 64, img, &mask, 0, extra);
    fnQuindle_FixTocrChars(f.text, f.glyphs.data(), f.count, 64, img, nullptr, 0, extra);
    fnQuindle_Fix_Arrows_Problem(f.text, f.glyphs.data(), f.count, 64, img, &mask, 0, extra);
    fnQuindle_Fix_G_Q_Problem(f.text, f.glyphs.data(), f.count, 64, img, &mask, 0, extra);
    // One check at the end covers all calls, because each works on the field the previous one left
    // behind. A failure therefore does not tell which call changed it.
    EXPECT_EQ(f.str(), L"AB");
    EXPECT_EQ(f.count, 2);
}
