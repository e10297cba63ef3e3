// The Thai field fixer on fields rendered in DejaVu Sans with their true glyph boxes and codes altered to
// the misreadings: the mask gate, case by height within the size-only letters and the character set,
// "rn" joined to 'm' when the top band is continuous, an open 'd' split into "ri", and the lower-case
// pair pitch.
#include "correction/ThaiFieldFixer.h"

#include "CThaiFunctions.h"
#include "QuindleCorrection.h"

#include "support/GlyphBitmaps.h"
#include "tools/render/TextRender.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kPixelSize = 40;
constexpr const wchar_t* kAllLatin = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct Field {
    CImage grey;
    CImage colour;
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int n = 0;
    std::wstring str() const { return std::wstring(text.GetString()); }
};

// Draws the characters of drawn one by one, gap[i] columns of paper between the ink of character i - 1
// and i (negative: they overlap), on one base line, and boxes each round its own ink. The field is read
// as read (same length). False when the font is missing.
bool render(const std::wstring& drawn, const std::wstring& read, const std::vector<int>& gaps, Field& f) {
    std::vector<CImage> cells(drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const wchar_t one[2] = {drawn[i], 0};
        if (!RenderText(one, kDejaVuSansFont, kPixelSize, cells[i], 2))
            return false;
    }
    struct Ink {
        int left = 10000, top = 10000, right = -1, bottom = -1;
    };
    std::vector<Ink> ink(drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        for (int y = 0; y < cells[i].GetHeight(); ++y)
            for (int x = 0; x < cells[i].GetWidth(); ++x)
                if (*cells[i].GetPtrXY(x, y) < 128) {
                    ink[i].left = std::min(ink[i].left, x), ink[i].right = std::max(ink[i].right, x);
                    ink[i].top = std::min(ink[i].top, y), ink[i].bottom = std::max(ink[i].bottom, y);
                }
    std::vector<int> x0(drawn.size());
    int x = 10, width = 0, height = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (i > 0)
            x += ink[i - 1].right + 1 + gaps[i] - ink[i].left;
        x0[i] = x;
        width = std::max(width, x + cells[i].GetWidth() + 10);
        height = std::max(height, cells[i].GetHeight() + 20);
    }
    f.grey = CImage(width, height, 8);
    f.grey.Set(255);
    f.text = CString(read.c_str());
    f.n = static_cast<int>(read.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (int y = 0; y < cells[i].GetHeight(); ++y)
            for (int cx = 0; cx < cells[i].GetWidth(); ++cx) {
                BYTE* p = f.grey.GetPtrXY(x0[i] + cx, y + 10);
                *p = std::min(*p, *cells[i].GetPtrXY(cx, y));
            }
        f.glyphs[i] = glyph_bitmaps::record(read[i], x0[i] + ink[i].left, ink[i].top + 10,
                                            x0[i] + ink[i].right, ink[i].bottom + 10);
    }
    f.colour = CImage(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int cx = 0; cx < width; ++cx) {
            BYTE* p = f.colour.GetPtrXY(cx, y);
            p[0] = p[1] = p[2] = *f.grey.GetPtrXY(cx, y);
        }
    return true;
}

bool render(const std::wstring& drawn, const std::wstring& read, int gap, Field& f) {
    return render(drawn, read, std::vector<int>(drawn.size(), gap), f);
}

void fix(Field& f, const wchar_t* set = kAllLatin, AOI_OperationMasks mask = 0x400) {
    std::wstring name = L"Name";
    fnQuindle_FixThailand_Results(f.grey, f.colour, name.data(), set, f.text, f.glyphs.data(), f.n, mask);
}

#define REQUIRE_FONT()                                                                                       \
    if (!FontAvailable(kDejaVuSansFont))                                                                     \
    GTEST_SKIP() << "no DejaVu Sans"

TEST(ThaiFieldFixerTest, NothingWithoutMaskBit0x400) {
    REQUIRE_FONT();
    Field f;
    ASSERT_TRUE(render(L"SMITHbax", L"SmITHbax", 3, f));
    const std::vector<OCR_RES> before = f.glyphs;
    for (AOI_OperationMasks mask : {0x0u, 0x800u, 0x200u}) {
        fix(f, kAllLatin, mask);
        EXPECT_EQ(f.str(), L"SmITHbax");
        EXPECT_EQ(f.n, 8);
        EXPECT_EQ(f.glyphs[1].code, 'm');
    }
    fix(f); // with 0x400 the case is repaired
    EXPECT_EQ(f.str(), L"SMITHbax");
    EXPECT_EQ(f.glyphs[1].code, 'M');
    EXPECT_EQ(f.glyphs[1].left, before[1].left);
}

// Case by height: a capital-sized m of the table becomes M when the set holds M; letters outside the
// table (x, o, b) never change case; a small c read as C is lowered; a set with only capitals skips
// the case repair.
TEST(ThaiFieldFixerTest, CaseFollowsHeightWithinTheTableAndTheSet) {
    REQUIRE_FONT();
    struct Case {
        const wchar_t* drawn;
        const wchar_t* read;
        const wchar_t* set;
        const wchar_t* want;
    };
    const std::wstring noM = L"ABCDEFGHIJKLNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const Case cases[] = {
        {L"SMITHbax", L"SmITHbax", kAllLatin, L"SMITHbax"},
        {L"SMITHbax", L"SmITHbax", noM.c_str(), L"SmITHbax"},
        {L"SMITHbax", L"SmITHbax", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", L"SmITHbax"},
        {L"XOTHbax", L"xoTHbax", kAllLatin, L"xoTHbax"},
        {L"SMITHbcx", L"SMITHbCx", kAllLatin, L"SMITHbcx"},
        {L"SMITHbax", L"SMITHbax", kAllLatin, L"SMITHbax"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "read " << std::string(c.read, c.read + std::wcslen(c.read)));
        Field f;
        ASSERT_TRUE(render(c.drawn, c.read, 3, f));
        fix(f, c.set);
        EXPECT_EQ(f.str(), std::wstring(c.want));
        for (int i = 0; i < f.n; ++i)
            EXPECT_EQ(f.glyphs[i].code, static_cast<uint16_t>(c.want[i]));
    }
}

// An m read as "rn" (its box split in two): the joined top band is continuous and it becomes 'm' with
// the right edge of the n, one glyph fewer. An r and an n drawn apart keep their reading.
TEST(ThaiFieldFixerTest, RnJoinsIntoMOnlyWhenTheTopBandIsContinuous) {
    REQUIRE_FONT();
    Field m;
    ASSERT_TRUE(render(L"amb", L"amb", 3, m));
    // Glyph 1 (the m) read as r and n.
    OCR_RES whole = m.glyphs[1];
    const int cut = whole.left + (whole.right - whole.left) / 3;
    OCR_RES r = whole, n = whole;
    r.code = 'r', r.right = static_cast<int16_t>(cut);
    n.code = 'n', n.left = static_cast<int16_t>(cut + 1);
    m.glyphs[1] = r;
    std::copy_backward(m.glyphs.begin() + 2, m.glyphs.begin() + 3, m.glyphs.begin() + 4);
    m.glyphs[2] = n;
    m.text = CString(L"arnb");
    m.n = 4;
    fix(m);
    EXPECT_EQ(m.str(), L"amb");
    ASSERT_EQ(m.n, 3);
    EXPECT_EQ(m.glyphs[1].code, 'm');
    EXPECT_EQ(m.glyphs[1].left, whole.left);
    EXPECT_EQ(m.glyphs[1].right, whole.right);
    EXPECT_EQ(m.glyphs[2].code, 'b');

    Field apart;
    ASSERT_TRUE(render(L"arnb", L"arnb", 4, apart));
    fix(apart);
    EXPECT_EQ(apart.str(), L"arnb");
    EXPECT_EQ(apart.n, 4);
}

// "ri" drawn close and read as one 'd' is open at the bottom: it is split into r and i, one glyph more,
// the r ending left of the middle and the i starting right of it. A drawn d is closed and stays.
TEST(ThaiFieldFixerTest, OpenDSplitsIntoRI) {
    REQUIRE_FONT();
    Field f;
    ASSERT_TRUE(render(L"arib", L"arib", std::vector<int>{0, 3, 2, 3}, f));
    OCR_RES joined = f.glyphs[1];
    joined.code = 'd';
    joined.right = f.glyphs[2].right;
    joined.top = std::min(f.glyphs[1].top, f.glyphs[2].top);
    f.glyphs[1] = joined;
    f.glyphs[2] = f.glyphs[3];
    f.text = CString(L"adb");
    f.n = 3;
    fix(f);
    EXPECT_EQ(f.str(), L"arib");
    ASSERT_EQ(f.n, 4);
    const int mid = (joined.left + joined.right) / 2;
    EXPECT_EQ(f.glyphs[1].left, joined.left);
    EXPECT_EQ(f.glyphs[1].right, mid - 1);
    EXPECT_EQ(f.glyphs[2].left, mid + 1);
    EXPECT_EQ(f.glyphs[2].right, joined.right);
    EXPECT_EQ(f.glyphs[2].bottom, joined.bottom);
    EXPECT_GT(f.glyphs[2].top, joined.top); // grown from the middle through the stem, not over the dot
    EXPECT_FLOAT_EQ(f.glyphs[2].confidence, joined.confidence);

    Field d;
    ASSERT_TRUE(render(L"adb", L"adb", 3, d));
    fix(d);
    EXPECT_EQ(d.str(), L"adb");
    EXPECT_EQ(d.n, 3);
}

// The single-glyph tests on rendered letters read as their confusions: a t read as r gets its crossbar
// back, an i read as l its dot; an r, an l and a t read as themselves stay.
TEST(ThaiFieldFixerTest, SingleGlyphShapesOnRenderedLetters) {
    REQUIRE_FONT();
    struct Case {
        const wchar_t* drawn;
        const wchar_t* read;
        const wchar_t* want;
    };
    const Case cases[] = {
        {L"atb", L"arb", L"atb"}, {L"aib", L"alb", L"aib"}, {L"arb", L"arb", L"arb"},
        {L"alb", L"alb", L"alb"}, {L"atb", L"atb", L"atb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "read " << std::string(c.read, c.read + std::wcslen(c.read)));
        Field f;
        ASSERT_TRUE(render(c.drawn, c.read, 4, f));
        fix(f);
        EXPECT_EQ(f.str(), std::wstring(c.want));
        EXPECT_EQ(f.n, 3);
    }
}

// A d read as c and l (its box cut at the stem) is narrower than the pitch of the small letters around
// it and has no empty columns: one 'd' with the l's right edge. A c and an l drawn apart stay.
TEST(ThaiFieldFixerTest, ClJoinsIntoDWhenNarrowerThanThePitchAndUnbroken) {
    REQUIRE_FONT();
    Field d;
    ASSERT_TRUE(render(L"aadaa", L"aadaa", 8, d));
    const OCR_RES whole = d.glyphs[2];
    // The stem of the d: its densest columns lie at the right; cut the box three quarters across.
    const int cut = whole.left + 3 * (whole.right - whole.left) / 4;
    OCR_RES c = whole, l = whole;
    c.code = 'c', c.right = static_cast<int16_t>(cut);
    l.code = 'l', l.left = static_cast<int16_t>(cut + 1);
    std::copy_backward(d.glyphs.begin() + 3, d.glyphs.begin() + 5, d.glyphs.begin() + 6);
    d.glyphs[2] = c;
    d.glyphs[3] = l;
    d.text = CString(L"aacla");
    d.text += L'a';
    d.n = 6;
    ASSERT_LT(whole.right - whole.left, GetLowerPairPitch(d.glyphs.data(), d.n));
    fix(d);
    EXPECT_EQ(d.str(), L"aadaa");
    ASSERT_EQ(d.n, 5);
    EXPECT_EQ(d.glyphs[2].code, 'd');
    EXPECT_EQ(d.glyphs[2].left, whole.left);
    EXPECT_EQ(d.glyphs[2].right, whole.right);

    Field apart;
    ASSERT_TRUE(render(L"aaclaa", L"aaclaa", std::vector<int>{8, 8, 8, 3, 8, 8}, apart));
    fix(apart);
    EXPECT_EQ(apart.str(), L"aaclaa");
    EXPECT_EQ(apart.n, 6);
}

TEST(ThaiFieldFixerTest, CountThatDisagreesWithTheTextChangesNothing) {
    REQUIRE_FONT();
    Field f;
    ASSERT_TRUE(render(L"SMITHbax", L"SmITHbax", 3, f));
    f.n = 5;
    fix(f);
    EXPECT_EQ(f.str(), L"SmITHbax");
    EXPECT_EQ(f.n, 5);
}

TEST(ThaiFieldFixerTest, LowerPairPitchIsTheMeanCentreDistanceOfSmallLetterPairs) {
    using glyph_bitmaps::record;
    const OCR_RES g[] = {record('A', 0, 0, 9, 20), record('b', 12, 0, 19, 20), record('c', 24, 0, 31, 20),
                         record('d', 36, 0, 45, 20), record('E', 50, 0, 59, 20)};
    // Pairs b-c (centre distance 12) and c-d (13): (24 + 26) / (2 * 2) = 12.
    EXPECT_EQ(GetLowerPairPitch(g, 5), 12);
    EXPECT_EQ(GetLowerPairPitch(g, 2), 0);
    EXPECT_EQ(GetLowerPairPitch(g, 0), 0);
    EXPECT_EQ(GetLowerPairPitch(nullptr, 5), 0);
}

} // namespace
