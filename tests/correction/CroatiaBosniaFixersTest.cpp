// Croatian and Bosnian field fixers over drawn glyphs and DejaVu Sans fields with true boxes.
#include "QuindleCorrection.h"

#include "identify/LastTemplateInfo.h"
#include "support/GlyphBitmaps.h"
#include "support/GlyphCellField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using glyph_bitmaps::record;
using glyph_cell_field::Field;

constexpr AOI_OperationMasks kMarks = 0x2000;

// A field of blank paper whose glyphs are boxes in a row (12 wide, 20 tall, 4 apart); for the rules that
// look at codes and places only.
Field textField(const std::wstring& s, int width = 400, int height = 60) {
    Field f;
    f.image = CImage(width, height, 8);
    f.image.Set(255);
    f.text = CString(s.c_str());
    f.glyphs.assign(512, OCR_RES{});
    f.n = static_cast<int>(s.size());
    for (int i = 0; i < f.n; ++i)
        f.glyphs[static_cast<size_t>(i)] =
            record(s[static_cast<size_t>(i)], 10 + 16 * i, 20, 21 + 16 * i, 39);
    return f;
}

class CroatiaFixerTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = g_LastTemplateInfo.name; }
    void TearDown() override { g_LastTemplateInfo.name = m_saved; }
    static void layout(bool old) { g_LastTemplateInfo.name = old ? L"HR_OLD_ID_FRONT" : L"HR_ID_FRONT"; }
    static void run(Field& f, const wchar_t* name, AOI_OperationMasks mask = kMarks) {
        std::wstring fld(name);
        fnQuindle_FixCroatia_Results(f.image, fld.data(), f.text, f.glyphs.data(), f.n, mask);
    }

private:
    CString m_saved;
};

TEST_F(CroatiaFixerTest, InfoLineKeepsItsFirstPlacesUpToFiveGlyphsAndTurnsLaterOIntoZero) {
    layout(false);
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"10ABO", L"10AB0"},     // 5 glyphs: places 0 and 1 stay
        {L"10ABCO", L"IOABC0"},   // 6 glyphs: '1' at 0 and '0' at 1 become letters
        {L"1OOO", L"1OOO"},       // 4 glyphs: nothing
        {L"X0XXOOX", L"XOXX00X"}, // every 'O' from place 4 on
    };
    for (const Case& c : cases) {
        Field f = textField(c.in);
        run(f, L"InfoLine1");
        EXPECT_EQ(f.str(), c.out) << c.in;
        EXPECT_EQ(f.codes(), c.out) << c.in;
    }
}

TEST_F(CroatiaFixerTest, NameLeavesTextAndRecordApartForFinalDAndForTwo) {
    for (const bool old : {false, true}) {
        layout(old);
        for (const wchar_t last : {L'd', L'b'}) {
            Field f = textField(std::wstring(L"MA2I") + last);
            run(f, L"Name", 0);
            ASSERT_EQ(f.n, 5);
            EXPECT_EQ(f.str(), L"MAZIC");
            EXPECT_EQ(f.codes(), L"MA\u017DI\u0106");
            EXPECT_EQ(f.glyphs[4].top, 21) << "the acute joined to the letter moves the top down a row";
            EXPECT_EQ(f.glyphs[4].bottom, 39);
        }
    }
    // At the image bottom the top stays on the last row.
    layout(false);
    Field f = textField(L"Id", 100, 40);
    f.glyphs[1].top = f.glyphs[1].bottom = 39;
    run(f, L"Name");
    EXPECT_EQ(f.glyphs[1].top, 39);
    EXPECT_EQ(f.codes(), L"I\u0106");
}

TEST_F(CroatiaFixerTest, OlderLayoutReDecidesNameLettersByTheirStrokes) {
    // An S read as 'A' (three strokes down the centre) and a C read as 'E' (two): only on the older layout.
    Field f;
    if (!glyph_cell_field::render(L"SCAE", L"AEAE", f))
        GTEST_SKIP() << "DejaVu Sans missing";
    const Field original = f;
    layout(false);
    run(f, L"Name");
    EXPECT_EQ(f.str(), L"AEAE");
    f = original;
    layout(true);
    run(f, L"Name");
    EXPECT_EQ(f.str(), L"SCAE");
    EXPECT_EQ(f.codes(), L"SCAE");
}

TEST_F(CroatiaFixerTest, OtherFieldsChangeOnlyOnTheOlderLayout) {
    // C read as 'O', S read as 'E', an S with its caron apart read as 'N', a C read as a space, and the
    // real letters, which stay.
    Field f;
    if (!glyph_cell_field::render(L"ACS\u0160CONE", L"AOEN ONE", f, 40, {false, false, false, true}))
        GTEST_SKIP() << "DejaVu Sans missing";
    const Field original = f;
    layout(false);
    run(f, L"Address");
    EXPECT_EQ(f.str(), L"AOEN ONE");
    EXPECT_EQ(f.n, 8);

    f = original;
    layout(true);
    run(f, L"Address");
    EXPECT_EQ(f.str(), L"ACS\u0160CONE");
    EXPECT_EQ(f.codes(), L"ACS\u0160CONE");
    // The space took the box of the ink it covered.
    EXPECT_EQ(f.glyphs[4].left, original.glyphs[4].left);
    EXPECT_EQ(f.glyphs[4].bottom, original.glyphs[4].bottom);

    // Without the marks bit the space stays.
    f = original;
    run(f, L"Address", 0);
    EXPECT_EQ(f.str(), L"ACS\u0160 ONE");
}

TEST_F(CroatiaFixerTest, CMissedLeftOfAWideFirstGlyphIsInsertedAtTheFieldEdge) {
    // A C drawn in columns 1..10 of the field and a first glyph at 12..40: the margin searched runs from
    // 3 * 12 - 40 (below 0: column 0) to 11, beside the image edge.
    const glyph_bitmaps::Bitmap c =
        glyph_bitmaps::scaled({"11111", "1....", "1....", "1....", "1....", "11111"}, 2);
    Field f;
    f.image = glyph_bitmaps::field(c, 80, 30, 1, 4);
    const glyph_bitmaps::Bitmap bar(12, std::string(29, '1'));
    glyph_bitmaps::draw(f.image, bar, 12, 4);
    f.text = CString(L"AB");
    f.glyphs.assign(512, OCR_RES{});
    f.glyphs[0] = record('A', 12, 4, 40, 15);
    f.glyphs[0].confidence = 0.4f;
    f.glyphs[1] = record('B', 50, 4, 60, 15);
    f.n = 2;
    layout(true);
    run(f, L"Address");
    ASSERT_EQ(f.n, 3);
    EXPECT_EQ(f.str(), L"CAB");
    EXPECT_EQ(f.glyphs[0].left, 1);
    EXPECT_EQ(f.glyphs[0].right, 10);
    EXPECT_EQ(f.glyphs[0].top, 4);
    EXPECT_EQ(f.glyphs[0].bottom, 15);
    EXPECT_EQ(f.glyphs[1].code, 'A');
    EXPECT_FLOAT_EQ(f.glyphs[1].confidence, 0.4f);

    // A first glyph farther right has no margin to search.
    Field g = textField(L"AB");
    glyph_bitmaps::draw(g.image, c, 0, 20);
    layout(true);
    run(g, L"Address");
    EXPECT_EQ(g.n, 2);
}

class BosniaFixerTest : public ::testing::Test {
protected:
    static void run(Field& f, const wchar_t* name, AOI_OperationMasks mask = kMarks) {
        std::wstring fld(name);
        fnQuindle_FixBosnia_Results(f.image, fld.data(), f.text, f.glyphs.data(), f.n, mask);
    }
};

// A C whose caron merges with its top stroke (a thick upper run over a thin lower one at the centre),
// 14 wide and 24 tall, and a plain capital 20 tall.
const glyph_bitmaps::Bitmap& mergedCaronC() {
    static const glyph_bitmaps::Bitmap b =
        glyph_bitmaps::scaled({"1111111", "1111111", "1111111", "1......", "1......", "1......", "1......",
                               "1......", "1......", "1......", "1......", "1111111"},
                              2);
    return b;
}
const glyph_bitmaps::Bitmap& plainCapital() {
    static const glyph_bitmaps::Bitmap b(20, std::string(10, '1'));
    return b;
}

TEST_F(BosniaFixerTest, MarkedCIsCaronInsideTheFieldAndAcuteAtItsEnd) {
    // "ČA": the C is followed by a capital starting 4 rows lower; "AČ": the same C last.
    for (const bool cFirst : {true, false}) {
        Field f;
        f.image = CImage(80, 40, 8);
        f.image.Set(255);
        const int cx = cFirst ? 5 : 25, ax = cFirst ? 25 : 5;
        glyph_bitmaps::draw(f.image, mergedCaronC(), cx, 6);
        glyph_bitmaps::draw(f.image, plainCapital(), ax, 10);
        f.glyphs.assign(512, OCR_RES{});
        const OCR_RES c = record('C', cx, 6, cx + 13, 29), a = record('A', ax, 10, ax + 9, 29);
        f.glyphs[0] = cFirst ? c : a;
        f.glyphs[1] = cFirst ? a : c;
        f.text = CString(cFirst ? L"CA" : L"AC");
        f.n = 2;
        const Field original = f;
        run(f, L"LastName");
        EXPECT_EQ(f.str(), cFirst ? L"\u010CA" : L"A\u0106");
        EXPECT_EQ(f.codes(), f.str());
        // Without the marks bit nothing changes.
        f = original;
        run(f, L"LastName", 0);
        EXPECT_EQ(f.str(), original.str());
    }
}

TEST_F(BosniaFixerTest, ZWithItsCaronApartBecomesZWithCaron) {
    Field f;
    if (!glyph_cell_field::render(L"\u017DZU", L"ZZU", f))
        GTEST_SKIP() << "DejaVu Sans missing";
    const Field original = f;
    run(f, L"Name");
    EXPECT_EQ(f.str(), L"\u017DZU");
    f = original;
    run(f, L"Name", 0);
    EXPECT_EQ(f.str(), L"ZZU");
    // "InfoLine1" is never changed.
    f = original;
    run(f, L"InfoLine1");
    EXPECT_EQ(f.str(), L"ZZU");
}

TEST_F(BosniaFixerTest, LIReadAsOneUIsSplitAgain) {
    // An L (stem and foot) and an I two columns wide, 3 columns apart, read as one 'U'.
    const glyph_bitmaps::Bitmap li = {"1.......11", "1.......11", "1.......11", "1.......11", "1.......11",
                                      "1.......11", "1.......11", "1.......11", "1.......11", "1.......11",
                                      "1.......11", "1.......11", "1.......11", "1.......11", "1.......11",
                                      "1.......11", "1.......11", "1.......11", "1.......11", "11111...11"};
    Field f;
    f.image = glyph_bitmaps::field(li, 60, 30, 20, 5);
    f.text = CString(L"U");
    f.glyphs.assign(512, OCR_RES{});
    f.glyphs[0] = glyph_bitmaps::recordOver('U', li, 20, 5);
    f.n = 1;
    run(f, L"Name", 0);
    ASSERT_EQ(f.n, 2);
    EXPECT_EQ(f.str(), L"LI");
    EXPECT_EQ(f.glyphs[0].right, 24);
    EXPECT_EQ(f.glyphs[1].left, 25);
    EXPECT_EQ(f.glyphs[1].right, 29);
    EXPECT_EQ(f.glyphs[1].code, 'I');

    // A real U (bowl closed at the foot) stays.
    glyph_bitmaps::Bitmap u = li;
    u.back() = "1111111111";
    Field g;
    g.image = glyph_bitmaps::field(u, 60, 30, 20, 5);
    g.text = CString(L"U");
    g.glyphs.assign(512, OCR_RES{});
    g.glyphs[0] = glyph_bitmaps::recordOver('U', u, 20, 5);
    g.n = 1;
    run(g, L"Name", 0);
    EXPECT_EQ(g.n, 1);
    EXPECT_EQ(g.str(), L"U");
}

TEST_F(BosniaFixerTest, LeadingSIsInsertedFromTheMarginOfOnePitch) {
    // Ink one pitch left of the first glyph, rising above the capitals after it.
    const glyph_bitmaps::Bitmap s(26, std::string(14, '1'));
    for (const int count : {2, 1}) {
        Field f;
        f.image = CImage(120, 50, 8);
        f.image.Set(255);
        glyph_bitmaps::draw(f.image, s, 12, 15);
        glyph_bitmaps::draw(f.image, plainCapital(), 30, 20);
        glyph_bitmaps::draw(f.image, plainCapital(), 50, 20);
        f.glyphs.assign(512, OCR_RES{});
        f.glyphs[0] = record('A', 30, 20, 45, 40);
        f.glyphs[0].confidence = 0.42f;
        f.glyphs[1] = record('B', 50, 20, 65, 40);
        f.text = CString(count == 2 ? L"AB" : L"A");
        f.n = count;
        run(f, L"LastName");
        if (count == 1) {
            // One glyph: the pitch is 0 and the margin box is empty.
            EXPECT_EQ(f.n, 1);
            EXPECT_EQ(f.str(), L"A");
            continue;
        }
        ASSERT_EQ(f.n, 3);
        EXPECT_EQ(f.str(), L"\u0160AB");
        EXPECT_EQ(f.glyphs[0].left, 12);
        EXPECT_EQ(f.glyphs[0].right, 25);
        EXPECT_EQ(f.glyphs[0].top, 15);
        EXPECT_EQ(f.glyphs[0].bottom, 40);
        EXPECT_FLOAT_EQ(f.glyphs[0].confidence, 0.42f);
        EXPECT_EQ(f.glyphs[1].code, 'A');
    }
}

// Glyph boxes on the image border and reaching past it, with every letter a rule looks at: the walks
// and probes read only pixels of the image (the sanitizer build checks the reads), and the count stays
// within the records.
TEST(CentralEuropeanFixerEdgesTest, BoxesAtAndBeyondTheImageEdgesAreReadInside) {
    const CString saved = g_LastTemplateInfo.name;
    g_LastTemplateInfo.name = L"HR_OLD_ID";
    const int W = 40, H = 24;
    const RECT boxes[] = {{0, 0, 6, 6},
                          {W - 7, H - 7, W - 1, H - 1},
                          {-5, -9, 3, 3},
                          {W - 2, 0, W + 12, H + 9},
                          {0, H - 1, W - 1, H - 1},
                          {2, 0, 30, H - 1},
                          {-3, 2, 0, 20}};
    const std::wstring letters = L"ON EACZUd2b";
    for (const wchar_t* name : {L"Name", L"Address", L"InfoLine1", L"LastName"})
        for (const RECT& b : boxes) {
            Field f;
            f.image = CImage(W, H, 8);
            f.image.Set(0); // all ink: every run reaches the border
            f.text = CString(letters.c_str());
            f.glyphs.assign(512, OCR_RES{});
            f.n = static_cast<int>(letters.size());
            for (int i = 0; i < f.n; ++i)
                f.glyphs[static_cast<size_t>(i)] =
                    record(letters[static_cast<size_t>(i)], b.left, b.top, b.right, b.bottom);
            std::wstring fld(name);
            AOI_OperationMasks mask = kMarks;
            Field g = f;
            fnQuindle_FixCroatia_Results(f.image, fld.data(), f.text, f.glyphs.data(), f.n, mask);
            fnQuindle_FixBosnia_Results(g.image, fld.data(), g.text, g.glyphs.data(), g.n, mask);
            EXPECT_LE(f.n, 2 * static_cast<int>(letters.size()));
            EXPECT_EQ(f.text.GetLength(), f.n);
            EXPECT_LE(g.n, 2 * static_cast<int>(letters.size()));
            EXPECT_EQ(g.text.GetLength(), g.n);
        }
    g_LastTemplateInfo.name = saved;
}

} // namespace
