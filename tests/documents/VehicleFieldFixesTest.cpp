// Field fixers of the UK and German vehicle documents, on field records whose glyph boxes stand in boxes
// of the German page's pitch.
#include "documents/VehicleFieldFixes.h"

#include "QuindleDocuments.h"
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kPitch = 29;

struct Box {
    wchar_t code;
    int left, right;
};

void fill(OCR_SEG_RESULTS& rec, const wchar_t* field, const std::vector<Box>& boxes) {
    rec.fieldName = CString(field);
    delete[] rec.pGlyphs;
    rec.pGlyphs = new OCR_RES[boxes.size() + 1];
    rec.nGlyphs = static_cast<int>(boxes.size());
    std::wstring text;
    for (size_t i = 0; i < boxes.size(); ++i) {
        rec.pGlyphs[i] =
            OCR_RES{static_cast<uint16_t>(boxes[i].code), 0.8f, static_cast<int16_t>(boxes[i].left), 10,
                    static_cast<int16_t>(boxes[i].right), 40};
        text.push_back(boxes[i].code);
    }
    rec.text = CString(text);
}

// One glyph per box: 20 pixels wide, one pitch apart.
std::vector<Box> boxed(const std::wstring& text) {
    std::vector<Box> b;
    for (size_t i = 0; i < text.size(); ++i)
        b.push_back({text[i], 5 + kPitch * static_cast<int>(i), 24 + kPitch * static_cast<int>(i)});
    return b;
}

std::wstring glyphText(const OCR_SEG_RESULTS& rec) {
    std::wstring s;
    for (int i = 0; i < rec.nGlyphs; ++i)
        s.push_back(static_cast<wchar_t>(rec.pGlyphs[i].code));
    return s;
}

} // namespace

TEST(VehicleFieldFixesTest, FixesOneTable) {
    enum Kind { UK, German };
    struct Case {
        const char* name;
        Kind kind;
        const wchar_t* field;
        std::wstring read;
        std::wstring result;
    } cases[] = {
        {"UK label C.1.2", UK, L"Address1", L"C.1.2 10 HIGH STREET", L"10 HIGH STREET"},
        {"UK 1 then 2 is the label", UK, L"Address1", L"12 HIGH STREET", L"HIGH STREET"},
        {"UK label read with a zero", UK, L"Address1", L"0.1.2 KING ROAD", L"KING ROAD"},
        {"UK 2 before 1 is a house number", UK, L"Address1", L"21 KING ROAD", L"21 KING ROAD"},
        {"UK label too far in", UK, L"Address1", L"C . 1 . 2 X", L"C . 1 . 2 X"},
        {"UK label alone leaves a space", UK, L"Address1", L"C.1.2", L" "},
        {"UK C.1.1, one digit twice", UK, L"Address2", L"C.1.1 JONES", L"JONES"},
        {"UK prefix 011", UK, L"Address2", L"011 SMITH", L"SMITH"},
        {"UK prefix takes the next glyph", UK, L"Address2", L"011SMITH", L"MITH"},
        {"UK prefix 0 11", UK, L"Address2", L"0 11 SMITH", L"SMITH"},
        {"UK label C.1.3", UK, L"Address3", L"C.1.3 LONDON", L"LONDON"},
        {"UK other field", UK, L"Name", L"C.1.2 X", L"C.1.2 X"},
        {"UK national letters kept", UK, L"Address1", L"C.1.2 \u0141\u00D3D\u0179 \u20AC",
         L"\u0141\u00D3D\u0179 \u20AC"},
        {"DE RegNo digits", German, L"RegNo", L"M-AB 12O4", L"M-AB 1204"},
        {"DE RegNo district", German, L"RegNo", L"B0-X 5", L"BO-X 5"},
        {"DE RegNo noise after the dash", German, L"RegNo", L"M-.AB 12", L"M-AB 12"},
        {"DE RegNo digits without a space", German, L"RegNo", L"K-0B1S", L"K-OB15"},
        {"DE RegNo slash between letter and digit", German, L"RegNo", L"K-A/1", L"K-A71"},
        {"DE holder a6e", German, L"CarHolder", L"Stra6e", L"Stra\u00DFe"},
        {"DE holder f without 3", German, L"CarHolder", L"Strafe", L"Strafe"},
        {"DE holder f3", German, L"CarHolder2", L"Strf3e", L"Str\u00DFe"},
        {"DE holder I between lowers", German, L"CarHolder", L"MaIer", L"Maler"},
        {"DE 1 beside a lower", German, L"Name", L"Mu1ler", L"Muller"},
        {"DE 9 beside a lower", German, L"Name", L"Ber9er", L"Berger"},
        {"DE tyre noise", German, L"FrontTiers1", L"XX205/55 R16", L"205/55 R16"},
        {"DE tyre letters", German, L"RearTiers2", L"205/SS RI6", L"205/55 R16"},
        {"DE engine power", German, L"EnginePower", L"X1O5", L"K105"},
        {"DE key", German, L"Key3", L"SOZ12", L"50712"},
        {"DE chassis check", German, L"ChassisNoCtrl", L"I7", L" 7"},
        {"DE chassis check all I", German, L"ChassisNoCtrl", L"II", L"II"},
        {"DE address 8", German, L"Address1", L"8ERLIN", L"BERLIN"},
        {"DE address 3 is sharp s", German, L"Address2", L"Hauptstra3e 7", L"Hauptstra\u00DFe 7"},
        {"DE address l between capitals", German, L"Address3", L"KlRCH", L"KIRCH"},
        {"DE address 7 between lowers", German, L"Address1", L"Pla7a", L"Plaza"},
        {"DE upper O", German, L"Fld1_Ln2", L"V0LVO", L"VOLVO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_SEG_RESULTS rec;
        fill(rec, c.field, boxed(c.read));
        if (c.kind == UK)
            fnQuindle_FixUKV5(1, &rec);
        else
            fnQuindle_FixGermanV5(1, &rec, kPitch);
        EXPECT_EQ(glyphText(rec), c.result);
        EXPECT_EQ(rec.text.str(), c.result);
    }
}

TEST(VehicleFieldFixesTest, RemovedGlyphsTakeTheirBoxesAlong) {
    OCR_SEG_RESULTS rec;
    fill(rec, L"FrontTiers1", boxed(L"XX205/55"));
    const OCR_RES two = rec.pGlyphs[2];
    fnQuindle_FixGermanV5(1, &rec, kPitch);
    ASSERT_EQ(rec.nGlyphs, 6);
    EXPECT_EQ(rec.pGlyphs[0].left, two.left);
    EXPECT_EQ(rec.pGlyphs[0].right, two.right);
}

TEST(VehicleFieldFixesTest, NarrowSpacesAndF3InsideABoxAreJoined) {
    OCR_SEG_RESULTS rec;
    // "Gro" then an "f3" pair inside one box, a space of 10 pixels inside the next and the "e" after it.
    fill(rec, L"Name",
         {{L'G', 5, 24},
          {L'r', 34, 53},
          {L'o', 63, 82},
          {L'f', 92, 100},
          {L'3', 103, 111},
          {L' ', 112, 120},
          {L'e', 125, 140}});
    fnQuindle_FixGermanV5(1, &rec, kPitch);
    EXPECT_EQ(rec.text.str(), L"Gro\u00DFe");
    ASSERT_EQ(rec.nGlyphs, 5);
    // The ß keeps the box of the former 3.
    EXPECT_EQ(rec.pGlyphs[3].left, 103);
    EXPECT_EQ(rec.pGlyphs[3].right, 111);
}

TEST(VehicleFieldFixesTest, GlyphsOffTheBoxGrid) {
    // Five glyphs one box apart with a narrow speck half a box after the third.
    const std::vector<Box> onGrid = {{L'A', 5, 24},  {L'B', 34, 53},  {L'C', 63, 82},
                                     {L'.', 90, 93}, {L'D', 92, 111}, {L'E', 121, 140}};
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        std::wstring result;
    } cases[] = {
        {"the speck off the grid goes", onGrid, L"ABCDE"},
        // The last glyph half a box further: the centres fit no grid within a third of a cell.
        {"no fit keeps all",
         {{L'A', 5, 24}, {L'B', 34, 53}, {L'C', 63, 82}, {L'.', 90, 93}, {L'D', 92, 111}, {L'E', 136, 155}},
         L"ABC.DE"},
        {"three glyphs are kept", {{L'A', 5, 24}, {L'.', 28, 30}, {L'B', 34, 53}}, L"A.B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_SEG_RESULTS rec;
        fill(rec, L"Serial", c.boxes);
        quindle::vehicle_fixes::AlignGlyphsToPitch(rec, kPitch, true);
        EXPECT_EQ(glyphText(rec), c.result);
        EXPECT_EQ(rec.text.str(), c.result);
    }
    OCR_SEG_RESULTS rec;
    fill(rec, L"Serial", onGrid);
    EXPECT_NEAR(quindle::vehicle_fixes::EstimateGlyphPitch(rec), kPitch, 0.5);
    fill(rec, L"Serial", {{L'A', 5, 24}});
    EXPECT_EQ(quindle::vehicle_fixes::EstimateGlyphPitch(rec), 0.0f);
}

TEST(VehicleFieldFixesTest, EmptyAndNullRecordsAreLeft) {
    fnQuindle_FixUKV5(3, nullptr);
    fnQuindle_FixGermanV5(3, nullptr, kPitch);
    OCR_SEG_RESULTS rec;
    rec.fieldName = CString(L"Address1");
    fnQuindle_FixUKV5(1, &rec);
    rec.fieldName = CString(L"RegNo");
    fnQuindle_FixGermanV5(1, &rec, kPitch);
    EXPECT_EQ(rec.nGlyphs, 0);
    EXPECT_TRUE(rec.text.IsEmpty());
}
