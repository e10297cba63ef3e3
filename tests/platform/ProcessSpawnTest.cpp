// Programs started with an argument array: arguments arrive unjoined, the exit code comes back, and a
// program that cannot run is reported as not started.
#include "ProcessSpawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(ProcessSpawnTest, ArgumentsArriveOneEachAndUnjoined) {
    const std::string out = (std::filesystem::temp_directory_path() / "quindle_spawn_args.txt").string() +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    const std::vector<std::string> args = {
        "-c",         "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0\"",
        out,          "two words",
        "semi;colon", "'quoted'",
        "$(not run)", ""};
    const SpawnResult r = SpawnAndWait("/bin/sh", args);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    std::stringstream s;
    s << std::ifstream(out).rdbuf();
    EXPECT_EQ(s.str(), "[two words][semi;colon]['quoted'][$(not run)][]");
    std::filesystem::remove(out);
}

TEST(ProcessSpawnTest, ExitCodeAndPrograms) {
    EXPECT_EQ(SpawnAndWait("/bin/sh", {"-c", "exit 3"}).exitCode, 3);
    EXPECT_EQ(SpawnAndWait("/bin/sh", {"-c", "kill -9 $$"}).exitCode, -1);
    EXPECT_FALSE(SpawnAndWait("/nonexistent/tesseract.exe", {}).started);
    // Not executable: a plain file.
    EXPECT_FALSE(SpawnAndWait("/etc/hostname", {}).started);
    // The child's standard input is empty.
    EXPECT_EQ(SpawnAndWait("/bin/sh", {"-c", "read x; test -z \"$x\""}).exitCode, 0);
}

TEST(ProcessSpawnTest, AProcessPastItsTimeLimitIsKilledAndCollected) {
    const auto start = std::chrono::steady_clock::now();
    const SpawnResult hung = SpawnAndWait("/bin/sh", {"-c", "exec sleep 600"}, 200);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_TRUE(hung.started);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_EQ(hung.exitCode, -1);
    EXPECT_GE(waited, 200);
    EXPECT_LT(waited, 60000) << "not the sleep's ten minutes";
    // Within the limit the exit code comes back as without one.
    const SpawnResult quick = SpawnAndWait("/bin/sh", {"-c", "exit 4"}, 60000);
    EXPECT_FALSE(quick.timedOut);
    EXPECT_EQ(quick.exitCode, 4);
}

} // namespace
