// The TOCR proxy: requests written field by field into the message buffer, replies read back from it.
#include "ocr/OcrServerProxy.h"

#include "ocr/OcrServerClient.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace quindle::ocrserver;

namespace {

// Adapts the client to the proxy's interface. It keeps a reference only, so the client must
// outlive the channel.
class ClientChannel : public OcrServerChannel {
public:
    explicit ClientChannel(COCRClient64& client) : m_client(client) {}
    int StartServer() override { return m_client.StartServer(); }
    int Send(const void* bytes, int length) override { return m_client.Send(bytes, length); }
    int Receive(void* buffer, int bufferSize, int* received) override {
        return m_client.Receive(buffer, bufferSize, received);
    }
    bool ServerEnded() const override { return m_client.ServerEnded(); }

private:
    COCRClient64& m_client;
};

// The path as UTF-16 units (a character beyond the basic plane takes two).
std::vector<uint16_t> utf16Units(const CString& text) {
    std::vector<uint16_t> units;
    for (const wchar_t* p = text.GetString(); *p; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // U+1F600 minus 0x10000 is 0xF600: the top ten bits give 0xD83D, the low ten 0xDE00.
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            // A value above the Unicode range becomes the replacement character; a plain cast
            // would cut it to some unrelated unit.
            units.push_back(static_cast<uint16_t>(c > 0x10FFFF ? 0xFFFD : c));
        }
    }
    return units;
}

} // namespace

std::unique_ptr<OcrServerChannel> MakeClientChannel(COCRClient64& client) {
    return std::make_unique<ClientChannel>(client);
}

// m_channel takes its pointer from m_ownChannel, so m_ownChannel must stay declared before it in
// the class.
CTOCRx64::CTOCRx64()
    : m_ownChannel(MakeClientChannel(g_ocrClient64)), m_channel(m_ownChannel.get()),
      m_buffer(new uint8_t[kBlockBytes]()) {}

// m_ownChannel stays empty here: the caller owns the channel and must keep it alive as long as the
// proxy.
CTOCRx64::CTOCRx64(OcrServerChannel& channel) : m_channel(&channel), m_buffer(new uint8_t[kBlockBytes]()) {}

CTOCRx64::~CTOCRx64() = default;

// Sets the first eight bytes only. The rest of the buffer still holds the previous message, so
// each operation must write every further field its request length covers.
void CTOCRx64::begin(uint32_t code, int32_t jobNo) {
    Put32(m_buffer.get(), kCommandAt, code);
    PutI32(m_buffer.get(), kJobNoAt, jobNo);
}

bool CTOCRx64::exchange(size_t length) {
    m_received = 0;
    // A failed Send skips the reply wait. Success means only that a reply arrived; the status in
    // its command word is for the caller to check.
    m_exchangeFailed = !m_channel->Send(m_buffer.get(), static_cast<int>(length)) ||
                       m_channel->Receive(m_buffer.get(), static_cast<int>(kBlockBytes), &m_received) == 0;
    return !m_exchangeFailed;
}

bool CTOCRx64::LoadEngine(const CString& path) {
    const std::vector<uint16_t> units = utf16Units(path);
    m_exchangeFailed = false;
    // 1,023 units still leave room for the closing NUL. The flag was cleared just above, so a
    // refused path is not reported as a failed exchange.
    if (units.size() >= kPathUnits)
        return false;
    if (m_channel->StartServer() == -1) {
        // No exchange has run yet, so the flag is set by hand for ExchangeFailed to report the
        // missing server.
        m_exchangeFailed = true;
        return false;
    }
    uint8_t* m = m_buffer.get();
    Put32(m, kCommandAt, kLoadEngine);
    // Zeroing the whole field supplies the closing NUL and removes what an earlier message left
    // there.
    std::memset(m + kPathAt, 0, 2 * kPathUnits);
    for (size_t i = 0; i < units.size(); ++i) {
        m[kPathAt + 2 * i] = static_cast<uint8_t>(units[i]);
        m[kPathAt + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    // Any reply settles the call, even one with a non-zero status; only a failed exchange can lead
    // to the second attempt.
    if (exchange(kLoadLength))
        return Get32(m, kCommandAt) == 0;
    // The request is still in the buffer: a failed exchange reads nothing into it.
    if (!m_channel->ServerEnded() || m_channel->StartServer() == -1)
        return false;
    // The last attempt: there is no loop, and ExchangeFailed now reports this second exchange.
    return exchange(kLoadLength) && Get32(m, kCommandAt) == 0;
}

bool CTOCRx64::UnloadEngine() {
    Put32(m_buffer.get(), kCommandAt, kUnloadEngine);
    return exchange(kUnloadLength) && Get32(m_buffer.get(), kCommandAt) == 0;
}

int CTOCRx64::Initialise(int32_t* jobNo, const uint8_t* startupData) {
    begin(kInitialise, jobNo ? *jobNo : 0);
    // Null start-up data travels as zeros; otherwise startupData must supply all kTocrStartupBytes
    // bytes.
    std::memset(m_buffer.get() + kStartupAt, 0, kTocrStartupBytes);
    if (startupData)
        std::memcpy(m_buffer.get() + kStartupAt, startupData, kTocrStartupBytes);
    if (!exchange(kInitialiseLength))
        return -1;
    // The job number is taken from any reply, whatever its status, but stays unchanged when the
    // exchange fails.
    if (jobNo)
        *jobNo = GetI32(m_buffer.get(), kJobNoAt);
    return GetI32(m_buffer.get(), kCommandAt);
}

int CTOCRx64::Shutdown(int32_t jobNo) {
    begin(kShutdown, jobNo);
    // ExchangeFailed tells a missing reply from a server status that is itself -1.
    return exchange(kShutdownLength) ? GetI32(m_buffer.get(), kCommandAt) : -1;
}

int CTOCRx64::SetErrorMode(int32_t jobNo, int32_t mode) {
    begin(kSetErrorMode, jobNo);
    PutI32(m_buffer.get(), kErrorModeAt, mode);
    return exchange(kSetErrorModeLength) ? GetI32(m_buffer.get(), kCommandAt) : -1;
}

int CTOCRx64::DoJob(int32_t jobNo, TOCRJOBINFO* jobInfo) {
    if (!jobInfo)
        return -1;
    const char* name = jobInfo->InputFile ? jobInfo->InputFile : "";
    // The scan stops at 1,024 bytes, and reaching that limit means the name has no room for its
    // NUL. A null name is sent as an empty one.
    const size_t nameBytes = strnlen(name, kTocrInputFileBytes);
    if (nameBytes >= kTocrInputFileBytes)
        return -1;
    begin(kDoJob, jobNo);
    PutJobInfo(m_buffer.get(), *jobInfo, name, nameBytes);
    if (!exchange(kDoJobLength))
        return -1;
    GetJobInfo(m_buffer.get(), *jobInfo);
    return GetI32(m_buffer.get(), kCommandAt);
}

int CTOCRx64::WaitForJob(int32_t jobNo, int32_t* jobStatus) {
    begin(kWaitForJob, jobNo);
    // The request's 12 bytes include this field, so it is cleared to keep an old value from
    // travelling with it.
    PutI32(m_buffer.get(), kJobStatusAt, 0);
    if (!exchange(kWaitForJobLength))
        return -1;
    if (jobStatus)
        *jobStatus = GetI32(m_buffer.get(), kJobStatusAt);
    return GetI32(m_buffer.get(), kCommandAt);
}

int CTOCRx64::GetJobResults(int32_t jobNo, int32_t* resultsBytes, void* results, int capacity) {
    begin(kGetJobResults, jobNo);
    if (!exchange(kGetJobResultsLength))
        return -1;
    const uint8_t* m = m_buffer.get();
    // Set before the capacity test, so a call with null results still gets the size.
    if (resultsBytes)
        *resultsBytes = GetI32(m, kResultsSizeAt);
    // These minimums, 20 bytes of capacity and 32 received, keep the unsigned subtractions below
    // from wrapping. When one is not met nothing is copied, yet the status is still returned.
    if (results && capacity >= static_cast<int>(kTocrResultsHeaderBytes) &&
        m_received >= static_cast<int>(kResultsItemsAt)) {
        TOCRRESULTSHEADER header;
        std::memcpy(&header, m + kResultsHeaderAt, sizeof header);
        // The header's count is the server's word: only items the reply holds and the buffer takes.
        const size_t inReply = (static_cast<size_t>(m_received) - kResultsItemsAt) / kTocrResultItemBytes;
        const size_t inBuffer =
            (static_cast<size_t>(capacity) - kTocrResultsHeaderBytes) / kTocrResultItemBytes;
        // The smallest limit wins: a header counting 12 items, a reply holding 10 and a buffer for
        // 8 give 8. A negative count gives 0, and the divisions drop partial items.
        const size_t items = std::min(
            {header.NumItems > 0 ? static_cast<size_t>(header.NumItems) : size_t(0), inReply, inBuffer});
        // The copied header must match the copied items, or a caller looping to NumItems would run
        // past them.
        header.NumItems = static_cast<int32_t>(items);
        uint8_t* out = static_cast<uint8_t*>(results);
        std::memcpy(out, &header, sizeof header);
        std::memcpy(out + kTocrResultsHeaderBytes, m + kResultsItemsAt, items * kTocrResultItemBytes);
    }
    return GetI32(m, kCommandAt);
}
