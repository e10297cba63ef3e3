// The named objects between processes: names and prefixes, mutual exclusion and timed locks, auto-reset
// events (one signal however often set), shared blocks, and the life of an object (a stale state
// dropped by the first user, the files removed by the last).
#include "NamedObjects.h"
#include "NamedEvent.h"
#include "NamedMutex.h"
#include "SharedMemory.h"

#include "support/ObjectPrefix.h"

#include <gtest/gtest.h>

#include <semaphore.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quindle::ipc;

namespace {

// Exercises the named objects through pairs of handles opened on one name within a single process,
// so that what one handle does must show through the other. Each test creates its
// ScopedObjectPrefix before it works out a path or opens an object, since the prefix is part of
// every object's path. Times come from the steady clock, which changes to the wall clock do not
// disturb.
int64_t elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link counts as existing even when its target does not.
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(NamedObjectsTest, PrefixesAndNamesAreCheckedBeforeTheyMakeAPath) {
    ScopedObjectPrefix scope;
    // The cases pin the length limit between 64 and 65 characters, and refuse the dots and slashes
    // that could lead a path out of the object directory.
    struct Case {
        std::string prefix;
        bool valid;
    } prefixes[] = {{"", true},
                    {"qt12_s3_", true},
                    {"a-b", true},
                    {"../x", false},
                    {"a/b", false},
                    {"a b", false},
                    {"x.y", false},
                    {"\xc3\xa9", false},
                    {std::string(64, 'a'), true},
                    {std::string(65, 'a'), false}};
    for (const Case& c : prefixes) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(IsValidNamedObjectPrefix(c.prefix), c.valid);
    }
    EXPECT_FALSE(SetNamedObjectPrefix("../../etc/"));
    // A refused prefix leaves the one in force unchanged.
    EXPECT_EQ(NamedObjectPrefix(), scope.prefix());

    EXPECT_TRUE(IsValidObjectName("DrumvaleManagerToServer"));
    for (const char* bad : {"", ".hidden", "a/b", "a\\b", "..", "name with space"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsValidObjectName(bad));
        NamedMutex m;
        // Open applies the same name check itself, so a caller that skips IsValidObjectName still
        // gets a failure.
        EXPECT_FALSE(m.Open(bad));
    }
    // Every name carries its user, so that two users never meet on one object.
    const std::string user = "u" + std::to_string(geteuid()) + "_";
    EXPECT_EQ(UserObjectTag(), user);
    EXPECT_EQ(PrefixedObjectName("OCRClient64"), user + scope.prefix() + "OCRClient64");
    EXPECT_EQ(NamedMutex::PathOf("OCRClient64"),
              std::string(kNamedObjectDir) + user + scope.prefix() + "OCRClient64.lock");
}

TEST(NamedObjectsTest, TwoMutexObjectsOfOneNameExcludeEachOtherAndATimedLockWaitsItsTime) {
    ScopedObjectPrefix scope;
    NamedMutex a, b;
    ASSERT_TRUE(a.Open("M"));
    ASSERT_TRUE(b.Open("M"));
    EXPECT_EQ(a.Lock(0), WaitResult::Signalled);
    EXPECT_EQ(a.Lock(0), WaitResult::Signalled) << "the holder locks again at once";
    // Both handles are in one process and on one thread, so ownership belongs to the NamedMutex
    // object and not to its process or thread.
    EXPECT_EQ(b.Lock(0), WaitResult::TimedOut);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.Lock(100), WaitResult::TimedOut);
    const int64_t waited = elapsedMs(start);
    EXPECT_GE(waited, 100);
    // The upper bound is loose to allow for a busy machine; the lower one is exact, because a
    // timed lock must not give up early.
    EXPECT_LT(waited, 1000);
    // Two successful locks are undone by this one unlock: locking again does not count, so the
    // next Unlock fails.
    EXPECT_TRUE(a.Unlock());
    EXPECT_FALSE(a.Unlock()) << "not held any more";
    EXPECT_EQ(b.Lock(100), WaitResult::Signalled);
    // Closing releases what the object holds.
    b.Close();
    // b was closed while holding the lock and never unlocked it, yet a gets it without waiting.
    EXPECT_EQ(a.Lock(0), WaitResult::Signalled);
    NamedMutex closed;
    // An object that was never opened reports Failed, which callers can tell apart from a timeout.
    EXPECT_EQ(closed.Lock(0), WaitResult::Failed);
}

TEST(NamedObjectsTest, AnEventHoldsOneSignalHoweverOftenSetAndAWaitTakesIt) {
    ScopedObjectPrefix scope;
    NamedEvent setter, waiter;
    ASSERT_TRUE(setter.Open("E"));
    ASSERT_TRUE(waiter.Open("E"));
    EXPECT_EQ(waiter.Wait(0), WaitResult::TimedOut) << "made not signalled";
    EXPECT_TRUE(setter.Set());
    EXPECT_TRUE(setter.Set());
    EXPECT_TRUE(setter.Set());
    EXPECT_EQ(waiter.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(waiter.Wait(0), WaitResult::TimedOut) << "auto-reset: one signal for three sets";

    setter.Set();
    // Reset takes back the signal just set; were it left pending, the next wait would return at
    // once instead of running its 80 ms.
    EXPECT_TRUE(waiter.Reset());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.Wait(80), WaitResult::TimedOut);
    EXPECT_GE(elapsedMs(start), 80);

    NamedEvent closed;
    EXPECT_EQ(closed.Wait(0), WaitResult::Failed);
    EXPECT_FALSE(closed.Set());
}

TEST(NamedObjectsTest, ASharedBlockIsOneMemoryAndGrowsButNeverShrinks) {
    ScopedObjectPrefix scope;
    SharedMemory a, b;
    ASSERT_TRUE(a.Open("B", 64));
    ASSERT_TRUE(b.Open("B", 16));
    EXPECT_EQ(b.Size(), 64u) << "an existing block keeps its size";
    // Offset 63 is the last byte of the block and lies beyond the 16 bytes b asked for, so this
    // also shows that b mapped the full size.
    a.Data()[63] = 0x5A;
    EXPECT_EQ(b.Data()[63], 0x5A);
    ASSERT_TRUE(b.Reserve(4096));
    EXPECT_EQ(b.Size(), 4096u);
    // Reserve(0) asks for no more room, but brings a's size up to the 4096 bytes b made. Offset
    // 4000, used below, lies in the grown part.
    ASSERT_TRUE(a.Reserve(0)) << "the other user maps the grown block";
    EXPECT_EQ(a.Size(), 4096u);
    b.Data()[4000] = 7;
    EXPECT_EQ(a.Data()[4000], 7);
    SharedMemory missing;
    // With false as the last argument a missing block is an error and is not created.
    EXPECT_FALSE(missing.Open("NotThere", 0, false));
}

TEST(NamedObjectsTest, TheLastUserRemovesTheFilesAndTheFirstDropsAStaleSignal) {
    ScopedObjectPrefix scope;
    const std::string lockFile = NamedMutex::PathOf("L");
    const std::string eventFile = NamedEvent::PathOf("E");
    // glibc keeps a named semaphore as a file with "sem." before its name, so an event has two
    // files to clean up: this one and its own.
    const std::string semFile = std::string(kNamedObjectDir) + "sem." + PrefixedObjectName("E");
    const std::string blockFile = std::string(kNamedObjectDir) + PrefixedObjectName("B");
    {
        NamedMutex m1, m2;
        NamedEvent e;
        SharedMemory b;
        ASSERT_TRUE(m1.Open("L") && m2.Open("L") && e.Open("E") && b.Open("B", 32));
        EXPECT_TRUE(exists(lockFile) && exists(eventFile) && exists(semFile) && exists(blockFile));
        m1.Close();
        EXPECT_TRUE(exists(lockFile)) << "still used by the second object";
    }
    // m2, e and b were closed by their destructors at the end of the block above, which makes them
    // the last users.
    EXPECT_TRUE(NamedObjectFiles(scope.prefix()).empty());

    // A semaphore left signalled by users that are gone: the next first user starts without it.
    sem_t* stale = sem_open(NamedEvent::SemaphoreNameOf("E").c_str(), O_CREAT, 0600, 1);
    ASSERT_NE(stale, SEM_FAILED);
    // sem_close gives up only this handle. The named semaphore and its count of 1 remain until it
    // is unlinked, which is the leftover the next Open has to deal with.
    sem_close(stale);
    NamedEvent fresh;
    ASSERT_TRUE(fresh.Open("E"));
    EXPECT_EQ(fresh.Wait(0), WaitResult::TimedOut);
    fresh.Close();
    EXPECT_TRUE(NamedObjectFiles(scope.prefix()).empty());
}

TEST(NamedObjectsTest, UsersClosingAtOnceStillRemoveTheFiles) {
    // Each use closes on a thread of its own at the same moment, as a client and the server do when the
    // client leaves; one of them must be the last and remove the file.
    ScopedObjectPrefix scope;
    const std::string path = NamedMutex::PathOf("Together");
    constexpr int kUsers = 4;
    // The outcome depends on how the threads interleave, so a single round could pass by luck.
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        NamedUse uses[kUsers];
        // All four uses are open before the first thread starts; otherwise an early Close could
        // already be the last one and the closes would not compete.
        for (NamedUse& u : uses)
            ASSERT_TRUE(u.Open(path, [&] { return OpenObjectFile(path); }));
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (NamedUse& u : uses)
            threads.emplace_back([&ready, &u] {
                ready.fetch_add(1);
                // Each thread spins here until all four have arrived, so that the calls to Close
                // overlap as closely as possible.
                while (ready.load() < kUsers) {
                }
                u.Close();
            });
        // The threads hold references to uses and ready, so they must be joined before the round
        // ends, and before the file is looked for.
        for (std::thread& t : threads)
            t.join();
        ASSERT_FALSE(exists(path));
    }
}

TEST(NamedObjectsTest, AFilePlantedAsALinkIsNotFollowed) {
    ScopedObjectPrefix scope;
    const std::string target = std::string(kNamedObjectDir) + PrefixedObjectName("target");
    const std::string link = NamedMutex::PathOf("Planted");
    // The target does not exist, so the link dangles. An open that followed it and created the
    // file would make the target appear, which the check after Open would catch.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    NamedMutex m;
    EXPECT_FALSE(m.Open("Planted"));
    EXPECT_FALSE(exists(target));
    // unlink removes the link itself and not what it points to.
    unlink(link.c_str());
}
