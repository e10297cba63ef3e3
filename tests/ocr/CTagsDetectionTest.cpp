// The tags bank: built from the drawn sheet of marks (22 records at most, nested contours joining the
// mark around them), written and reloaded, the loading rules (an identifier loads once, the application
// directory as fallback) and the files the loader refuses.
#include "ocr/CTagsDetection.h"

#include "QuindleSimpleOcr.h"
#include "contours/TraceCapture.h"
#include "ocr/SheetFolder.h"
#include "tools/sheets/FontSheets.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes v over four bytes already in b, lowest byte first, with no bounds check, so at + 4 must
// not pass the end. setU32(b, 10, 101) leaves 101, 0, 0, 0 at bytes 10 to 13.
void setU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bank of records made by hand: record k named "R<k>" with k % 3 spots.
std::vector<uint8_t> handBank(int records) {
    CTagsDetection bank;
    for (int k = 0; k < records; ++k) {
        TAGS_RECORD r;
        r.name[0] = L'R';
        // The digit wraps after ten records, so records 2 and 12 are both named "R2"; number still
        // tells them apart.
        r.name[1] = static_cast<wchar_t>(L'0' + k % 10);
        r.number = k;
        r.left = k, r.right = k + 5, r.top = 2, r.bottom = 9;
        // Spot counts run 0, 1, 2 and repeat, so handBank(3) holds records of different lengths
        // and three spots in all.
        for (int s = 0; s < k % 3; ++s) {
            TAGS_SPOT spot;
            spot.left = k + s;
            spot.length = 40u + static_cast<uint32_t>(s);
            spot.descriptor[0] = static_cast<uint8_t>(k);
            r.spots.push_back(spot);
        }
        bank.m_records.push_back(r);
    }
    return bank.SerializeBank();
}

class TagsBankTest : public ::testing::Test {
protected:
    // CreateBank writes TagsDB.bin into MyBin and gives 0 when the folder is gone, so it has to
    // exist before build runs.
    void SetUp() override { m_folder.makeFolder("MyBin"); }
    // Exports the sheet and hands back CreateBank's own result, 1 for a bank built and 0 for a
    // failure. Each call writes the sheet again, even if a test has removed it.
    int build(const CImage& sheet, const wchar_t* version = L"1, 2, 3, 4") {
        // The bank's sheet lies in "\Fonts\", capitalised, unlike the font sheets.
        m_folder.makeFolder("Fonts");
        EXPECT_TRUE(sheet.ExportFile(m_folder.path("Fonts/LatinTags.bmp")));
        CString v(version);
        return m_bank.CreateBank(v);
    }
    SheetFolder m_folder;
    CTagsDetection m_bank;
};

} // namespace

TEST_F(TagsBankTest, TwentyFiveMarksGiveTwentyTwoRecordsFromTheLeft) {
    CImage sheet;
    ocr_sheets::MakeTagsSheet(25, sheet, false);
    TraceCapture trace;
    ASSERT_EQ(build(sheet), 1);
    ASSERT_EQ(m_bank.Records().size(), 22u);
    for (int k = 0; k < 22; ++k) {
        SCOPED_TRACE(k);
        const TAGS_RECORD& r = m_bank.Records()[size_t(k)];
        EXPECT_EQ(std::wstring(r.name), std::wstring(1, static_cast<wchar_t>(L'A' + k)));
        EXPECT_EQ(r.number, k);
        // Mark k is drawn round column 40 + 40 k; the three rightmost are left out.
        EXPECT_LT(std::abs((r.left + r.right) / 2 - (40 + 40 * k)), 4);
        // A ring is one record of its two edges, the nested mark one of three (ring and dot).
        const size_t spots = k % 6 == 3 ? 2u : k % 6 == 5 ? 3u : 1u;
        EXPECT_EQ(r.spots.size(), spots);
        EXPECT_EQ(r.spots[0].left, r.left);
        EXPECT_GT(r.spots[0].length, 10u);
    }
    EXPECT_TRUE(trace.contains("CreateTagsFile "));
    EXPECT_TRUE(trace.contains("Add V ("));
    // 22 records run from A to V, so W would be the first mark over the limit.
    EXPECT_FALSE(trace.contains("Add W"));

    const std::vector<uint8_t> bytes = m_folder.read("MyBin/TagsDB.bin");
    EXPECT_EQ(bytes, m_bank.SerializeBank());
    // A second bank does the loading, so what it holds can only come from the file, not from the
    // build.
    CTagsDetection loaded;
    ASSERT_EQ(loaded.LoadBank(m_folder.path("MyBin/TagsDB.bin"), 5), 0);
    EXPECT_EQ(loaded.SerializeBank(), bytes);
    EXPECT_EQ(loaded.m_version[0], 1);
    EXPECT_EQ(loaded.m_version[3], 4);
}

TEST_F(TagsBankTest, ANestedMarkJoinsTheMarkAroundIt) {
    CImage sheet;
    ocr_sheets::MakeTagsSheet(7, sheet, true);
    ASSERT_EQ(build(sheet), 1);
    // acute, grave, caron, ring, dot, nested, and the two dots of the last mark as two records.
    ASSERT_EQ(m_bank.Records().size(), 8u);
    const TAGS_RECORD& nested = m_bank.Records()[5];
    ASSERT_EQ(nested.spots.size(), 3u);
    for (size_t s = 1; s < 3; ++s) {
        EXPECT_GE(nested.spots[s].left, nested.left);
        EXPECT_LE(nested.spots[s].right, nested.right);
    }
    // The two dots lie side by side, neither around the other, so they stay separate records, in
    // order from the left and with no shared column.
    EXPECT_LT(m_bank.Records()[6].right, m_bank.Records()[7].left);
}

TEST_F(TagsBankTest, BuilderFailuresAreShownAndGiveZero) {
    CImage sheet;
    ocr_sheets::MakeTagsSheet(3, sheet);
    TraceCapture trace;
    EXPECT_EQ(build(sheet, L"1, 2, 3"), 0);
    EXPECT_TRUE(trace.contains("File version error"));
    // build makes only the Fonts folder again, so MyBin stays missing and the failure comes from
    // opening the output.
    std::filesystem::remove_all(std::filesystem::path(m_folder.path("MyBin").ToUtf8()));
    EXPECT_EQ(build(sheet), 0);
    EXPECT_TRUE(trace.contains("Failed to open data file "));
    std::filesystem::remove(std::filesystem::path(m_folder.path("Fonts/LatinTags.bmp").ToUtf8()));
    CString v(L"1, 0, 0, 0");
    // CreateBank is called directly because build would export the removed sheet again.
    EXPECT_EQ(m_bank.CreateBank(v), 0);
    EXPECT_TRUE(trace.contains("Failed to read image file "));
}

TEST_F(TagsBankTest, LoadedOnceThenLaterPathsAreNotRead) {
    m_folder.write("a.bin", handBank(3));
    m_folder.write("b.bin", handBank(5));
    ASSERT_EQ(m_bank.LoadBank(m_folder.path("a.bin"), 0), 0);
    // Capture starts after the first load, so the empty text checked below speaks for the second
    // call alone.
    TraceCapture trace;
    EXPECT_EQ(m_bank.LoadBank(m_folder.path("b.bin"), 0), 0);
    EXPECT_EQ(m_bank.Records().size(), 3u);
    EXPECT_EQ(trace.text(), "");
    EXPECT_EQ(m_bank.LoadBank(m_folder.path("b.bin"), 1), 0);
    // A new identifier replaces the records instead of adding to them: 5, not 3 + 5.
    EXPECT_EQ(m_bank.Records().size(), 5u);
}

TEST_F(TagsBankTest, AnEmptyPathLoadsFromTheDirectoryCurrentAtLoad) {
    m_folder.write("TagsDB.bin", handBank(4));
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof(previous)));
    ASSERT_EQ(chdir(m_folder.path("").ToUtf8().c_str()), 0);
    TraceCapture trace;
    // The constructor takes the application directory from the current one, so it must run between
    // the two chdir calls. The working directory belongs to the whole process and is restored
    // before any load.
    CTagsDetection atLoad;
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(trace.contains("\n\nApplication Directory = "));
    EXPECT_EQ(atLoad.LoadBank(L"", 0), 0);
    EXPECT_EQ(atLoad.Records().size(), 4u);
    // A path that cannot be opened falls back to it too.
    CTagsDetection again;
    // This bank was constructed after the working directory was restored, so it needs the other
    // bank's directory copied in to find TagsDB.bin.
    std::wcsncpy(again.m_appDir, atLoad.m_appDir, CTagsDetection::kDirChars);
    EXPECT_EQ(again.LoadBank(m_folder.path("none.bin"), 0), 0);
    EXPECT_EQ(again.Records().size(), 4u);
}

TEST_F(TagsBankTest, RefusedFilesKeepTheRecordsHeldBefore) {
    const std::vector<uint8_t> good = handBank(3);
    // Record 1 holds one spot: its header starts at 14 + 48, its spot count at + 36.
    const size_t secondCount = 14 + 48 + 36;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<Case> cases;
    auto with = [&](const char* name, std::vector<uint8_t> b, int result) {
        cases.push_back({name, b, result});
    };
    {
        std::vector<uint8_t> b = good;
        b[0] = 0x18;
        with("wrong magic", b, -2);
    }
    with(
        "101 records",
        [&] {
            // The condition holds, so this is a full bank of 100 records whose count is then
            // raised to 101; the same bank with its true count loads below.
            std::vector<uint8_t> b = handBank(101 > 100 ? 100 : 0);
            setU32(b, 10, 101);
            return b;
        }(),
        -3);
    for (uint32_t count : {11u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> b = good;
        setU32(b, secondCount, count);
        with(count == 11 ? "11 spots" : "-1 spots", b, -3);
    }
    with("one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), -3);
    // The first 14 bytes are the whole head, still announcing three records; the 9 bytes of the
    // next case end before the count at byte 10.
    with("records promised, none there", std::vector<uint8_t>(good.begin(), good.begin() + 14), -3);
    with("cut in the head", std::vector<uint8_t>(good.begin(), good.begin() + 9), -3);
    with("100 records", handBank(100), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.write("bank.bin", c.bytes);
        // A new bank for each case has no identifier loaded yet; a shared one would skip reading
        // after a success with 0.
        CTagsDetection bank;
        bank.m_records.resize(2);
        // The Z marks the old content: it must survive a refusal, while a good load must replace
        // both old records.
        bank.m_records[1].name[0] = L'Z';
        TraceCapture trace;
        ASSERT_EQ(bank.LoadBank(m_folder.path("bank.bin"), 0), c.result);
        if (c.result == 0) {
            EXPECT_EQ(bank.SerializeBank(), c.bytes);
            EXPECT_EQ(bank.LoadedId(), 0);
        } else {
            ASSERT_EQ(bank.Records().size(), 2u);
            EXPECT_EQ(bank.Records()[1].name[0], L'Z');
            // A refused file does not claim the identifier, so a later load with 0 still reads its
            // file.
            EXPECT_EQ(bank.LoadedId(), -1);
        }
        if (c.result == -2) {
            EXPECT_TRUE(trace.contains("The requested file is not an Tags database file\n"));
        }
    }
}

TEST_F(TagsBankTest, LongPathsAreRefusedAndLongNamesCut) {
    m_folder.write("TagsDB.bin", handBank(2));
    // kPathChars characters leave no room for a closing zero in a buffer of that size.
    const std::wstring longPath(CTagsDetection::kPathChars, L'a');
    TraceCapture trace;
    EXPECT_EQ(m_bank.LoadBank(longPath.c_str(), 0), -1);
    EXPECT_TRUE(trace.contains("Can not load TagsDB file - "));
    // The TagsDB.bin written above lies in the test folder, which is not this bank's application
    // directory, so the fallback finds nothing.
    EXPECT_EQ(m_bank.LoadBank(m_folder.path("missing.bin"), 0), -1) << "no bank in the application directory";

    std::vector<uint8_t> b = handBank(1);
    const wchar_t* name = L"ABCDEF";
    // Names are stored as two-byte units from byte 14. Six letters fill bytes 14 to 25 with no
    // closing zero, and the loader keeps five.
    for (int i = 0; i < 6; ++i) {
        b[14 + 2 * size_t(i)] = uint8_t(name[i]);
        b[15 + 2 * size_t(i)] = 0;
    }
    m_folder.write("named.bin", b);
    ASSERT_EQ(m_bank.LoadBank(m_folder.path("named.bin"), 0), 0);
    EXPECT_EQ(std::wstring(m_bank.Records()[0].name), L"ABCDE");
}

TEST(TagsBankExportTest, TheSettingIsStoredAndTheExportedLoaderUsesIdZero) {
    CString path(L"\\Elsewhere\\Tags.bin");
    fnQuindle_Set_TagsBank_FullName(path);
    EXPECT_EQ(g_tagsBankPath, path);
    // The path is a global that outlives this test, so it is not left pointing at the made-up
    // folder.
    CString back(L"\\MyBin\\TagsDB.bin");
    fnQuindle_Set_TagsBank_FullName(back);
    // Comparing with the identifier held before, not with -1, also works if the shared bank was
    // loaded earlier in the process.
    const int before = g_tagsDetection.LoadedId();
    fnQuindle_Load_Tags_Bank(L"/nonexistent/TagsDB.bin");
    EXPECT_EQ(g_tagsDetection.LoadedId(), before);
}
