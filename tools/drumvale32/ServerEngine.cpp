// Forwarding of the mailbox messages to the hosted TOCR library.
#include "ServerEngine.h"

#include "TextCodec.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace drumvale {
namespace {

using namespace quindle::ocrserver;

constexpr int32_t kNoEngine = -1;
// The most results the server takes from the engine for one reply.
constexpr int32_t kMaxResultsBytes = 16 << 20;

template <typename Fn> Fn as(void* entry) {
    Fn fn;
    static_assert(sizeof fn == sizeof entry);
    std::memcpy(&fn, &entry, sizeof fn);
    return fn;
}

// The path of message 20: UTF-16 up to its NUL, never beyond the field or the message.
std::string pathOf(const uint8_t* request, size_t length) {
    const size_t units = std::min(kPathUnits, length > kPathAt ? (length - kPathAt) / 2 : size_t(0));
    size_t n = 0;
    while (n < units && (request[kPathAt + 2 * n] | request[kPathAt + 2 * n + 1]))
        ++n;
    return WideToUtf8(Utf16LEToWide(request + kPathAt, n));
}

} // namespace

bool ServerEngine::load(const std::string& path) {
    unload();
    if (path.empty())
        return false;
    // A bare name is the server's own file; the search path and the current folder are never used.
    const std::string file = path.find('/') == std::string::npos ? m_folder + "/" + path : path;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return false;
    for (int i = 0; i < kTocrCalledEntries; ++i) {
        m_entries[i] = dlsym(module, kTocrEntryNames[i]);
        if (!m_entries[i]) {
            dlclose(module);
            std::fill(std::begin(m_entries), std::end(m_entries), nullptr);
            return false;
        }
    }
    m_module = module;
    return true;
}

bool ServerEngine::unload() {
    if (!m_module)
        return false;
    dlclose(m_module);
    m_module = nullptr;
    std::fill(std::begin(m_entries), std::end(m_entries), nullptr);
    return true;
}

ServerReply ServerEngine::Handle(const uint8_t* request, size_t length) {
    const uint32_t code = length >= 4 ? Get32(request, kCommandAt) : 0;
    const int32_t job = length >= 8 ? GetI32(request, kJobNoAt) : 0;
    ServerReply r = ServerReply::Echo(request, length, 0);
    const bool engine = m_module != nullptr;
    switch (code) {
    case kLoadEngine:
        r.PutI32(kCommandAt, load(pathOf(request, length)) ? 0 : 1);
        return r;
    case kUnloadEngine:
        r.PutI32(kCommandAt, unload() ? 0 : 1);
        return r;
    case kInitialise: {
        if (!engine || length < kInitialiseLength) {
            r.PutI32(kCommandAt, kNoEngine);
            return r;
        }
        int32_t jobNo = job;
        r.PutI32(kCommandAt, as<TOCRInitialiseFn>(m_entries[kTOCRInitialise])(&jobNo, request + kStartupAt));
        r.PutI32(kJobNoAt, jobNo);
        return r;
    }
    case kShutdown:
        r.PutI32(kCommandAt, engine ? as<TOCRShutdownFn>(m_entries[kTOCRShutdown])(job) : kNoEngine);
        return r;
    case kSetErrorMode:
        r.PutI32(kCommandAt, engine && length >= kSetErrorModeLength
                                 ? as<TOCRSetErrorModeFn>(m_entries[kTOCRSetErrorMode])(
                                       job, GetI32(request, kErrorModeAt))
                                 : kNoEngine);
        return r;
    case kDoJob: {
        if (!engine || length < kDoJobLength) {
            r.PutI32(kCommandAt, engine ? TOCRERR_INVALIDPARAMETER : kNoEngine);
            return r;
        }
        TOCRJOBINFO info{};
        GetJobInfo(request, info);
        char name[kTocrInputFileBytes];
        std::memcpy(name, request + kJobFileAt, sizeof name);
        name[sizeof name - 1] = '\0';
        info.InputFile = name;
        r.PutI32(kCommandAt, as<TOCRDoJobFn>(m_entries[kTOCRDoJob])(job, &info));
        PutJobInfo(r.message.data(), info, name, strnlen(name, sizeof name));
        return r;
    }
    case kWaitForJob: {
        int32_t status = 0;
        r.PutI32(kCommandAt,
                 engine ? as<TOCRWaitForJobFn>(m_entries[kTOCRWaitForJob])(job, &status) : kNoEngine);
        r.PutI32(kJobStatusAt, status);
        return r;
    }
    case kGetJobResults: {
        if (!engine) {
            r.PutI32(kCommandAt, kNoEngine);
            return r;
        }
        const auto get = as<TOCRGetJobResultsFn>(m_entries[kTOCRGetJobResults]);
        int32_t size = 0;
        int32_t rc = get(job, &size, nullptr);
        r.PutI32(kCommandAt, rc);
        r.PutI32(kResultsSizeAt, size);
        if (rc != 0 || size < static_cast<int32_t>(kTocrResultsHeaderBytes) || size > kMaxResultsBytes)
            return r;
        std::unique_ptr<uint8_t[]> results(new (std::nothrow) uint8_t[static_cast<size_t>(size)]());
        if (!results)
            return r;
        int32_t written = size;
        rc = get(job, &written, results.get());
        r.PutI32(kCommandAt, rc);
        if (rc != 0)
            return r;
        TOCRRESULTSHEADER header;
        std::memcpy(&header, results.get(), sizeof header);
        const size_t room = (static_cast<size_t>(size) - kTocrResultsHeaderBytes) / kTocrResultItemBytes;
        const size_t items = header.NumItems > 0 ? std::min(static_cast<size_t>(header.NumItems), room) : 0;
        std::vector<TOCRRESULTSITEM> list(items);
        if (items)
            std::memcpy(list.data(), results.get() + kTocrResultsHeaderBytes, items * kTocrResultItemBytes);
        r.PutResults(header, list.data(), items);
        return r;
    }
    default:
        r.PutI32(kCommandAt, -1);
        return r;
    }
}

} // namespace drumvale
