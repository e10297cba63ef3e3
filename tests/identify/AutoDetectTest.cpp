// ID comparison and document auto-detection against a bank of five drawn cards: each card finds itself
// where it lies, the enable table, minimum grades, bank order, the -10 answer, the regrade's image
// bounds and open symbols; the detection's entry points, the best matches per buffer, the marks handed to
// the next location run; identity marks read by detection.
#include "QuindleBanks.h"
#include "QuindleFilters.h"
#include "QuindleIdentify.h"
#include "QuindleTemplates.h"

#include "CStatesId.h"
#include "identify/AoiTable.h"
#include "identify/AutoDetectHandOver.h"
#include "identify/IdBankFormat.h"
#include "identify/IdentifySettings.h"
#include "identify/LocateRun.h"
#include "identify/RegionTemplates.h"
#include "identify/SignatureContours.h"

#include "support/IdBankCards.h"
#include "support/MatcherFixtures.h"
#include "support/RotationSheet.h"
#include "support/ScratchDir.h"

#include "CContours.h"
#include "CImage.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

using namespace id_bank_cards;

namespace {

// Size of the sample cards in pixels. Tests that draw a card on a larger canvas add to it.
constexpr int kCardW = 640, kCardH = 400;

// A card's place in this list is also its record number in the default bank. The list is static
// because callers get a reference to it.
const std::vector<std::vector<CardLine>>& specimens() {
    static const std::vector<std::vector<CardLine>> cards = {
        {{L"DRIVER LICENSE", 40, 30, 44},
         {L"NAME SMITH JOHN", 40, 120, 30},
         {L"DOB 01/02/1980", 40, 200, 30}},
        {{L"IDENTITY CARD", 60, 40, 44}, {L"NUMBER 4471 2290", 60, 150, 32}, {L"EXPIRES 2031", 300, 260, 30}},
        {{L"RESIDENT PERMIT", 30, 300, 40}, {L"CLASS B", 400, 40, 36}, {L"ISSUED 12.05.19", 30, 150, 30}},
        {{L"STUDENT", 350, 200, 48}, {L"UNIVERSITY OF", 30, 40, 34}, {L"WESTFIELD 2022", 30, 100, 34}},
        {{L"HEALTH INSURANCE", 20, 50, 40}, {L"MEMBER 77 0815", 200, 180, 34}, {L"GROUP PLAN", 20, 300, 30}},
    };
    return cards;
}

// Keeps the low byte of each character, which is right for the ASCII names and paths used here;
// other characters would be mangled. The pointer must not be null.
std::string narrow(const wchar_t* w) {
    std::string s;
    for (; *w; ++w)
        s += char(*w);
    return s;
}

// The comparison object, the bank paths and the enable table are global. Each test therefore
// points group 0 at files in its own scratch folder, builds and loads a bank there, and puts the
// paths back afterwards.
class AutoDetectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_ready = FontAvailable(kDejaVuSansFont); }
    void SetUp() override {
        if (!s_ready)
            GTEST_SKIP() << "DejaVu Sans not installed";
        // Saved before the calls below replace them, for TearDown to restore.
        m_oldFile = g_idBankFile[0];
        m_oldDir = g_idBankNamesDir[0];
        std::filesystem::create_directories(narrow(m_dir.path("IDs_Names/Usa").GetString()));
        CString file = m_dir.path("UsaIDs.bin");
        fnQuindle_Set_IDbank_FullName(0, file);
        CString folder = m_dir.path("IDs_Names/Usa/");
        fnQuindle_Set_IDbank_NamesDir(0, folder);
        std::memset(g_idBankEnable, 1, sizeof(g_idBankEnable));
        // A failed ASSERT inside buildBank returns only from buildBank. Called from SetUp it still
        // keeps the test body from running, but a test that calls it directly goes on.
        buildBank(defaultIds());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped the test. The old paths were not saved
        // then, and restoring them would overwrite the real ones with empty strings.
        if (!s_ready)
            return;
        fnQuindle_Set_IDbank_FullName(0, m_oldFile);
        fnQuindle_Set_IDbank_NamesDir(0, m_oldDir);
        // Leaves no bank in memory, so a later test cannot compare against the records of this
        // one.
        CompareIDs.FreeSignatures();
        CompareIDs.m_nIds = 0;
        CompareIDs.m_loadedGroup = -1;
        std::memset(g_idBankEnable, 1, sizeof(g_idBankEnable));
        // Taking the marks clears them. Marks left behind would steer the next location run,
        // whichever test makes it.
        TakeAutoDetectMarks();
    }
    // Record i gets state number 10 + i, so the two numberings cannot be confused: comparing a
    // buffer answers the record, 0 to 4, while the detection functions answer the state, 10 to 14.
    static std::vector<SeedId> defaultIds() {
        std::vector<SeedId> ids;
        for (int i = 0; i < 5; ++i)
            ids.push_back({L"card" + std::to_wstring(i) + L".bmp", 10 + i});
        return ids;
    }
    // Draws the sample of each id (id i shows specimen i mod 5) and builds the bank.
    void buildBank(const std::vector<SeedId>& ids) {
        // The order matters: the samples must be on disk and the ID list written before the bank
        // is created from them, and the bank file must exist before it is loaded.
        for (size_t i = 0; i < ids.size(); ++i) {
            CImage card;
            ASSERT_TRUE(drawCard(specimens()[i % 5], kCardW, kCardH, 0, 0, card));
            ASSERT_TRUE(
                card.ExportFile(m_dir.path("IDs_Names/Usa/" + narrow(ids[i].name.c_str())).GetString()));
        }
        seedIdList(0, ids);
        CString version = L"1, 0, 0, 0";
        ASSERT_EQ(fnQuindle_Create_Bank(0, version, 0), 0);
        // Marks no group as loaded, so that the load below reads the file just written instead of
        // relying on what is in memory.
        CompareIDs.m_loadedGroup = -1;
        ASSERT_EQ(fnQuindle_LoadAutoDetect_Bank(0), 0);
    }
    // The card's contours into buffer 0 and the comparison of that buffer.
    static int compare(CImage card, int rect[4], int pass = 0) {
        // Starts with an empty contour store, so that contours of the card compared before do not
        // mix with this one's.
        mainContours.ReInitializMem(quindle::banks::kStoreSpots, quindle::banks::kStoreChains);
        quindle::banks::ExtractSignatureContours(card, 0);
        // CompareBuffer gets no image, so its size is passed in these members. Old values would
        // describe the previous card, which may have had another size.
        CompareIDs.m_imgWidth = card.GetWidth();
        CompareIDs.m_imgHeight = card.GetHeight();
        int rotation = 0;
        return CompareIDs.CompareBuffer(0, 0, rect, &rotation, 2, pass);
    }
    // Draws specimen i, which must be 0 to 4, shifted by (dx, dy) on a canvas of w x h. The result
    // of the drawing is not checked here; buildBank has already asserted it for the same
    // specimens.
    static CImage card(int i, int dx = 0, int dy = 0, int w = kCardW, int h = kCardH) {
        CImage c;
        drawCard(specimens()[size_t(i)], w, h, dx, dy, c);
        return c;
    }

    static inline bool s_ready = false;
    ScratchDir m_dir;
    CString m_oldFile, m_oldDir;
};

TEST_F(AutoDetectTest, EachCardFindsItselfWhereItLies) {
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ID_SIGN_INFO& id = CompareIDs.m_ids[i];
        int rect[4] = {};
        // The answer is the record number, and rect receives left, top, right and bottom of the
        // area found.
        ASSERT_EQ(compare(card(i), rect), i);
        EXPECT_GE(CompareIDs.m_bestMatch[0][0].grade, 0.75f);
        EXPECT_NEAR(rect[0], id.minX, 3);
        EXPECT_NEAR(rect[1], id.minY, 3);
        EXPECT_NEAR(rect[2], id.maxX, 3);
        EXPECT_NEAR(rect[3], id.maxY, 3);
        // Moved on a larger card, the rectangle moves with it.
        ASSERT_EQ(compare(card(i, 40, 25, kCardW + 60, kCardH + 40), rect), i);
        EXPECT_NEAR(rect[0], id.minX + 40, 3);
        EXPECT_NEAR(rect[1], id.minY + 25, 3);
        EXPECT_NEAR(rect[2], id.maxX + 40, 3);
        EXPECT_NEAR(rect[3], id.maxY + 25, 3);
    }
}

TEST_F(AutoDetectTest, ShapeMatchFindsTheShift) {
    // The symbols of card 0 against the same card moved by (3, -2).
    mainContours.ReInitializMem(quindle::banks::kStoreSpots, quindle::banks::kStoreChains);
    CImage moved = card(0, 3, -2);
    quindle::banks::ExtractSignatureContours(moved, 0);
    // Turns the contours of buffer 0 into a signature in the record reserved for the image. It has
    // the same form as a bank record, so symbols of both can be matched directly.
    CompareIDs.BuildSignature(kImageSignRecord, L"", 8, 0, 0, 0, 0, 0, 1009, 634, 0, 0, 0);
    const ID_SIGN_INFO& bank = CompareIDs.m_ids[0];
    const ID_SIGN_INFO& image = CompareIDs.m_ids[kImageSignRecord];
    int checked = 0;
    for (int k = 0; k < bank.nSymbols && checked < 5; ++k) {
        const ID_SYMBOL_INFO& b = bank.symbols[size_t(k)];
        // Takes closed contours with at least 6 corners, and the first five of them are enough.
        if (!(b.flags & 1) || b.nCorners < 6)
            continue;
        // "same" is the symbol whose rectangle, with the shift taken off, lies within one pixel of
        // the bank's: left 40 and top 30 in the bank are 43 and 28 in the image. "other" is the
        // first closed symbol of similar height with a different number of corners.
        int same = -1, other = -1;
        for (int j = 0; j < image.nSymbols; ++j) {
            const ID_SYMBOL_INFO& s = image.symbols[size_t(j)];
            if (s.flags == b.flags && std::abs(s.left - 3 - b.left) <= 1 &&
                std::abs(s.top + 2 - b.top) <= 1 && std::abs(s.right - 3 - b.right) <= 1 &&
                std::abs(s.bottom + 2 - b.bottom) <= 1)
                same = j;
            else if (other < 0 && (s.flags & 1) && s.nCorners != b.nCorners &&
                     std::abs(s.height - b.height) < 4)
                other = j;
        }
        // Without a counterpart the index would stay -1 and must not reach the match.
        ASSERT_GE(same, 0);
        SCOPED_TRACE(k);
        const float area = float(std::abs(b.area));
        ASSERT_TRUE(CompareIDs.MatchSymbolShape(bank, k, image, same, area));
        // The shift and the score are members that describe the last match, so they are read
        // before the next call.
        EXPECT_NEAR(CompareIDs.m_matchOffX, 3.0f, 0.5f);
        EXPECT_NEAR(CompareIDs.m_matchOffY, -2.0f, 0.5f);
        if (other >= 0) {
            // Another shape may match loosely, but not with a score above three quarters of the
            // corner count: for 8 corners the score must not exceed 6. The score is read only
            // after the call, as && runs from left to right.
            EXPECT_FALSE(CompareIDs.MatchSymbolShape(bank, k, image, other, area) &&
                         CompareIDs.m_matchScore > 0.75f * float(b.nCorners));
        }
        ++checked;
    }
    // Guards against a loop that skips its candidates and so checks nothing.
    EXPECT_EQ(checked, 5);
}

TEST_F(AutoDetectTest, ResultListRules) {
    int rect[4] = {};
    // A disabled ID is never listed.
    g_idBankEnable[0][12] = 0;
    ASSERT_NE(compare(card(2), rect), 2);
    for (const BEST_MATCH_INFO& e : CompareIDs.m_bestMatch[0])
        EXPECT_NE(e.id, 2);
    std::memset(g_idBankEnable, 1, sizeof(g_idBankEnable));

    // A grade under the ID's minimum grade keeps it out.
    ASSERT_EQ(compare(card(3), rect), 3);
    // The minimum is set just above what the card reaches: with a grade of 0.90 it would be 0.91.
    // Another record may still be answered, so the check only excludes record 3.
    const float grade = CompareIDs.m_bestMatch[0][0].grade;
    CompareIDs.m_ids[3].minGrade = grade + 0.01f;
    EXPECT_NE(compare(card(3), rect), 3);
    CompareIDs.m_ids[3].minGrade = 0.0f;

    // An ID whose symbols are all open contours gets no candidate.
    for (ID_SYMBOL_INFO& s : CompareIDs.m_ids[4].symbols)
        s.flags &= ~1;
    EXPECT_NE(compare(card(4), rect), 4);
}

TEST_F(AutoDetectTest, EqualGradesKeepBankOrder) {
    std::vector<SeedId> ids = defaultIds();
    ids.push_back({L"card5.bmp", 20}); // the sample of card 0 again
    buildBank(ids);
    int rect[4] = {};
    // On a tie the record that comes first in the bank must come first in the list: record 0
    // before record 5.
    ASSERT_EQ(compare(card(0), rect), 0);
    EXPECT_EQ(CompareIDs.m_bestMatch[0][1].id, 5);
    // Exact comparison of floats is right here: both records come from the same drawing and are
    // graded by the same steps.
    EXPECT_EQ(CompareIDs.m_bestMatch[0][0].grade, CompareIDs.m_bestMatch[0][1].grade);
}

TEST_F(AutoDetectTest, NothingFoundWithEveryIdInTheFirstPassIsMinusTen) {
    CImage blank(kCardW, kCardH, 8);
    blank.Set(255);
    // The frame gives the comparison a contour to work on that belongs to none of the cards.
    blank.FrameRectangle(100, 100, 200, 160, 0);
    int rect[4] = {};
    EXPECT_EQ(compare(blank, rect), -10);
    // One ID outside the first pass is enough to change the answer from -10 to -1 for the same
    // image.
    CompareIDs.m_ids[1].pass = 1;
    EXPECT_EQ(compare(blank, rect), -1);
}

TEST_F(AutoDetectTest, RegradeOfACornerLeftOfTheImageIsZero) {
    int rect[4] = {};
    // The comparison comes first because it leaves the image's signature and size in place, which
    // the regrading below works with.
    ASSERT_EQ(compare(card(0), rect), 0);
    const ID_SIGN_INFO& id = CompareIDs.m_ids[0];
    // The model moves the leftmost inner corner of a symbol other than the anchor 26 px left of the image.
    float minX = 1e9f;
    for (int k = 1; k < id.nSymbols; ++k) {
        const ID_SYMBOL_INFO& s = id.symbols[size_t(k)];
        // The first and last corner of each symbol are left out, so minX belongs to an inner
        // corner.
        for (int q = 1; q + 1 < s.nCorners; ++q)
            minX = std::min(minX, id.corners[size_t(s.firstCorner + q)].x);
    }
    CompareIDs.m_offsetModel = ID_OFFSET_MODEL{};
    // The intercept is added to the x of a corner, so the corner at minX lands at -26: with minX =
    // 50 the intercept is -76 and 50 - 76 = -26.
    CompareIDs.m_offsetModel.interceptX = -26.0f - minX;
    CompareIDs.RefineGrade(id, 0);
    EXPECT_EQ(CompareIDs.m_matchScore, 0.0f);
    // Two pixels less far out. The grade is no longer required to be 0, only not to be negative.
    CompareIDs.m_offsetModel.interceptX = -24.0f - minX;
    CompareIDs.RefineGrade(id, 0);
    EXPECT_GE(CompareIDs.m_matchScore, 0.0f);
    // Card 0 lies exactly where its sample does, so a model without a shift must give a good
    // grade.
    CompareIDs.m_offsetModel.interceptX = 0.0f;
    CompareIDs.RefineGrade(id, 0);
    EXPECT_GT(CompareIDs.m_matchScore, 0.75f);
}

TEST_F(AutoDetectTest, DetectionOfAGreyCardOnOneBuffer) {
    CImage img = card(1);
    // Marks the list of buffer 1 as unused, so that the check below shows whether the detection of
    // a grey image wrote to it.
    for (BEST_MATCH_INFO& e : CompareIDs.m_bestMatch[1])
        e.id = -1;
    int rotation = 0, aux = -1;
    CString name;
    EXPECT_EQ(fnQuindle_AutoDetectIDState(img, 0, rotation, 0, 0, name, aux), 11);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(aux, 2);
    // Compares only the first 14 characters, the rank and the file name. The text goes on with the
    // time taken, which differs from run to run.
    EXPECT_EQ(std::wcsncmp(name.GetString(), L"  1) card1.bmp", 14), 0) << name.GetString();
    EXPECT_NE(std::wcsstr(name.GetString(), L"Time = "), nullptr);
    EXPECT_EQ(CompareIDs.m_bestMatch[1][0].id, -1); // one plane, one buffer

    // The best matches of buffer 0 by state number, once however often they are asked for.
    for (int round = 0; round < 2; ++round) {
        // Asked twice because the answer turns record numbers into state numbers: record 1 becomes
        // 11. Converting again on the second call would look up a record 11 that does not exist.
        BEST_MATCH_INFO* list = nullptr;
        const int n = fnQuindle_GetBestMatchIDonBuf(0, &list);
        ASSERT_GE(n, 1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list[0].id, 11);
        for (int i = 0; i < n; ++i)
            EXPECT_GE(list[i].id, 10);
    }
    // Starts with a pointer that is not null, to show that a refused buffer number sets it to
    // null.
    BEST_MATCH_INFO* list = reinterpret_cast<BEST_MATCH_INFO*>(1);
    EXPECT_EQ(fnQuindle_GetBestMatchIDonBuf(4, &list), -1);
    EXPECT_EQ(list, nullptr);
}

TEST_F(AutoDetectTest, DetectionOfATiltedColourCard) {
    // Card 4 on a dark scanner background, turned by 2 degrees, in colour.
    const CImage white = card(4);
    CImage scan(kCardW + 160, kCardH + 160, 8);
    scan.Set(60);
    // Copies row by row, because the two images have rows of different length. The card ends up
    // with a border of 80 pixels on each side.
    for (int y = 0; y < kCardH; ++y)
        std::memcpy(scan.GetPtrXY(80, y + 80), white.GetPtrXY(0, y), size_t(kCardW));
    scan.DitherTo24Bit();
    // A copy, so that the target of the turn has the size and depth of the source.
    CImage tilted(scan);
    RotateImage2Image(scan, 0.5f * float(scan.GetWidth() - 1), 0.5f * float(scan.GetHeight() - 1), tilted,
                      2.0f);
    // Without the corners the turn brought in from outside.
    CImage cut(scan.GetWidth() - 80, scan.GetHeight() - 80, 24);
    for (int y = 0; y < cut.GetHeight(); ++y)
        std::memcpy(cut.GetPtrXY(0, y), tilted.GetPtrXY(40, y + 40), size_t(cut.GetWidth()) * 3);
    int rotation = 0, aux = 0;
    CString name;
    EXPECT_EQ(fnQuindle_AutoDetectIDState(cut, 0, rotation, 1, 1, name, aux), 14);
    // Drawn: the rectangles found on planes 0, 1 and 2 are framed in red, green and blue, one over the
    // other where they coincide, the blue frame of the last plane on top.
    int blue = 0;
    for (int y = 0; y < cut.GetHeight(); ++y) {
        const BYTE* p = cut.GetPtrXY(0, y);
        for (int x = 0; x < cut.GetWidth(); ++x, p += 3)
            blue += p[0] == 255 && p[1] == 0 && p[2] == 0;
    }
    EXPECT_GT(blue, 400);
    // The function gives the slope of the text, so the arc tangent turns it into an angle. Its
    // sign is opposite to that of the turn made above.
    EXPECT_NEAR(std::atan(fnQuindle_GetIdFineAngle()) * 180.0 / 3.14159265, -2.0, 0.5);
}

// With rotation asked, a card turned a quarter is turned back by the text-orientation vote of the Latin
// rotation bank before it is compared.
TEST_F(AutoDetectTest, DetectionTurnsAQuarterTurnedCardBack) {
    const CString oldBase = GetPathBase();
    // The rotation bank and its font sheet are looked up under the path base, which is global. It
    // points to the scratch folder only until the detection is done.
    SetPathBase(m_dir.path("").GetString());
    std::filesystem::create_directories(narrow(m_dir.path("Fonts").GetString()));
    std::filesystem::create_directories(narrow(m_dir.path("MyBin").GetString()));
    CImage sheet;
    const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    CompareIDs.ReleaseRotationBank();
    // The steps depend on each other, and && stops at the first that fails, so without the font
    // nothing is drawn or exported.
    bool built = FontAvailable(bold) && RenderText(latinSheetText().c_str(), bold, 40, sheet, 20) &&
                 sheet.ExportFile(m_dir.path("Fonts/basicABC24_ForRot_Bold.bmp").GetString());
    if (built) {
        CString version = L"1, 0, 0, 0";
        fnQuindle_Create_Rotation_Bank(version, 0);
        built = m_dir.exists("MyBin/EngRotDB.bin");
    }
    // Drops any rotation bank in memory, so that the detection has to load the one just built.
    CompareIDs.ReleaseRotationBank();
    // rotation is also an input: 1 asks for the orientation vote, where the detection tests above
    // pass 0.
    int state = -2, rotation = 1, aux = 0;
    CImage img = card(1);
    if (built) {
        img.Rotate90ClockWise(1);
        CString name;
        state = fnQuindle_AutoDetectIDState(img, 0, rotation, 0, 0, name, aux);
    }
    // The global state is put back before the skip and the checks below, because GTEST_SKIP
    // returns from the test at once.
    CompareIDs.ReleaseRotationBank();
    SetPathBase(oldBase.GetString());
    if (!built)
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    EXPECT_EQ(state, 11);
    // After the quarter turn the image was 400 pixels wide. A width of 640 shows that the caller's
    // image itself was turned back.
    EXPECT_EQ(img.GetWidth(), kCardW);
    EXPECT_NE(rotation, 0);
}

// A bank file marked with the older group word lists the same 52-byte entries: the state numbers of the
// best matches are theirs.
TEST_F(AutoDetectTest, BankOfTheOlderGroupWordGivesTheEntriesStates) {
    std::vector<uint8_t> bytes = m_dir.read("UsaIDs.bin");
    ASSERT_GT(bytes.size(), 12u);
    // The word is the group number combined by exclusive or with a constant, stored low byte first
    // at offsets 10 and 11. For group 0 it is the constant itself.
    const UINT16 word = UINT16(0 ^ quindle::banks::kGroupWordOld);
    bytes[10] = BYTE(word & 0xFF), bytes[11] = BYTE(word >> 8);
    m_dir.write("UsaIDs.bin", bytes);
    // Forces the changed file to be read; the bank that SetUp loaded is still in memory.
    CompareIDs.m_loadedGroup = -1;
    ASSERT_EQ(fnQuindle_LoadAutoDetect_Bank(0), 0);
    ASSERT_TRUE(CompareIDs.m_bOldGroupWord);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        CImage img = card(i);
        int rotation = 0, aux = 0;
        CString name;
        EXPECT_EQ(fnQuindle_AutoDetectIDState(img, 0, rotation, 0, 0, name, aux), 10 + i);
        BEST_MATCH_INFO* list = nullptr;
        ASSERT_GE(fnQuindle_GetBestMatchIDonBuf(0, &list), 1);
        EXPECT_EQ(list[0].id, 10 + i);
    }
}

TEST_F(AutoDetectTest, RefusalsLeaveTheImageUntouched) {
    int rotation = 0, aux = 0;
    CString name;
    CImage img = card(0);
    const CImage before(img);
    CString missing = m_dir.path("none.bin");
    fnQuindle_Set_IDbank_FullName(3, missing);
    // The missing bank is noticed before the image is worked on, so its pixels must be unchanged
    // although the same flags as in the colour test are given.
    EXPECT_EQ(fnQuindle_AutoDetectIDState(img, 3, rotation, 1, 1, name, aux), -10);
    EXPECT_EQ(std::memcmp(img.GetPtrXY(0, 0), before.GetPtrXY(0, 0), size_t(kCardW)), 0);
    // Loads group 0 again after the failed request for group 3, so that the next refusal is due to
    // the 1-bit image and not to a missing bank.
    CompareIDs.m_loadedGroup = -1;
    ASSERT_EQ(fnQuindle_LoadAutoDetect_Bank(0), 0);
    CImage bits1(kCardW, kCardH, 1);
    EXPECT_EQ(fnQuindle_AutoDetectIDState(bits1, 0, rotation, 0, 0, name, aux), -1);
    // The argument is a record number, valid from 0 to 4 here. Outside that range the answer is
    // 65535, which differs from the 0 of a record without bypass.
    EXPECT_EQ(fnQuindle_GetLastColorIRBypass(-1), 65535);
    EXPECT_EQ(fnQuindle_GetLastColorIRBypass(5), 65535);
    EXPECT_EQ(fnQuindle_GetLastColorIRBypass(0), 0);
}

// Without an orientation request the rotation changes only by the chosen ID's own, and bypass 1 clears
// bit 8 of the state found.
TEST_F(AutoDetectTest, IdRotationAndBypass) {
    std::vector<SeedId> ids = defaultIds();
    ids[2].rotation = 1;
    ids[2].bypass = 1;
    buildBank(ids);
    // Thirteen entries, because record 2 has state number 12, which is used as the index into this
    // list.
    STATES_LIST_ITEM states[13] = {};
    for (STATES_LIST_ITEM& st : states)
        st.Flags = 0x0300;
    STATES_LIST_ITEM* oldList = g_regionStates[0];
    const int oldCount = g_regionStateCount[0];
    // The global list points to a local array for the length of the detection and must be restored
    // before the test can return, so no ASSERT stands in between.
    g_regionStates[0] = states, g_regionStateCount[0] = 13;
    CImage img = card(2);
    int rotation = 0, aux = 0;
    CString name;
    const int state = fnQuindle_AutoDetectIDState(img, 0, rotation, 0, 0, name, aux);
    g_regionStates[0] = oldList, g_regionStateCount[0] = oldCount;
    EXPECT_EQ(state, 12);
    EXPECT_EQ(rotation, 1);
    EXPECT_EQ(img.GetWidth(), kCardH); // turned three quarters
    // Bits 8 and 9 were set; clearing bit 8 turns 0x0300 into 0x0200. The neighbouring state keeps
    // both.
    EXPECT_EQ(states[12].Flags, 0x0200);
    EXPECT_EQ(states[11].Flags, 0x0300);
    EXPECT_EQ(fnQuindle_GetLastColorIRBypass(2), 1);
}

TEST_F(AutoDetectTest, MarksOfTheChosenIdGoToTheNextLocationRun) {
    std::vector<SeedId> ids = defaultIds();
    // The digits at the end of the name become the id of the marks, 5 here.
    ids[3].name = L"card3_AutoDetSign05.bmp";
    buildBank(ids);
    int rotation = 0, aux = 0;
    CString name;
    CImage img = card(3);
    ASSERT_EQ(fnQuindle_AutoDetectIDState(img, 0, rotation, 0, 0, name, aux), 13);
    const AUTO_DETECT_MARKS marks = TakeAutoDetectMarks();
    EXPECT_TRUE(marks.useDetectedTemplate);
    EXPECT_EQ(marks.id, 5);
    EXPECT_FALSE(marks.noInfrared);
    EXPECT_NEAR(marks.rect.left, CompareIDs.m_ids[3].minX, 3);
    EXPECT_NEAR(marks.rect.bottom, CompareIDs.m_ids[3].maxY, 3);
    // Taken once.
    EXPECT_FALSE(TakeAutoDetectMarks().useDetectedTemplate);

    // The assignment hands over img itself, now holding card 0. That record's name carries no
    // signature mark, so the detection must leave none.
    ASSERT_EQ(fnQuindle_AutoDetectIDState(img = card(0), 0, rotation, 0, 0, name, aux), 10);
    EXPECT_FALSE(TakeAutoDetectMarks().useDetectedTemplate);
    EXPECT_EQ(TakeAutoDetectMarks().id, -1);
}

// A chosen ID named "...AutoDetSign01..." makes the next location run place its state's first template,
// which carries the field "AutoDetSign01", at the detected rectangle without grading.
TEST_F(AutoDetectTest, TheNextLocationRunSelectsBySignature) {
    std::vector<SeedId> ids = defaultIds();
    ids[0].name = L"card0_AutoDetSign01.bmp";
    buildBank(ids);
    int rotation = 0, aux = 0;
    CString name;
    CImage img = card(0);
    ASSERT_EQ(fnQuindle_AutoDetectIDState(img, 0, rotation, 0, 0, name, aux), 10);
    const BEST_MATCH_INFO& found = CompareIDs.m_bestMatch[0][0];
    // The centre of the rectangle found, on which the location run has to place the centre of the
    // template's signature field.
    const int cx = (found.left + found.right) / 2, cy = (found.top + found.bottom) / 2;
    matcher_fixtures::MatcherScope scope;
    matcher_fixtures::TemplateSet set(2);
    // The centre of this field is ((12 + 80) / 2, (14 + 40) / 2) = (46, 27), the numbers
    // subtracted below. With the card's signature centred at (246, 127) the shift would be (200,
    // 100).
    set.field(0, 12, 14, 80, 40, 7, L"AutoDetSign01");
    set.field(0, 40, 100, 200, 140, 7, L"Name");
    // The second template has no signature field, so it cannot be chosen by the mark.
    set.field(1, 10, 10, 49, 29, 7, L"Name");
    img.DitherTo24Bit();
    img.SetDPI(300, 300);
    DoLocateTemplate(img, set.state(), 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(quindle::identify::g_lastLocateRun.selected, 0);
    EXPECT_EQ(GlobalIdClass.m_dx, cx - 46);
    EXPECT_EQ(GlobalIdClass.m_dy, cy - 27);
    EXPECT_FALSE(TakeAutoDetectMarks().useDetectedTemplate); // consumed by the run
    fnQuindle_Init_AOIs();
}

TEST_F(AutoDetectTest, FindIdEmptiesTheAreasExceptForMarks) {
    CImage img = card(1);
    ASSERT_TRUE(img.ExportFile(m_dir.path("probe.bmp").GetString()));
    CString path = m_dir.path("probe.bmp");
    const auto addArea = [] {
        CImage field(8, 8, 8), colour;
        fnQuindle_Add_AOI(RECT{1, 2, 3, 4}, 0, 0, L"x.bmp", L"Name", L"A", 0, 0, 0.0f, field, colour, 1.0f, 0,
                          nullptr);
    };
    fnQuindle_Init_AOIs();
    addArea();
    // Not 0, to show that the call resets it even when it finds nothing.
    int rotation = 3;
    CString name;
    // Group 15 holds the identity marks. They are read while the areas of a document are in the
    // table, so this call must leave the area in place; group 0 below empties the table.
    EXPECT_EQ(fnQuindle_FindID(const_cast<wchar_t*>(path.GetString()), 15, 0, rotation, name), -10);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(g_nAoiCount, 1);
    EXPECT_EQ(fnQuindle_FindID(const_cast<wchar_t*>(path.GetString()), 0, 0, rotation, name), 11);
    EXPECT_EQ(g_nAoiCount, 0);
    addArea();
    EXPECT_EQ(fnQuindle_FindID_KeepImg(const_cast<wchar_t*>(path.GetString()), 0, 0, rotation, name), 11);
    EXPECT_EQ(g_nAoiCount, 0);
    // This form also leaves the image it read in a global, which is shrunk again at the end of the
    // test.
    EXPECT_EQ(g_findIdKeptImg.GetWidth(), kCardW);
    int aux = 0;
    EXPECT_EQ(fnQuindle_FindID_Mem(img, 0, 0, rotation, name, aux), 11);
    CString none = m_dir.path("none.bmp");
    EXPECT_EQ(fnQuindle_FindID(const_cast<wchar_t*>(none.GetString()), 0, 0, rotation, name), -1);
    g_findIdKeptImg.Reallocate(1, 1, 24);
}

// A bank of the identity marks "M", "F" and "R" (states 0, 1, 2) and a mark field read through it.
TEST_F(AutoDetectTest, IdentityMarkFieldReadsItsLetter) {
    // TearDown restores group 0 only, so this test saves and restores group 15 itself.
    CString oldFile = g_idBankFile[15], oldDir = g_idBankNamesDir[15];
    std::filesystem::create_directories(narrow(m_dir.path("IDs_Names/Marks").GetString()));
    CString file = m_dir.path("IDsMarks.bin"), folder = m_dir.path("IDs_Names/Marks/");
    fnQuindle_Set_IDbank_FullName(15, file);
    fnQuindle_Set_IDbank_NamesDir(15, folder);
    const wchar_t* letters[] = {L"M", L"F", L"R"};
    std::vector<SeedId> ids;
    for (int i = 0; i < 3; ++i) {
        CImage mark;
        ASSERT_TRUE(drawCard({{letters[i], 20, 10, 64}}, 110, 100, 0, 0, mark));
        const std::string fileName = "mark" + std::to_string(i) + ".bmp";
        ASSERT_TRUE(mark.ExportFile(m_dir.path("IDs_Names/Marks/" + fileName).GetString()));
        ids.push_back({std::wstring(fileName.begin(), fileName.end()), i});
    }
    seedIdList(15, ids);
    CString version = L"1, 0, 0, 0";
    ASSERT_EQ(fnQuindle_Create_Bank(15, version, 0), 0);
    // A mark without a symbol could not be matched, and the reading below would fail for a reason
    // that is hard to see.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(CompareIDs.m_ids[i].nSymbols, 1);

    CImage field;
    // The letter is drawn at another place and on a larger canvas than its sample, so it has to be
    // found by shape and not by position.
    ASSERT_TRUE(drawCard({{L"F", 24, 14, 64}}, 120, 110, 0, 0, field));
    ASSERT_TRUE(field.ExportFile(m_dir.path("Sex.bmp").GetString()));
    int sexField = -1;
    // Looks the number up by name, so that the test does not depend on the order of the field
    // names.
    for (int i = 0; i < kFieldNameCount; ++i)
        if (std::wcscmp(g_fieldNames[i], L"Sex") == 0)
            sexField = i;
    ASSERT_GE(sexField, 0);
    fnQuindle_Init_AOIs();
    CImage colour;
    CString fieldPath = m_dir.path("Sex.bmp");
    // The mask 0x200000 marks the area as an identity mark, which has the field read through the
    // bank of group 15.
    fnQuindle_Add_AOI(RECT{300, 200, 340, 240}, 0, 0x200000, fieldPath.GetString(), L"Sex", L"", sexField, 0,
                      0.0f, field, colour, 1.0f, 0, nullptr);
    CString text;
    OCR_RES chars[4] = {};
    CRect rect;
    EXPECT_EQ(fnQuindle_Analyse_Field(sexField, text, chars, 4, CString(), rect), 1);
    EXPECT_EQ(text, CString(L"F"));
    EXPECT_EQ(chars[0].code, L'F');
    // The character gets the rectangle of the area on the document, not its position inside the
    // small field image.
    EXPECT_EQ(chars[0].left, 300);
    EXPECT_EQ(chars[0].bottom, 240);
    // The detection that runs inside the reading must not empty the table it was called for.
    EXPECT_EQ(g_nAoiCount, 1);

    fnQuindle_Init_AOIs();
    // The bank of the marks is still in memory; this keeps it from being taken for a loaded group
    // once its paths are gone.
    CompareIDs.m_loadedGroup = -1;
    CompareIDs.m_nIds = 0;
    fnQuindle_Set_IDbank_FullName(15, oldFile);
    fnQuindle_Set_IDbank_NamesDir(15, oldDir);
}

} // namespace
