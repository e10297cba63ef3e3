// The TOCR proxy CTOCRx64: each TOCR call as one message to the OCR server (OcrServerMessages.h), sent
// and answered through a channel, which is the process's client (COCRClient64) unless a test or a fuzz
// target gives another.
#pragma once

#include "TOCR_Records.h"
#include "ocr/OcrServerMessages.h"

#include "CString.h"

#include <cstdint>
#include <memory>

// What the proxy needs of the client: the server's start and one exchange.
class OcrServerChannel {
public:
    virtual ~OcrServerChannel() = default;
    // 1 the server runs, 2 it was started, -1 it could not be.
    virtual int StartServer() = 0;
    // 1 when the request was written and signalled.
    virtual int Send(const void* bytes, int length) = 0;
    // 1 when a reply of at least one byte was read into buffer; received gets its length.
    virtual int Receive(void* buffer, int bufferSize, int* received) = 0;
    // True when the last Receive failed because the server had ended.
    virtual bool ServerEnded() const { return false; }
};

class COCRClient64;

class CTOCRx64 {
public:
    // Through the process's client.
    CTOCRx64();
    explicit CTOCRx64(OcrServerChannel& channel);
    virtual ~CTOCRx64();
    CTOCRx64(const CTOCRx64&) = delete;
    CTOCRx64& operator=(const CTOCRx64&) = delete;

    // Starts the server when needed, then message 20. False for a path of 1,024 UTF-16 units or more
    // (it does not fit the message; nothing is sent), when the server cannot be started, on a failed
    // exchange or a non-zero status. A server that ends before it replies (one that was leaving as this
    // client took over) is started once more and asked again.
    bool LoadEngine(const CString& path);
    bool UnloadEngine();
    // The reply status; jobNo becomes the reply's; -1 when the exchange fails.
    int Initialise(int32_t* jobNo, const uint8_t* startupData);
    int Shutdown(int32_t jobNo);
    int SetErrorMode(int32_t jobNo, int32_t mode);
    // The reply status; the job information is updated from the reply (its file-name pointer is kept).
    // -1 when the exchange fails or the file name is 1,024 bytes or longer (nothing is sent).
    int DoJob(int32_t jobNo, TOCRJOBINFO* jobInfo);
    // The reply status and the job status; -1 when the exchange fails.
    int WaitForJob(int32_t jobNo, int32_t* jobStatus);
    // The reply status and the size of the job's results; with results (capacity bytes), the header and
    // as many items as the header counts, the reply holds and capacity takes, the copied header counting
    // the items copied. -1 when the exchange fails.
    int GetJobResults(int32_t jobNo, int32_t* resultsBytes, void* results, int capacity);

    // The message buffer: the last request, overwritten by its reply.
    const uint8_t* Buffer() const { return m_buffer.get(); }
    // True when the last operation's exchange failed: nothing sent, no reply in time, the server ended.
    bool ExchangeFailed() const { return m_exchangeFailed; }

private:
    // Sends the request of length bytes in the buffer and reads the reply into it; false on failure.
    bool exchange(size_t length);
    void begin(uint32_t code, int32_t jobNo);

    std::unique_ptr<OcrServerChannel> m_ownChannel;
    OcrServerChannel* m_channel;
    std::unique_ptr<uint8_t[]> m_buffer;
    int m_received = 0;
    bool m_exchangeFailed = false;
};

// The channel of a client, for a CTOCRx64 of a client other than the process's.
std::unique_ptr<OcrServerChannel> MakeClientChannel(COCRClient64& client);
