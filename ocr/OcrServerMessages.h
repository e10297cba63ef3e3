// The OCR-server mailbox as a wire format between the library and the server program: the shared block
// "DrumvaleManager" holds one length-prefixed message at a time (the client's request, overwritten by
// the server's reply); every field is a little-endian u32 at a fixed offset from the start of the
// message, and a reply keeps the request's layout with the command word replaced by the status. Header
// only, shared with the server program.
#pragma once

#include "TOCR_Records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quindle::ocrserver {

// Names of the named objects.
constexpr const char* kMailBoxName = "DrumvaleManager";
constexpr const char* kMailBoxMutexSuffix = "Mutex";
constexpr const char* kToServerSuffix = "ToServer";
constexpr const char* kToClientSuffix = "ToClient";
constexpr const char* kClientMutexName = "OCRClient64";
constexpr const char* kServerMutexName = "Drumvale32";
constexpr const char* kServerProgram = "Drumvale32.exe";

// The block: a u32 length, then the message.
constexpr size_t kBlockBytes = 160032;
constexpr size_t kLengthBytes = 4;
constexpr size_t kMaxMessageBytes = 160028;
static_assert(kLengthBytes + kMaxMessageBytes == kBlockBytes);

// Command codes.
constexpr uint32_t kClientLeaving = 10;
constexpr uint32_t kLoadEngine = 20;
constexpr uint32_t kUnloadEngine = 21;
constexpr uint32_t kInitialise = 22;
constexpr uint32_t kShutdown = 23;
constexpr uint32_t kSetErrorMode = 25;
constexpr uint32_t kDoJob = 26;
constexpr uint32_t kWaitForJob = 27;
constexpr uint32_t kGetJobResults = 34;

// Field offsets and request lengths.
constexpr size_t kCommandAt = 0; // request: the code; reply: the status
constexpr size_t kJobNoAt = 4;
constexpr size_t kLeavingLength = 4;
// 20: the engine library's path as UTF-16, NUL-terminated, at most 1,023 characters.
constexpr size_t kPathAt = 4;
constexpr size_t kPathUnits = 1024;
constexpr size_t kLoadLength = kPathAt + 2 * kPathUnits;
constexpr size_t kUnloadLength = 4;
// 22: job number, then the start-up data; the reply's job number at 4.
constexpr size_t kStartupAt = 8;
constexpr size_t kInitialiseLength = kStartupAt + kTocrStartupBytes;
constexpr size_t kShutdownLength = 8;
// 25: job number, error mode.
constexpr size_t kErrorModeAt = 8;
constexpr size_t kSetErrorModeLength = 12;
// 26: job number, then the job information with the input file name in place of its pointer.
constexpr size_t kJobStructIdAt = 8;
constexpr size_t kJobTypeAt = 12;
constexpr size_t kJobFileAt = 16;
constexpr size_t kJobPageAt = kJobFileAt + kTocrInputFileBytes;
constexpr size_t kJobOptionsAt = kJobPageAt + 4;
constexpr size_t kDoJobLength = kJobOptionsAt + sizeof(TOCRPROCESSOPTIONS);
static_assert(kJobPageAt == 1040 && kJobOptionsAt == 1044 && kDoJobLength == 1584);
// 27: job number; the reply's job status at 8.
constexpr size_t kJobStatusAt = 8;
constexpr size_t kWaitForJobLength = 12;
// 34: job number; the reply's results size at 8, the results header at 12 and the items from 32.
constexpr size_t kResultsSizeAt = 8;
constexpr size_t kResultsHeaderAt = 12;
constexpr size_t kResultsItemsAt = kResultsHeaderAt + kTocrResultsHeaderBytes;
constexpr size_t kGetJobResultsLength = 8;
static_assert(kResultsItemsAt == 32);
// The most result items one reply carries.
constexpr size_t kMaxReplyItems = (kMaxMessageBytes - kResultsItemsAt) / kTocrResultItemBytes;

inline uint32_t Get32(const uint8_t* message, size_t at) {
    const uint8_t* p = message + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Put32(uint8_t* message, size_t at, uint32_t value) {
    uint8_t* p = message + at;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

inline int32_t GetI32(const uint8_t* message, size_t at) {
    return static_cast<int32_t>(Get32(message, at));
}

inline void PutI32(uint8_t* message, size_t at, int32_t value) {
    Put32(message, at, static_cast<uint32_t>(value));
}

// The job information's fields of message 26 (the name as bytes; the record's pointer stays the
// caller's). A name of kTocrInputFileBytes bytes or more does not fit and is not copied: callers refuse
// it first. The process options travel as their 540 bytes (this platform is little-endian, as the
// wire is).
inline void PutJobInfo(uint8_t* message, const TOCRJOBINFO& info, const char* name, size_t nameBytes) {
    PutI32(message, kJobStructIdAt, info.StructId);
    PutI32(message, kJobTypeAt, info.JobType);
    std::memset(message + kJobFileAt, 0, kTocrInputFileBytes);
    if (name && nameBytes)
        std::memcpy(message + kJobFileAt, name, nameBytes < kTocrInputFileBytes ? nameBytes : 0);
    PutI32(message, kJobPageAt, info.PageNo);
    std::memcpy(message + kJobOptionsAt, &info.ProcessOptions, sizeof info.ProcessOptions);
}

// The fields a reply to 26 hands back: structure identifier, job type, page number and options.
inline void GetJobInfo(const uint8_t* message, TOCRJOBINFO& info) {
    info.StructId = GetI32(message, kJobStructIdAt);
    info.JobType = GetI32(message, kJobTypeAt);
    info.PageNo = GetI32(message, kJobPageAt);
    std::memcpy(&info.ProcessOptions, message + kJobOptionsAt, sizeof info.ProcessOptions);
}

} // namespace quindle::ocrserver
