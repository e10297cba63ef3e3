// The single client and the server's start, with real second processes: a second client fails
// "OCRClient64" after 100 ms and says nothing at its end, the holder tells the server it leaves, a
// killed holder frees the mutex, the server is started once and from the library's folder, and no named
// object outlives the processes that used it.
#include "OcrServerFixtures.h"

#include "contours/TraceCapture.h"

#include "NamedMutex.h"
#include "NamedObjects.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

using serverkit::ClientPeer;
using serverkit::ScriptedServer;

namespace fs = std::filesystem;

namespace {

int64_t msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

// Waits until no process holds the mutex.
bool waitUntilFree(const char* name, int timeoutMs) {
    CMutex probe(FALSE, CString(name).GetString());
    const auto start = std::chrono::steady_clock::now();
    while (msSince(start) < timeoutMs) {
        if (probe.Lock(0)) {
            probe.Unlock();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A folder without the server program.
class EmptyFolder {
public:
    EmptyFolder() {
        std::string pattern = (fs::temp_directory_path() / "quindle_noserver_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~EmptyFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    CString wide() const { return CString(m_path.c_str()); }

private:
    std::string m_path;
};

// Kills the server once its log holds text (a request it leaves unanswered): the server ends while a
// reply is awaited.
std::thread killWhenLogged(ScriptedServer& server, const std::string& text) {
    return std::thread([&server, text] {
        if (server.WaitForLog(text, 30000))
            server.Process().Kill();
    });
}

class ScopedServerFolder {
public:
    explicit ScopedServerFolder(const CString& folder) { SetOcrServerFolder(folder.GetString()); }
    ~ScopedServerFolder() { SetOcrServerFolder(nullptr); }
};

} // namespace

TEST(OcrServerClientTest, TheLibraryTakesTheSingleClientMutexAtLoad) {
    // Each test process has names of its own, so the process's client is the single client.
    EXPECT_TRUE(g_ocrClient64.HoldsClientMutex());
    EXPECT_TRUE(g_ocrClient64.m_mailBox.HasMapping() && g_ocrClient64.m_mailBox.HasMutex());
    TraceCapture trace;
    EXPECT_EQ(g_ocrClient64.Lock(), 0) << "held already";
    EXPECT_EQ(trace.text(), "");
}

TEST(OcrServerClientTest, ASecondClientFailsAfter100MsAndOnlyTheHolderTellsTheServerItLeaves) {
    ScopedObjectPrefix scope;
    ChildProcess holder, second;
    ASSERT_TRUE(holder.Start(ClientPeer(), {"hold"}));
    ASSERT_TRUE(holder.WaitForOutput("locked 1", 10000)) << holder.Errors();
    ScriptedServer server("");
    ASSERT_TRUE(server.Start());

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(second.Start(ClientPeer(), {"hold"}));
    ASSERT_TRUE(second.WaitForOutput("locked 0", 10000)) << second.Errors();
    EXPECT_GE(msSince(start), 100);
    EXPECT_NE(second.Errors().find("COCRClient64::FAILED to lock  mutex.\n"), std::string::npos)
        << second.Errors();
    second.CloseInput();
    EXPECT_EQ(second.Wait(10000), 0);
    EXPECT_TRUE(server.Requests().empty()) << server.Log();

    // The holder leaves without waiting for an answer (none comes to message 10).
    const auto leaving = std::chrono::steady_clock::now();
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(10000), 0);
    EXPECT_LT(msSince(leaving), 5000);
    EXPECT_NE(holder.Errors().find("COCRClient64::Lock mutex succseseded.\n"), std::string::npos);
    EXPECT_EQ(server.Process().Wait(10000), 0);
    const std::vector<serverkit::Logged> sent = server.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 10u);
    EXPECT_EQ(sent[0].length, 4u);
    EXPECT_TRUE(NamedObjectFiles(scope.prefix()).empty());
}

TEST(OcrServerClientTest, AKilledHolderFreesTheMutexAndLeavesNoObjectBehindTheNextUser) {
    ScopedObjectPrefix scope;
    {
        ChildProcess holder;
        ASSERT_TRUE(holder.Start(ClientPeer(), {"hold"}));
        ASSERT_TRUE(holder.WaitForOutput("locked 1", 10000)) << holder.Errors();
        holder.Kill();
        EXPECT_EQ(holder.Wait(5000), -1);
    }
    EXPECT_FALSE(NamedObjectFiles(scope.prefix()).empty()) << "the killed holder removed nothing";
    {
        // The next client starts the mailbox afresh and becomes the single client at once; at its end it
        // removes what the killed one left.
        ChildProcess next;
        ASSERT_TRUE(next.Start(ClientPeer(), {"hold"}));
        ASSERT_TRUE(next.WaitForOutput("locked 1", 10000)) << next.Errors();
        next.CloseInput();
        EXPECT_EQ(next.Wait(10000), 0);
    }
    EXPECT_TRUE(NamedObjectFiles(scope.prefix()).empty());
}

TEST(OcrServerClientTest, StartServerLaunchesNothingWhileTheServerMutexIsHeld) {
    ScopedObjectPrefix scope;
    // The single client first: the second process is one too, made at its load.
    COCRClient64 client;
    ASSERT_TRUE(client.HoldsClientMutex());
    ChildProcess server;
    ASSERT_TRUE(server.Start(ClientPeer(), {"mutex", "Drumvale32"}));
    ASSERT_TRUE(server.WaitForOutput("held 1", 10000));
    // A launch would fail here, and be traced.
    EmptyFolder empty;
    ScopedServerFolder folder(empty.wide());
    TraceCapture trace;
    EXPECT_TRUE(client.IsServerRunning());
    EXPECT_EQ(client.StartServer(), 1);
    EXPECT_FALSE(trace.contains("Launch"));
    server.CloseInput();
    EXPECT_EQ(server.Wait(5000), 0);
    EXPECT_FALSE(client.IsServerRunning());
}

TEST(OcrServerClientTest, StartServerLaunchesTheProgramOfTheLibrarysFolderOnce) {
    ScopedObjectPrefix scope;
    {
        COCRClient64 client;
        ASSERT_FALSE(client.IsServerRunning());
        EXPECT_EQ(client.StartServer(), 2);
        const auto start = std::chrono::steady_clock::now();
        while (!client.IsServerRunning() && msSince(start) < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(client.IsServerRunning());
        EXPECT_EQ(client.StartServer(), 1);
    } // the client leaves, and the server with it
    EXPECT_TRUE(waitUntilFree("Drumvale32", 10000));
    // All gone but the block mutex, which this process keeps open until it ends.
    const std::vector<std::string> kept{scope.prefix() + "DrumvaleManagerMutex.lock"};
    const auto start = std::chrono::steady_clock::now();
    while (NamedObjectFiles(scope.prefix()) != kept && msSince(start) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(NamedObjectFiles(scope.prefix()), kept);
}

TEST(OcrServerClientTest, AMissingServerProgramIsTracedWithItsReason) {
    ScopedObjectPrefix scope;
    EmptyFolder empty;
    ScopedServerFolder folder(empty.wide());
    COCRClient64 client;
    TraceCapture trace;
    EXPECT_EQ(client.StartServer(), -1);
    EXPECT_EQ(trace.text(), "Launch 'Drumvale32.exe' application failed. The specified file was not found.");

    trace.clear();
    EXPECT_FALSE(client.Launch(CString(L"Drumvale32.exe"), CString(), CString(L"/no/such/folder")));
    EXPECT_EQ(trace.text(), "Launch 'Drumvale32.exe' application failed. The specified path was not found.");
}

TEST(OcrServerClientTest, TheModuleFolderIsTheFolderOfTheCodeWithoutATrailingSeparator) {
    // The test program holds the library's objects itself.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    COCRClient64& client = g_ocrClient64;
    EXPECT_EQ(std::wstring(client.GetModuleFolder().GetString()),
              std::wstring(CString(exe.substr(0, exe.rfind('/')).c_str()).GetString()));
}

namespace {

class ScopedLockWait {
public:
    explicit ScopedLockWait(DWORD ms) : m_previous(OcrServerLockWait()) { SetOcrServerLockWait(ms); }
    ~ScopedLockWait() { SetOcrServerLockWait(m_previous); }

private:
    DWORD m_previous;
};

} // namespace

TEST(OcrServerClientTest, OnlyTheSingleClientSendsAndAnEngineLoadWaitsForItsTurn) {
    // Two processes taking turns in the one mailbox would read each other's replies: a process that did
    // not become the single client sends nothing, and its engine load waits for the holder to leave.
    ScopedObjectPrefix scope;
    ChildProcess holder;
    ASSERT_TRUE(holder.Start(ClientPeer(), {"hold"}));
    ASSERT_TRUE(holder.WaitForOutput("locked 1", 10000)) << holder.Errors();
    {
        COCRClient64 client;
        ASSERT_FALSE(client.HoldsClientMutex());
        TraceCapture trace;
        const uint8_t request[8] = {23, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(client.Send(request, sizeof request), 0);
        EXPECT_TRUE(trace.contains("not the single client")) << trace.text();
        {
            ScopedLockWait wait(200);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(client.StartServer(), -1);
            EXPECT_GE(msSince(start), 200);
            EXPECT_TRUE(trace.contains("COCRClient64::the OCR server is used by another process"))
                << trace.text();
            EXPECT_FALSE(client.IsServerRunning()) << "nothing launched";
        }
        // The engine load of a process waiting for its turn: the holder leaves meanwhile, and the load
        // starts the server of the library's folder, which loads the engine stand-in.
        auto channel = MakeClientChannel(client);
        CTOCRx64 proxy(*channel);
        std::thread leave([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.CloseInput();
        });
        const std::string engine = std::string(QUINDLE_ENGINES_DIR) + "/TOCRRdll.dll";
        EXPECT_TRUE(proxy.LoadEngine(CString(engine.c_str())));
        leave.join();
        EXPECT_TRUE(client.HoldsClientMutex());
        EXPECT_TRUE(proxy.UnloadEngine());
        EXPECT_EQ(holder.Wait(10000), 0);
    } // the client leaves, and the server with it
    EXPECT_TRUE(waitUntilFree("Drumvale32", 10000));
}

TEST(OcrServerClientTest, AServerThatEndsWhileAReplyIsAwaitedFailsTheExchangeAtOnce) {
    ScopedObjectPrefix scope;
    ScriptedServer server("26 silent\n");
    ASSERT_TRUE(server.Start());
    COCRClient64 client;
    ASSERT_TRUE(client.HoldsClientMutex());
    // A reply wait far longer than the test may take: only the server's end can end it early.
    serverkit::ScopedReplyTimeout timeout(600000);
    auto channel = MakeClientChannel(client);
    CTOCRx64 proxy(*channel);
    std::thread killer = killWhenLogged(server, "silent 26");
    TraceCapture trace;
    const auto start = std::chrono::steady_clock::now();
    TOCRJOBINFO info{};
    info.StructId = TOCRJOBINFO_STRUCTID;
    char name[] = "/f/Number.bmp";
    info.InputFile = name;
    EXPECT_EQ(proxy.DoJob(1, &info), -1);
    killer.join();
    EXPECT_LT(msSince(start), 60000);
    EXPECT_TRUE(client.ServerEnded());
    EXPECT_TRUE(proxy.ExchangeFailed());
    EXPECT_TRUE(trace.contains("COCRClient64::the OCR server has ended without a reply.\n")) << trace.text();
}

TEST(OcrServerClientTest, AnEngineLoadStartsTheServerAgainWhenTheOneItAskedEnds) {
    // The server the load found running ends before it answers (as one does that was told its last
    // client leaves): the load starts the server of the library's folder and asks that one.
    ScopedObjectPrefix scope;
    ScriptedServer leaving("20 silent\n");
    ASSERT_TRUE(leaving.Start());
    {
        COCRClient64 client;
        ASSERT_TRUE(client.HoldsClientMutex());
        serverkit::ScopedReplyTimeout timeout(600000);
        auto channel = MakeClientChannel(client);
        CTOCRx64 proxy(*channel);
        std::thread killer = killWhenLogged(leaving, "silent 20");
        const std::string engine = std::string(QUINDLE_ENGINES_DIR) + "/TOCRRdll.dll";
        EXPECT_TRUE(proxy.LoadEngine(CString(engine.c_str())));
        killer.join();
        EXPECT_TRUE(proxy.UnloadEngine());
    } // the client leaves, and the server it started with it
    EXPECT_TRUE(waitUntilFree("Drumvale32", 10000));
}

TEST(OcrServerClientTest, TheBlockMutexOfAStoppedHolderFailsTheSendAndADeadHoldersIsTakenOver) {
    ScopedObjectPrefix scope;
    COCRClient64 client;
    ASSERT_TRUE(client.HoldsClientMutex());
    const uint8_t request[8] = {23, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ChildProcess holder;
    ASSERT_TRUE(holder.Start(ClientPeer(), {"mutex", "DrumvaleManagerMutex"}));
    ASSERT_TRUE(holder.WaitForOutput("held 1", 10000)) << holder.Errors();
    {
        // The holder keeps the block's mutex as a stopped server would: the send gives up.
        serverkit::ScopedReplyTimeout timeout(200);
        TraceCapture trace;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Send(request, sizeof request), 0);
        EXPECT_GE(msSince(start), 200);
        EXPECT_TRUE(trace.contains("CFileMap::the mailbox mutex was not free within 200 ms.\n"))
            << trace.text();
        std::vector<uint8_t> buffer(quindle::ocrserver::kBlockBytes);
        EXPECT_EQ(client.m_mailBox.Read(static_cast<int>(buffer.size()), buffer.data()), -1);
    }
    // Killed, it leaves the mutex to the next taker at once.
    holder.Kill();
    EXPECT_EQ(holder.Wait(5000), -1);
    serverkit::ScopedReplyTimeout timeout(10000);
    EXPECT_EQ(client.Send(request, sizeof request), 1);
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(client.m_mailBox.Read(static_cast<int>(buffer.size()), buffer.data()), 8);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 8),
              std::vector<uint8_t>(request, request + 8));
}

TEST(OcrServerClientTest, AMailboxThatCannotBeOpenedFailsTheEngineLoadWithATrace) {
    ScopedObjectPrefix scope;
    // The block's place is taken (by a folder here; by another user's file where names are shared).
    const std::string block = quindle::ipc::ObjectFilePath("DrumvaleManager", "");
    ASSERT_EQ(mkdir(block.c_str(), 0700), 0);
    {
        COCRClient64 client;
        ASSERT_FALSE(client.m_mailBox.IsComplete());
        auto channel = MakeClientChannel(client);
        CTOCRx64 proxy(*channel);
        TraceCapture trace;
        EXPECT_FALSE(proxy.LoadEngine(CString(L"/e/TOCRRdll.dll")));
        EXPECT_TRUE(
            trace.contains("COCRClient64::the OCR server's mailbox \"DrumvaleManager\" cannot be opened.\n"))
            << trace.text();
        EXPECT_FALSE(trace.contains("Launch"));
    }
    rmdir(block.c_str());
}

TEST(OcrServerClientTest, AnotherUsersClientAndServerAreNeitherUsedNorInTheWay) {
    // Another user's process holds its single-client mutex, its mailbox and a server mutex of the same
    // names: this user's client becomes the single client of a mailbox of its own and finds no server
    // running (it would start its own), where shared names gave it objects it may not open.
    if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to run a process as another user";
    ScopedObjectPrefix scope;
    ChildProcess other;
    ASSERT_TRUE(other.Start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                 ClientPeer(), "mutex", "Drumvale32"}));
    ASSERT_TRUE(other.WaitForOutput("held 1", 10000)) << other.Errors();
    ASSERT_NE(other.Errors().find("COCRClient64::Lock mutex succseseded.\n"), std::string::npos)
        << other.Errors();
    {
        COCRClient64 client;
        EXPECT_TRUE(client.HoldsClientMutex());
        EXPECT_TRUE(client.m_mailBox.IsComplete());
        EXPECT_FALSE(client.IsServerRunning());
    }
    other.CloseInput();
    EXPECT_EQ(other.Wait(10000), 0);
}
