// The mark-to-letter passes over a hand-filled tag store: a field of boxes laid out from its text, marks
// placed over, across or under chosen glyphs, and the letters the passes write into glyphs and text.
#include "QuindleDiacritics.h"

#include "CContours.h"
#include "OCR_CdetectTags.h"
#include "correction/MarkPassFrame.h"
#include "identify/AoiTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The field origin that, with the 14-pixel border of an unscaled field, maps glyph boxes onto the same
// document coordinates.
constexpr LONG kOrigin = 14;
constexpr int kPitch = 12;
constexpr int kWidth = 10;
constexpr int kCapTop = 30, kSmallTop = 36, kBottom = 49;

enum class Place {
    Above,    // over the letter, reaching 2 rows into its top
    Spanning, // over the letter and a pixel wider on each side
    Below,    // across the bottom edge (stored with the mark-below flag only)
};

struct Mark {
    int glyph;
    uint8_t kind;
    Place place = Place::Above;
};

bool isSmallGlyph(wchar_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF);
}

// One field: glyph i at x = 20 + 12 i, 10 wide; capitals and digits 20 rows tall, small letters 14,
// both on the bottom row 49.
struct Field {
    RECT rect{kOrigin, kOrigin, 600, 120};
    CString text;
    std::vector<OCR_RES> glyphs;
    AOI_OperationMasks mask = kAoiOpMarksAbove | kAoiOpMarksBelow;
    const wchar_t* enChars = L"";
    wchar_t name[32] = L"Name";

    explicit Field(const wchar_t* t) : text(t) {
        for (int i = 0; t[i]; ++i) {
            const int16_t left = static_cast<int16_t>(20 + kPitch * i);
            const int16_t top = isSmallGlyph(t[i]) ? kSmallTop : kCapTop;
            glyphs.push_back(OCR_RES{static_cast<uint16_t>(t[i]), 1.0f, left, top,
                                     static_cast<int16_t>(left + kWidth - 1), kBottom});
        }
    }
    int n() const { return static_cast<int>(glyphs.size()); }
    std::wstring glyphText() const {
        std::wstring s;
        for (const OCR_RES& g : glyphs)
            s += static_cast<wchar_t>(g.code);
        return s;
    }
    std::wstring fieldText() const { return text.GetString(); }
};

using Pass = void (*)(Field&, int fld);

#define MARK_PASS(fn) [](Field& f, int fld) { fn(fld, f.rect, f.text, f.glyphs.data(), f.n(), f.mask, 1.0f); }
#define MARK_PASS_CSET(fn)                                                                                   \
    [](Field& f, int fld) {                                                                                  \
        fn(fld, f.rect, f.text, f.glyphs.data(), f.n(), CString(f.enChars), f.mask, 1.0f);                   \
    }
#define MARK_PASS_MASK_CSET(fn)                                                                              \
    [](Field& f, int fld) { fn(fld, f.rect, f.text, f.glyphs.data(), f.n(), f.mask, f.enChars, 1.0f); }
#define MARK_PASS_SCALE_CSET(fn)                                                                             \
    [](Field& f, int fld) { fn(fld, f.rect, f.text, f.glyphs.data(), f.n(), f.mask, 1.0f, f.enChars); }
#define MARK_PASS_NAMED(fn)                                                                                  \
    [](Field& f, int fld) {                                                                                  \
        fn(fld, f.rect, f.text, f.glyphs.data(), f.n(), f.mask, 1.0f, f.enChars, f.name);                    \
    }

const Pass kFrance = MARK_PASS(fnQuindle_AddFranceTags_2_Results);
const Pass kBelgium = MARK_PASS(fnQuindle_AddBelgicTags_2_Results);
const Pass kItaly = MARK_PASS(fnQuindle_AddItalyTags_2_Results);
const Pass kSpain = MARK_PASS(fnQuindle_AddSpainTags_2_Results);
const Pass kSweden = MARK_PASS(fnQuindle_AddSwidenTags_2_Results);
const Pass kEstonia = MARK_PASS(fnQuindle_AddEstoniaTags_2_Results);
const Pass kLatvia = MARK_PASS(fnQuindle_AddLatviaTags_2_Results);
const Pass kLithuania = MARK_PASS(fnQuindle_AddLithuaniaTags_2_Results);
const Pass kKosovo = MARK_PASS(fnQuindle_AddKosovoTags_2_Results);
const Pass kTurkey = MARK_PASS(fnQuindle_AddTurkeyTags_2_Results);
const Pass kGeneral = MARK_PASS(fnQuindle_AddGeneralTags_2_Results);
const Pass kOperator = MARK_PASS(fnQuindle_AddT_Mobile_Tags_2_Results);
const Pass kMexico = MARK_PASS(fnQuindle_AddMexicoTags_2_Results);
const Pass kPhilippines = MARK_PASS(fnQuindle_AddPhilippinesTags_2_Results);
const Pass kAlbania = MARK_PASS_CSET(fnQuindle_AddAlbaniaChars_2_Results);
const Pass kNorway = MARK_PASS_CSET(fnQuindle_AddNorwayChars_2_Results);
const Pass kPoland = MARK_PASS_MASK_CSET(fnQuindle_AddPolandTags_2_Results);
const Pass kPortugal = MARK_PASS_MASK_CSET(fnQuindle_AddPortugalTags_2_Results);
const Pass kRomania = MARK_PASS_MASK_CSET(fnQuindle_AddRomaniaTags_2_Results);
const Pass kHungary = MARK_PASS_SCALE_CSET(fnQuindle_AddHungaryTags_2_Results);
const Pass kIceland = MARK_PASS_SCALE_CSET(fnQuindle_AddIslandTags_2_Results);
const Pass kHolland = MARK_PASS_SCALE_CSET(fnQuindle_AddHollandTags_2_Results);
const Pass kSwiss = MARK_PASS_NAMED(fnQuindle_AddSwissTags_2_Results);
const Pass kAustria = MARK_PASS_NAMED(fnQuindle_AddAustriaTags_2_Results);
const Pass kGermany = MARK_PASS_NAMED(fnQuindle_AddGETags_2_Results);

// The global tag store and the spots of contour buffer 0 that the acute and grave questions read; both
// emptied around each test.
class MarkPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_detectTags.ClearTags();
        mainContours.Heap_Clear(0);
        ASSERT_NE(mainContours.pSpots[0], nullptr);
        mainContours.nSpots[0] = 0;
    }
    void TearDown() override {
        g_detectTags.ClearTags();
        mainContours.nSpots[0] = 0;
    }

    // Places a mark on glyph m.glyph of f. Acute and grave marks get a spot (their questions need one)
    // with an edge strength of 50.
    static void place(const Field& f, const Mark& m) {
        const OCR_RES& g = f.glyphs[static_cast<size_t>(m.glyph)];
        RECT box{};
        switch (m.place) {
        case Place::Above:
            // Two dots lie wider than tall, the other marks no wider than tall.
            box = RECT{g.left + 1, g.top - (m.kind == kTagDiaeresis ? 4 : 6), g.right - 1, g.top + 1};
            break;
        case Place::Spanning:
            box = RECT{g.left - 1, g.top - 6, g.right + 1, g.top + 1};
            break;
        case Place::Below:
            box = RECT{g.left + 2, g.bottom - 2, g.right - 2, g.bottom + 5};
            break;
        }
        int16_t spot = -1;
        if (m.kind == kTagAcute || m.kind == kTagGrave) {
            spot = static_cast<int16_t>(mainContours.nSpots[0]++);
            SPOT_INFO& s = mainContours.pSpots[0][spot];
            std::memset(&s, 0, sizeof s);
            s.Left = static_cast<UINT16>(box.left), s.Right = static_cast<UINT16>(box.right);
            s.Top = static_cast<UINT16>(box.top), s.Bottom = static_cast<UINT16>(box.bottom);
            s.GradAv = 50.0f;
        }
        const bool below = m.place == Place::Below;
        g_detectTags.AddTag(0, &box, below ? 0 : 1, below ? 1 : 0, m.kind, 0, spot, -1);
    }
    static void placeAll(const Field& f, const std::vector<Mark>& marks) {
        for (const Mark& m : marks)
            place(f, m);
    }
};

struct PassCase {
    const char* name;
    Pass pass;
    const wchar_t* text;
    std::vector<Mark> marks;
    AOI_OperationMasks mask;
    const wchar_t* wantText;
    const wchar_t* wantGlyphs; // null: as the text
    const wchar_t* enChars = L"";
    const wchar_t* fieldName = L"Name";
    int shortGlyph = -1; // a glyph given the height of a small letter
};

constexpr AOI_OperationMasks kAbove = kAoiOpMarksAbove;
constexpr AOI_OperationMasks kBelow = kAoiOpMarksBelow;
constexpr AOI_OperationMasks kBoth = kAbove | kBelow;
constexpr const wchar_t* kLetters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST_F(MarkPassesTest, OneTableOverAHandFilledStore) {
    const Place B = Place::Below, S = Place::Spanning;
    const PassCase cases[] = {
        // France: a caron or an undecided hat over an E is taken for the circumflex.
        {"France E caron", kFrance, L"EVE", {{0, kTagCaron}}, kAbove, L"ÊVE", nullptr},
        {"France E hat", kFrance, L"EVE", {{2, kTagHat}}, kAbove, L"EVÊ", nullptr},
        {"France E acute, e grave", kFrance, L"Ee", {{0, kTagAcute}, {1, kTagGrave}}, kAbove, L"Éè", nullptr},
        {"France E dot", kFrance, L"RENE", {{1, kTagDot}}, kAbove, L"RÉNE", nullptr},
        {"France E two dots, e two dots",
         kFrance,
         L"Ee",
         {{0, kTagDiaeresis}, {1, kTagDiaeresis}},
         kAbove,
         L"Ëë",
         nullptr},
        {"France A grave, a hat", kFrance, L"Aa", {{0, kTagGrave}, {1, kTagCaron}}, kAbove, L"Àâ", nullptr},
        {"France I two dots in the glyph only",
         kFrance,
         L"LOIS",
         {{2, kTagDiaeresis}},
         kAbove,
         L"LOIS",
         L"LOÏS"},
        {"France i spanning", kFrance, L"il", {{0, kTagAcute, S}}, kAbove, L"îl", nullptr},
        {"France O circumflex",
         kFrance,
         L"Oo",
         {{0, kTagCircumflex}, {1, kTagCircumflex}},
         kAbove,
         L"Ôo",
         nullptr},
        // Belgium: the spanning mark alone leaves an i as read; with a circumflex it gives î.
        {"Belgium i spanning acute", kBelgium, L"il", {{0, kTagAcute, S}}, kAbove, L"il", nullptr},
        {"Belgium i spanning circumflex", kBelgium, L"il", {{0, kTagCircumflex, S}}, kAbove, L"îl", nullptr},
        {"Belgium E dot is no acute", kBelgium, L"RENE", {{1, kTagDot}}, kAbove, L"RENE", nullptr},
        {"Italy grave and acute",
         kItaly,
         L"AoU",
         {{0, kTagGrave}, {1, kTagAcute}, {2, kTagGrave}},
         kAbove,
         L"ÀóÙ",
         nullptr},
        {"Spain",
         kSpain,
         L"NnEu",
         {{0, kTagAcute}, {1, kTagDot}, {2, kTagGrave}, {3, kTagAcute}},
         kAbove,
         L"ÑñÈu",
         nullptr},
        // Poland.
        {"Poland a two dots", kPoland, L"bar", {{1, kTagDiaeresis}}, kAbove, L"bär", nullptr},
        {"Poland a below", kPoland, L"bar", {{1, kTagNone, B}}, kBelow, L"bąr", nullptr},
        {"Poland O below only is Q", kPoland, L"ORO", {{0, kTagNone, B}}, kBoth, L"QRO", nullptr},
        {"Poland O acute", kPoland, L"Oo", {{0, kTagAcute}, {1, kTagDot}}, kBoth, L"Óó", nullptr},
        {"Poland S caron, z dot, C acute",
         kPoland,
         L"SzC",
         {{0, kTagCaron}, {1, kTagDot}, {2, kTagAcute}},
         kAbove,
         L"ŠżĆ",
         nullptr},
        // Portugal.
        {"Portugal O below only is Q", kPortugal, L"OTO", {{0, kTagNone, B}}, kBoth, L"QTO", nullptr},
        {"Portugal O acute wins over below",
         kPortugal,
         L"OTO",
         {{0, kTagAcute}, {0, kTagNone, B}},
         kBoth,
         L"ÓTO",
         nullptr},
        {"Portugal O below without 0x2000", kPortugal, L"OTO", {{0, kTagNone, B}}, kBelow, L"QTO", nullptr},
        {"Portugal a tilde, c cedilla",
         kPortugal,
         L"SAC",
         {{1, kTagHat}, {2, kTagNone, B}},
         kBoth,
         L"SÃÇ",
         nullptr},
        {"Portugal C without 0x4000", kPortugal, L"SAC", {{2, kTagNone, B}}, kAbove, L"SAC", nullptr},
        {"Portugal l between capitals", kPortugal, L"SlLVA", {}, kBoth, L"SILVA", nullptr},
        {"Portugal l before small letters", kPortugal, L"lima", {}, kBoth, L"lima", nullptr},
        {"Portugal l first before a capital", kPortugal, L"lMA", {}, kBoth, L"IMA", nullptr},
        // At the start a small letter after the l counts only in a field without capitals.
        {"Portugal l first in a field with capitals", kPortugal, L"la SA", {}, kBoth, L"Ia SA", nullptr},
        {"Portugal 0 beside a capital",
         kPortugal,
         L"R0SA",
         {},
         kBoth,
         L"ROSA",
         nullptr,
         L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"Portugal 0 not allowed as O", kPortugal, L"R0SA", {}, kBoth, L"R0SA", nullptr, L"0123456789"},
        // The umlaut passes.
        {"Swiss one-glyph A", kSwiss, L"A", {}, kAbove, L"Ä", nullptr},
        {"Swiss O between small letters", kSwiss, L"abOcd", {{2, kTagDiaeresis}}, kAbove, L"aböcd", nullptr},
        {"Swiss O between spaces", kSwiss, L"ab O cd", {{3, kTagDiaeresis}}, kAbove, L"ab Ö cd", nullptr},
        {"Swiss e acute, E grave", kSwiss, L"eE", {{0, kTagAcute}, {1, kTagGrave}}, kAbove, L"éÈ", nullptr},
        {"Swiss u dot", kSwiss, L"Zurich", {{1, kTagDot}}, kAbove, L"Zürich", nullptr},
        {"Austria one-glyph U", kAustria, L"U", {}, kAbove, L"Ü", nullptr},
        {"Austria dot is no umlaut", kAustria, L"Zurich", {{1, kTagDot}}, kAbove, L"Zurich", nullptr},
        {"Germany dot, o acute", kGermany, L"uo", {{0, kTagDot}, {1, kTagAcute}}, kAbove, L"üÓ", nullptr},
        {"Holland E two dots, e acute in the glyph",
         kHolland,
         L"eeE",
         {{0, kTagDiaeresis}, {1, kTagAcute}, {2, kTagDiaeresis}},
         kAbove,
         L"ëeË",
         L"ëéË"},
        {"Holland s below in the glyph", kHolland, L"as", {{1, kTagNone, B}}, kBelow, L"as", L"aş"},
        {"Sweden ring, dot, two dots",
         kSweden,
         L"aAeu",
         {{0, kTagRing}, {1, kTagDot}, {2, kTagDot}, {3, kTagDiaeresis}},
         0,
         L"åÄéü",
         nullptr},
        {"Sweden E top mark", kSweden, L"EBBE", {{3, kTagGrave}}, 0, L"EBBÉ", nullptr},
        {"Norway ring, two dots", kNorway, L"aO", {{0, kTagRing}, {1, kTagDiaeresis}}, 0, L"åÖ", nullptr},
        {"Iceland",
         kIceland,
         L"yIuo",
         {{0, kTagAcute}, {1, kTagAcute}, {2, kTagDot}, {3, kTagDiaeresis}},
         kAbove,
         L"ýÍúö",
         nullptr},
        {"Estonia U two dots in the glyph",
         kEstonia,
         L"UuS",
         {{0, kTagDiaeresis}, {1, kTagDiaeresis}, {2, kTagCaron}},
         kAbove,
         L"UuS",
         L"ÜüŠ"},
        {"Estonia o tilde", kEstonia, L"oO", {{0, kTagAcute}, {1, kTagCaron}}, kAbove, L"oO", L"õÕ"},
        {"Hungary",
         kHungary,
         L"uOO",
         {{0, kTagAcute}, {1, kTagDiaeresis}, {2, kTagDot}},
         kAbove,
         L"úÖÓ",
         nullptr},
        {"Romania a breve, i circumflex, s below",
         kRomania,
         L"aist",
         {{0, kTagCaron}, {1, kTagCircumflex}, {2, kTagNone, B}, {3, kTagNone, B}},
         0,
         L"ăîst",
         L"ăîşţ"},
        {"Turkey dotted t", kTurkey, L"tI", {{0, kTagDot}, {1, kTagDot}}, 0, L"II", L"İİ"},
        {"Turkey g caron, c below, o two dots",
         kTurkey,
         L"gco",
         {{0, kTagCaron}, {1, kTagNone, B}, {2, kTagDiaeresis}},
         0,
         L"gcö",
         L"ğçö"},
        // A capital standing 6 rows above its capital neighbour is read as carrying the dots.
        {"Sweden tall capital A", kSweden, L"AX", {}, 0, L"ÅX", nullptr, L"", L"Name", 1},
        {"Turkey tall capital O", kTurkey, L"OX", {}, 0, L"ÖX", nullptr, L"", L"Name", 1},
        {"Germany tall capital U", kGermany, L"UX", {}, kAbove, L"ÜX", nullptr, L"", L"Name", 1},
        {"Holland c caron in the glyph", kHolland, L"ac", {{1, kTagCaron}}, kAbove, L"ac", L"ač"},
        // The Baltic passes and Kosovo: the below rules need only bit 0x4000.
        {"Latvia below without 0x2000",
         kLatvia,
         L"GKLNC",
         {{0, kTagNone, B}, {3, kTagNone, B}, {4, kTagCaron}},
         kBelow,
         L"ĢKLŅC",
         nullptr},
        {"Latvia caron with 0x2000", kLatvia, L"CE", {{0, kTagCaron}, {1, kTagHat}}, kAbove, L"ČĒ", nullptr},
        {"Lithuania below without 0x2000",
         kLithuania,
         L"AIE",
         {{0, kTagNone, B}, {1, kTagNone, B}, {2, kTagDot}},
         kBelow,
         L"ĄĮE",
         nullptr},
        {"Lithuania E dot", kLithuania, L"AE", {{1, kTagDot}}, kAbove, L"AĖ", nullptr},
        {"Kosovo below without 0x2000",
         kKosovo,
         L"CS",
         {{0, kTagNone, B}, {1, kTagCaron}},
         kBelow,
         L"CS",
         L"ÇS"},
        {"Kosovo above",
         kKosovo,
         L"sCe",
         {{0, kTagCaron}, {1, kTagAcute}, {2, kTagDiaeresis}},
         kAbove,
         L"sCe",
         L"šĆë"},
        // A mark at the top of an e settles it: the two dots are not asked for.
        {"Kosovo e under a top mark",
         kKosovo,
         L"e",
         {{0, kTagAcute}, {0, kTagDiaeresis}},
         kAbove,
         L"e",
         L"e"},
        {"Albania", kAlbania, L"ec", {{0, kTagDiaeresis}, {1, kTagNone, B}}, kBelow, L"ëç", nullptr},
        {"General card",
         kGeneral,
         L"OCUa",
         {{0, kTagCircumflex}, {1, kTagCaron}, {2, kTagAcute}, {3, kTagDiaeresis}},
         kAbove,
         L"ÔČÚä",
         nullptr},
        {"Operator card", kOperator, L"CC", {{0, kTagCaron}, {1, kTagAcute}}, kAbove, L"ČĆ", nullptr},
        {"Mexico", kMexico, L"Nn", {{0, kTagHat}, {1, kTagDot}}, kAbove, L"Ññ", nullptr},
        {"Philippines", kPhilippines, L"Nn", {{0, kTagHat}, {1, kTagDot}}, kAbove, L"Ññ", nullptr},
        // Norway: zeros become Ø only under the capital character sets.
        {"Norway capital set", kNorway, L"S0REN", {}, 0, L"SØREN", nullptr, L"0ABCDEFGHIJKLMNOPQRSTUVWXYZ "},
        {"Norway other set",
         kNorway,
         L"S0REN",
         {},
         0,
         L"S0REN",
         nullptr,
         L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        // The German-language prologue lowers a short capital within a word, except in the authority
        // field.
        {"Austria lowers within words",
         kAustria,
         L"MagIstrat",
         {},
         kAbove,
         L"Magistrat",
         nullptr,
         kLetters,
         L"Name",
         3},
        {"Austria keeps Authority",
         kAustria,
         L"MagIstrat",
         {},
         kAbove,
         L"MagIstrat",
         nullptr,
         kLetters,
         L"Authority",
         3},
        {"Germany keeps Autority1",
         kGermany,
         L"MagIstrat",
         {},
         kAbove,
         L"MagIstrat",
         nullptr,
         kLetters,
         L"Autority1",
         3},
        {"Germany lowers within words",
         kGermany,
         L"MagIstrat",
         {},
         kAbove,
         L"Magistrat",
         nullptr,
         kLetters,
         L"Name",
         3},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_detectTags.ClearTags();
        mainContours.nSpots[0] = 0;
        Field f(c.text);
        f.mask = c.mask;
        f.enChars = c.enChars;
        std::wcsncpy(f.name, c.fieldName, 31);
        if (c.shortGlyph >= 0)
            f.glyphs[static_cast<size_t>(c.shortGlyph)].top = kSmallTop;
        placeAll(f, c.marks);
        c.pass(f, -1);
        EXPECT_EQ(f.fieldText(), std::wstring(c.wantText));
        EXPECT_EQ(f.glyphText(), std::wstring(c.wantGlyphs ? c.wantGlyphs : c.wantText));
    }
}

// Every pass gated on marks above leaves a field without bit 0x2000 as it is (0x4000 set or not), and
// every pass gated on either bit one without both, whatever marks lie over and under its glyphs.
TEST_F(MarkPassesTest, ClosedGateChangesNothing) {
    struct Gated {
        const char* name;
        Pass pass;
        bool either;
    };
    const Gated passes[] = {{"France", kFrance, false},   {"Belgium", kBelgium, false},
                            {"Italy", kItaly, false},     {"Spain", kSpain, false},
                            {"Estonia", kEstonia, false}, {"Operator", kOperator, false},
                            {"Mexico", kMexico, false},   {"Philippines", kPhilippines, false},
                            {"Swiss", kSwiss, false},     {"Austria", kAustria, false},
                            {"Germany", kGermany, false}, {"Hungary", kHungary, false},
                            {"Iceland", kIceland, false}, {"Poland", kPoland, true},
                            {"Holland", kHolland, true},  {"Albania", kAlbania, true},
                            {"General", kGeneral, true}};
    const wchar_t* text = L"AEIOUCSZNGaeiouyscnA";
    const uint8_t kinds[] = {kTagGrave,     kTagAcute, kTagCaron, kTagHat,
                             kTagDiaeresis, kTagRing,  kTagDot,   kTagCircumflex};
    for (const Gated& p : passes) {
        for (AOI_OperationMasks mask : {AOI_OperationMasks{0}, kBelow}) {
            if (p.either && mask)
                continue;
            SCOPED_TRACE(std::string(p.name) + (mask ? " below" : " none"));
            g_detectTags.ClearTags();
            mainContours.nSpots[0] = 0;
            Field f(text);
            f.mask = mask;
            f.enChars = kLetters;
            for (int i = 0; i < f.n(); ++i) {
                place(f, {i, kinds[i % 8], i % 3 == 0 ? Place::Spanning : Place::Above});
                place(f, {i, kTagNone, Place::Below});
            }
            p.pass(f, -1);
            EXPECT_EQ(f.fieldText(), std::wstring(text));
            EXPECT_EQ(f.glyphText(), std::wstring(text));
        }
    }
}

// The tall-capital test in its three forms: a capital passes against a partner that is a capital on
// the same bottom at least 4 rows shorter, and against a partner outside the field.
TEST_F(MarkPassesTest, TallCapitalForms) {
    struct Case {
        const char* name;
        const wchar_t* text;
        int glyph;
        int tallerBy;     // rows the glyph is taller than the others
        int bottomOffset; // rows the glyph's bottom lies lower
        bool pair, swedish, turkish;
    };
    const Case cases[] = {
        {"4 taller", L"XAX", 1, 4, 0, true, true, true},
        {"3 taller", L"XAX", 1, 3, 0, false, false, false},
        {"bottoms 3 apart", L"XAX", 1, 7, 3, false, false, false},
        {"bottoms 2 apart", L"XAX", 1, 6, 2, true, true, true},
        {"one glyph", L"A", 0, 0, 0, true, true, true},
        // At the start the pair form looks at i + 1 and i + 2; i + 2 is of the same height.
        {"first of three", L"AXX", 0, 4, 0, true, true, true},
        // The Swedish form skips a small letter on the left to the capital before it; on the right a
        // capital at i + 2 suffices while the heights stay those of i + 1.
        {"small letters around", L"XbAbX", 2, 4, 0, false, true, false},
        {"small code is never tall", L"XaX", 1, 4, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.text);
        OCR_RES& g = f.glyphs[static_cast<size_t>(c.glyph)];
        g.bottom = static_cast<int16_t>(g.bottom + c.bottomOffset);
        g.top = static_cast<int16_t>(g.top - c.tallerBy + c.bottomOffset);
        MarkPassField field(-1, f.rect, f.text, f.glyphs.data(), f.n(), f.mask, 1.0f);
        EXPECT_EQ(field.isTallCapital(c.glyph, TallCapitalForm::Pair), c.pair);
        EXPECT_EQ(field.isTallCapital(c.glyph, TallCapitalForm::Swedish), c.swedish);
        EXPECT_EQ(field.isTallCapital(c.glyph, TallCapitalForm::Turkish), c.turkish);
    }
}

// A Belgian E asks its acute with the area's reference size: an acute whose edges are weaker than 0.38
// of it (and whose strokes are not those of an acute) is refused, where the French pass takes it.
TEST_F(MarkPassesTest, BelgianAcuteAsksTheAreaReferenceSize) {
    fnQuindle_Init_AOIs();
    CImage img(8, 8, 8), colour(8, 8, 24);
    fnQuindle_Add_AOI(RECT{0, 0, 7, 7}, 0, 0, L"", L"Name", L"", 0, 0, 200.0f, img, colour, 1.0f, 0, nullptr);
    for (Pass pass : {kFrance, kBelgium}) {
        g_detectTags.ClearTags();
        mainContours.nSpots[0] = 0;
        Field f(L"RENE");
        place(f, {1, kTagAcute});
        pass(f, 0);
        EXPECT_EQ(f.fieldText(), pass == kFrance ? L"RÉNE" : L"RENE");
    }
    fnQuindle_Init_AOIs();
}

// The Lithuanian I asks for its ogonek strictly: under a glyph 5 pixels wide a tail sharing 3 columns with
// it counts for the I, where the E's question wants a tail within a pixel of its whole width.
TEST_F(MarkPassesTest, LithuanianIAsksTheStrictBelowQuestion) {
    for (const wchar_t* letter : {L"I", L"E"}) {
        SCOPED_TRACE(std::string(letter[0] == 'I' ? "I" : "E"));
        g_detectTags.ClearTags();
        Field f(letter);
        f.mask = kBelow;
        f.glyphs[0].right = static_cast<int16_t>(f.glyphs[0].left + 4);
        const RECT tail{f.glyphs[0].left + 1, kBottom - 2, f.glyphs[0].left + 3, kBottom + 5};
        g_detectTags.AddTag(0, &tail, 0, 1, kTagNone, 0, -1, -1);
        kLithuania(f, -1);
        EXPECT_EQ(f.fieldText(), letter[0] == 'I' ? L"Į" : L"E");
    }
}

// The questions are asked on the glyph's box in document coordinates: for a field read at scale 2
// (mask bit 0x1000) at origin (50, 40), glyph box 200..219 x 60..99 is the box 144..154 x 63..83.
TEST_F(MarkPassesTest, MarksAreSoughtWhereTheGlyphLiesInTheDocument) {
    const RECT acute{145, 57, 153, 64};
    for (AOI_OperationMasks enlarged : {kAoiOpEnlarged, AOI_OperationMasks{0}}) {
        SCOPED_TRACE(enlarged ? "scaled" : "unscaled");
        g_detectTags.ClearTags();
        mainContours.nSpots[0] = 0;
        SPOT_INFO& s = mainContours.pSpots[0][mainContours.nSpots[0]++];
        std::memset(&s, 0, sizeof s);
        s.Left = 145, s.Right = 153, s.Top = 57, s.Bottom = 64, s.GradAv = 50.0f;
        g_detectTags.AddTag(0, &acute, 1, 0, kTagAcute, 0, 0, -1);
        RECT origin{50, 40, 400, 200};
        CString text(L"E");
        OCR_RES glyph{'E', 1.0f, 200, 60, 219, 99};
        AOI_OperationMasks mask = kAoiOpMarksAbove | enlarged;
        fnQuindle_AddFranceTags_2_Results(-1, origin, text, &glyph, 1, mask, 2.0f);
        EXPECT_EQ(std::wstring(text.GetString()), enlarged ? L"É" : L"E");
    }
}

// Bad input: no glyphs, a negative count, a text shorter than the glyphs.
TEST_F(MarkPassesTest, EmptyOrShortFieldsAreSafe) {
    Field f(L"AO");
    place(f, {0, kTagDiaeresis});
    place(f, {1, kTagDiaeresis});
    CString text(L"A");
    fnQuindle_AddSwissTags_2_Results(-1, f.rect, text, nullptr, 2, f.mask, 1.0f, nullptr, nullptr);
    fnQuindle_AddSwissTags_2_Results(-1, f.rect, text, f.glyphs.data(), -3, f.mask, 1.0f, nullptr, nullptr);
    EXPECT_EQ(std::wstring(text.GetString()), L"A");
    // The glyph past the end of the text has no letter and keeps its code.
    fnQuindle_AddSwissTags_2_Results(-1, f.rect, text, f.glyphs.data(), 2, f.mask, 1.0f, nullptr, nullptr);
    EXPECT_EQ(std::wstring(text.GetString()), L"Ä");
    EXPECT_EQ(f.glyphs[0].code, L'Ä');
    EXPECT_EQ(f.glyphs[1].code, L'O');
    // The two exports that do nothing.
    Field g(L"E");
    fnQuindle_SetFranceNames(0, g.name, g.text, g.glyphs.data(), g.n());
    fnQuindle_AddFld_Diacritics(0, 3, 5, g.rect, g.text, g.glyphs.data(), g.n(), CString(L"E"), g.mask);
    EXPECT_EQ(g.fieldText(), L"E");
}

} // namespace
