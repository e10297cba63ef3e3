// The settings store read through the registry reader: defaults for what is missing, values a host set or
// loaded from its settings file.
#include "CRegKeyMFC.h"

#include "TextCodec.h"
#include "Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const wchar_t* const kKey = L"SOFTWARE\\Belmarst\\Pelrune";

// Reads one value through a fresh reader. The output starts as "stale", so a read that leaves it
// untouched cannot pass for a default, and "<default>" tells a missing value from an empty one.
// The result of read is dropped; tests that need it call read themselves.
CString readValue(HKEY hive, const wchar_t* key, const wchar_t* name, const wchar_t* def = L"<default>") {
    CRegKeyMFC reg(hive, key);
    CString out(L"stale");
    reg.read(name, def, out);
    return out;
}

// Each test starts and ends with an empty store and has a temporary folder of its own.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // The store is reached through free functions and not through an object of the test, so
        // values left by an earlier test would otherwise answer this one's reads.
        ClearSettings();
        std::string pattern = (fs::temp_directory_path() / "quindle_settings_XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern holds
        // the real folder name only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        ClearSettings();
        std::error_code ec;
        // With the error code, a folder that cannot be removed does not throw out of TearDown.
        fs::remove_all(m_dir, ec);
    }

    // Writes the bytes as given and returns the wide path that LoadSettingsFile takes. The stream
    // is a temporary, closed at the end of its statement, so the file is complete before a caller
    // loads it.
    std::wstring writeFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return Utf8ToWide((m_dir / name).string());
    }

    fs::path m_dir;
};

} // namespace

TEST_F(SettingsTest, MissingKeyOrValueGivesTheDefault) {
    CRegKeyMFC reg(HKEY_LOCAL_MACHINE, kKey);
    CString out(L"stale");
    // A miss returns false but still overwrites the output with the default; a null default gives
    // an empty string.
    EXPECT_FALSE(reg.read(L"CityStreetsFname", L"", out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(reg.read(L"CityStreetsFname", nullptr, out));
    EXPECT_TRUE(out.IsEmpty());

    // With one value stored, the reads below each differ from it in the name, the key or the hive,
    // and each must miss.
    ASSERT_TRUE(SetSettingValue(HKEY_LOCAL_MACHINE, kKey, L"IDDBName", L"/data/ids.csv"));
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kKey, L"CityStreetsFname"), L"<default>");          // other value
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Belmarst", L"IDDBName"), L"<default>"); // parent key
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kKey, L"IDDBName"), L"<default>");                   // other hive
    EXPECT_EQ(readValue(nullptr, kKey, L"IDDBName"), L"<default>");                             // no hive
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, nullptr, L"IDDBName"), L"<default>");
}

// Keys and value names match without regard to case; backslashes at the ends of a key are ignored
// and doubled ones count as one.
TEST_F(SettingsTest, SetValueIsReadAsTheRegistryWouldMatchIt) {
    ASSERT_TRUE(SetSettingValue(HKEY_LOCAL_MACHINE, kKey, L"CityStreetsFname", L"C:\\Lists\\Cities.txt"));
    const struct {
        const char* name;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {"as set", kKey, L"CityStreetsFname"},
        {"other case", L"software\\BELMARST\\pelrune", L"cITYsTREETSfNAME"},
        {"backslashes at the ends and doubled", L"\\SOFTWARE\\\\Belmarst\\Pelrune\\", L"CityStreetsFname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, c.key, c.value), L"C:\\Lists\\Cities.txt");
    }

    // A reader opened before the value changes sees the change.
    CRegKeyMFC reg(HKEY_LOCAL_MACHINE, kKey);
    // The name differs in case from the one set above, so this must replace that value and not add
    // a second.
    ASSERT_TRUE(SetSettingValue(HKEY_LOCAL_MACHINE, kKey, L"cityStreetsFname", L"/srv/cities.txt"));
    CString out;
    EXPECT_TRUE(reg.read(L"CityStreetsFname", L"", out));
    EXPECT_EQ(out, L"/srv/cities.txt");

    ASSERT_TRUE(SetSettingValue(HKEY_LOCAL_MACHINE, kKey, L"CityStreetsFname", nullptr)); // removes
    EXPECT_FALSE(reg.read(L"CityStreetsFname", L"none", out));
    EXPECT_EQ(out, L"none");

    EXPECT_FALSE(SetSettingValue(reinterpret_cast<HKEY>(uintptr_t{0x80000003u}), kKey, L"X", L"1"));
    EXPECT_FALSE(SetSettingValue(HKEY_LOCAL_MACHINE, nullptr, L"X", L"1"));

    // A null value name sets the key's default value, which is read back under the empty name.
    ASSERT_TRUE(SetSettingValue(HKEY_CURRENT_USER, kKey, nullptr, L"default value"));
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kKey, L""), L"default value");
    ClearSettings();
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kKey, L""), L"<default>");
}

TEST_F(SettingsTest, SettingsFileFillsTheStore) {
    const std::string text =
        "\xEF\xBB\xBF# Israeli data sources\r\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Belmarst\\Pelrune\\CityStreetsFname=/srv/old.txt\r\n"
        "\r\n"
        "   ; indented comment\n"
        "hklm\\SOFTWARE\\Belmarst\\Pelrune\\CityStreetsFname = /srv/\xD7\xA2\xD7\xA8.txt  \n"
        "HKCU\\Software\\Quindle\\Mode=a=b\n"
        "HKLM\\RootValue=top\n"
        "no equals sign here\n"
        "HKEY_CLASSES_ROOT\\Something\\Name=1\n"
        "HKLM=no key\n"
        "HKLM\\SOFTWARE\\Belmarst\\Pelrune\\IDDBName=/srv/ids.csv";
    const QuindleTraceSink previous = SetTraceSink(nullptr, nullptr);
    // Counts accepted lines, not distinct values: CityStreetsFname twice, Mode, RootValue and
    // IDDBName make 5, though only four values result. The last line counts without a line end.
    EXPECT_EQ(LoadSettingsFile(writeFile("settings.txt", text).c_str()), 5);
    SetTraceSink(previous, nullptr);

    // The later line wins over /srv/old.txt. Its short hive name is accepted, the spaces around
    // the equals sign and at the end are dropped, and the UTF-8 bytes D7 A2 D7 A8 become U+05E2
    // U+05E8.
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kKey, L"CityStreetsFname"), L"/srv/\u05E2\u05E8.txt");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kKey, L"IDDBName"), L"/srv/ids.csv");
    // The line is split at its first equals sign, so the value keeps the second.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, L"Software\\Quindle", L"Mode"), L"a=b");
    // With no key between hive and name, the value is stored under the empty key.
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, L"", L"RootValue"), L"top");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, L"Something", L"Name"), L"<default>");

    // A second file adds to the store and replaces what it names again.
    EXPECT_EQ(LoadSettingsFile(
                  writeFile("more.txt", "HKLM\\SOFTWARE\\Belmarst\\Pelrune\\IDDBName=/new.csv\n").c_str()),
              1);
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kKey, L"IDDBName"), L"/new.csv");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, L"Software\\Quindle", L"Mode"), L"a=b");
}

TEST_F(SettingsTest, UnreadableSettingsFilesAreRefused) {
    EXPECT_EQ(LoadSettingsFile(Utf8ToWide((m_dir / "missing.txt").string()).c_str()), -1);
    EXPECT_EQ(LoadSettingsFile(Utf8ToWide(m_dir.string()).c_str()), -1); // a folder
    EXPECT_EQ(LoadSettingsFile(nullptr), -1);
    // One byte over the limit. If it were read, the text would be a single comment line and give
    // 0, so -1 shows that the size was refused.
    std::string big(static_cast<size_t>(kMaxSettingsFileBytes) + 1, '#');
    EXPECT_EQ(LoadSettingsFile(writeFile("big.txt", big).c_str()), -1);
    // An empty file is readable and merely holds no settings, hence 0 and not -1.
    EXPECT_EQ(LoadSettingsFile(writeFile("empty.txt", "").c_str()), 0);
}
