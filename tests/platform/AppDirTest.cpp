// The folder of the running executable.
#include "AppDir.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(AppDirTest, FolderOfTheTestBinaryEndingInSeparator) {
    const CString dir = GetApplicationDir();
    ASSERT_FALSE(dir.IsEmpty());
    EXPECT_EQ(dir.Right(1), L"/");
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(dir.ToUtf8(), exe.parent_path().string() + "/");
    EXPECT_TRUE(std::filesystem::exists(dir.ToUtf8() + exe.filename().string()));
}
