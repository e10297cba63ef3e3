// The binary file class: reads and writes what it is given, keeps positions, and fails to open what is not
// a file it may open.
#include "CSimpleFile.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test works in a folder of its own, since the tests run in parallel.
class CSimpleFileTest : public testing::Test {
protected:
    // mkdtemp creates the folder and writes its real name over the X characters, so pattern is
    // read only after the call. If it fails, the fatal check keeps the test body from running.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quindle_file_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    // The error code overload is used so that a failed removal does not throw out of the teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::wstring path(const std::string& name) const { return Utf8ToWide((m_dir / name).string()); }

    // Reads through the standard library and not through CSimpleFile, so an error in writing
    // cannot be hidden by a matching one in reading.
    std::string contents(const std::string& name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk when
    // the function returns.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }

    fs::path m_dir;
};

} // namespace

TEST_F(CSimpleFileTest, WrittenBytesReadBack) {
    std::vector<unsigned char> data(1000);
    // As 7 is odd, the low byte runs through all 256 values, zero and line ends included, so any
    // text translation or stop at a zero byte would show.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    {
        CSimpleFile f(path("a.bin").c_str(), "wb");
        ASSERT_TRUE(f.IsOpen());
        EXPECT_EQ(f.Write(data.data(), data.size()), data.size());
        // The length must count the bytes just written although the file is still open.
        EXPECT_EQ(f.GetLength(), 1000);
        EXPECT_EQ(f.Tell(), 1000);
        EXPECT_TRUE(f.Close());
        EXPECT_FALSE(f.IsOpen());
    }
    CSimpleFile f(path("a.bin").c_str(), L"rb");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetLength(), 1000);
    std::vector<unsigned char> back(1500);
    // Asking for more than is left gives the number of bytes actually read, and at the end of the
    // file that is 0.
    EXPECT_EQ(f.Read(back.data(), back.size()), 1000u);
    back.resize(1000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(f.Read(back.data(), 10), 0u);
    EXPECT_EQ(f.Write(data.data(), 10), 0u); // opened for reading only
}

TEST_F(CSimpleFileTest, DestructorClosesAndFlushes) {
    {
        CSimpleFile f(path("d.bin").c_str(), "wb");
        ASSERT_TRUE(f.IsOpen());
        f.Write("abc", 3);
    }
    EXPECT_EQ(contents("d.bin"), "abc");
    {
        // Append mode keeps the three bytes already there, so the length is 3 + 2 = 5.
        CSimpleFile f(path("d.bin").c_str(), "ab");
        ASSERT_TRUE(f.IsOpen());
        f.Write("de", 2);
        EXPECT_EQ(f.GetLength(), 5);
    }
    EXPECT_EQ(contents("d.bin"), "abcde");
}

TEST_F(CSimpleFileTest, UpdateModeSwitchesBetweenReadingAndWriting) {
    write("u.bin", "ABCDEFGH");
    {
        CSimpleFile f(path("u.bin").c_str(), "r+b");
        ASSERT_TRUE(f.IsOpen());
        char two[3] = {};
        ASSERT_EQ(f.Read(two, 2), 2u);
        EXPECT_STREQ(two, "AB");
        // C streams need a positioning call between reading and writing on the same stream. The
        // test makes none, so the class has to take care of it: the read covers bytes 0 and 1, the
        // write 2 and 3, the next read 4 and 5, and the position ends at 6.
        EXPECT_EQ(f.Write("xy", 2), 2u);
        ASSERT_EQ(f.Read(two, 2), 2u);
        EXPECT_STREQ(two, "EF");
        EXPECT_EQ(f.Tell(), 6);
    }
    EXPECT_EQ(contents("u.bin"), "ABxyEFGH");
}

TEST_F(CSimpleFileTest, SeekTellAndLength) {
    write("s.bin", "0123456789");
    CSimpleFile f(path("s.bin").c_str(), "rb");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.Seek(3));
    EXPECT_EQ(f.Tell(), 3);
    EXPECT_EQ(f.GetLength(), 10);
    EXPECT_EQ(f.Tell(), 3); // the length leaves the position where it was
    char c = 0;
    EXPECT_EQ(f.Read(&c, 1), 1u);
    EXPECT_EQ(c, '3');
    // One before the end of ten bytes is offset 9. Reading that byte moves to 10, and going back 4
    // from there gives 6.
    EXPECT_TRUE(f.Seek(-1, SEEK_END));
    EXPECT_EQ(f.Read(&c, 1), 1u);
    EXPECT_EQ(c, '9');
    EXPECT_TRUE(f.Seek(-4, SEEK_CUR));
    EXPECT_EQ(f.Tell(), 6);
    // A target before the start and an unknown origin are both refused, and neither may move the
    // position.
    EXPECT_FALSE(f.Seek(-20, SEEK_SET));
    EXPECT_FALSE(f.Seek(0, 12345));
    EXPECT_EQ(f.Tell(), 6);
}

TEST_F(CSimpleFileTest, WhatCannotBeOpenedStaysClosed) {
    // The file exists, so the cases with a bad mode can fail only because of the mode.
    write("exists.bin", "x");
    // The C library on Linux can open a folder for reading and fails only at the first read, so a
    // successful open call alone does not prove that the path is a file.
    fs::create_directory(m_dir / "folder");
    const struct {
        const char* name;
        std::wstring path;
        const char* mode;
    } cases[] = {
        {"missing file", path("none.bin"), "rb"},
        {"missing folder", path("no/such/x.bin"), "wb"},
        {"a folder", path("folder"), "rb"},
        {"a folder for update", path("folder"), "r+b"},
        {"empty mode", path("exists.bin"), ""},
        {"null mode", path("exists.bin"), nullptr},
        {"text mode", path("exists.bin"), "rt"},
        {"unknown letter", path("exists.bin"), "x"},
        {"extra letters", path("exists.bin"), "rbx"},
        {"two kinds", path("exists.bin"), "rw"},
        {"empty path", L"", "rb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleFile f(c.path.c_str(), c.mode);
        // On a closed object the other calls must still be harmless: transfers give 0, positions
        // and lengths -1.
        EXPECT_FALSE(f.IsOpen());
        char buf[4];
        EXPECT_EQ(f.Read(buf, 4), 0u);
        EXPECT_EQ(f.Write(buf, 4), 0u);
        EXPECT_EQ(f.Tell(), -1);
        EXPECT_EQ(f.GetLength(), -1);
        EXPECT_FALSE(f.Seek(0));
        EXPECT_EQ(f.GetStream(), nullptr);
    }
    EXPECT_FALSE(fs::exists(m_dir / "no")); // no folder is made on the way
    CSimpleFile nullPath(nullptr, "rb");
    EXPECT_FALSE(nullPath.IsOpen());
    // A refused mode must be rejected before the file is touched; a truncated file would be empty
    // here.
    EXPECT_EQ(contents("exists.bin"), "x");
}

TEST_F(CSimpleFileTest, ModesAndWideNames) {
    // The plus sign may stand before or after the b. The last round leaves m.bin behind, which is
    // opened for reading further down.
    for (const char* mode : {"w", "wb", "w+", "w+b", "wb+"}) {
        SCOPED_TRACE(mode);
        CSimpleFile f(path("m.bin").c_str(), mode);
        EXPECT_TRUE(f.IsOpen());
    }
    // A name outside ASCII lands on disk in UTF-8.
    const std::wstring name = path("") + L"\u05D3\u05D5\u05D7.bin";
    {
        CSimpleFile f(name.c_str(), "wb");
        ASSERT_TRUE(f.IsOpen());
        EXPECT_NE(f.GetStream(), nullptr);
    }
    EXPECT_TRUE(fs::exists(m_dir / "\xD7\x93\xD7\x95\xD7\x97.bin"));

    CSimpleFile f;
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Open(path("m.bin").c_str(), "rb"));
    EXPECT_FALSE(f.Open(path("none.bin").c_str(), "rb")); // the first file is closed on the way
    EXPECT_FALSE(f.IsOpen());
    // Closing an object that has no open file counts as success.
    EXPECT_TRUE(f.Close());
}
