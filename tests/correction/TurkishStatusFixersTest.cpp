// The Turkish status-field fixers: the marital status set to the nearer of "EVLI" and "BEKAR" (with the
// dotted capital in the record of "EVLI", defined records when the count grows), the sex decided by the
// colour of the field image, and both leaving other fields alone.
#include "correction/TurkishStatusFixers.h"

#include "QuindleCorrection.h"

#include "support/GlyphBitmaps.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Field {
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int n = 0;
};

// A field read as s: glyph i boxed at 10 + 20 i, confidence 0.5 + i / 100.
Field readAs(const std::wstring& s) {
    Field f;
    f.text = CString(s.c_str());
    f.n = static_cast<int>(s.size());
    for (int i = 0; i < f.n; ++i) {
        f.glyphs[i] = glyph_bitmaps::record(s[i], 10 + 20 * i, 5, 25 + 20 * i, 30);
        f.glyphs[i].confidence = 0.5f + static_cast<float>(i) / 100.0f;
    }
    return f;
}

void fixStatus(Field& f, const wchar_t* name = L"MeritalStatus") {
    CImage img(40, 20, 8);
    std::wstring field = name;
    fnQuindle_FixTurkey_MeritalStatus(img, field.data(), L"", f.text, f.glyphs.data(), f.n, 0);
}

std::wstring codes(const Field& f) {
    std::wstring s;
    for (int i = 0; i < f.n; ++i)
        s += static_cast<wchar_t>(f.glyphs[i].code);
    return s;
}

TEST(TurkishStatusFixersTest, MaritalStatusTakesTheNearerWord) {
    struct Case {
        const wchar_t* read;
        const wchar_t* text;
        const wchar_t* records;
    };
    const Case cases[] = {
        {L"EVLI", L"EVLI", L"EVL\u0130"}, // the text keeps 'I', the record holds the dotted capital
        {L"EVL1", L"EVLI", L"EVL\u0130"},
        {L"BE,KAR", L"BEKAR", L"BEKAR"}, // a comma inside matches as if absent
        {L"BE KAR", L"BEKAR", L"BEKAR"},
        {L"8EKAR", L"BEKAR", L"BEKAR"},
        {L"", L"", L""},          // no hits either way: unchanged
        {L"XYZ", L"XYZ", L"XYZ"}, // a tie at 0
        {L"E", L"E", L"E"},       // 'E' is in both words: a tie at 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.read).size() << " chars");
        Field f = readAs(c.read);
        const std::vector<OCR_RES> before = f.glyphs;
        fixStatus(f);
        EXPECT_EQ(std::wstring(f.text.GetString()), std::wstring(c.text));
        EXPECT_EQ(codes(f), std::wstring(c.records));
        // Records the reading gave keep their boxes and confidences.
        for (int i = 0; i < f.n && i < static_cast<int>(std::wstring(c.read).size()); ++i) {
            EXPECT_EQ(f.glyphs[i].left, before[i].left);
            EXPECT_EQ(f.glyphs[i].bottom, before[i].bottom);
            EXPECT_FLOAT_EQ(f.glyphs[i].confidence, before[i].confidence);
        }
    }
}

// A value longer than the reading gives its new records the box and confidence of the last record read.
TEST(TurkishStatusFixersTest, GrowingCountCopiesTheLastRecord) {
    Field f = readAs(L"BEK");
    for (int i = 3; i < 8; ++i)
        f.glyphs[i] = OCR_RES{0xFFFF, -7.0f, -1, -1, -1, -1}; // garbage past the reading
    fixStatus(f);
    ASSERT_EQ(f.n, 5);
    EXPECT_EQ(codes(f), L"BEKAR");
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(f.glyphs[i].left, f.glyphs[2].left);
        EXPECT_EQ(f.glyphs[i].top, f.glyphs[2].top);
        EXPECT_EQ(f.glyphs[i].right, f.glyphs[2].right);
        EXPECT_EQ(f.glyphs[i].bottom, f.glyphs[2].bottom);
        EXPECT_FLOAT_EQ(f.glyphs[i].confidence, f.glyphs[2].confidence);
    }

    // A text without records (count 0) gets empty boxes with confidence 0.
    Field g = readAs(L"EVLI");
    g.n = 0;
    for (int i = 0; i < 4; ++i)
        g.glyphs[i] = OCR_RES{0xFFFF, -7.0f, -1, -1, -1, -1};
    fixStatus(g);
    ASSERT_EQ(g.n, 4);
    EXPECT_EQ(codes(g), L"EVL\u0130");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.glyphs[i].left, 0);
        EXPECT_EQ(g.glyphs[i].right, 0);
        EXPECT_FLOAT_EQ(g.glyphs[i].confidence, 0.0f);
    }
}

TEST(TurkishStatusFixersTest, OtherFieldsAreNotTouched) {
    for (const wchar_t* name : {L"Sex", L"MaritalStatus", L"meritalstatus", L"MeritalStatus2", L"C"}) {
        Field f = readAs(L"BE,KAR");
        fixStatus(f, name);
        EXPECT_EQ(std::wstring(f.text.GetString()), L"BE,KAR");
        EXPECT_EQ(f.n, 6);
    }
    for (const wchar_t* name : {L"Sex", L"c", L"MeritalStatus"}) {
        Field f = readAs(L"X");
        CImage img(4, 4, 8);
        std::wstring field = name;
        fnQuindle_FixTurkey_SexStatus(img, field.data(), L"", f.text, f.glyphs.data(), f.n, 0);
        EXPECT_EQ(std::wstring(f.text.GetString()), L"X");
    }
}

TEST(TurkishStatusFixersTest, MatchIgnoresSpacesAndCommas) {
    CMatchRank plain, broken;
    MatchWordIgnoringSpaces(CString(L"BEKAR"), CString(L"BEKAR"), &plain);
    MatchWordIgnoringSpaces(CString(L"BEKAR"), CString(L" B,E K,,A R "), &broken);
    EXPECT_EQ(plain.hits, 5);
    EXPECT_EQ(broken.hits, 5);
    EXPECT_EQ(broken.extra, 0);
}

// Sex by colour: blue at least as strong as red over the whole image gives "M"; a red image, and every
// image that is not 24-bit, gives "F".
TEST(TurkishStatusFixersTest, SexFollowsTheColourOfTheImage) {
    struct Case {
        const char* name;
        int bits;
        BYTE b, g, r;
        const wchar_t* sex;
    };
    const Case cases[] = {
        {"blue", 24, 200, 10, 100, L"M"},        {"red", 24, 100, 10, 200, L"F"},
        {"equal", 24, 90, 0, 90, L"M"},          {"grey 8-bit", 8, 0, 0, 0, L"F"},
        {"white 8-bit", 8, 255, 255, 255, L"F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(13, 7, c.bits);
        if (c.bits == 24) {
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x) {
                    BYTE* p = img.GetPtrXY(x, y);
                    p[0] = c.b, p[1] = c.g, p[2] = c.r;
                }
        } else {
            img.Set(c.b);
        }
        Field f = readAs(L"MF");
        std::wstring field = L"C";
        fnQuindle_FixTurkey_SexStatus(img, field.data(), L"", f.text, f.glyphs.data(), f.n, 0);
        EXPECT_EQ(std::wstring(f.text.GetString()), std::wstring(c.sex));
        ASSERT_EQ(f.n, 1);
        EXPECT_EQ(f.glyphs[0].code, c.sex[0]);
        EXPECT_EQ(f.glyphs[0].left, 10); // the box is kept
    }
    // Red over six columns (1200 a row) against a brighter blue over four (1020): the sums decide, not
    // the brightest pixel. The field had no record: record 0 gets an empty box.
    CImage img(10, 2, 24);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 2; ++y) {
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = x < 6 ? 0 : 255;
            p[1] = 0;
            p[2] = x < 6 ? 200 : 0;
        }
    Field f = readAs(L"");
    std::wstring field = L"C";
    fnQuindle_FixTurkey_SexStatus(img, field.data(), L"", f.text, f.glyphs.data(), f.n, 0);
    EXPECT_EQ(std::wstring(f.text.GetString()), L"F");
    ASSERT_EQ(f.n, 1);
    EXPECT_EQ(f.glyphs[0].code, L'F');
    EXPECT_EQ(f.glyphs[0].right, 0);
    EXPECT_FLOAT_EQ(f.glyphs[0].confidence, 0.0f);
}

} // namespace
