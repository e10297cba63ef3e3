#include "correction/Quindle_IDNumberDBAccess.h"

#include "correction/CScramble.h"
#include "support/IsraeliDataWriters.h"
#include "support/TraceLog.h"

#include <gtest/gtest.h>

using namespace israeli_data;

namespace {

struct Found {
    bool ok = false;
    CString name1, name2;
    uint16_t year = 0;
    uint8_t day = 0, month = 0;
};

Found lookUp(const Quindle_IDNumberDBAccess& db, const wchar_t* id) {
    Found f;
    f.ok = db.Lookup(id, f.name1, f.name2, f.year, f.day, f.month);
    return f;
}

std::vector<uint8_t> unscrambled(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> out(file.size());
    for (size_t i = 0; i < file.size(); ++i)
        out[i] = UnscrambleByte(file[i]);
    return out;
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace

TEST(IDNumberDatabaseTest, AlphabetHoldsFortyFiveCharactersOnce) {
    const CString alphabet(kIsraeliNameAlphabet);
    ASSERT_EQ(alphabet.GetLength(), 45);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(alphabet.Find(alphabet[i]), i) << i;
    DataFolder folder;
    Quindle_IDNumberDBAccess db;
    EXPECT_TRUE(db.IsInAlphabet(L""));
    EXPECT_TRUE(db.IsInAlphabet(L"\x05D0\x05EA (\x05D1)-'\".,09"));
    EXPECT_FALSE(db.IsInAlphabet(L"\x05D0x"));
    const std::vector<uint8_t> code = db.EncodeName(L"\x05D0\x05EA 9");
    EXPECT_EQ(code, (std::vector<uint8_t>{1, 27, 28, 38, 0}));
}

TEST(IDNumberDatabaseTest, HeaderOnlyCsvGivesAnEightByteFileWithoutHits) {
    DataFolder folder;
    folder.registerIdCsv(csvBytes({}));
    Quindle_IDNumberDBAccess db;
    EXPECT_TRUE(db.IsLoaded());
    const auto file = unscrambled(folder.read("libdr6.lib"));
    EXPECT_EQ(file, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(lookUp(db, L"0").ok);
    EXPECT_FALSE(lookUp(db, L"123456782").ok);
    EXPECT_FALSE(folder.exists("tempFile"));
}

TEST(IDNumberDatabaseTest, RecordLayoutAndNameChecks) {
    DataFolder folder;
    const std::wstring three = L"\x05D0\x05D1\x05D2", five = L"\x05D3\x05D4\x05D5\x05D6\x05D7";
    folder.registerIdCsv(csvBytes({{L"300", three, five, L"5/4/1975"},
                                   {L"200", L"bad", L"worse", L"1/1/1950"},
                                   {L"100", five, three, L"1960"},
                                   {L"400", three, L"\x05D0x", L"2/2/1944"},
                                   {L"500", L"", three, L"07/12"}}));
    TraceLog log;
    Quindle_IDNumberDBAccess db;
    EXPECT_TRUE(log.has("NameErrorCnt:3 "));
    const auto file = unscrambled(folder.read("libdr6.lib"));
    // Three records: 8 + 4 + 24 bytes of header and pairs, then records of 14, 14 and 9 bytes.
    ASSERT_EQ(file.size(), 8u + 4 + 24 + 14 + 14 + 9);
    EXPECT_EQ(u32At(file, 0), 24u);
    EXPECT_EQ(u32At(file, 4), 1u);
    EXPECT_EQ(u32At(file, 8), 100u);
    EXPECT_EQ(u32At(file, 12), 100u);
    EXPECT_EQ(u32At(file, 16), 0u);
    EXPECT_EQ(u32At(file, 20), 300u);
    EXPECT_EQ(u32At(file, 24), 14u);
    EXPECT_EQ(u32At(file, 28), 500u);
    EXPECT_EQ(u32At(file, 32), 28u);

    Found f = lookUp(db, L"300");
    ASSERT_TRUE(f.ok);
    EXPECT_STREQ(f.name1.GetString(), three.c_str());
    EXPECT_STREQ(f.name2.GetString(), five.c_str());
    EXPECT_EQ(f.year, 1975);
    EXPECT_EQ(f.day, 5);
    EXPECT_EQ(f.month, 4);
    f = lookUp(db, L"100");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.year, 1960);
    EXPECT_EQ(f.day, 0);
    EXPECT_EQ(f.month, 0);
    f = lookUp(db, L"500abc");
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.name1.IsEmpty());
    EXPECT_EQ(f.year, 12);
    EXPECT_EQ(f.month, 7);
    EXPECT_FALSE(lookUp(db, L"200").ok);
    EXPECT_FALSE(lookUp(db, L"400").ok);
    EXPECT_FALSE(lookUp(db, L"99").ok);         // below the first block's first ID
    EXPECT_FALSE(lookUp(db, L"501").ok);        // above the last pair
    EXPECT_FALSE(lookUp(db, L"4294967596").ok); // would wrap to 300
}

TEST(IDNumberDatabaseTest, BlocksOf1024Pairs) {
    for (int n : {1024, 1025}) {
        SCOPED_TRACE(n);
        DataFolder folder;
        const auto generated = generatedRecords(n - 1);
        auto records = generated;
        // The CSV need not be sorted; the largest ID is the n-th record and is found like every other.
        std::swap(records.front(), records.back());
        records.push_back({L"2147483647", L"\x05D0\x05D1", L"\x05D2", L"1/1/1999"});
        records.push_back({L"2147483648", L"\x05D0\x05D1", L"\x05D2", L"1/1/1999"}); // does not fit: dropped
        folder.registerIdCsv(csvBytes(records));
        Quindle_IDNumberDBAccess db;
        ASSERT_TRUE(db.IsLoaded());
        EXPECT_EQ(db.TableBytes(), uint32_t(8 * n));
        EXPECT_EQ(db.BlockCount(), n > 1024 ? 2u : 1u);
        for (int i : {0, 1, 511, n - 2}) {
            const CsvRecord& r = generated[size_t(i)];
            Found f = lookUp(db, r.id.c_str());
            ASSERT_TRUE(f.ok) << i;
            EXPECT_STREQ(f.name1.GetString(), r.name1.c_str());
            EXPECT_STREQ(f.name2.GetString(), r.name2.c_str());
        }
        Found last = lookUp(db, L"2147483647");
        ASSERT_TRUE(last.ok);
        EXPECT_STREQ(last.name1.GetString(), L"\x05D0\x05D1");
        EXPECT_EQ(last.year, 1999);
        EXPECT_FALSE(lookUp(db, L"2147483648").ok);
        EXPECT_FALSE(lookUp(db, L"100000001").ok);
    }
}

TEST(IDNumberDatabaseTest, DamagedFilesEndEveryLookup) {
    DataFolder folder;
    folder.registerIdCsv(csvBytes(generatedRecords(40)));
    { Quindle_IDNumberDBAccess built; }
    DataFolder::clearSources();
    const auto good = folder.read("libdr6.lib");
    {
        Quindle_IDNumberDBAccess db;
        ASSERT_TRUE(db.IsLoaded());
        EXPECT_TRUE(lookUp(db, L"100000273").ok); // record 39
    }
    {
        SCOPED_TRACE("records area cut short: lookups end, names end at the end of the file");
        auto cut = good;
        cut.resize(good.size() - 20);
        folder.write("libdr6.lib", cut);
        Quindle_IDNumberDBAccess db;
        ASSERT_TRUE(db.IsLoaded());
        for (int i = 0; i < 40; ++i)
            lookUp(db, std::to_wstring(100000000 + 7 * i).c_str());
        EXPECT_TRUE(lookUp(db, L"100000000").ok);
    }
    {
        SCOPED_TRACE("a table longer than the file is refused before anything is allocated");
        auto big = unscrambled(good);
        big[0] = 0xF8;
        big[1] = 0xFF;
        big[2] = 0xFF;
        big[3] = 0x7F;
        big[4] = 0xFF;
        big[5] = 0xFF;
        big[6] = 0x0F;
        for (auto& b : big)
            b = ScrambleByte(b);
        folder.write("libdr6.lib", big);
        Quindle_IDNumberDBAccess db;
        EXPECT_FALSE(db.IsLoaded());
        EXPECT_FALSE(lookUp(db, L"100000000").ok);
    }
    {
        SCOPED_TRACE("a file shorter than its header");
        folder.write("libdr6.lib", std::vector<uint8_t>(good.begin(), good.begin() + 10));
        Quindle_IDNumberDBAccess db;
        EXPECT_FALSE(db.IsLoaded());
    }
    {
        SCOPED_TRACE("a name byte outside the alphabet makes the record not found");
        auto bad = unscrambled(good);
        const size_t records = 8 + 4 + 40 * 8;
        bad[records] = 46;
        for (auto& b : bad)
            b = ScrambleByte(b);
        folder.write("libdr6.lib", bad);
        Quindle_IDNumberDBAccess db;
        ASSERT_TRUE(db.IsLoaded());
        EXPECT_FALSE(lookUp(db, L"100000000").ok);
        EXPECT_TRUE(lookUp(db, L"100000007").ok);
    }
    {
        SCOPED_TRACE("no file at all");
        folder.remove("libdr6.lib");
        Quindle_IDNumberDBAccess db;
        EXPECT_FALSE(db.IsLoaded());
        EXPECT_FALSE(lookUp(db, L"100000000").ok);
    }
}

TEST(IDNumberDatabaseTest, AFailedRebuildKeepsTheDatabaseThatWasThere) {
    DataFolder folder;
    folder.registerIdCsv(csvBytes(generatedRecords(5)));
    { Quindle_IDNumberDBAccess built; }
    const auto before = folder.read("libdr6.lib");
    // "tempFile" taken by a folder: neither the records nor the scrambled copy can be written.
    std::filesystem::create_directory(folder.path("tempFile").ToUtf8());
    folder.registerIdCsv(csvBytes(generatedRecords(9)));
    Quindle_IDNumberDBAccess db;
    EXPECT_EQ(folder.read("libdr6.lib"), before);
    ASSERT_TRUE(db.IsLoaded());
    EXPECT_TRUE(lookUp(db, L"100000028").ok);
    EXPECT_FALSE(lookUp(db, L"100000035").ok);
}

TEST(IDNumberDatabaseTest, CsvLineFields) {
    struct Case {
        const wchar_t* line;
        int32_t id;
        const wchar_t *name1, *name2;
        int day, month, year;
    } cases[] = {
        {L"12,\x05D0,\x05D1,3/4/1975", 12, L"\x05D0", L"\x05D1", 3, 4, 1975},
        {L"12x,\x05D0,\x05D1,1975", 12, L"\x05D0", L"\x05D1", 0, 0, 1975},
        {L"x,\x05D0,\x05D1,4/1975", 0, L"\x05D0", L"\x05D1", 0, 4, 1975},
        {L"7,\x05D0", 7, L"", L"", 0, 0, 0},
        {L"7,\x05D0,\x05D1", 7, L"\x05D0", L"", 0, 0, 0},
        {L"99", 0, L"", L"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        IDRecord r;
        ASSERT_TRUE(ParseIDCsvLine(c.line, r));
        EXPECT_EQ(r.id, c.id);
        EXPECT_STREQ(r.name1.GetString(), c.name1);
        EXPECT_STREQ(r.name2.GetString(), c.name2);
        EXPECT_EQ(r.day, c.day);
        EXPECT_EQ(r.month, c.month);
        EXPECT_EQ(r.year, c.year);
    }
    IDRecord r;
    EXPECT_FALSE(ParseIDCsvLine(L"99999999999,\x05D0,\x05D1,1/1/1970", r));
}
