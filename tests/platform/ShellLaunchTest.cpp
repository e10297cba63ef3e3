// Programs started without waiting: the working folder, arguments without a shell, and the reason of a
// failed start in Windows terms.
#include "ShellLaunch.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ShellLaunchTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X characters in place, so the pattern holds the real folder name
    // afterwards and each test gets its own folder.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quindle_launch_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    // The error_code overload keeps a failed clean-up from throwing out of the fixture.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // The temporary stream closes at the end of its statement, so the content is written out
    // before the permissions change. A script still open for writing could not be executed.
    std::string file(const std::string& name, const std::string& content, fs::perms perms) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << content;
        fs::permissions(path, perms);
        return path;
    }
    // Polls up to 500 times with 10 ms between tries, about 5 seconds, then gives up without
    // failing the test.
    static void reap(pid_t pid) {
        for (int i = 0; i < 500 && !ReapLaunched(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string m_dir;
};

} // namespace

TEST_F(ShellLaunchTest, ABareNameRunsFromItsFolderThereWithItsParametersAsArguments) {
    // The program writes its folder and its arguments; a ';' in a parameter reaches it as a character.
    file("report.sh", "#!/bin/sh\npwd > where.txt\nprintf '%s|' \"$@\" > args.txt\n", fs::perms::owner_all);
    // The parameters are split at blanks only: "one two;rm three" becomes the three arguments one,
    // two;rm and three.
    const LaunchResult r = ShellLaunch("report.sh", "one two;rm three", m_dir);
    ASSERT_TRUE(r.started) << r.error;
    // The launch returns before the script has run. The script writes where.txt first, so text in
    // args.txt means that the folder is already recorded.
    ASSERT_TRUE(WaitForFileText(m_dir + "/args.txt", "|", 5000));
    // Waiting for the exit before reading lets the script finish both files.
    reap(r.pid);
    // The expected folder has its symbolic links resolved, as the temporary folder may itself be
    // reached through one.
    EXPECT_EQ(ReadWholeFile(m_dir + "/where.txt"), fs::canonical(m_dir).string() + "\n");
    EXPECT_EQ(ReadWholeFile(m_dir + "/args.txt"), "one|two;rm|three|");
}

TEST_F(ShellLaunchTest, AFailedStartGivesTheReasonOfItsError) {
    // This file lacks the execute bit, while the next one has it but holds no program, so
    // permission and format failures are told apart.
    file("text.txt", "not a program\n", fs::perms::owner_read | fs::perms::owner_write);
    file("noformat.exe", "\x01\x02\x03garbage", fs::perms::owner_all);
    // A missing last component gives ERROR_FILE_NOT_FOUND. A missing folder gives
    // ERROR_PATH_NOT_FOUND, whether it comes from the folder argument or from the name itself.
    struct Case {
        const char* name;
        std::string file;
        std::string folder;
        DWORD error;
    } cases[] = {
        {"missing file", "Drumvale32.exe", m_dir, ERROR_FILE_NOT_FOUND},
        {"missing folder", "Drumvale32.exe", m_dir + "/gone", ERROR_PATH_NOT_FOUND},
        {"missing folder on the way", "gone/Drumvale32.exe", m_dir, ERROR_PATH_NOT_FOUND},
        {"not executable", "text.txt", m_dir, ERROR_ACCESS_DENIED},
        {"no program format", "noformat.exe", m_dir, ERROR_NO_ASSOCIATION},
        // Without a folder a bare name is looked for nowhere (not along the search path).
        {"bare name without folder", "sh", "", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchResult r = ShellLaunch(c.file, "", c.folder);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.error, c.error);
        // A program that started against expectation is still collected, so it does not stay
        // behind as a zombie.
        if (r.started)
            reap(r.pid);
    }
}
