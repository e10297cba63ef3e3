// LoadLibraryW and its companions over dlopen: literal file names, the folders a bare name is looked for
// in, entry points, and the library's own folder.
#include "DynamicLibrary.h"

#include "AppDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kEngines = QUINDLE_ENGINES_DIR;

TEST(DynamicLibraryTest, NameWithAFolderLoadsThatFile) {
    // Backslashes are separators; the ".dll" name is taken literally.
    const CString path = CString((kEngines + "\\RTK.dll").c_str());
    HMODULE m = LoadLibraryW(path.GetString());
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "RTKClientCreate"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetProcAddress(m, nullptr), nullptr);
    // The same file again is the same module, released once per load.
    HMODULE again = LoadLibraryExW(path.GetString(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(again, m);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(DynamicLibraryTest, BareNameIsFoundBesideTheProgramNotInTheCurrentFolder) {
    // The stand-ins are copied beside the test program.
    HMODULE m = LoadLibraryW(L"limngr32.dll");
    ASSERT_NE(m, nullptr);
    FreeLibrary(m);

    // A library planted in the current folder under a bare name is not loaded.
    std::string scratch = (fs::temp_directory_path() / "quindle_dl_XXXXXX").string();
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    fs::copy_file(kEngines + "/RTK.dll", scratch + "/Planted.dll");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch);
    EXPECT_EQ(LoadLibraryW(L"Planted.dll"), nullptr);
    HMODULE direct = LoadLibraryW(L"./Planted.dll");
    EXPECT_NE(direct, nullptr) << "a name with a folder is loaded as given";
    FreeLibrary(direct);
    fs::current_path(previous);
    fs::remove_all(scratch);
}

TEST(DynamicLibraryTest, BadArgumentsLoadNothing) {
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryW(L""), nullptr);
    EXPECT_EQ(LoadLibraryW(L"/nonexistent/RTK.dll"), nullptr);
    // A flag beyond the search-order ones, or a file handle, is refused.
    EXPECT_EQ(LoadLibraryExW((CString((kEngines + "/RTK.dll").c_str())).GetString(), nullptr, 0x2), nullptr);
    int handle = 0;
    EXPECT_EQ(LoadLibraryExW(L"RTK.dll", &handle, 0), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "RTKClientCreate"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(DynamicLibraryTest, ModuleFolderIsTheFolderOfTheLibraryCode) {
    // The tests link the library's objects into the test program.
    EXPECT_EQ(std::wstring(GetModuleFolder().GetString()), std::wstring(GetApplicationDir().GetString()));
}

} // namespace
