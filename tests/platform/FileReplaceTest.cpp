// Whole-file writes through a temporary file beside the target: a write that runs out of room or fails
// its check leaves the file that was there and nothing else, a replaced file keeps its mode, a link
// keeps pointing at the replaced file, and a device is written as it is and never removed.
#include "FileReplace.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quindle_replace_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(m_path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string m_path;
};

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool replace(const std::string& path, const std::string& text,
             const std::function<bool(const std::string&)>& check = {}) {
    return quindle::ReplaceFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), check);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(FileReplaceTest, AFailedWriteOrCheckLeavesTheFileThatWasThereAndNothingElse) {
    Folder dir;
    const std::string target = dir.file("card.bmp");
    writeText(target, "the card as it was");
    {
        // Out of room half-way through.
        ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(replace(target, std::string(5000, 'x')));
    }
    EXPECT_EQ(readText(target), "the card as it was");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"card.bmp"});

    // A check that refuses what was written: it saw the new bytes, the target never did.
    std::string seen;
    EXPECT_FALSE(replace(target, "new bytes", [&](const std::string& temporary) {
        seen = readText(temporary);
        return false;
    }));
    EXPECT_EQ(seen, "new bytes");
    EXPECT_EQ(readText(target), "the card as it was");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"card.bmp"});

    // Nothing is made where no file was, on any failure.
    {
        ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(replace(dir.file("new.bmp"), std::string(5000, 'x')));
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"card.bmp"});
    EXPECT_TRUE(replace(target, "the new card", [](const std::string&) { return true; }));
    EXPECT_EQ(readText(target), "the new card");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"card.bmp"});
}

TEST(FileReplaceTest, AReplacedFileKeepsItsModeAndALinkItsTarget) {
    Folder dir;
    const std::string target = dir.file("Cards.dat");
    writeText(target, "old");
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_EQ(readText(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);

    // A new file takes the mode the umask gives.
    const mode_t mask = umask(022);
    ASSERT_TRUE(replace(dir.file("fresh.dat"), "fresh"));
    umask(mask);
    EXPECT_EQ(modeOf(dir.file("fresh.dat")), 0644u);

    const std::string link = dir.file("current.dat");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(replace(link, "through the link"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(target), "through the link");
}

TEST(FileReplaceTest, ADeviceIsWrittenAsItIsAndNeverRemoved) {
    Folder dir;
    const struct {
        const char* name;
        const char* device;
        bool written;
    } cases[] = {{"a device that takes the bytes", "/dev/null", true},
                 {"a device that is full", "/dev/full", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fs::exists(c.device))
            continue;
        EXPECT_EQ(replace(c.device, "bytes"), c.written);
        EXPECT_TRUE(fs::is_character_file(c.device));
        // Named through a link (an export path such as "out.bmp"): the link stays too.
        const std::string link = dir.file("out.bmp");
        fs::remove(link);
        ASSERT_EQ(symlink(c.device, link.c_str()), 0);
        EXPECT_EQ(replace(link, "bytes"), c.written);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_character_file(c.device));
        EXPECT_EQ(dir.names(), std::vector<std::string>{"out.bmp"});
    }
    EXPECT_FALSE(replace(dir.file(""), "a folder"));
}
