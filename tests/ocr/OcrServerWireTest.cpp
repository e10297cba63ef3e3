// The client's messages on the wire, with the server program in script mode as the peer in a second
// process: the length of every request and its fields, the reply fields copied back, the path that just
// fits and the one that does not, replies that never come or come late (before or after the next
// request), and replies that claim more than they hold.
#include "OcrServerFixtures.h"

#include "ocr/TOCR_Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

using namespace quindle::ocrserver;
using serverkit::Logged;
using serverkit::ServerSession;

namespace {

// The structure holds the caller's pointer to the name, so the array must outlive the returned
// value.
TOCRJOBINFO jobInfo(char* name) {
    TOCRJOBINFO info{};
    info.StructId = TOCRJOBINFO_STRUCTID;
    info.JobType = TOCRJOBTYPE_DIBFILE;
    info.InputFile = name;
    TocrDriver::SetProcessOptions(info.ProcessOptions, L"&0123456789");
    return info;
}

} // namespace

TEST(OcrServerWireTest, EveryRequestHasItsLengthAndItsRepliesFieldsComeBack) {
    // Each script line names a request code and the reply to it. "u32 4 7" puts 7 at byte 4 of the
    // reply, which Initialise hands back as the job number; "fill 1044 540 171" writes 540 bytes
    // of 171 from byte 1044.
    ServerSession s("20 status 0\n"
                    "22 status 0 u32 4 7\n"
                    "23 status 0\n"
                    "25 status 0\n"
                    "26 status 0 u32 8 5 u32 12 2 u32 1040 9 fill 1044 540 171\n"
                    "27 status 0 u32 8 1\n"
                    "34 status 0 items 2 52,0.9,10,5,8,20 53,0.75,20,5,8,20\n"
                    "21 status 0\n");
    ASSERT_TRUE(s.Open());
    CTOCRx64& proxy = *s.proxy;
    EXPECT_TRUE(proxy.LoadEngine(CString(L"/opt/engines/TOCRRdll.dll")));
    int32_t job = 0;
    const uint8_t startup[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(proxy.Initialise(&job, startup), 0);
    EXPECT_EQ(job, 7);
    EXPECT_EQ(proxy.Shutdown(TOCRJOBNO_DEFAULT), 0);
    EXPECT_EQ(proxy.SetErrorMode(TOCRJOBNO_DEFAULT, TOCRERRORMODE_NONE), 0);

    char name[] = "/fields/Number.bmp";
    TOCRJOBINFO info = jobInfo(name);
    // DoJob overwrites the options with those of the reply, so a copy is kept to compare with the
    // bytes that were sent.
    const TOCRPROCESSOPTIONS sentOptions = info.ProcessOptions;
    EXPECT_EQ(proxy.DoJob(job, &info), 0);
    // The reply to 26 uses the same offsets as the request: structure identifier at 8, job type at
    // 12, page at 1040, options at 1044. The values 5, 2 and 9 differ from those sent, so a field
    // that was not copied back would show.
    EXPECT_EQ(info.StructId, 5);
    EXPECT_EQ(info.JobType, 2);
    EXPECT_EQ(info.PageNo, 9);
    EXPECT_EQ(info.InputFile, name) << "the caller's name stays";
    std::vector<uint8_t> options(sizeof info.ProcessOptions);
    std::memcpy(options.data(), &info.ProcessOptions, options.size());
    EXPECT_EQ(options, std::vector<uint8_t>(540, 171));

    int32_t status = 0;
    EXPECT_EQ(proxy.WaitForJob(job, &status), 0);
    EXPECT_EQ(status, 1);
    int32_t size = 0;
    // A null buffer asks for the size only: a header of 20 bytes and two items of 16 make 52. The
    // second call fetches the data, and the one script line for 34 answers both.
    EXPECT_EQ(proxy.GetJobResults(job, &size, nullptr, 0), 0);
    EXPECT_EQ(size, 20 + 2 * 16);
    std::vector<uint8_t> results(static_cast<size_t>(size));
    EXPECT_EQ(proxy.GetJobResults(job, &size, results.data(), size), 0);
    TOCRRESULTSHEADER header;
    std::memcpy(&header, results.data(), sizeof header);
    EXPECT_EQ(header.NumItems, 2);
    TOCRRESULTSITEM second;
    std::memcpy(&second, results.data() + 20 + 16, sizeof second);
    EXPECT_EQ(second.OCRCha, 53);
    EXPECT_FLOAT_EQ(second.Confidence, 0.75f);
    EXPECT_EQ(second.XPos, 20);
    EXPECT_EQ(second.YDim, 20);
    EXPECT_TRUE(proxy.UnloadEngine());
    // The proxy uses the channel and the channel uses the client, so they go in that order. The
    // server ends only after the client's leaving message, and its log is read once it has ended.
    s.proxy.reset();
    s.channel.reset();
    s.client.reset(); // leaves: message 10
    ASSERT_EQ(s.server.Process().Wait(5000), 0);

    const std::vector<Logged> sent = s.server.Requests();
    // The lengths include the 4 bytes of the code. For 20 that is 4 + 1,024 units of 2 bytes =
    // 2,052, whatever the length of the path; for 26 it is 1,044 + 540 = 1,584.
    const struct {
        uint32_t code;
        size_t length;
    } expected[] = {{20, 2052}, {22, 16}, {23, 8}, {25, 12}, {26, 1584},
                    {27, 12},   {34, 8},  {34, 8}, {21, 4},  {10, 4}};
    ASSERT_EQ(sent.size(), std::size(expected));
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].code, expected[i].code);
        EXPECT_EQ(sent[i].length, expected[i].length);
        EXPECT_EQ(sent[i].bytes.size(), expected[i].length);
    }
    // 20: the path as UTF-16.
    EXPECT_EQ(sent[0].bytes[4], '/');
    EXPECT_EQ(sent[0].bytes[5], 0);
    // The path has 25 characters, so the last one is unit 24 and the NUL is unit 25. At reads four
    // bytes, hence the mask that leaves one unit.
    EXPECT_EQ(sent[0].bytes[4 + 2 * 24], 'l');
    EXPECT_EQ(sent[0].At(4 + 2 * 25) & 0xFFFF, 0u);
    // 22: job 0 and the start-up bytes; 23: every job; 25: the default job, no error mode.
    EXPECT_EQ(sent[1].At(4), 0u);
    EXPECT_EQ(std::vector<uint8_t>(sent[1].bytes.begin() + 8, sent[1].bytes.end()),
              std::vector<uint8_t>(startup, startup + 8));
    EXPECT_EQ(sent[2].At(4), 0xFFFFFFFFu);
    EXPECT_EQ(sent[3].At(4), 0xFFFFFFFFu);
    EXPECT_EQ(sent[3].At(8), 0u);
    // 26: the job, the structure identifier, the job type, the name, the page and the options.
    EXPECT_EQ(sent[4].At(4), 7u);
    EXPECT_EQ(sent[4].At(8), 0u);
    EXPECT_EQ(sent[4].At(12), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[4].bytes.data() + 16)), "/fields/Number.bmp");
    EXPECT_EQ(sent[4].At(1040), 0u);
    EXPECT_EQ(std::memcmp(sent[4].bytes.data() + 1044, &sentOptions, 540), 0);
    EXPECT_EQ(sent[5].At(4), 7u);
    EXPECT_EQ(sent[6].At(4), 7u);
}

TEST(OcrServerWireTest, APathOf1023CharactersFitsAndOneOf1024IsRefusedUnsent) {
    ServerSession s("20 status 0\n");
    ASSERT_TRUE(s.Open());
    // 1 + 1,018 + 4 = 1,023 characters, which with the NUL fill the 1,024 units of the message
    // exactly.
    std::wstring path = L"/" + std::wstring(1018, L'e') + L".dll";
    ASSERT_EQ(path.size(), 1023u);
    EXPECT_TRUE(s.proxy->LoadEngine(CString(path.c_str())));
    EXPECT_FALSE(s.proxy->LoadEngine(CString((path + L"x").c_str())));
    // A character beyond the basic plane takes two units.
    std::wstring astral = L"/" + std::wstring(1021, L'e') + L"\U0001F4C4";
    // wchar_t holds the last character in one element here, so size() gives 1,023 while UTF-16
    // needs 1,024 units and leaves no room for the NUL. The limit has to be checked on the
    // converted text.
    ASSERT_EQ(astral.size(), 1023u);
    EXPECT_FALSE(s.proxy->LoadEngine(CString(astral.c_str())));
    const std::vector<Logged> sent = s.server.Requests();
    // Only the first path reached the server; the two refused ones were stopped before anything
    // was sent.
    ASSERT_EQ(sent.size(), 1u);
    const Logged& r = sent[0];
    ASSERT_EQ(r.bytes.size(), 2052u);
    // Unit 1,022 starts at byte 4 + 2 x 1,022 = 2,048.
    EXPECT_EQ(r.bytes[2048], 'l') << "the last character";
    EXPECT_EQ(r.bytes[2050], 0);
    EXPECT_EQ(r.bytes[2051], 0) << "the NUL ends at byte 2,051";
}

TEST(OcrServerWireTest, ASilentPeerFailsTheOperationAfterTheReplyWait) {
    ServerSession s("20 silent\n27 silent\n");
    ASSERT_TRUE(s.Open());
    // Set after Open, so that the short wait applies to the two silent requests and not to the
    // start of the session.
    serverkit::ScopedReplyTimeout timeout(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.proxy->LoadEngine(CString(L"/e/TOCRRdll.dll")));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_GE(waited, 300);
    // The upper bound is loose to allow for a busy machine; it only shows that the wait set above
    // was used and not a much longer one.
    EXPECT_LT(waited, 3000);
    int32_t status = 77;
    EXPECT_EQ(s.proxy->WaitForJob(1, &status), -1);
    EXPECT_EQ(status, 77) << "nothing read";
}

TEST(OcrServerWireTest, AfterALateReplyTheNextOperationReadsItsOwn) {
    // The reply to 22 takes 600 ms against a wait of 150 ms. Each reply has a status of its own
    // (7, 0 and 3), so a result shows which reply was read.
    ServerSession s("22 delay 600 status 7 u32 4 9\n25 status 0\n23 status 3\n");
    ASSERT_TRUE(s.Open());
    serverkit::ScopedReplyTimeout timeout(150);
    int32_t job = 0;
    EXPECT_EQ(s.proxy->Initialise(&job, nullptr), -1);
    EXPECT_EQ(job, 0);
    // The late reply lands in the mailbox before the next request is made.
    ASSERT_TRUE(s.server.WaitForLog("reply 22", 5000));
    // The short wait was needed for the first request only. The scope object still puts back the
    // value from before the test.
    SetOcrServerReplyTimeout(5000);
    EXPECT_EQ(s.proxy->SetErrorMode(TOCRJOBNO_DEFAULT, TOCRERRORMODE_NONE), 0);
    // Were the client one reply behind, this call would return the 0 meant for 25.
    EXPECT_EQ(s.proxy->Shutdown(TOCRJOBNO_DEFAULT), 3);
}

TEST(OcrServerWireTest, ALateReplyNeverOverwritesTheNextRequest) {
    // The reply to 22 comes long after the client stopped waiting and has sent 25.
    ServerSession s("22 delay 1500 status 7 u32 4 9\n25 status 0\n");
    ASSERT_TRUE(s.Open());
    serverkit::ScopedReplyTimeout timeout(100);
    int32_t job = 0;
    EXPECT_EQ(s.proxy->Initialise(&job, nullptr), -1);
    SetOcrServerReplyTimeout(10000);
    EXPECT_EQ(s.proxy->SetErrorMode(TOCRJOBNO_DEFAULT, TOCRERRORMODE_NONE), 0) << s.server.Log();
    // The server notes that the reply to 22 is stale instead of putting it in the block. Request
    // 25 was already there and would have been lost under it.
    EXPECT_TRUE(s.server.WaitForLog("stale 22", 5000)) << s.server.Log();
    const std::vector<Logged> sent = s.server.Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].code, 25u);
}

TEST(OcrServerWireTest, ResultsRepliesGiveNoMoreItemsThanTheyHoldOrTheBufferTakes) {
    // The script has one line for each of the four calls, used in order. The first overwrites the
    // item count with 100 after two items were laid out; the third cuts the reply to 48 bytes,
    // which leaves one whole item.
    ServerSession s("34 status 0 items 2 65,0.9,0,0,8,20 66,0.9,10,0,8,20 u32 24 100\n"
                    "34 status 0 items 3 65,0.9,0,0,8,20 66,0.9,10,0,8,20 67,0.9,20,0,8,20\n"
                    "34 status 0 items 3 65,0.9,0,0,8,20 66,0.9,10,0,8,20 67,0.9,20,0,8,20 length 48\n"
                    "34 status 0 length 0\n");
    ASSERT_TRUE(s.Open());
    struct Case {
        const char* name;
        int capacity;
        int items;
    } cases[] = {{"the header claims 100 items, the reply holds 2", 20 + 16 * 5, 2},
                 {"the buffer takes 1 of 3", 20 + 16 * 1 + 15, 1},
                 {"the reply is cut after 1 item", 20 + 16 * 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 64 bytes beyond the stated capacity keep an overrun inside the vector, where the
        // 0xEE pattern makes it visible.
        std::vector<uint8_t> buffer(static_cast<size_t>(c.capacity) + 64, 0xEE);
        int32_t size = 0;
        EXPECT_EQ(s.proxy->GetJobResults(1, &size, buffer.data(), c.capacity), 0);
        TOCRRESULTSHEADER header;
        std::memcpy(&header, buffer.data(), sizeof header);
        // The count in the copied header is corrected to the items really delivered, so a caller
        // can loop over it without reading past them.
        EXPECT_EQ(header.NumItems, c.items);
        const size_t end = 20 + 16 * static_cast<size_t>(c.items);
        EXPECT_NE(buffer[end - 1], 0xEE);
        EXPECT_EQ(buffer[end], 0xEE) << "nothing written past the items copied";
    }
    // A reply of no bytes is no reply.
    int32_t size = 5;
    // The status in the script line is 0, yet with no bytes there is nothing to read it from, so
    // the call fails.
    EXPECT_EQ(s.proxy->GetJobResults(1, &size, nullptr, 0), -1);
}
