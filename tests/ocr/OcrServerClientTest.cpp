// The single client and the server's start, with real second processes: a second client fails
// "OCRClient64" after 100 ms and says nothing at its end, the holder tells the server it leaves, a
// killed holder frees the mutex, the server is started once and from the library's folder, and no named
// object outlives the processes that used it.
#include "OcrServerFixtures.h"

#include "contours/TraceCapture.h"

#include "NamedMutex.h"

#include <gtest/gtest.h>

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
    ChildProcess server;
    ASSERT_TRUE(server.Start(ClientPeer(), {"mutex", "Drumvale32"}));
    ASSERT_TRUE(server.WaitForOutput("held 1", 10000));
    // A launch would fail here, and be traced.
    EmptyFolder empty;
    ScopedServerFolder folder(empty.wide());
    COCRClient64 client;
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
