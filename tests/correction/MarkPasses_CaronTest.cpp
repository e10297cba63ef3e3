// Mark-to-letter passes of the caron languages over a hand-filled tag store and drawn field images.
#include "QuindleDiacritics.h"

#include "CContours.h"
#include "OCR_CdetectTags.h"
#include "identify/AoiTable.h"
#include "identify/LastTemplateInfo.h"
#include "support/FixerFields.h"
#include "support/GlyphBitmaps.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The field origin that cancels the field image's border (14 pixels without enlargement), so glyph
// boxes and tag boxes share coordinates.
RECT fieldRectAtBorder() {
    return RECT{14, 14, 600, 120};
}

// A field of glyphs 10 wide with 2-pixel gaps, capitals from row 20 and small letters from row 28 down
// to row 40.
struct Field {
    // The text and the glyph list are held apart because a pass may write a letter into one and
    // not the other. The tests therefore compare `codes()` for the glyph codes and `str()` for the
    // text, and a difference between the two is often the expected result.
    CString text;
    std::vector<OCR_RES> glyphs;
    int n() const { return static_cast<int>(glyphs.size()); }
    std::wstring codes() const {
        std::wstring s;
        for (const OCR_RES& g : glyphs)
            s += static_cast<wchar_t>(g.code);
        return s;
    }
    std::wstring str() const { return std::wstring(text.GetString()); }
    RECT box(int i) const {
        const OCR_RES& g = glyphs[static_cast<size_t>(i)];
        return RECT{g.left, g.top, g.right, g.bottom};
    }
};

// Glyph i starts at column 20 + 12 * i, so glyph 2 runs from 44 to 53. Each character gets a
// record, a space included, which keeps glyph index and text index equal.
Field makeField(const std::wstring& s) {
    Field f;
    f.text = CString(s.c_str());
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        // d, l and t start at row 20 like capitals and digits; other small letters start at row
        // 28. Marks are placed from the box top, so they move down with a small letter.
        const bool small = c >= L'a' && c <= L'z' && c != L'd' && c != L'l' && c != L't';
        const int left = 20 + static_cast<int>(i) * 12;
        f.glyphs.push_back(glyph_bitmaps::record(c, left, small ? 28 : 20, left + 9, 40));
    }
    return f;
}

// A field image of DejaVu Sans letters drawn side by side (`drawn`) and read as the letters of `read`,
// each glyph boxed round all its ink, mark included. False when the font is missing.
bool renderedField(const std::wstring& drawn, const std::wstring& read, CImage& image, Field& f) {
    fixer_fields::Field drawnField;
    if (!fixer_fields::renderedField(drawn, read, image, drawnField))
        return false;
    f.text = drawnField.text;
    // Only the first `n` entries of the helper's glyph array belong to the field, so the copy
    // stops there.
    f.glyphs.assign(drawnField.glyphs.begin(), drawnField.glyphs.begin() + drawnField.n);
    return true;
}

// The passes take their evidence from global state: the tag store, the area table, the name of the
// last template and the contour store. The fixture empties or sets these before each test and puts
// them back afterwards, so that no test sees the marks or the template of another.
class CaronPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_detectTags.ClearTags();
        fnQuindle_Init_AOIs();
        // The name has to be saved before the next line overwrites it; `TearDown` writes it back
        // even when an ASSERT has ended the test early.
        m_templateName = g_LastTemplateInfo.name;
        g_LastTemplateInfo.name = L"CROATIA_ID_FRONT";
    }
    void TearDown() override {
        g_detectTags.ClearTags();
        fnQuindle_Init_AOIs();
        g_LastTemplateInfo.name = m_templateName;
        // `addAcute` appends its spots at the end of the list, so lowering the count by their
        // number takes off exactly those, provided nothing else was appended after them. Memory
        // that `addAcute` had to allocate stays in place.
        if (m_spotsAdded)
            mainContours.nSpots[0] -= m_spotsAdded;
    }

    // The default `spot` of -1 means that the tag has no entry in the contour store. Such a tag
    // can still count as a mark by its kind and box, but not where a pass looks at the spot
    // itself.
    void addTag(int kind, int left, int top, int right, int bottom, int16_t spot = -1) {
        const RECT r{left, top, right, bottom};
        g_detectTags.AddTag(0, &r, 1, 0, static_cast<uint8_t>(kind), 0, spot, -1);
    }
    // A caron (8 wide, 5 tall) over the top of glyph box b.
    void addCaron(const RECT& b) { addTag(kTagCaron, b.left + 1, b.top - 3, b.right - 1, b.top + 2); }
    // A ring (6 x 7) at the top of box b.
    void addRing(const RECT& b) { addTag(kTagRing, b.left + 2, b.top - 3, b.left + 7, b.top + 3); }
    // An acute with a spot in the contour store (the acute question looks at the mark's spot), its box
    // given.
    void addAcute(int left, int top, int right, int bottom) {
        // The store is allocated only when it has no spot array yet, so spots already present keep
        // their indexes.
        if (!mainContours.pSpots[0])
            mainContours.ReInitializMem(4000, 1024);
        const int idx = mainContours.nSpots[0];
        SPOT_INFO& s = mainContours.pSpots[0][idx];
        // The slot may hold old data, so it is cleared first; fields not set below are then zero
        // rather than left over.
        std::memset(&s, 0, sizeof s);
        s.Left = static_cast<UINT16>(left), s.Right = static_cast<UINT16>(right);
        s.Top = static_cast<UINT16>(top), s.Bottom = static_cast<UINT16>(bottom);
        s.GradAv = 10.0f;
        mainContours.nSpots[0] = idx + 1;
        ++m_spotsAdded;
        // The tag points to its spot by index, not by address, so the spot must stay at `idx` as
        // long as the tag is in use. The index also has to fit in 16 signed bits.
        addTag(kTagAcute, left, top, right, bottom, static_cast<int16_t>(idx));
    }
    // Area 0 with the given field image.
    static int addArea(CImage& field) {
        // The call needs a colour image as well as the field image; one pixel is enough here,
        // since the tests draw only in `field`.
        CImage colour(1, 1, 24);
        fnQuindle_Add_AOI(RECT{14, 14, 600, 120}, 0, 0x2000, L"", L"Name", L"", 0, 0, 1.0f, field, colour,
                          1.0f, 0, nullptr);
        // The index is fixed at 0, which is right only when the area table was emptied just
        // before, as `SetUp` does. A test that adds several areas in turn must call
        // `fnQuindle_Init_AOIs` between them.
        return 0;
    }

private:
    CString m_templateName;
    int m_spotsAdded = 0;
};

// The plain letters without digits or accented letters, handed to the Czech, Slovenian and Slovak
// passes. The Croatian and Bosnian passes take no such list.
constexpr wchar_t kAZ[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST_F(CaronPassTest, WithoutMarksAboveNothingChanges) {
    CImage field(400, 80, 8);
    field.Set(255);
    const int fld = addArea(field);
    RECT rect = fieldRectAtBorder();
    Field f = makeField(L"zdC2");
    addCaron(f.box(0));
    addCaron(f.box(2));
    // This mask lacks the bit 0x2000, so all five passes must leave the field alone although two
    // glyphs carry carons.
    AOI_OperationMasks mask = 0x4000;
    fnQuindle_AddCroatiaTags_2_Results(fld, rect, f.text, f.glyphs.data(), f.n(), mask, 1.0f);
    fnQuindle_AddBosniaTags_2_Results(fld, rect, f.text, f.glyphs.data(), f.n(), mask, 1.0f);
    fnQuindle_AddCzechTags_2_Results(fld, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
    fnQuindle_AddSloveniaTags_2_Results(fld, rect, f.text, f.glyphs.data(), f.n(), mask, kAZ, 1.0f);
    fnQuindle_AddSlovakiaTags_2_Results(fld, rect, f.text, f.glyphs.data(), f.n(), mask, kAZ, 1.0f);
    EXPECT_EQ(f.codes(), L"zdC2");
    EXPECT_EQ(f.str(), L"zdC2");

    // The same field with the bit: the Croatian marks and the mark-less d are taken.
    mask = 0x2000;
    fnQuindle_AddCroatiaTags_2_Results(fld, rect, f.text, f.glyphs.data(), f.n(), mask, 1.0f);
    // Traced glyph by glyph: z under a caron becomes a capital Ž, the unmarked d becomes Ć, C
    // under a caron becomes Č, and the 2 stays because the image behind it is blank.
    EXPECT_EQ(f.codes(), L"\u017D\u0106\u010C2");
    EXPECT_EQ(f.str(), L"zdC2") << "the Croatian pass writes the glyph codes only";
}

TEST_F(CaronPassTest, CroatianMarksAndOldTemplates) {
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    {
        SCOPED_TRACE("new template: caron, top mark and dot");
        // Each glyph is a case of its own: z and S under carons, C under a dot, C with no mark,
        // which must stay C, and a d with no mark, which becomes Ć.
        Field f = makeField(L"zSCCd");
        addCaron(f.box(0));
        addCaron(f.box(1));
        const RECT c = f.box(2);
        addTag(kTagDot, c.left + 3, c.top - 3, c.left + 6, c.top + 2); // a dot: Ć
        // Area -1 stands for no field image, so the result can come only from the tags, the
        // letters and the template name.
        fnQuindle_AddCroatiaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, 1.0f);
        EXPECT_EQ(f.codes(), L"\u017D\u0160\u0106C\u0106");
    }
    // Every field made by `makeField` starts at column 20, so tags left from one block would lie
    // over the glyphs of the next and change its result.
    g_detectTags.ClearTags();
    {
        SCOPED_TRACE("old template: no mark step, C settled by the probe rule");
        g_LastTemplateInfo.name = L"CROATIA_OLD_ID";
        // Both glyphs carry a caron, yet only the C changes. The z shows that the mark step of the
        // new template is not run for this name.
        Field f = makeField(L"zC");
        addCaron(f.box(0));
        addCaron(f.box(1));
        fnQuindle_AddCroatiaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, 1.0f);
        EXPECT_EQ(f.codes(), L"z\u010C");
    }
}

TEST_F(CaronPassTest, BosnianSmallCaronLetters) {
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    // The small c stands at positions 0 and 2, never last, because a c at the end of the field
    // follows another rule, checked further down.
    Field f = makeField(L"csczC");
    for (int i = 0; i < 4; ++i)
        addCaron(f.box(i));
    // A mark no wider than tall on the capital C: Ć in glyph and text.
    const RECT c = f.box(4);
    // The box is 3 wide and 6 tall, against 8 by 5 for a caron; this shape is what makes the C a Ć
    // and not a Č.
    addTag(kTagAcute, c.left + 3, c.top - 4, c.left + 6, c.top + 2);
    fnQuindle_AddBosniaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, 1.0f);
    EXPECT_EQ(f.codes(), L"\u010D\u0161\u010D\u017E\u0106");
    // Only the capital is written to the text as well; the four small letters change in the glyph
    // codes alone.
    EXPECT_EQ(f.str(), L"cscz\u0106");

    // A c under a caron as the last glyph of the field becomes ć.
    g_detectTags.ClearTags();
    Field last = makeField(L"Ac");
    addCaron(last.box(1));
    fnQuindle_AddBosniaTags_2_Results(-1, rect, last.text, last.glyphs.data(), last.n(), mask, 1.0f);
    EXPECT_EQ(last.codes(), L"A\u0107");
}

TEST_F(CaronPassTest, CzechLetters) {
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    {
        SCOPED_TRACE("5 beside a capital under a caron");
        // The neighbours decide here: with capitals on both sides the 5 is taken as a misread Š,
        // while the same caron over the 5 of "151" below changes nothing.
        Field f = makeField(L"P5T");
        addCaron(f.box(1));
        fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
        EXPECT_EQ(f.codes(), L"P\u0160T");
        EXPECT_EQ(f.str(), L"P\u0160T");
    }
    g_detectTags.ClearTags();
    {
        SCOPED_TRACE("5 between digits stays");
        Field f = makeField(L"151");
        addCaron(f.box(1));
        fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
        EXPECT_EQ(f.str(), L"151");
    }
    g_detectTags.ClearTags();
    {
        SCOPED_TRACE("U under a ring");
        Field f = makeField(L"KU");
        addRing(f.box(1));
        fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
        EXPECT_EQ(f.codes(), L"K\u016E");
        EXPECT_EQ(f.str(), L"K\u016E");
    }
    g_detectTags.ClearTags();
    {
        // The acute sticks out 2 pixels right of the U: the strict acute question finds it only on the box
        // moved 4 pixels right.
        SCOPED_TRACE("U under an acute");
        Field f = makeField(L"KU");
        const RECT u = f.box(1);
        // The U box spans columns 32 to 41 and the acute 39 to 43, so the mark ends past the box.
        // Moved 4 pixels right, the box spans 36 to 45 and takes in the whole mark.
        addAcute(u.right - 2, u.top - 4, u.right + 2, u.top + 2);
        fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
        EXPECT_EQ(f.codes(), L"K\u00DA");
        EXPECT_EQ(f.str(), L"K\u00DA");
    }
    g_detectTags.ClearTags();
    {
        SCOPED_TRACE("carons of the consonants and E");
        // Capitals and small letters are mixed to show that each keeps its case: R becomes Ř and r
        // becomes ř, and the same holds for E and e.
        Field f = makeField(L"RrNTDEe");
        for (int i = 0; i < f.n(); ++i)
            addCaron(f.box(i));
        fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
        EXPECT_EQ(f.str(), L"\u0158\u0159\u0147\u0164\u010E\u011A\u011B");
        EXPECT_EQ(f.codes(), f.str());
    }
}

TEST_F(CaronPassTest, SlovenianSAndC) {
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    Field f = makeField(L"Savas");
    addCaron(f.box(0));
    fnQuindle_AddSloveniaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, kAZ, 1.0f);
    EXPECT_EQ(f.str(), L"\u0160avas") << "the first S keeps its capital although the next letter is small";
    EXPECT_EQ(f.codes(), f.str());

    g_detectTags.ClearTags();
    // Here the capital S stands between small letters and is not the first glyph, so it becomes a
    // small š. In "Savas" above, the first position protects the capital.
    Field inner = makeField(L"aSa");
    addCaron(inner.box(1));
    fnQuindle_AddSloveniaTags_2_Results(-1, rect, inner.text, inner.glyphs.data(), inner.n(), mask, kAZ,
                                        1.0f);
    EXPECT_EQ(inner.str(), L"a\u0161a");

    g_detectTags.ClearTags();
    // The Z keeps its capital although a small c follows it, so the change to a small letter seen
    // for S in "aSa" does not apply to it here.
    Field small = makeField(L"CZcsz");
    for (int i = 0; i < small.n(); ++i)
        addCaron(small.box(i));
    fnQuindle_AddSloveniaTags_2_Results(-1, rect, small.text, small.glyphs.data(), small.n(), mask, kAZ,
                                        1.0f);
    EXPECT_EQ(small.str(), L"\u010C\u017D\u010D\u0161\u017E");
}

TEST_F(CaronPassTest, SlovakLAfterSmallLetter) {
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    struct Case {
        const wchar_t* text;
        const wchar_t* want;
    };
    // No tags are set, so the neighbours alone decide whether L is a misread l. One small letter
    // directly beside it is enough, on either side, but the first glyph and an L after a space
    // stay capital.
    const Case cases[] = {
        {L"aLa", L"ala"},   // after a small letter
        {L"ALa", L"Ala"},   // before a small letter
        {L"LAB", L"LAB"},   // first glyph
        {L"a La", L"a La"}, // after a space
        {L"ALB", L"ALB"},   // between capitals
    };
    for (const Case& c : cases) {
        // The narrow string is built by copying character by character, which works because these
        // texts are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        Field f = makeField(c.text);
        fnQuindle_AddSlovakiaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, kAZ, 1.0f);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
    }
    // Carons write the glyph code only.
    Field f = makeField(L"Ndz");
    for (int i = 0; i < f.n(); ++i)
        addCaron(f.box(i));
    fnQuindle_AddSlovakiaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, kAZ, 1.0f);
    EXPECT_EQ(f.codes(), L"\u0147\u010F\u017E");
    EXPECT_EQ(f.str(), L"Ndz");
}

TEST_F(CaronPassTest, ProbesSettleGlyphsWithoutTags) {
    // Without the font `renderedField` returns false and the ASSERT below would fail, so the test
    // is skipped instead.
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    // `drawn` is what the image shows and `read` is what the pass starts from. `codes` and `text`
    // are the expected glyph codes and text, listed apart because some passes write only the
    // codes.
    struct Case {
        const char* name;
        // The passes take their parameters in different orders, and some need the letter list.
        // Lambdas without captures convert to this one pointer type, so a single loop can run them
        // all.
        void (*pass)(int, RECT&, CString&, OCR_RES*, int, AOI_OperationMasks&);
        const wchar_t* drawn;
        const wchar_t* read;
        const wchar_t* codes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"Croatian",
         [](int fld, RECT& r, CString& t, OCR_RES* g, int n, AOI_OperationMasks& m) {
             // The first five glyphs are drawn with a mark or bar and must be corrected, for
             // instance a 2 to Ž and a G to Č. The last four are drawn plain and must stay as
             // read.
             fnQuindle_AddCroatiaTags_2_Results(fld, r, t, g, n, m, 1.0f);
         },
         L"\u0110\u017D\u010C\u010C\u017DD2GZ", L"D26GZD2GZ", L"\u0110\u017D\u010C\u010C\u017DD2GZ",
         L"D26GZD2GZ"},
        {"Bosnian",
         [](int fld, RECT& r, CString& t, OCR_RES* g, int n, AOI_OperationMasks& m) {
             fnQuindle_AddBosniaTags_2_Results(fld, r, t, g, n, m, 1.0f);
         },
         L"\u0110D\u017DZ", L"DDZZ", L"\u0110D\u017DZ", L"DDZZ"},
        {"Czech",
         [](int fld, RECT& r, CString& t, OCR_RES* g, int n, AOI_OperationMasks& m) {
             // Both 6 glyphs are drawn as Č, but only the one beside letters is corrected. The one
             // in "161" stands between digits and stays a 6, so the context outweighs the drawing.
             fnQuindle_AddCzechTags_2_Results(fld, r, t, g, n, CString(kAZ), m, 1.0f);
         },
         L"K\u017D\u010CA1\u010C1", L"K26A161", L"K\u017D\u010CA161", L"K\u017D\u010CA161"},
        {"Slovenian",
         [](int fld, RECT& r, CString& t, OCR_RES* g, int n, AOI_OperationMasks& m) {
             // The two corrections differ in where they are written: Č goes into both glyph and
             // text, Đ into the glyph code only, so the expected text still has D.
             fnQuindle_AddSloveniaTags_2_Results(fld, r, t, g, n, m, kAZ, 1.0f);
         },
         L"\u010CC\u0110D", L"CCDD", L"\u010CC\u0110D", L"\u010CCDD"},
        {"Slovak",
         [](int fld, RECT& r, CString& t, OCR_RES* g, int n, AOI_OperationMasks& m) {
             fnQuindle_AddSlovakiaTags_2_Results(fld, r, t, g, n, m, kAZ, 1.0f);
         },
         L"\u0160S", L"SS", L"\u0160S", L"SS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied for each language because `addArea` reports index 0 every time.
        fnQuindle_Init_AOIs();
        CImage image;
        Field f;
        ASSERT_TRUE(renderedField(c.drawn, c.read, image, f));
        const int fld = addArea(image);
        c.pass(fld, rect, f.text, f.glyphs.data(), f.n(), mask);
        EXPECT_EQ(f.codes(), c.codes);
        EXPECT_EQ(f.str(), c.text);

        // Without the field image the probe rules have nothing to look at and leave the glyphs as read.
        Field again;
        // The field is rendered afresh because the first call has already changed the codes in
        // `f`.
        ASSERT_TRUE(renderedField(c.drawn, c.read, image, again));
        c.pass(-1, rect, again.text, again.glyphs.data(), again.n(), mask);
        EXPECT_EQ(again.codes(), c.read);
    }
}

TEST_F(CaronPassTest, TopMarksAndAcutes) {
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    // A mark no wider than tall at the top of box b (an acute tag without a spot: a top mark, but no
    // acute for the acute questions).
    auto topMark = [&](const RECT& b) { addTag(kTagAcute, b.left + 3, b.top - 4, b.left + 6, b.top + 2); };
    {
        SCOPED_TRACE("Czech l and i between capitals read as I");
        Field f = makeField(L"KlMAiB");
        topMark(f.box(1));
        topMark(f.box(4));
        fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
        EXPECT_EQ(f.str(), L"K\u00CDMA\u00CDB");
        EXPECT_EQ(f.codes(), f.str());
    }
    g_detectTags.ClearTags();
    {
        SCOPED_TRACE("Czech small i under an acute");
        Field f = makeField(L"mir");
        const RECT i = f.box(1);
        // Between small letters the i stays small and becomes í. This case uses a real acute with
        // a spot, unlike the top marks above.
        addAcute(i.left + 3, i.top - 4, i.left + 6, i.top + 2);
        fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), CString(kAZ), mask, 1.0f);
        EXPECT_EQ(f.str(), L"m\u00EDr");
    }
    g_detectTags.ClearTags();
    {
        SCOPED_TRACE("Slovenian d under an acute");
        Field f = makeField(L"Ad");
        const RECT d = f.box(1);
        addAcute(d.left + 3, d.top - 4, d.left + 6, d.top + 2);
        fnQuindle_AddSloveniaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, kAZ, 1.0f);
        // The d is taken as a misread C with its mark, so the result is a capital Ć in both text
        // and glyph, not a d with an accent.
        EXPECT_EQ(f.str(), L"A\u0106");
        EXPECT_EQ(f.codes(), f.str());
    }
    g_detectTags.ClearTags();
    {
        SCOPED_TRACE("Slovak acutes write the glyph code only");
        Field f = makeField(L"Ayuo");
        for (int i = 0; i < f.n(); ++i)
            topMark(f.box(i));
        fnQuindle_AddSlovakiaTags_2_Results(-1, rect, f.text, f.glyphs.data(), f.n(), mask, kAZ, 1.0f);
        EXPECT_EQ(f.codes(), L"\u00C1\u00FD\u00FA\u00F3");
        EXPECT_EQ(f.str(), L"Ayuo");
    }
}

TEST_F(CaronPassTest, CroatianOldTemplateSettlesSByItsColumns) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    g_LastTemplateInfo.name = L"HR_OLD_ID_FRONT";
    RECT rect = fieldRectAtBorder();
    AOI_OperationMasks mask = 0x2000;
    CImage image;
    Field f;
    // Only the first S is drawn with a caron; the second gets its caron as a tag below, and the
    // third has neither and must stay S.
    ASSERT_TRUE(renderedField(L"\u0160SS", L"SSS", image, f));
    const int fld = addArea(image);
    addCaron(f.box(1)); // a caron over a plain S: the columns are those of an S, the tag decides
    fnQuindle_AddCroatiaTags_2_Results(fld, rect, f.text, f.glyphs.data(), f.n(), mask, 1.0f);
    EXPECT_EQ(f.codes(), L"\u0160\u0160S");
    EXPECT_EQ(f.str(), L"SSS");
}

// Glyph boxes partly or wholly outside the field image, a text shorter than the glyph list, and an empty
// field: the passes read nothing outside the image or the text and keep the glyph count.
TEST_F(CaronPassTest, OddFieldsAreSafe) {
    CImage field(60, 30, 8);
    field.Set(0);
    const int fld = addArea(field);
    RECT rect = fieldRectAtBorder();
    // Bit 0x2000 has to be set, otherwise the passes would leave at once and the odd boxes would
    // never be reached.
    AOI_OperationMasks mask = 0x2000 | 0x4000;
    const std::wstring letters = L"2", more = L"6CEGISZMABDd5lLUcsz";
    for (wchar_t c : letters + more) {
        // For an image of 60 by 30 pixels the boxes are, in order: over the top left corner, over
        // the bottom right corner, wholly outside, with right and bottom before left and top, and
        // filling the image.
        std::vector<OCR_RES> glyphs = {
            glyph_bitmaps::record(c, -20, -20, 5, 5),     glyph_bitmaps::record(c, 50, 20, 90, 60),
            glyph_bitmaps::record(c, 200, 200, 220, 230), glyph_bitmaps::record(c, 10, 10, 5, 5),
            glyph_bitmaps::record(c, 0, 0, 59, 29),
        };
        const int n = static_cast<int>(glyphs.size());
        CString text(std::wstring(2, c).c_str()); // shorter than the glyph list
        // The five passes run on the same glyphs in turn, so a later pass may meet codes that an
        // earlier one has already changed.
        fnQuindle_AddCroatiaTags_2_Results(fld, rect, text, glyphs.data(), n, mask, 1.0f);
        fnQuindle_AddBosniaTags_2_Results(fld, rect, text, glyphs.data(), n, mask, 1.0f);
        fnQuindle_AddCzechTags_2_Results(fld, rect, text, glyphs.data(), n, CString(kAZ), mask, 1.0f);
        fnQuindle_AddSloveniaTags_2_Results(fld, rect, text, glyphs.data(), n, mask, kAZ, 1.0f);
        fnQuindle_AddSlovakiaTags_2_Results(fld, rect, text, glyphs.data(), n, mask, nullptr, 1.0f);
        // The text has two characters for five glyphs, so a correction of glyph 2 or later has no
        // place in it; the text must not grow to make room.
        EXPECT_EQ(text.GetLength(), 2);
    }
    CString empty;
    fnQuindle_AddCroatiaTags_2_Results(fld, rect, empty, nullptr, 0, mask, 1.0f);
    // A count of 3 with a null glyph pointer and an empty text: the count alone must not lead the
    // pass to read glyphs.
    fnQuindle_AddCzechTags_2_Results(fld, rect, empty, nullptr, 3, CString(), mask, 1.0f);
    // Several odd values at once: an area index that was never added, a negative count, no letter
    // list and a scale of zero.
    fnQuindle_AddSlovakiaTags_2_Results(99999, rect, empty, nullptr, -1, mask, nullptr, 0.0f);
    EXPECT_TRUE(empty.IsEmpty());
}

} // namespace
