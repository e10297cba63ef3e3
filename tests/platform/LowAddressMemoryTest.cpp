// Blocks below 4 GiB for 32-bit address fields, and the file and graphics-object calls of the engines.
#include "LowAddressMemory.h"

#include "CString.h"
#include "GdiObject.h"
#include "WinFiles.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>

namespace {

// Checks the 32-bit address round trip: address32() is turned back into a pointer and must give
// the block's own data. The later tests in the file check the results of the file and object
// calls, including null and repeated use.
TEST(LowAddressMemoryTest, BlocksLieBelow4GiBAndAreZeroed) {
    LowAddressBlock a(51200);
    ASSERT_NE(a.data(), nullptr);
    EXPECT_EQ(a.size(), 51200u);
    const uintptr_t end = reinterpret_cast<uintptr_t>(a.data()) + a.size();
    // The end is exclusive, so it may equal 2^32: the last byte is then at 0xFFFFFFFF, which still
    // fits a 32-bit field.
    EXPECT_LE(end, uintptr_t(1) << 32);
    EXPECT_EQ(PointerFromAddress32(a.address32()), a.data());
    // One byte in every 4096 is sampled: offsets 0 to 49152, 13 reads for 51200 bytes.
    for (size_t i = 0; i < a.size(); i += 4096)
        EXPECT_EQ(a.data()[i], 0);

    LowAddressBlock moved = std::move(a);
    // A move leaves the source with null data and address 0, so the block has one owner.
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.address32(), 0u);
    EXPECT_NE(moved.data(), nullptr);
    EXPECT_EQ(LowAddressBlock(0).data(), nullptr);
}

TEST(LowAddressMemoryTest, WideTextCopyIsTerminated) {
    const LowAddressBlock t = LowAddressWideText(L"C:\\engines");
    ASSERT_NE(t.data(), nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(PointerFromAddress32(t.address32())), L"C:\\engines");
    // Null text still gives a block holding just a terminator, so its address can be read as a
    // string.
    const LowAddressBlock empty = LowAddressWideText(nullptr);
    ASSERT_NE(empty.data(), nullptr);
    EXPECT_EQ(std::wcslen(reinterpret_cast<const wchar_t*>(empty.data())), 0u);
}

TEST(WinFilesTest, DeleteFileRemovesFilesOnly) {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string file = (dir / "quindle_delete_me.txt").string();
    std::ofstream(file) << "x";
    EXPECT_TRUE(DeleteFileW(CString(file.c_str()).GetString()));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(DeleteFileW(CString(file.c_str()).GetString()));
    // The directory exists, so this failure comes from its kind and not from a missing path.
    EXPECT_FALSE(DeleteFileW(CString(dir.string().c_str()).GetString()));
    EXPECT_FALSE(DeleteFileW(nullptr));
    int object = 0;
    EXPECT_TRUE(DeleteObject(&object));
    EXPECT_FALSE(DeleteObject(nullptr));
}

} // namespace
