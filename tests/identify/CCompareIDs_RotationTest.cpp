// Rotation banks and text orientation: the bank built from a rendered glyph sheet, written and read
// back in both kinds, the loader's refusals, the vote's rules on drawn spots and the orientation of
// real pages turned through the four quarter turns.
#include "QuindleBanks.h"
#include "QuindleOrientation.h"

#include "identify/RotBankFormat.h"
#include "identify/RotationAlphabets.h"

#include "support/RotationSheet.h"
#include "support/ScratchDir.h"
#include "support/SpotFixtures.h"
#include "tools/render/TextRender.h"

#include "CContours.h"
#include "CImage.h"
#include "MessageBox.h"
#include "Trace.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

// Drives a rotation bank through its whole path: a glyph sheet is rendered, the builder turns it
// into symbols and a bank file, the loader reads the file back, and the orientation calls compare
// the symbols with spots found on a page. The bank lives in the global CompareIDs and its files
// are found through the global path base, so the fixture replaces and restores both around each
// test. The vote tests work on a bank and spot store of their own and need neither font nor pages.
// Tests that need the font or the shared pages skip when these are absent. OpenMP is declared by
// hand here so that results of one and eight threads can be compared.
extern "C" void omp_set_num_threads(int);

namespace {

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Collects trace text while in scope. The object's own address is registered as the sink's
// context, so it has to stay where it was constructed until the destructor puts the previous sink
// back.
struct TraceLog {
    std::string text;
    QuindleTraceSink previous;
    TraceLog() { previous = SetTraceSink(&TraceLog::sink, this); }
    ~TraceLog() { SetTraceSink(previous, nullptr); }
    static void sink(const char* t, void* self) { static_cast<TraceLog*>(self)->text += t; }
    bool has(const char* t) const { return text.find(t) != std::string::npos; }
};

// The tests take no result from the bank builder, so its failures are seen through the text of the
// latest message box.
CString lastBoxText() {
    CString text;
    GetLastMessageBox(&text, nullptr, nullptr);
    return text;
}

// A folder that drive-rooted paths resolve against, with "\Fonts\" holding the Latin sheet and
// "\MyBin\" for the banks.
class RotationBankTest : public ::testing::Test {
protected:
    // The old base is saved before it is replaced. The bank is released because loading a language
    // that is already loaded reads no file, and a bank left by another test would hide what the
    // loader does.
    void SetUp() override {
        m_oldBase = GetPathBase();
        SetPathBase(m_dir.path("").GetString());
        std::filesystem::create_directories(utf8(m_dir.path("Fonts")));
        std::filesystem::create_directories(utf8(m_dir.path("MyBin")));
        CompareIDs.ReleaseRotationBank();
    }
    // GoogleTest runs this after a failed assertion or a skip in the test body too, so the next
    // test gets the old path base back in those cases as well.
    void TearDown() override {
        CompareIDs.ReleaseRotationBank();
        SetPathBase(m_oldBase.GetString());
    }
    // Each wide character is cut to one char, so the paths passed in must be plain ASCII.
    static std::string utf8(const CString& s) {
        std::string r;
        for (const wchar_t* w = s.GetString(); *w; ++w)
            r += char(*w);
        return r;
    }
    // False when the font is missing, the rendering fails or the file is not written. The builder
    // looks for the sheet under this exact name; without it, it reports that the image file cannot
    // be read.
    bool drawLatinSheet() {
        CImage sheet;
        if (!FontAvailable(kBoldFont) || !RenderText(latinSheetText().c_str(), kBoldFont, 40, sheet, 20))
            return false;
        return sheet.ExportFile(m_dir.path("Fonts/basicABC24_ForRot_Bold.bmp").GetString()) != 0;
    }
    // Success is judged by the bank file. The build also leaves the symbols in CompareIDs, where
    // the first test reads them without a load.
    bool buildLatin() {
        if (!drawLatinSheet())
            return false;
        CString version = L"2, 0, 1, 7";
        fnQuindle_Create_Rotation_Bank(version, 0);
        return m_dir.exists("MyBin/EngRotDB.bin");
    }
    ScratchDir m_dir;
    CString m_oldBase;
};

TEST_F(RotationBankTest, LatinSheetGivesTheAlphabetInOrder) {
    if (!buildLatin())
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    // Fatal on a mismatch, because the loops below index the bank by the alphabet's size.
    ASSERT_EQ(CompareIDs.m_nRot, kRotAlphabetSize);
    const char* alphabet = quindle::banks::RotationAlphabet(0).characters;
    for (int i = 0; i < kRotAlphabetSize; ++i) {
        SCOPED_TRACE(i);
        const ROT_SYMBOL_INFO& s = CompareIDs.m_rot[i];
        EXPECT_EQ(s.text[0], alphabet[i]);
        EXPECT_EQ(s.index, i);
        if (i) {
            EXPECT_GE(s.left, CompareIDs.m_rot[i - 1].left);
        }
        // At least one contour must exist before blocks[0] is read further down.
        ASSERT_GE(s.nContours, 1);
        // Holes: "0", "4", "6", "8", "9", "A", "B", "D", "O", "P", "Q", "R", "a", "b", "d", "e", "g", "o",
        // "p", "q" have one, "8" and "B" two.
        const bool twoHoles = alphabet[i] == '8' || alphabet[i] == 'B';
        // The outline and two holes make 3 contours. For the other characters only the minimum of
        // one is checked.
        if (twoHoles) {
            EXPECT_EQ(s.nContours, 3);
        }
        // Turning a contour by four quarters gives the direction function it started from; by two, the
        // function of a point-symmetric "O" stays close to itself.
        EXPECT_NE(std::memcmp(s.blocks[0].dir[0], s.blocks[0].dir[1], sizeof(float) * 64), 0);
    }

    // Written in kind 6587 and read back: the same symbols.
    std::vector<ROT_SYMBOL_INFO> built(CompareIDs.m_rot, CompareIDs.m_rot + kRotAlphabetSize);
    CString text;
    EXPECT_EQ(ReadRotFileVersion(0, text), 1);
    EXPECT_EQ(text, CString(L"2, 0, 1, 7"));
    // Without the release the load would find language 0 in place and return 0 without touching
    // the file. The comparison below uses the copy taken before this point.
    CompareIDs.ReleaseRotationBank();
    ASSERT_EQ(CompareIDs.LoadRotationBank(L"\\MyBin\\EngRotDB.bin", 0), 0);
    ASSERT_EQ(CompareIDs.m_nRot, kRotAlphabetSize);
    for (int i = 0; i < kRotAlphabetSize; ++i) {
        // The contour counts must agree first, as the memcmp reads as many blocks from the loaded
        // symbol as the built one holds.
        ASSERT_EQ(CompareIDs.m_rot[i].nContours, built[size_t(i)].nContours);
        EXPECT_EQ(std::memcmp(CompareIDs.m_rot[i].blocks.data(), built[size_t(i)].blocks.data(),
                              built[size_t(i)].blocks.size() * sizeof(ROT_FEATURE_BLOCK)),
                  0);
    }
    // Loading the loaded language again reads no file.
    m_dir.remove("MyBin/EngRotDB.bin");
    EXPECT_EQ(CompareIDs.LoadRotationBank(L"\\MyBin\\EngRotDB.bin", 0), 0);
    EXPECT_EQ(CompareIDs.m_nRot, kRotAlphabetSize);
}

// Walks the builder's failures in the order it meets them: a version of three numbers instead of
// four, then a good version without a sheet, then a readable sheet without a folder to write to.
TEST_F(RotationBankTest, BuilderFailures) {
    CString bad = L"1, 0, 0";
    fnQuindle_Create_Rotation_Bank(bad, 0);
    EXPECT_EQ(lastBoxText(), CString(L"File version error"));
    CString good = L"1, 0, 0, 0";
    fnQuindle_Create_Rotation_Bank(good, 0);
    // Only the 26 characters of the fixed prefix are compared; what follows them is left open.
    EXPECT_EQ(std::wcsncmp(lastBoxText().GetString(), L"Failed to read image file ", 26), 0);
    EXPECT_FALSE(m_dir.exists("MyBin/EngRotDB.bin"));
    if (!drawLatinSheet())
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    // With the folder gone the sheet can still be read, so the failure moves on to opening the
    // output file.
    std::filesystem::remove_all(utf8(m_dir.path("MyBin")));
    fnQuindle_Create_Rotation_Bank(good, 0);
    EXPECT_EQ(std::wcsncmp(lastBoxText().GetString(), L"Failed to open data file ", 25), 0);
}

TEST_F(RotationBankTest, LoaderKindsAndRefusals) {
    using namespace quindle::banks;
    const UINT16 version[4] = {3, 1, 4, 1};
    ROT_SYMBOL_INFO sym{};
    sym.text[0] = 'A';
    sym.nContours = 1;
    sym.blocks.resize(1);
    // Serializes count copies of the same one-contour symbol. The count is not limited here, which
    // is how the bank of 101 symbols comes about.
    const auto bank = [&](UINT16 kind, int count) {
        std::vector<ROT_SYMBOL_INFO> list(size_t(count), sym);
        return SerializeRotBank(kind, version, list.data(), count);
    };
    std::vector<uint8_t> elevenContours = bank(kRotBankKind, 1);
    // Byte 14 + 32 = 46 holds the contour count of the first symbol; 11 written over the 1 gives a
    // file that differs from a good one in this count alone.
    elevenContours[14 + 32] = 11;
    std::vector<uint8_t> otherKind = bank(kRotBankKind, 1);
    std::vector<uint8_t> cut = bank(kRotBankKind, 1);
    // 100 bytes end inside the first symbol, whose direction functions alone take 4 x 64 floats,
    // 1024 bytes.
    cut.resize(100);
    otherKind[0] = 0x42;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        int symbols; // after the call
    };
    const Case cases[] = {
        {"current", bank(kRotBankKind, 2), 0, 2},
        {"older without version", bank(kRotBankKindOld, 3), 0, 3},
        {"101 symbols", bank(kRotBankKind, 101), -2, 5},
        {"11 contours", elevenContours, -2, 5},
        {"another kind", otherKind, -2, 5},
        {"cut short", cut, -2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A loaded bank of another language that a refused file leaves in place.
        CompareIDs.ReleaseRotationBank();
        // Set after the release, which would otherwise clear them. Language 26 differs from the
        // requested 0, so the loader has to go to the file; a refusal must leave both 5 and 26 as
        // they are.
        CompareIDs.m_nRot = 5;
        CompareIDs.m_rotLanguage = 26;
        m_dir.write("MyBin/EngRotDB.bin", c.bytes);
        EXPECT_EQ(CompareIDs.LoadRotationBank(L"\\MyBin\\EngRotDB.bin", 0), c.result);
        EXPECT_EQ(CompareIDs.m_nRot, c.symbols);
        EXPECT_EQ(CompareIDs.m_rotLanguage, c.result == 0 ? 0 : 26);
    }
    // The older kind carries no version, so the reader answers 1, 0, 0, 0 and not the 3, 1, 4, 1
    // handed to the serializer.
    m_dir.write("MyBin/EngRotDB.bin", bank(kRotBankKindOld, 1));
    CString text;
    EXPECT_EQ(ReadRotFileVersion(0, text), 1);
    EXPECT_EQ(text, CString(L"1, 0, 0, 0"));
    m_dir.remove("MyBin/EngRotDB.bin");
    EXPECT_EQ(ReadRotFileVersion(0, text), 0);
    CompareIDs.ReleaseRotationBank();
    TraceLog log;
    // A missing file gives -1, apart from the -2 for a file whose content is refused.
    EXPECT_EQ(CompareIDs.LoadRotationBank(L"\\MyBin\\EngRotDB.bin", 0), -1);
    EXPECT_TRUE(log.has("Can not load RotDB file - ")) << log.text;
}

// ---- The vote on drawn spots

TEST(TextOrientationVoteTest, ResultRules) {
    struct Case {
        const char* name;
        float sums[4];
        int counts[4];
        int allowed[4];
        // A seed of -1 comes back unchanged, while 10 comes back as 0.1 when the two sums share
        // their first decimal.
        float spreadIn;
        int turn;
        // The value -2 is a marker: for such a case the test asks only that the spread lies above
        // 0.145.
        float spreadOut;
    };
    const Case cases[] = {
        {"clear turn 2", {0.1f, 0.1f, 3.0f, 0.1f}, {1, 1, 9, 1}, {1, 1, 1, 1}, 10.0f, 2, -2.0f},
        {"fewer than 5 votes", {0.0f, 0.0f, 3.0f, 0.0f}, {0, 0, 4, 0}, {1, 1, 1, 1}, 10.0f, 0, -2.0f},
        {"turn 2 not allowed", {0.1f, 1.0f, 3.0f, 0.1f}, {1, 3, 9, 1}, {1, 1, 0, 1}, 10.0f, 1, -2.0f},
        // Turn 0 and turn 3 share their first decimal.
        {"nothing allowed", {0.1f, 1.0f, 3.0f, 0.1f}, {1, 3, 9, 1}, {0, 0, 0, 0}, 10.0f, 0, 0.1f},
        {"0.41 and 0.43 agree", {0.41f, 0.43f, 0.16f, 0.0f}, {5, 5, 2, 0}, {1, 1, 1, 1}, 10.0f, 1, 0.1f},
        {"seed -1 leaves the spread",
         {0.41f, 0.43f, 0.16f, 0.0f},
         {5, 5, 2, 0},
         {1, 1, 1, 1},
         -1.0f,
         1,
         -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float sums[4];
        std::memcpy(sums, c.sums, sizeof(sums));
        float spread = c.spreadIn;
        EXPECT_EQ(CCompareIDs::orientationResult(sums, c.counts, c.allowed, &spread, 0.0), c.turn);
        if (c.spreadOut != -2.0f)
            EXPECT_FLOAT_EQ(spread, c.spreadOut);
        else
            EXPECT_GT(spread, 0.145f);
    }
}

// A bank of one symbol whose turn-1 function a drawn spot carries: the spot takes the symbol's
// character, score and turn; a "6" votes for turns 1 and 3 (count of 3 up by 2), an "O" does not vote,
// a spot five times wider than high is not looked at.
TEST(TextOrientationVoteTest, SpotVotes) {
    struct Case {
        const char* name;
        // Digits come first in the table, so "6" is row 6 and "O", the fifteenth capital, is row
        // 10 + 14 = 24.
        int symbol;   // row of the Latin table
        int width;    // of the spot's box
        bool matched; // the spot takes the character
        // Expected trace text, with the vote counts of turns 0 to 3 from left to right.
        const char* counts;
    };
    const Case cases[] = {
        {"six", 6, 20, true, "0000   0001 x 0000   0002   "},
        {"O", 24, 20, true, "0000 x 0000   0000   0000   "},
        {"too wide", 6, 100, false, "0000 x 0000   0000   0000   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = spot_fixtures::makeStore();
        store->ReInitializMem(100, 16);
        const int id = spot_fixtures::addRawSpot(*store, 0, 10, 10, std::vector<BYTE>(60, 130));
        SPOT_INFO& s = store->pSpots[0][id];
        s.Flags = SF_TRACED | SF_TURNS;
        // Edges are inclusive: width 20 gives columns 10 to 29 against rows 10 to 29, a square,
        // and width 100 gives columns 10 to 109, five times the height of 20.
        s.Left = 10, s.Right = UINT16(10 + c.width - 1), s.Top = 10, s.Bottom = 29;
        s.GradAv = 256.0f;
        for (int k = 0; k < 64; ++k)
            s.DirAngles[k] = float(5 * k);
        CCompareIDs bank(store.get());
        bank.m_nRot = 1;
        ROT_SYMBOL_INFO& sym = bank.m_rot[0];
        // The character is not stored in the symbol here; the spot gets the one the Latin table
        // has at this row.
        sym.index = c.symbol;
        sym.nContours = 1;
        sym.blocks.assign(1, ROT_FEATURE_BLOCK{});
        // Turn 1 lies 3 degrees from the spot's 5k at every k, which gives the score 1 - 3 / 180 =
        // 0.9833. Turn 0 is 7k, so it drifts 2k away, up to 126 degrees at k = 63.
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 64; ++k)
                sym.blocks[0].dir[t][k] = t == 1 ? float(5 * k) + 3.0f : float(90 * t + 7 * k);
        const int allowed[4] = {1, 1, 1, 1};
        TraceLog log;
        // The "6" brings 1 + 2 = 3 votes, under the 5 that a result needs, so the page stays at
        // turn 0 although the spot itself matched at turn 1.
        EXPECT_EQ(bank.FindTextOrientation(1, allowed, 0, nullptr), 0); // 3 votes at most
        EXPECT_TRUE(log.has(c.counts)) << log.text;
        const char* alphabet = quindle::banks::RotationAlphabet(0).characters;
        EXPECT_EQ(s.Kind, c.matched ? UINT16(alphabet[c.symbol]) : 0);
        if (c.matched) {
            EXPECT_NEAR(s.OcrScore, 1.0f - 3.0f / 180.0f, 1e-4f);
            // All turn bits were set before the call; the match keeps just the one for turn 1.
            EXPECT_EQ(s.Flags & SF_TURNS, 0x1000u);
        } else {
            EXPECT_EQ(s.Flags & SF_TURNS, SF_TURNS); // untouched
        }
    }
}

// ---- Real pages

class PageOrientationTest : public RotationBankTest {};

// A page that is not there comes back as a default image, which the callers recognise by a width
// under 2. Other depths are brought to 8 bits, which the page tests require.
CImage greyPage(const char* name) {
    CImage img;
    const std::string path = std::string(QUINDLE_SHARED_DATA_DIR) + "/pages/" + name;
    if (std::filesystem::exists(path)) {
        const std::wstring w(path.begin(), path.end());
        if (img.ImportFile(w.c_str()) && img.GetBitCount() != 8)
            img.ColorToGray();
    }
    return img;
}

TEST_F(PageOrientationTest, PagesTurnedGiveTheirTurn) {
    if (!buildLatin())
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    for (const char* name : {"phototest.tif", "phototest-rotated-R.png", "eurotext.tif"}) {
        SCOPED_TRACE(name);
        CImage page = greyPage(name);
        if (page.GetWidth() < 2)
            GTEST_SKIP() << "shared pages not present";
        ASSERT_EQ(page.GetBitCount(), 8);
        // For the page already standing at turn 1, k = 3 gives (3 + 1) % 4 = 0, so that copy is
        // upright.
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // Copied anew for each k, so the turns do not add up from one round to the next.
            CImage turned = page;
            turned.Rotate90ClockWise(k);
            int allowed[4] = {1, 1, 1, 1};
            omp_set_num_threads(1);
            TraceLog log;
            // With the seed -1 the image must keep its turn, since the second call is expected to
            // find the same turn in it.
            const int one = fnQuindle_FindOrientation(turned, allowed, -1.0f);
            // Copied out because the second call works in the same global store.
            const SPOT_INFO first = mainContours.pSpots[0][0];
            omp_set_num_threads(8);
            const int eight = fnQuindle_FindOrientation(turned, allowed, -1.0f);
            EXPECT_EQ(std::memcmp(&first, &mainContours.pSpots[0][0], sizeof(SPOT_INFO)), 0);
            EXPECT_EQ(one, eight);
            // The rotated page stands a quarter turn clockwise.
            EXPECT_EQ(one, std::strchr(name, '-') ? (k + 1) % 4 : k) << log.text;
        }
    }
}

TEST_F(PageOrientationTest, ExportsTurnUpright) {
    // An image of 1 bit is refused, with -1 by one call and 0 by the other. This needs no bank, so
    // it is checked before anything can skip.
    CImage oneBit(50, 40, 1);
    int allowed[4] = {1, 1, 1, 1};
    EXPECT_EQ(fnQuindle_FindOrientation(oneBit, allowed, 10.0f), -1);
    EXPECT_EQ(fnQuindle_CheckOrientation(oneBit, CString(), 10.0f), 0);
    if (!buildLatin())
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    CImage page = greyPage("phototest.tif");
    if (page.GetWidth() < 2)
        GTEST_SKIP() << "shared pages not present";
    const CImage upright = page;
    // An upright page answers 4 + (15 << 16) = 983044 and its pixels must stay as they were.
    EXPECT_EQ(fnQuindle_CheckOrientation(page, CString(), 10.0f), 4 + (15 << 16));
    EXPECT_EQ(std::memcmp(page.GetBits(), upright.GetBits(), size_t(page.GetHeight()) * page.GetSpan()), 0);
    CImage turned = page;
    turned.Rotate90ClockWise(1);
    // Called with the image alone, the function turns it upright as well as returning the turn it
    // found, unlike the calls with the seed -1 above.
    EXPECT_EQ(fnQuindle_FindOrientation(turned), 1);
    // The widths must agree before the bytes are compared, because the length is taken from the
    // upright page.
    ASSERT_EQ(turned.GetWidth(), upright.GetWidth());
    EXPECT_EQ(std::memcmp(turned.GetBits(), upright.GetBits(), size_t(page.GetHeight()) * page.GetSpan()), 0);
    m_dir.remove("MyBin/EngRotDB.bin");
}

} // namespace
