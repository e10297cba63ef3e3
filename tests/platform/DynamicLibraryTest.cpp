#include "DynamicLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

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
