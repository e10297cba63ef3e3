// Fields read end to end with the TOCR engine types through the OCR front: a drawn number by type 2 in
// this process and by type 1 through the OCR server, which the first load starts and the client's end
// stops, and a field image handed over through the clipboard to the server's engine. Both read with
// libtesseract behind the engine stand-in.
#include "EngineFixtures.h"
#include "OcrServerFixtures.h"
#include "engines/TocrStandIn.h"

#include "ocr/OcrDriver.h"

#include "CImage.h"
#include "QuindleOcr.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

using namespace ocrtest;

namespace {

constexpr const wchar_t* kNumber = L"4580 1234";
constexpr const wchar_t* kDigits = L"0123456789 ";

bool serverRunning() {
    CMutex probe(FALSE, L"Drumvale32");
    if (!probe.Lock(0))
        return true;
    probe.Unlock();
    return false;
}

bool waitForServerEnd(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (serverRunning()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(TocrEndToEndTest, TypeTwoReadsADrawnNumberInProcess) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    StandIn<quindle::engines::TocrStandInControl> tocr(EnginesDir() + "/TOCRRdll.dll",
                                                       quindle::engines::kTocrStandInControlEntry);
    ASSERT_TRUE(tocr);
    TempFolder dir;
    ASSERT_TRUE(DrawnField(kNumber, 40).ExportFile(dir.wideFile("Number.bmp")));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, Wide(EnginesDir())));
    fnQuindle_SelectOcrLanguage(0);
    CString text;
    OCR_RES records[64];
    CImage unused;
    const int n = fnQuindle_Analyse_File(dir.wideFile("Number.bmp"), kDigits, text, records, unused, false,
                                         64, false, nullptr);
    fnQuindle_CloseOcr();
    EXPECT_EQ(TextOf(text), kNumber);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(records[4].code, ' ');
    EXPECT_LT(records[3].right, records[5].left);
    EXPECT_EQ(tocr->jobType, 1);
}

TEST(TocrEndToEndTest, TypeOneReadsThroughTheServerThatTheFirstLoadStartsAndTheClientsEndStops) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    TempFolder dir;
    ASSERT_TRUE(DrawnField(kNumber, 40).ExportFile(dir.wideFile("Number.bmp")));
    ScopedObjectPrefix scope;
    ASSERT_FALSE(serverRunning());
    // A host process of its own: it loads the library, reads, closes the engines and ends.
    ChildProcess host;
    ASSERT_TRUE(host.Start(serverkit::ClientPeer(),
                           {"read", "1", EnginesDir(), dir.file("Number.bmp"), "0123456789 "}));
    EXPECT_EQ(host.Wait(60000), 0) << host.Errors();
    EXPECT_NE(host.Output().find("result 9\n"), std::string::npos) << host.Output() << host.Errors();
    EXPECT_NE(host.Output().find("text 4580 1234\n"), std::string::npos) << host.Output();
    EXPECT_NE(host.Errors().find("OCR loaded, " + EnginesDir() + "\\TOCRRdll.dll\n"), std::string::npos)
        << host.Errors();
    // Message 10 at the host's end stops the server, which removes the last named objects.
    EXPECT_TRUE(waitForServerEnd(10000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!NamedObjectFiles(scope.prefix()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(NamedObjectFiles(scope.prefix()).empty());
}

TEST(TocrEndToEndTest, TypeOneReadsAFieldImageHandedOverThroughTheClipboard) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    // The process's own client; the server it starts ends when told the client leaves.
    ASSERT_TRUE(g_ocrClient64.HoldsClientMutex());
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocrServer, Wide(EnginesDir())));
    fnQuindle_SelectOcrLanguage(0);
    CImage field = DrawnField(kNumber, 40);
    CString text;
    OCR_RES records[64];
    const int n = fnQuindle_Analyse_File(L"", kDigits, text, records, field, true, 64, false, nullptr);
    fnQuindle_CloseOcr();
    EXPECT_EQ(TextOf(text), kNumber);
    EXPECT_EQ(n, 9);
    const uint8_t leaving[4] = {quindle::ocrserver::kClientLeaving, 0, 0, 0};
    ASSERT_EQ(g_ocrClient64.Send(leaving, 4), 1);
    EXPECT_TRUE(waitForServerEnd(10000));
}

TEST(TocrEndToEndTest, EightHostsReadingAtOnceEachGetTheirOwnTextOrAReportedFailure) {
    // Eight host processes start together and read three fields each through the OCR server: they take
    // their turns as its single client, and a field comes back with its own text or as a failure the
    // host can report (a negative result), never with another host's text.
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    constexpr int kHosts = 8, kFields = 3;
    TempFolder dir;
    std::wstring texts[kHosts][kFields];
    for (int h = 0; h < kHosts; ++h)
        for (int f = 0; f < kFields; ++f) {
            texts[h][f] = std::to_wstring(10 + h) + L" " + std::to_wstring((f + 1) * 1000 + h * 11 + 7);
            const std::string name = "h" + std::to_string(h) + "f" + std::to_string(f) + ".bmp";
            ASSERT_TRUE(DrawnField(texts[h][f].c_str(), 40).ExportFile(dir.wideFile(name)));
        }
    ScopedObjectPrefix scope;
    ASSERT_FALSE(serverRunning());
    ChildProcess hosts[kHosts];
    for (int h = 0; h < kHosts; ++h) {
        std::vector<std::string> args = {"read", "1", EnginesDir(), "--lock-wait", "60000"};
        for (int f = 0; f < kFields; ++f) {
            args.push_back(dir.file("h" + std::to_string(h) + "f" + std::to_string(f) + ".bmp"));
            args.push_back("0123456789 ");
        }
        ASSERT_TRUE(hosts[h].Start(serverkit::ClientPeer(), args));
    }
    int wholeHosts = 0, failures = 0;
    for (int h = 0; h < kHosts; ++h) {
        SCOPED_TRACE(h);
        // A generous bound that a loaded machine keeps and a hung host does not.
        ASSERT_EQ(hosts[h].Wait(180000), 0) << hosts[h].Errors();
        std::istringstream out(hosts[h].Output());
        int own = 0;
        for (int f = 0; f < kFields; ++f) {
            std::string resultLine, textLine;
            ASSERT_TRUE(std::getline(out, resultLine) && std::getline(out, textLine)) << hosts[h].Output();
            if (resultLine == "init failed")
                ASSERT_TRUE(std::getline(out, resultLine) && std::getline(out, textLine));
            ASSERT_EQ(resultLine.rfind("result ", 0), 0u) << resultLine;
            ASSERT_EQ(textLine.rfind("text ", 0), 0u) << textLine;
            const int result = std::stoi(resultLine.substr(7));
            const std::string text = textLine.substr(5);
            if (result < 0) {
                ++failures;
                continue;
            }
            EXPECT_EQ(text, WideToUtf8(texts[h][f])) << "field " << f;
            own += text == WideToUtf8(texts[h][f]);
        }
        wholeHosts += own == kFields;
    }
    EXPECT_GE(wholeHosts, 1) << "no host read all its fields";
    std::printf("[ hosts   ] %d of %d read all their fields; %d fields reported as failed\n", wholeHosts,
                kHosts, failures);
    EXPECT_TRUE(waitForServerEnd(10000));
}

TEST(TocrEndToEndTest, AServerKilledWhileAHostReadsFailsTheRestOfItsFieldsAtOnce) {
    // The server dies while the host waits for its first job: that field fails, and the later ones at
    // once, with the codes a host reports; the host ends long before one reply wait per field.
    TempFolder dir;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        ASSERT_TRUE(CImage(40, 20, 8).ExportFile(dir.wideFile(name)));
    ScopedObjectPrefix scope;
    serverkit::ScriptedServer server("26 silent\n");
    ASSERT_TRUE(server.Start());
    ChildProcess host;
    ASSERT_TRUE(host.Start(serverkit::ClientPeer(),
                           {"read", "1", EnginesDir(), dir.file("a.bmp"), "0123456789", dir.file("b.bmp"),
                            "0123456789", dir.file("c.bmp"), "0123456789"}));
    ASSERT_TRUE(server.WaitForLog("silent 26", 30000)) << server.Log() << host.Errors();
    server.Process().Kill();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(host.Wait(60000), 0) << host.Errors();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_NE(host.Output().find("result -2\ntext \nresult -7\ntext \nresult -7\ntext \n"), std::string::npos)
        << host.Output();
    EXPECT_NE(host.Errors().find("the OCR server has ended without a reply"), std::string::npos)
        << host.Errors();
}
