// The US state fixers and the Australian state's 'rn' repair: the text rules on a blank field, and the
// shape rules on fields drawn with DejaVu Sans whose true glyph codes were altered to the misreadings.
#include "QuindleCorrection.h"

#include "correction/USStateFixers.h"
#include "support/RenderedLine.h"

#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring str(const CString& s) {
    return s.GetString();
}

// A field under correction: text, 512 records (10 columns apart, each with its place as confidence)
// and the count, over a blank field image.
struct Field {
    CImage image;
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int count = 0;

    explicit Field(const std::wstring& t)
        : image(static_cast<int>(10 * t.size() + 20), 40, 8), text(t.c_str()) {
        image.Set(255);
        count = static_cast<int>(t.size());
        for (size_t i = 0; i < t.size(); ++i)
            glyphs[i] = OCR_RES{static_cast<uint16_t>(t[i]),      static_cast<float>(i) / 100.0f,
                                static_cast<int16_t>(10 * i + 2), 8,
                                static_cast<int16_t>(10 * i + 9), 30};
    }
    // A drawn line, codes as drawn.
    explicit Field(RenderedLine& line) : image(line.image), text(line.text) {
        count = static_cast<int>(line.glyphs.size());
        std::copy(line.glyphs.begin(), line.glyphs.end(), glyphs.begin());
    }
    // Character i read as c.
    void misread(int i, wchar_t c) {
        glyphs[static_cast<size_t>(i)].code = static_cast<uint16_t>(c);
        text.SetAt(i, c);
    }
    void expectInStep() const {
        ASSERT_EQ(count, text.GetLength());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(glyphs[static_cast<size_t>(i)].code, text.GetAt(i)) << i;
    }
};

using Fixer = std::function<void(Field&, wchar_t* name, AOI_OperationMasks mask)>;

void usa(Field& f, wchar_t* name, AOI_OperationMasks) {
    fnQuindle_FixUSA_Results(f.image, name, f.text, f.glyphs.data(), f.count);
}
void california(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixCalifornia_Results(f.image, name, f.text, f.glyphs.data(), f.count, mask);
}
void florida(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixFlorida_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, mask);
}
void indiana(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixIndiana_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, mask);
}
void nebraska(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixNebraska_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, mask);
}
void australia(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixCT_Results(f.image, name, f.text, f.glyphs.data(), f.count, mask);
}

} // namespace

TEST(USStateFixersTest, TextRulesByStateAndField) {
    struct Case {
        const char* name;
        Fixer fix;
        const wchar_t* field;
        AOI_OperationMasks mask;
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {"USA: a field other than a date", usa, L"Name", 0, L"6 MAIN", L"6 MAIN"},
        {"California: AUE ending the address", california, L"Address", 0, L"12 MAIN AUE", L"12 MAIN AVE"},
        {"California: AUE before a space", california, L"Address", 0, L"12 AUE 5", L"12 AVE 5"},
        {"California: BLUD ending the address", california, L"Address", 0, L"9 SUNSET BLUD",
         L"9 SUNSET BLVD"},
        {"California: AUE inside a word stays", california, L"Address", 0, L"12 AUEX", L"12 AUEX"},
        {"California: AUE in another field stays", california, L"Name", 0, L"12 MAIN AUE", L"12 MAIN AUE"},
        {"California: SUNNYUALE in StateZip", california, L"StateZip", 0, L"SUNNYUALE CA", L"SUNNYVALE CA"},
        {"California: SUNNYUALE ending StateZip stays", california, L"StateZip", 0, L"X SUNNYUALE",
         L"X SUNNYUALE"},
        {"California: 0 and 1 between capitals", california, L"Name", 0, L"B0B 1VY J1M", L"BOB IVY JIM"},
        {"California: 0 between two spaces stays", california, L"Name", 0, L"A 0 B", L"A 0 B"},
        {"Florida: S and A after the first place", florida, L"License", 0, L"SSA12A",
         L"S5412"
         L"4"},
        {"Florida: S beside a digit in the address", florida, L"Address", 0, L"1S ST S2", L"15 ST 52"},
        {"Indiana: N0NE", indiana, L"Restrictions", 0, L"N0NE", L"NONE"},
        {"Indiana: NDNE in Endorsment", indiana, L"Endorsment", 0, L"NDNE", L"NONE"},
        {"Indiana: not half of NONE", indiana, L"Restrictions", 0, L"BXYZ", L"BXYZ"},
        {"Indiana: 0 1 8 between capitals", indiana, L"Name", 0, L"J0HN 8ILL", L"JOHN BILL"},
        {"Indiana: B between capitals", indiana, L"Name", 0, L"RO8ERT", L"ROBERT"},
        {"Indiana: a date in range stays", indiana, L"Issued", 0x8000, L"12/31/1999", L"12/31/1999"},
        {"Indiana: a year with an l", indiana, L"Issued", 0x8000, L"12/31/l999", L"12/31/1999"},
        {"Indiana: the date without 0x8000", indiana, L"Issued", 0, L"12/31/l999", L"12/31/l999"},
        {"Indiana: a slash read as 1", indiana, L"Issued", 0x8000, L"12/3111999", L"12/31/1999"},
        {"Indiana: a slash read as 7 at 2", indiana, L"Issued", 0x8000, L"12731/1999", L"12/31/1999"},
        {"Indiana: a dropped first slash", indiana, L"Issued", 0x8000, L"1231/1999", L"12/31/1999"},
        {"Indiana: a dropped second slash", indiana, L"Issued", 0x8000, L"12/311999", L"12/31/1999"},
        {"Indiana: a month and day out of range", indiana, L"Issued", 0x8000, L"32/81/1999", L"02/01/1999"},
        {"Indiana: month 80", indiana, L"Issued", 0x8000, L"80/71/1999", L"08/11/1999"},
        {"Indiana: an expiry year", indiana, L"Expires", 0x8000, L"01/02/5071", L"01/02/2011"},
        {"Indiana: the same year elsewhere", indiana, L"Issued", 0x8000, L"01/02/5071", L"01/02/5071"},
        {"Indiana: two parts", indiana, L"Issued", 0x8000, L"102/5071", L"102/5071"},
        {"Nebraska: without 0x400", nebraska, L"Name", 0, L" 69", L" 69"},
        {"Australia: rn apart on a blank field", australia, L"Name", 0, L"Bern", L"Bern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.in);
        std::wstring name(c.field);
        c.fix(f, name.data(), c.mask);
        EXPECT_EQ(str(f.text), c.out);
        f.expectInStep();
    }
}

TEST(USStateFixersTest, RecordsAddedPastTheCountGivenCopyTheLastOne) {
    {
        SCOPED_TRACE("Indiana NONE from two records");
        Field f(L"N0");
        wchar_t name[] = L"Restrictions";
        fnQuindle_FixIndiana_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, 0);
        EXPECT_EQ(str(f.text), L"NONE");
        ASSERT_EQ(f.count, 4);
        f.expectInStep();
        for (int i = 2; i < 4; ++i) {
            EXPECT_EQ(f.glyphs[i].left, f.glyphs[1].left);
            EXPECT_EQ(f.glyphs[i].right, f.glyphs[1].right);
            EXPECT_FLOAT_EQ(f.glyphs[i].confidence, 0.01f);
        }
    }
    {
        SCOPED_TRACE("a three-digit year gets its century");
        Field f(L"12/31/999");
        wchar_t name[] = L"Issued";
        fnQuindle_FixIndiana_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, 0x8000);
        EXPECT_EQ(str(f.text), L"12/31/1999");
        ASSERT_EQ(f.count, 10);
        f.expectInStep();
        EXPECT_EQ(f.glyphs[9].left, f.glyphs[8].left);
        EXPECT_FLOAT_EQ(f.glyphs[9].confidence, 0.08f);
    }
    {
        SCOPED_TRACE("a slash put back is a copy of the record it displaced");
        Field f(L"1231/1999");
        CImage none;
        FixUSDate(none, L"Issued", f.text, f.glyphs.data(), f.count, 0x8000);
        EXPECT_EQ(str(f.text), L"12/31/1999");
        ASSERT_EQ(f.count, 10);
        EXPECT_EQ(f.glyphs[2].code, '/');
        EXPECT_EQ(f.glyphs[2].left, f.glyphs[3].left);
        EXPECT_FLOAT_EQ(f.glyphs[9].confidence, 0.08f);
    }
    {
        SCOPED_TRACE("a text and count that differ are left alone");
        Field f(L"12/31/999");
        f.count = 5;
        CImage none;
        FixUSDate(none, L"Issued", f.text, f.glyphs.data(), f.count, 0x8000);
        EXPECT_EQ(str(f.text), L"12/31/999");
        EXPECT_EQ(f.count, 5);
    }
}

TEST(USStateFixersTest, TextHoldsHalfOfAWord) {
    EXPECT_TRUE(bTextHoldsHalfOf(CString(L"N0NE"), "NONE"));
    EXPECT_TRUE(bTextHoldsHalfOf(CString(L"NXXX"), "NONE")); // both N of the word count: 2 / 4
    EXPECT_FALSE(bTextHoldsHalfOf(CString(L"EXXXX"), "NONE"));
    EXPECT_FALSE(bTextHoldsHalfOf(CString(L""), "NONE"));
}
