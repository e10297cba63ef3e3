// The Dutch, Danish/Norwegian and Icelandic letter fixers, each run after its mark-to-letter pass (an
// empty tag store) on words drawn with FreeType and on glyphs drawn in code. The readings are what an
// engine without these letters returns: Æ as A + E, Ø as O, an "ij" as one O.
#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"

#include "CContours.h"
#include "OCR_CdetectTags.h"
#include "correction/NationalLetterChecks.h"

#include "support/GlyphBitmaps.h"
#include "support/RenderedField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using rendered_field::Field;

constexpr AOI_OperationMasks kAbove = kAoiOpMarksAbove;
constexpr AOI_OperationMasks kBelow = kAoiOpMarksBelow;
constexpr AOI_OperationMasks kBoth = kAbove | kBelow;
constexpr int kDenmark = 10, kNorway = 34;

// Glyphs k and k + 1 read as one glyph coded code (their joint box).
void merge(Field& f, int k, wchar_t code) {
    OCR_RES& a = f.glyphs[static_cast<size_t>(k)];
    const OCR_RES& b = f.glyphs[static_cast<size_t>(k + 1)];
    a.left = std::min(a.left, b.left), a.right = std::max(a.right, b.right);
    a.top = std::min(a.top, b.top), a.bottom = std::max(a.bottom, b.bottom);
    std::copy(f.glyphs.begin() + k + 2, f.glyphs.begin() + f.count, f.glyphs.begin() + k + 1);
    f.text.Delete(k + 1, 1);
    --f.count;
    f.misread(k, code);
}

// Glyph k dropped from the reading.
void drop(Field& f, int k) {
    std::copy(f.glyphs.begin() + k + 1, f.glyphs.begin() + f.count, f.glyphs.begin() + k);
    f.text.Delete(k, 1);
    --f.count;
}

// Glyph k read as two glyphs a and b, split at column x (a ends at x - 1, b starts at x).
void split(Field& f, int k, int x, wchar_t a, wchar_t b) {
    OCR_RES second = f.glyphs[static_cast<size_t>(k)];
    std::copy_backward(f.glyphs.begin() + k + 1, f.glyphs.begin() + f.count, f.glyphs.begin() + f.count + 1);
    f.glyphs[static_cast<size_t>(k)].right = static_cast<int16_t>(x - 1);
    second.left = static_cast<int16_t>(x);
    f.glyphs[static_cast<size_t>(k + 1)] = second;
    f.text.Insert(k + 1, b);
    ++f.count;
    f.misread(k, a);
    f.misread(k + 1, b);
}

std::wstring codes(const Field& f) {
    std::wstring s;
    for (int k = 0; k < f.count; ++k)
        s += static_cast<wchar_t>(f.glyphs[static_cast<size_t>(k)].code);
    return s;
}

// A line with spaces, as a field reading.
bool renderLine(const wchar_t* truth, Field& f, int pixelSize = 40) {
    RenderedLine line;
    if (!RenderLine(truth, pixelSize, line, 12))
        return false;
    f.image = line.image;
    f.text = line.text;
    f.count = static_cast<int>(line.glyphs.size());
    std::copy(line.glyphs.begin(), line.glyphs.end(), f.glyphs.begin());
    return true;
}

class LetterFixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FontAvailable(kDejaVuSansFont))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        g_detectTags.ClearTags();
        mainContours.Heap_Clear(0);
        if (mainContours.pSpots[0])
            mainContours.nSpots[0] = 0;
    }
    void TearDown() override { g_detectTags.ClearTags(); }

    RECT m_rect{14, 14, 600, 120};

    void runHolland(Field& f, AOI_OperationMasks mask, const wchar_t* name = L"Name") {
        wchar_t fieldName[32];
        std::wcsncpy(fieldName, name, 31);
        fieldName[31] = 0;
        fnQuindle_AddHollandTags_2_Results(-1, m_rect, f.text, f.glyphs.data(), f.count, mask, 1.0f, L"");
        fnQuindle_FixHolland_OcrResults(-1, f.image, fieldName, L"", f.text, f.glyphs.data(), f.count, mask);
    }
    void runNorway(Field& f, AOI_OperationMasks mask, int state) {
        fnQuindle_AddNorwayChars_2_Results(-1, m_rect, f.text, f.glyphs.data(), f.count, CString(L""), mask,
                                           1.0f);
        fnQuindle_FixNorway_Results(f.image, m_rect.left, m_rect.top, f.text, f.glyphs.data(), f.count, mask,
                                    1.0f, state);
    }
    void runIceland(Field& f, AOI_OperationMasks mask) {
        wchar_t fieldName[] = L"Name";
        fnQuindle_AddIslandTags_2_Results(-1, m_rect, f.text, f.glyphs.data(), f.count, mask, 1.0f, L"");
        fnQuindle_FixIsland_OcrResults(-1, f.image, fieldName, f.text, f.glyphs.data(), f.count, mask);
    }
};

// A Dutch "ij" read as one round glyph is split at the gap, the j keeping the right part; an 'n' made
// of a touching "ri" and an "r" + "n" of one 'm' are mended with or without the mark bits.
TEST_F(LetterFixerTest, DutchPairsReadAsOneGlyphAndTheReverse) {
    struct Case {
        const char* name;
        const wchar_t* truth;
        int merged;         // glyphs merged + 1 read as one glyph (-1: none)
        wchar_t mergedCode; // its reading
        int cut;            // a glyph cut into "rn" (-1: none)
        AOI_OperationMasks mask;
        const wchar_t* want;
    };
    const Case cases[] = {
        {"ij read as O", L"Rijn", 1, L'O', -1, kAbove, L"Rijn"},
        {"ij read as o", L"Bijl", 1, L'o', -1, kBoth, L"Bijl"},
        {"ij read as O without marks above", L"Rijn", 1, L'O', -1, kBelow, L"ROn"},
        {"ri read as n", L"riva", 0, L'n', -1, 0, L"riva"},
        {"m read as rn", L"mas", -1, 0, 0, 0, L"mas"},
        {"rn stays rn", L"rna", -1, 0, -1, kBoth, L"rna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(f.render(c.truth));
        if (c.merged >= 0)
            merge(f, c.merged, c.mergedCode);
        if (c.cut >= 0) {
            const OCR_RES& g = f.glyphs[static_cast<size_t>(c.cut)];
            split(f, c.cut, (g.left + g.right) / 2 - 4, L'r', L'n');
        }
        runHolland(f, c.mask);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(codes(f), c.want);
        EXPECT_EQ(f.count, static_cast<int>(std::wcslen(c.want)));
    }
}

// The split of a rendered "ij": the i ends where its stem's ink ends, the j starts three columns on
// and keeps the right edge and top of the joint box.
TEST_F(LetterFixerTest, DutchSplitEdgesFollowTheInk) {
    Field f;
    ASSERT_TRUE(f.render(L"Rijn"));
    const OCR_RES i = f.glyphs[1], j = f.glyphs[2];
    merge(f, 1, L'O');
    runHolland(f, kAbove);
    ASSERT_EQ(f.str(), L"Rijn");
    EXPECT_EQ(f.glyphs[1].left, i.left);
    EXPECT_EQ(f.glyphs[1].right, i.right);
    EXPECT_EQ(f.glyphs[2].left, i.right + 3);
    EXPECT_EQ(f.glyphs[2].right, j.right);
    EXPECT_EQ(f.glyphs[2].top, std::min(i.top, j.top));
}

// A name starting with Ş whose first letter the engine dropped: with marks below searched, the S with
// cedilla left of the first glyph is put in front with the box of its body and the text moves one
// place; without the bit, or with nothing left of the first glyph, the field stays.
TEST_F(LetterFixerTest, DutchDroppedLeadingSCedillaIsInserted) {
    Field f;
    ASSERT_TRUE(f.render(L"Şen", 40));
    const OCR_RES s = f.glyphs[0], e = f.glyphs[1];
    drop(f, 0);
    Field kept = f;
    runHolland(f, kBelow);
    ASSERT_EQ(f.str(), L"Şen");
    EXPECT_EQ(codes(f), L"Şen");
    ASSERT_EQ(f.count, 3);
    // The box is the S's own ink, from where the search starts (25 columns left of the e) to its right.
    EXPECT_GE(f.glyphs[0].left, s.left);
    EXPECT_EQ(f.glyphs[0].right, s.right);
    EXPECT_EQ(f.glyphs[0].top, s.top);
    EXPECT_LE(f.glyphs[0].bottom, s.bottom);
    EXPECT_EQ(f.glyphs[1].left, e.left);
    EXPECT_EQ(f.glyphs[1].code, L'e');

    runHolland(kept, kAbove);
    EXPECT_EQ(kept.str(), L"en");
    EXPECT_EQ(kept.count, 2);

    Field plain;
    ASSERT_TRUE(plain.render(L"Sen", 40));
    drop(plain, 0);
    for (int x = 0; x < plain.image.GetWidth(); ++x)
        for (int y = 0; y < plain.image.GetHeight(); ++y)
            if (x < plain.glyphs[0].left)
                *plain.image.GetPtrXY(x, y) = 255;
    runHolland(plain, kBoth);
    EXPECT_EQ(plain.str(), L"en");
}

// With the mark bits clear only the pair repairs, the "LastName" J and the lowered capitals act; the
// same reading with both bits gains the ij, the ş and the dropped Ş as well.
TEST_F(LetterFixerTest, DutchMarkBitsClearLeaveOnlyThePlainRules) {
    struct Case {
        AOI_OperationMasks mask;
        const wchar_t* want;
    };
    const Case cases[] = {
        {0, L"en BON Pasari de Jong"},
        {kBoth, L"Şen Bijn Paşari de Jong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Field f;
        ASSERT_TRUE(renderLine(L"Şen Bijn Paşari de Jong", f));
        // The engine drops the Ş, reads "ij" as O, the n after it as N, ş as s, "ri" as n, the e of
        // "de" as E and J as l.
        drop(f, 0);
        merge(f, 4, L'O');
        merge(f, 11, L'n');
        f.misread(5, L'N');
        f.misread(9, L's');
        f.misread(14, L'E');
        f.misread(16, L'l');
        ASSERT_EQ(f.str(), L"en BON Pasan dE long");
        runHolland(f, c.mask, L"LastName");
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(codes(f), c.want);
        EXPECT_EQ(f.count, static_cast<int>(std::wcslen(c.want)));
    }
}

// The J of a surname read as l is put back in "LastName" only, and only at the start of a word before a
// small letter.
TEST_F(LetterFixerTest, DutchLastNameJ) {
    struct Case {
        const wchar_t* truth;
        const wchar_t* name;
        const wchar_t* want;
    };
    const Case cases[] = {
        {L"de Jong", L"LastName", L"de Jong"},
        {L"de Jong", L"Name", L"de long"},
        {L"Jong", L"LastName", L"long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << (c.truth[0] == 'd'));
        Field f;
        ASSERT_TRUE(renderLine(c.truth, f));
        f.misread(c.truth[0] == 'd' ? 3 : 0, L'l');
        runHolland(f, 0, c.name);
        EXPECT_EQ(f.str(), c.want);
    }
}

// A mark over the body of an a: the centre column crosses the mark and the bottom bar, the mark's
// middle row in the upper quarter of the box. The quarter is counted from the box top, so the test
// holds wherever the glyph stands in the field; a bar at the top of the body is no mark.
TEST_F(LetterFixerTest, DutchMarkAboveCentreCountsFromTheBoxTop) {
    const glyph_bitmaps::Bitmap marked = glyph_bitmaps::scaled(
        {"...11...", "........", "11....11", "11....11", "11....11", "11....11", "11....11", "11111111"}, 2);
    const glyph_bitmaps::Bitmap barred = glyph_bitmaps::scaled(
        {"........", "........", "11111111", "11....11", "11....11", "11....11", "11....11", "11111111"}, 2);
    struct Case {
        const char* name;
        const glyph_bitmaps::Bitmap* glyph;
        int y0;
        bool mark;
    };
    const Case cases[] = {
        {"mark at the field top", &marked, 0, true},
        {"mark low in the field", &marked, 40, true},
        {"top bar", &barred, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = glyph_bitmaps::field(*c.glyph, 40, 80, 10, c.y0);
        OCR_RES g = glyph_bitmaps::recordOver('a', *c.glyph, 10, c.y0);
        EXPECT_EQ(bHasMarkAboveCentre(img, &g), c.mark);
        for (AOI_OperationMasks mask : {kAbove, kBelow}) {
            Field f;
            f.image = img;
            f.glyphs[0] = g;
            f.text = L"a";
            f.count = 1;
            runHolland(f, mask);
            EXPECT_EQ(f.str(), c.mark && mask == kAbove ? L"ö" : L"a");
        }
    }
}

// Marks above and below decided on drawn glyphs: an i with three runs near its centre is é when wide,
// an l with a separate dot i, a y standing on the line v, a g with a cedilla's narrow profile ç.
TEST_F(LetterFixerTest, DutchDrawnLettersWithMarks) {
    using glyph_bitmaps::Bitmap;
    const Bitmap eAcute = glyph_bitmaps::scaled({"....11..", "...11...", "........", "..1111..", ".11..11.",
                                                 "11111111", "11......", ".11..11.", "..1111.."},
                                                2);
    const Bitmap dottedStem =
        glyph_bitmaps::scaled({"11", "11", "..", "..", "11", "11", "11", "11", "11", "11"}, 2);
    const Bitmap vee = glyph_bitmaps::scaled(
        {"11....11", "11....11", ".11..11.", ".11..11.", "..1111..", "..1111..", "...11..."}, 2);
    struct Case {
        const char* name;
        const Bitmap* glyph;
        wchar_t read;
        AOI_OperationMasks mask;
        wchar_t want;
    };
    const Case cases[] = {
        {"wide i is e acute", &eAcute, L'i', kAbove, L'é'},
        {"wide i without marks above", &eAcute, L'i', kBelow, L'i'},
        {"l with a dot apart", &dottedStem, L'l', kAbove, L'i'},
        {"l with a dot apart, marks below only", &dottedStem, L'l', kBelow, L'l'},
        {"y on the line", &vee, L'y', kBelow, L'v'},
        {"y on the line, marks above only", &vee, L'y', kAbove, L'y'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The glyph between two o's standing on the same bottom row.
        const Bitmap o = glyph_bitmaps::scaled({".1111.", "11..11", "11..11", "11..11", ".1111."}, 2);
        const int bottom = 40;
        const int gh = static_cast<int>(c.glyph->size()), oh = static_cast<int>(o.size());
        CImage img(80, 60, 8);
        img.Set(255);
        glyph_bitmaps::draw(img, o, 4, bottom - oh + 1);
        glyph_bitmaps::draw(img, *c.glyph, 24, bottom - gh + 1);
        glyph_bitmaps::draw(img, o, 50, bottom - oh + 1);
        Field f;
        f.image = img;
        f.glyphs[0] = glyph_bitmaps::recordOver('o', o, 4, bottom - oh + 1);
        f.glyphs[1] = glyph_bitmaps::recordOver(c.read, *c.glyph, 24, bottom - gh + 1);
        f.glyphs[2] = glyph_bitmaps::recordOver('o', o, 50, bottom - oh + 1);
        f.text = CString(L"o") + CString(std::wstring(1, c.read).c_str()) + CString(L"o");
        f.count = 3;
        runHolland(f, c.mask);
        EXPECT_EQ(f.text[1], c.want);
        EXPECT_EQ(f.glyphs[1].code, c.want);
    }
}

// Boxes reaching past every edge of the field image: the probes read paper there, never outside the
// image, and text and records stay in step.
TEST_F(LetterFixerTest, BoxesPastTheImageBorder) {
    CImage img(30, 24, 8);
    img.Set(255);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x)
            if ((x + y) % 5 < 2)
                *img.GetPtrXY(x, y) = 0;
    const wchar_t* reading = L"nOoiaHldySgrnKAERUIhl";
    const int n = static_cast<int>(std::wcslen(reading));
    for (AOI_OperationMasks mask : {kBoth, kAbove, kBelow}) {
        Field f;
        f.image = img;
        f.text = reading;
        f.count = n;
        for (int k = 0; k < n; ++k) {
            const int16_t left = static_cast<int16_t>(k % 3 == 0 ? -6 : 20 + k % 7);
            const int16_t top = static_cast<int16_t>(k % 2 == 0 ? -4 : 18);
            f.glyphs[static_cast<size_t>(k)] =
                OCR_RES{static_cast<uint16_t>(reading[k]), 0.5f, left, top, static_cast<int16_t>(left + 14),
                        static_cast<int16_t>(top + 12)};
        }
        Field g = f, h = f;
        runHolland(f, mask);
        EXPECT_EQ(f.text.GetLength(), f.count);
        EXPECT_EQ(codes(f), f.str());
        for (int state : {kDenmark, kNorway}) {
            Field k = g;
            runNorway(k, mask, state);
            EXPECT_EQ(k.count, n);
            EXPECT_EQ(codes(k), k.str());
        }
        runIceland(h, mask);
        EXPECT_EQ(codes(h), h.str());
    }
}

// The Danish and Norwegian fixer: Æ read as K (Danish only), as two touching letters or as a wide A;
// Ø read as O. A join keeps the count: the text moves left and a space fills the last place.
TEST_F(LetterFixerTest, NorwayAndDenmark) {
    struct Case {
        const char* name;
        const wchar_t* truth;
        const wchar_t* reading; // one character per glyph of truth, '+' for a glyph split in two
        int touching;           // the glyph whose two halves touch (-1: the halves 3 columns apart)
        AOI_OperationMasks mask;
        int state;
        const wchar_t* want;
    };
    const Case cases[] = {
        {"Danish K for AE", L"LÆT", L"LKT", -1, kAbove, kDenmark, L"LÆT"},
        {"Norwegian K stays", L"LÆT", L"LKT", -1, kAbove, kNorway, L"LKT"},
        {"Danish K without marks above", L"LÆT", L"LKT", -1, kBelow, kDenmark, L"LKT"},
        {"Danish K with its stem stays", L"IKI", L"IKI", -1, kAbove, kDenmark, L"IKI"},
        {"Danish k with its stem stays", L"iki", L"iki", -1, kAbove, kDenmark, L"iki"},
        {"I and E touching", L"LÆT", L"L+T", 1, kAbove, kNorway, L"LÆT "},
        {"I and E touching without marks above", L"LÆT", L"L+T", 1, 0, kNorway, L"LIET"},
        {"I and E apart", L"LÆT", L"L+T", -1, kAbove, kNorway, L"LIET"},
        {"O for a slashed O", L"LØB", L"LOB", -1, kAbove, kNorway, L"LØB"},
        {"O stays O", L"LOB", L"LOB", -1, kAbove, kDenmark, L"LOB"},
        {"O for a slashed O without marks above", L"LØB", L"LOB", -1, kBelow, kNorway, L"LOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(f.render(c.truth));
        for (int k = static_cast<int>(std::wcslen(c.reading)) - 1; k >= 0; --k) {
            if (c.reading[k] != '+') {
                f.misread(k, c.reading[k]);
                continue;
            }
            // Æ read as I + E: the I is the left stem, the E the rest.
            const OCR_RES g = f.glyphs[static_cast<size_t>(k)];
            const int x = g.left + (g.right - g.left) / 3;
            split(f, k, x, L'I', L'E');
            if (c.touching != k)
                f.glyphs[static_cast<size_t>(k + 1)].left = static_cast<int16_t>(x + 2);
        }
        const int n = f.count;
        const OCR_RES last = f.glyphs[static_cast<size_t>(n - 1)];
        runNorway(f, c.mask, c.state);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(codes(f), c.want);
        EXPECT_EQ(f.count, n);
        if (f.str().back() == L' ') {
            // The record after the join took the T's box; the last record keeps its box.
            EXPECT_EQ(f.glyphs[static_cast<size_t>(n - 2)].left, last.left);
            EXPECT_EQ(f.glyphs[static_cast<size_t>(n - 1)].left, last.left);
        }
    }
}

// A + E touching is one Æ; an A between letters that is wider than tall is Æ, but an A first or last
// in the field never is.
TEST_F(LetterFixerTest, NorwayWideAOnlyBetweenLetters) {
    Field joined;
    ASSERT_TRUE(joined.render(L"BÆR"));
    const OCR_RES ae = joined.glyphs[1];
    split(joined, 1, ae.left + (ae.right - ae.left) / 2, L'A', L'E');
    joined.glyphs[1].right = static_cast<int16_t>(joined.glyphs[2].left);
    joined.misread(3, L'T');
    runNorway(joined, kAbove, kNorway);
    EXPECT_EQ(joined.str(), L"BÆT ");
    EXPECT_EQ(joined.count, 4);
    EXPECT_EQ(joined.glyphs[1].left, ae.left);

    Field f;
    ASSERT_TRUE(renderLine(L"Æ Æ Æ", f));
    for (int k : {0, 2, 4})
        f.misread(k, L'A');
    runNorway(f, kAbove, kNorway);
    EXPECT_EQ(f.text[2], L'Æ');
    EXPECT_NE(f.text[0], L'Æ');
    EXPECT_NE(f.text[4], L'Æ');
    EXPECT_EQ(codes(f), f.str());
}

// The Icelandic fixer: an I whose acute the binarisation merged with the stem rises above the h or l of
// the field and is Í; a field without h or l, an I with its acute apart, or a field without marks above
// searched keeps the I.
TEST_F(LetterFixerTest, IcelandIAcute) {
    struct Case {
        const char* name;
        const wchar_t* truth;
        bool merged;
        AOI_OperationMasks mask;
        wchar_t want;
    };
    const Case cases[] = {
        {"merged acute", L"Ísleif", true, kAbove, L'Í'},
        {"merged acute without marks above", L"Ísleif", true, kBelow, L'I'},
        {"acute apart", L"Ísleif", false, kAbove, L'I'},
        {"no h or l", L"Írisa", true, kAbove, L'I'},
        {"merged acute beside an h", L"Íshan", true, kAbove, L'Í'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(f.render(c.truth));
        const OCR_RES g = f.glyphs[0];
        if (c.merged)
            for (int x = g.left; x <= g.right; ++x)
                if (*f.image.GetPtrXY(x, g.bottom) < 128)
                    for (int y = g.top; y <= g.bottom; ++y)
                        *f.image.GetPtrXY(x, y) = 0;
        f.misread(0, L'I');
        runIceland(f, c.mask);
        EXPECT_EQ(f.text[0], c.want);
        EXPECT_EQ(f.glyphs[0].code, c.want);
        EXPECT_EQ(f.str().substr(1), std::wstring(c.truth).substr(1));
    }
}

} // namespace
