// Fuzz target of the OCR server's replies as the TOCR proxy and the server driver read them. The bytes
// are the mailbox block the server leaves (a u32 length, then the message) and are read the way the
// mailbox reads a block: no more than the length word, the message field and the reader's buffer allow.
// Every proxy operation takes them as its reply; then the server driver reads a field with a server that
// answers the job's set-up soundly and gives these bytes as the results (message 34), by the text read
// and by the glyph read.
//
// Promises checked: the results written stay within the caller's buffer, their header counting no more
// items than the reply holds and the buffer takes; the job information keeps the caller's file name; a
// read gives a failure code or at most capacity records, with one character of text per record.
//
// Seeds (seeds/OcrServerReply/, written by quindle_fuzz_seeds with the server's script mode): results
// replies of a few characters and of a line with low-confidence and overlapping items, a header that
// claims more items than the reply holds, a reply cut inside an item, an empty reply, and the replies
// to the set-up and the job.
#include "ocr/OcrServerMessages.h"
#include "ocr/OcrServerProxy.h"
#include "ocr/TOCR_Analyse_64.h"
#include "support/FuzzCheck.h"

#include "CImage.h"
#include "QuindleOcr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace quindle::ocrserver;

namespace {

constexpr int kCapacity = 32;

// Reads the block as CFileMap::Read does: min(buffer, length word, message field) bytes.
int readBlock(const uint8_t* block, size_t size, void* buffer, int bufferSize, int* received) {
    size_t count = size >= kLengthBytes ? Get32(block, 0) : 0;
    count = std::min({count, size >= kLengthBytes ? size - kLengthBytes : size_t(0), kMaxMessageBytes,
                      static_cast<size_t>(std::max(bufferSize, 0))});
    if (count)
        std::memcpy(buffer, block + kLengthBytes, count);
    if (received)
        *received = static_cast<int>(count);
    return count > 0 ? 1 : 0;
}

// A server whose every reply is the fuzzed block.
class HostileChannel : public OcrServerChannel {
public:
    HostileChannel(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int StartServer() override { return 1; }
    int Send(const void*, int length) override {
        return length >= 4 && static_cast<size_t>(length) <= kMaxMessageBytes;
    }
    int Receive(void* buffer, int bufferSize, int* received) override {
        return readBlock(m_data, m_size, buffer, bufferSize, received);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A server that answers the set-up and the job soundly (status 0, a done job) and the results requests
// with the fuzzed block.
class ResultsChannel : public OcrServerChannel {
public:
    ResultsChannel(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int StartServer() override { return 1; }
    int Send(const void* bytes, int length) override {
        if (length < 4 || static_cast<size_t>(length) > kMaxMessageBytes)
            return 0;
        m_request.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
        return 1;
    }
    int Receive(void* buffer, int bufferSize, int* received) override {
        const uint32_t code = Get32(m_request.data(), kCommandAt);
        if (code == kGetJobResults)
            return readBlock(m_data, m_size, buffer, bufferSize, received);
        std::vector<uint8_t> reply = m_request;
        PutI32(reply.data(), kCommandAt, 0);
        if (code == kInitialise)
            PutI32(reply.data(), kJobNoAt, 1);
        if (code == kWaitForJob)
            PutI32(reply.data(), kJobStatusAt, TOCRJOBSTATUS_DONE);
        const size_t n = std::min(reply.size(), static_cast<size_t>(std::max(bufferSize, 0)));
        std::memcpy(buffer, reply.data(), n);
        if (received)
            *received = static_cast<int>(n);
        return n > 0 ? 1 : 0;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    std::vector<uint8_t> m_request;
};

void checkResults(CTOCRx64& proxy, int capacity) {
    // Exactly capacity bytes: a write past them is a sanitizer report.
    std::vector<uint8_t> results(static_cast<size_t>(capacity));
    int32_t size = 0;
    proxy.GetJobResults(1, &size, capacity ? results.data() : nullptr, capacity);
    if (capacity < static_cast<int>(kTocrResultsHeaderBytes))
        return;
    TOCRRESULTSHEADER header;
    std::memcpy(&header, results.data(), sizeof header);
    FUZZ_CHECK(header.NumItems >= 0);
    FUZZ_CHECK(kTocrResultsHeaderBytes + kTocrResultItemBytes * static_cast<size_t>(header.NumItems) <=
               static_cast<size_t>(capacity));
}

void everyProxyOperation(const uint8_t* data, size_t size) {
    HostileChannel channel(data, size);
    CTOCRx64 proxy(channel);
    proxy.LoadEngine(CString(L"/engines/TOCRRdll.dll"));
    proxy.UnloadEngine();
    int32_t job = 0;
    const uint8_t startup[kTocrStartupBytes] = {};
    proxy.Initialise(&job, startup);
    proxy.Shutdown(TOCRJOBNO_DEFAULT);
    proxy.SetErrorMode(TOCRJOBNO_DEFAULT, TOCRERRORMODE_NONE);
    char name[] = "/fields/Field.bmp";
    TOCRJOBINFO info{};
    info.JobType = TOCRJOBTYPE_DIBFILE;
    info.InputFile = name;
    proxy.DoJob(1, &info);
    FUZZ_CHECK(info.InputFile == name);
    int32_t status = 0;
    proxy.WaitForJob(1, &status);
    for (int capacity : {0, 19, 20, 20 + 16 * 3 + 5, 4096})
        checkResults(proxy, capacity);
}

void driverReads(const uint8_t* data, size_t size) {
    ResultsChannel channel(data, size);
    TOCR_Analyse_64 driver(CString(L"/engines"), channel);
    FUZZ_CHECK(driver.IsReady());
    CImage unused;
    for (bool glyphs : {false, true}) {
        CString text;
        OCR_RES records[kCapacity];
        const int n = glyphs ? driver.GlyphRead(L"/fields/Field.bmp", L"0123456789", text, records, unused,
                                                false, kCapacity)
                             : driver.TextRead(L"/fields/Field.bmp", L"0123456789", text, records, unused,
                                               false, kCapacity);
        FUZZ_CHECK(n >= -7 && n <= kCapacity);
        if (n >= 0)
            FUZZ_CHECK(text.GetLength() == n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kBlockBytes)
        return -1;
    everyProxyOperation(data, size);
    driverReads(data, size);
    return 0;
}
