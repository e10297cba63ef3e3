// Programs started with an argument array: arguments arrive unjoined, the exit code comes back, a
// program that cannot run is reported as not started, one past its time limit is killed, and a child's
// environment can be given whole.
#include "ProcessSpawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

TEST(ProcessSpawnTest, TheChildTakesTheEnvironmentItIsGiven) {
    setenv("QUINDLE_SPAWN_KEPT", "caller", 1);
    setenv("QUINDLE_SPAWN_SET", "caller", 1);
    unsetenv("QUINDLE_SPAWN_NEW");
    struct Case {
        const char* name;
        bool keepSet;
        const char* script; // exits 0 when the child sees what it should
    };
    const Case cases[] = {
        {"set replaces", false,
         "test \"$QUINDLE_SPAWN_SET\" = given && test \"$QUINDLE_SPAWN_NEW\" = added && "
         "test \"$QUINDLE_SPAWN_KEPT\" = caller"},
        {"keepSet keeps the caller's value", true,
         "test \"$QUINDLE_SPAWN_SET\" = caller && test \"$QUINDLE_SPAWN_NEW\" = added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> env =
            EnvironmentWith({"QUINDLE_SPAWN_SET=given", "QUINDLE_SPAWN_NEW=added"}, c.keepSet);
        EXPECT_EQ(SpawnAndWaitWithEnvironment("/bin/sh", {"-c", c.script}, env).exitCode, 0);
        int named = 0;
        for (const std::string& e : env)
            named += e.rfind("QUINDLE_SPAWN_SET=", 0) == 0;
        EXPECT_EQ(named, 1) << "one entry per name";
    }
    // An empty environment is an environment too; the caller's own is left as it was.
    EXPECT_EQ(SpawnAndWaitWithEnvironment("/bin/sh", {"-c", "test -z \"$QUINDLE_SPAWN_KEPT\""}, {}).exitCode,
              0);
    EXPECT_STREQ(std::getenv("QUINDLE_SPAWN_SET"), "caller");
    EXPECT_EQ(std::getenv("QUINDLE_SPAWN_NEW"), nullptr);
    unsetenv("QUINDLE_SPAWN_KEPT");
    unsetenv("QUINDLE_SPAWN_SET");
}

} // namespace
