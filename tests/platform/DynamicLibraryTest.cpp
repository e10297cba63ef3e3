// LoadLibraryW and its companions over dlopen: the system loader, literal file names, the folders a bare
// name is looked for in, entry points, and the library's own folder.
#include "DynamicLibrary.h"

#include "AppDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const std::string kEngines = QUINDLE_ENGINES_DIR;

// The file of the loaded maths library, found from one of its functions.
std::string mathsLibraryFile() {
    double (*fn)(double) = &::cos;
    void* address = nullptr;
    std::memcpy(&address, &fn, sizeof(address));
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

} // namespace

TEST(DynamicLibraryTest, LoadsResolvesAndReleases) {
    HMODULE m = LoadLibraryW(L"libm.so.6");
    ASSERT_NE(m, nullptr);
    auto cosine = GetProcAddressAs<double (*)(double)>(m, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(m, "no_such_entry_anywhere"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));

    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryW(L""), nullptr);
    EXPECT_EQ(LoadLibraryW(L"NoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(DynamicLibraryTest, TheCurrentDirectoryIsNotSearched) {
    const std::string source = mathsLibraryFile();
    ASSERT_FALSE(source.empty());
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quindle_dynlib_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(source, dir / "Planted.dll",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    HMODULE bare = LoadLibraryW(L"Planted.dll");
    std::filesystem::current_path(before);
    EXPECT_EQ(bare, nullptr);
    // Named with its folder, the same file loads.
    HMODULE named = LoadLibraryW((dir / "Planted.dll").wstring().c_str());
    EXPECT_NE(named, nullptr);
    EXPECT_TRUE(FreeLibrary(named));
    std::filesystem::remove_all(dir);
}

TEST(DynamicLibraryTest, NameWithAFolderLoadsThatFile) {
    // Backslashes are separators; the ".dll" name is taken literally.
    const CString path = CString((kEngines + "\\RTK.dll").c_str());
    HMODULE m = LoadLibraryW(path.GetString());
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "RTKClientCreate"), nullptr);
    EXPECT_EQ(GetProcAddress(m, nullptr), nullptr);
    // The same file again is the same module, released once per load.
    HMODULE again = LoadLibraryExW(path.GetString(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(again, m);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(m));
    // A flag beyond the search-order ones, or a file handle, is refused.
    EXPECT_EQ(LoadLibraryExW(path.GetString(), nullptr, 0x2), nullptr);
    int handle = 0;
    EXPECT_EQ(LoadLibraryExW(path.GetString(), &handle, 0), nullptr);
    EXPECT_EQ(LoadLibraryW(L"/nonexistent/RTK.dll"), nullptr);
}

TEST(DynamicLibraryTest, BareNameIsFoundBesideTheProgram) {
    // The stand-ins are copied beside the test program, which links the library's code.
    HMODULE m = LoadLibraryW(L"limngr32.dll");
    ASSERT_NE(m, nullptr);
    FreeLibrary(m);
    EXPECT_EQ(std::wstring(GetModuleFolder().GetString()), std::wstring(GetApplicationDir().GetString()));
}

TEST(DynamicLibraryTest, EntryPointsResolvedByNameWithTheRequiredOnes) {
    HMODULE m = LoadLibraryW(CString((kEngines + "/RTK.dll").c_str()).GetString());
    ASSERT_NE(m, nullptr);
    const char* const names[] = {"RTKClientCreate", "NoSuchEntry", "RTKPageREPageGet"};
    FARPROC entries[3] = {};
    const char* missing = nullptr;
    const int present[] = {0, 2};
    EXPECT_TRUE(ResolveEntryPoints(m, names, 3, entries, present, 2, &missing));
    EXPECT_NE(entries[0], nullptr);
    EXPECT_EQ(entries[1], nullptr);
    EXPECT_EQ(missing, nullptr);
    const int all[] = {0, 1, 2};
    EXPECT_FALSE(ResolveEntryPoints(m, names, 3, entries, all, 3, &missing));
    EXPECT_STREQ(missing, "NoSuchEntry");
    FreeLibrary(m);
}
