/*
 * Checks the path of an Israeli address from the city list to the corrected field: list bytes are
 * parsed into cities with their streets, a line is split into street, house and city, names are
 * matched by letter position, and the fixer puts the listed names back into the text. The first
 * three tests call the parsing, splitting and matching functions directly. The last three go
 * through a CIsraelFixer and a DataFolder, where a registered list is copied in scrambled form to
 * libdr5.lib. In those, the order of registering a list and correcting the first field decides
 * whether the list is used.
 */
#include "correction/CityStreets.h"

#include "CImage.h"
#include "correction/CIsraelFixer.h"
#include "correction/IsraeliText.h"
#include "support/IsraeliDataWriters.h"
#include "support/TraceLog.h"

#include <gtest/gtest.h>

using namespace israeli_data;

namespace {

// Cities and streets in reading order.
const std::wstring kTelAviv = L"\x05EA\x05DC-\x05D0\x05D1\x05D9\x05D1"; // תל-אביב
const std::wstring kHaifa = L"\x05D7\x05D9\x05E4\x05D4";                // חיפה
const std::wstring kHerzl = L"\x05D4\x05E8\x05E6\x05DC";                // הרצל
const std::wstring kAllenby = L"\x05D0\x05DC\x05E0\x05D1\x05D9";        // אלנבי
const std::wstring kCarmel = L"\x05D4\x05DB\x05E8\x05DE\x05DC";         // הכרמל

// Two cities with two streets each. Herzl stands under both cities, and the last line is Haifa
// with Herzl, so losing that line leaves Haifa with Carmel alone.
std::vector<std::wstring> sampleLines() {
    return {kTelAviv + L"," + kHerzl, kTelAviv + L"," + kAllenby, kHaifa + L"," + kCarmel,
            kHaifa + L"," + kHerzl};
}

// Cuts the bytes into blocks of 1024, the last one shorter when the size is no multiple: 1500
// bytes give blocks of 1024 and 476. Empty input gives no block at all.
std::vector<CityStreets> parse(const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t at = 0; at < bytes.size(); at += 1024)
        blocks.emplace_back(bytes.begin() + long(at),
                            bytes.begin() + long(std::min(bytes.size(), at + 1024)));
    std::vector<CityStreets> list;
    ParseCityList(blocks, list);
    return list;
}

// A field as the fixer takes it: text in visual order, one record per character, and the count.
// The records are sized by kIsraeliFieldRecords and not by the text, because a correction can
// lengthen the text; the visual string must fit in them as well.
struct Field {
    CString text;
    std::vector<OCR_RES> res = std::vector<OCR_RES>(kIsraeliFieldRecords);
    int n = 0;
    explicit Field(const std::wstring& visual) : text(visual.c_str()), n(int(visual.size())) {
        for (int i = 0; i < n; ++i)
            res[size_t(i)] = OCR_RES{
                static_cast<uint16_t>(visual[size_t(i)]), 0.9f, int16_t(10 * i), 0, int16_t(10 * i + 8), 20};
    }
};

// Turns a word from reading order into visual order. The tests reverse each word by itself and
// leave the house number as it stands, so a field holds the city on the left and the street on the
// right.
CString rev(const std::wstring& s) {
    return ReverseText(CString(s.c_str()));
}

// Corrects the field in place under the name "Address" with an empty image. In these tests false
// means the address was rebuilt from the list, true that its names were left as read.
bool fixAddress(CIsraelFixer& fixer, Field& f) {
    CImage image;
    return fixer.FixIsrael_Results(0, image, L"Address", L"", f.text, f.res.data(), f.n, 0);
}

} // namespace

TEST(CityStreetsTest, ListDecodingAndGrouping) {
    {
        SCOPED_TRACE("grouped in file order; the last city keeps all its streets");
        const auto list = parse(listBytes(sampleLines()));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_STREQ(list[0].city.GetString(), kTelAviv.c_str());
        ASSERT_EQ(list[0].streets.size(), 2u);
        EXPECT_STREQ(list[0].streets[1].GetString(), kAllenby.c_str());
        EXPECT_STREQ(list[1].city.GetString(), kHaifa.c_str());
        EXPECT_EQ(list[1].streets.size(), 2u);
    }
    {
        SCOPED_TRACE("a last line without CR is lost; its city stays from the earlier lines");
        const auto list = parse(listBytes(sampleLines(), ListStyle{false, false, false}));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].streets.size(), 1u);
    }
    {
        SCOPED_TRACE("U+FFFF ends the data of its block; a line carries over into the next block");
        const auto first = listBytes({kTelAviv + L"," + kHerzl});
        // The second block ends right after the comma, so the city arrives in one block and its
        // street in the next; the parser has to keep the unfinished line between them.
        auto open = utf16(kHaifa + L",");
        auto rest = utf16(kCarmel + L"\r\n");
        const auto bytes = blocksEndedByFFFF({first, open, rest});
        // Three parts, each filled up to 1024 bytes, so parse() cuts exactly at the borders of the
        // parts.
        ASSERT_EQ(bytes.size(), 3072u);
        // Were the filler after U+FFFF read, it would stand inside the street of the second city.
        const auto list = parse(bytes);
        ASSERT_EQ(list.size(), 2u);
        ASSERT_EQ(list[1].streets.size(), 1u);
        EXPECT_STREQ(list[1].streets[0].GetString(), kCarmel.c_str());
    }
    CString city, street;
    // The first comma splits; later ones stay in the street.
    SplitAtComma(L"\x05D0,\x05D1,\x05D2", city, street);
    EXPECT_STREQ(city.GetString(), L"\x05D0");
    EXPECT_STREQ(street.GetString(), L"\x05D1,\x05D2");
    // Both strings still hold the values of the call above, so this also shows that they are
    // emptied when there is no comma.
    SplitAtComma(L"no comma", city, street);
    EXPECT_TRUE(city.IsEmpty() && street.IsEmpty());
}

TEST(CityStreetsTest, AddressSplit) {
    // The lines are in reading order: street, house, city. Without digits the last space separates
    // street from city, so a street of two words stays whole. In the Jaffa case the digits 91 at
    // the end come back as the last two letters of the city, and the house number is still 3.
    struct Case {
        const char* name;
        std::wstring line, city, street, house;
    } cases[] = {
        {"street, number, city", kHerzl + L" 21 " + kHaifa, kHaifa, kHerzl, L"21"},
        {"number with a letter suffix", kHerzl + L" 12\x05D0 " + kHaifa, kHaifa, kHerzl, L"12\x05D0"},
        {"no digits, one space", kHerzl + L" " + kHaifa, kHaifa, kHerzl, L""},
        {"no digits, two spaces", L"\x05D3\x05E8\x05DA " + kHerzl + L" " + kHaifa, kHaifa,
         L"\x05D3\x05E8\x05DA " + kHerzl, L""},
        {"no space at all", kHerzl + kHaifa, L"", L"", L""},
        {"Jaffa in Tel Aviv",
         kHerzl + L" 3 " + kTelAviv +
             L"-\x05D9"
             L"91",
         kTelAviv + L"-\x05D9\x05E4\x05D5", kHerzl, L"3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString city, street, house;
        SplitIsraeliAddress(c.line.c_str(), city, street, house);
        EXPECT_STREQ(city.GetString(), c.city.c_str());
        EXPECT_STREQ(street.GetString(), c.street.c_str());
        EXPECT_STREQ(house.GetString(), c.house.c_str());
    }
}

TEST(CityStreetsTest, FindCityTiesGoToTheLaterRecord) {
    std::vector<CityStreets> list(3);
    list[0].city = L"\x05D0\x05D1\x05D2X";
    list[1].city = L"\x05D0\x05D1\x05D2Y";
    list[2].city = L"\x05D7\x05D9\x05E4\x05D4";
    // Three letters agree with record 0 and with record 1, so the count is 3 for both and the
    // later index wins.
    EXPECT_EQ(FindCity(list, L"\x05D0\x05D1\x05D2", 30), 1);
    EXPECT_EQ(FindCity(list, L"\x05D7\x05D9\x05E4\x05D4", 30), 2);
    EXPECT_EQ(FindCity(list, L"zzzz", 30), -1);
    // Positions 0, 1 and 3 agree, position 2 does not, and the two letters beyond the shorter
    // string do not count.
    EXPECT_EQ(SamePositionCount(L"abcd", L"abxdzz"), 3);
    const std::vector<CString> streets{CString(kHerzl.c_str()), CString(kCarmel.c_str())};
    // Four positions agree with Carmel and one, the first letter, with Herzl.
    EXPECT_EQ(FindStreet(streets, L"\x05D4\x05DB\x05E8\x05DE", 30), 1);
}

TEST(CityStreetsTest, RegisteredListIsCopiedScrambledAndRebuildsTheAddress) {
    DataFolder folder;
    folder.registerCityList(listBytes(sampleLines()));
    CIsraelFixer fixer;
    EXPECT_STREQ(fixer.CityListPath().GetString(), folder.path("libdr5.lib").GetString());

    // Visual order of "הרצל 12 חיפה" with the city misread (one letter) and the street missing one.
    const std::wstring readCity = L"\x05D7\x05D9\x05E4\x05D7";
    // In reading order both misread names still agree with their list entry in three positions:
    // the city differs in its fourth letter and the street lacks its fourth.
    const std::wstring readStreet = L"\x05D4\x05E8\x05E6";
    Field f(std::wstring(rev(readCity)) + L" 12 " + std::wstring(rev(readStreet)));
    EXPECT_FALSE(fixAddress(fixer, f));
    EXPECT_STREQ(f.text.GetString(), (rev(kHaifa) + L" 12 " + rev(kHerzl)).GetString());
    // The street gains a letter, so the count must grow with the text from 11 to 12.
    EXPECT_EQ(f.n, f.text.GetLength());
    ASSERT_EQ(fixer.CityList().size(), 2u);

    // The copy beside the library is the list scrambled.
    const auto source = folder.read("cities.txt");
    const auto copy = folder.read("libdr5.lib");
    ASSERT_EQ(copy.size(), source.size());
    EXPECT_NE(copy, source);

    {
        SCOPED_TRACE("no space changes nothing");
        Field g(std::wstring(rev(kHaifa)) + std::wstring(rev(kHerzl)));
        // A field left as read still comes back with a carriage return at its end, unlike the
        // rebuilt one above.
        const CString before = g.text + L"\r";
        EXPECT_TRUE(fixAddress(fixer, g));
        EXPECT_STREQ(g.text.GetString(), before.GetString());
    }
    {
        SCOPED_TRACE("an unknown city changes nothing");
        // The city is the left part in visual order; its letter occurs in neither listed city, so
        // no position can agree.
        Field g(L"\x05E6\x05E6\x05E6\x05E6 5 " + std::wstring(rev(kHerzl)));
        EXPECT_TRUE(fixAddress(fixer, g));
    }
}

TEST(CityStreetsTest, WithoutRegistryTheExistingFileIsReadAndAMissingFileIsRetried) {
    DataFolder folder;
    TraceLog log;
    CIsraelFixer fixer;
    Field f(std::wstring(rev(kHaifa)) + L" 12 " + std::wstring(rev(kHerzl)));
    EXPECT_TRUE(fixAddress(fixer, f));
    EXPECT_TRUE(log.has("Failed to open libdr5!"));
    // The failed load leaves the list empty, which is what lets the next field try again.
    EXPECT_TRUE(fixer.CityList().empty());

    // The file appears (written by the copy of an earlier process): the next field reads it, with no
    // registry value set.
    folder.write("src.txt", listBytes(sampleLines()));
    // The fixer reads the scrambled form, so the plain list goes through CopyScrambled and is not
    // written to libdr5.lib directly.
    ASSERT_TRUE(CopyScrambled(folder.path("src.txt"), folder.path("libdr5.lib")));
    Field g(std::wstring(rev(L"\x05D7\x05D9\x05E4\x05D7")) + L" 12 " +
            std::wstring(rev(L"\x05D4\x05E8\x05E6")));
    EXPECT_FALSE(fixAddress(fixer, g));
    EXPECT_EQ(fixer.CityList().size(), 2u);

    // A registered list is offered once per process: registered after the list was loaded, it is not
    // copied.
    folder.registerCityList(listBytes({kHaifa + L"," + kCarmel}), "other.txt");
    // This address stands in both lists, so the answer of the call tells nothing and is not
    // checked. The size does: two cities are the first list, other.txt has one.
    Field h(std::wstring(rev(kHaifa)) + L" 4 " + std::wstring(rev(kCarmel)));
    fixAddress(fixer, h);
    EXPECT_EQ(fixer.CityList().size(), 2u);
}

TEST(CityStreetsTest, UnreadableRegisteredFileIsNotCopiedAndTheCopyIsOfferedOnce) {
    DataFolder folder;
    SetSettingValue(HKEY_LOCAL_MACHINE, kIsraeliSourcesKey, L"CityStreetsFname",
                    folder.path("missing.txt").GetString());
    TraceLog log;
    CIsraelFixer fixer;
    Field f(std::wstring(rev(kHaifa)) + L" 12 " + std::wstring(rev(kHerzl)));
    EXPECT_TRUE(fixAddress(fixer, f));
    // The unreadable source ends the copy before the target is opened: no trace of a failed
    // creation and no file left behind.
    EXPECT_FALSE(log.has("Failed to created"));
    EXPECT_FALSE(folder.exists("libdr5.lib"));
    // Now the file is there, but the copy was offered already.
    folder.registerCityList(listBytes(sampleLines()), "missing.txt");
    // The failed attempt used up the offer, so the readable list now under the same name is not
    // picked up.
    EXPECT_TRUE(fixAddress(fixer, f));
    EXPECT_FALSE(folder.exists("libdr5.lib"));
}
