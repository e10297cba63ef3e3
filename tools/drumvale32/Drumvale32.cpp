// "Drumvale32.exe": the OCR server of the library's engine type 1. It hosts the TOCR library named by
// message 20 (the engine stand-in of the engines folder as a rule) and answers the mailbox
// "DrumvaleManager" (ocr/OcrServerMessages.h) until a client leaves (message 10) or none is left.
//
//     Drumvale32.exe [--script FILE] [--log FILE]
//
// Holds the mutex "Drumvale32" while it runs (exits with 1 when another server holds it). With --script
// it answers from the script (tools/drumvale32/ServerScript.h) instead of an engine; with --log it
// writes one line per request ("request <code> <length> <hex bytes>"), reply ("reply <code> <length>"),
// request left unanswered ("silent <code>") and late reply dropped because the client has sent its next
// request meanwhile ("stale <code>"), after "ready <pid>" once the mailbox is open. The
// names take the prefix in QUINDLE_OBJECT_PREFIX, the one the library's process family uses. Exits with
// 2 on bad arguments, 3 when the mailbox cannot be opened.
#include "ServerEngine.h"
#include "ServerScript.h"

#include "NamedEvent.h"
#include "NamedMutex.h"
#include "SharedMemory.h"
#include "engines/OneOpenMpThread.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace quindle::ocrserver;
namespace ipc = quindle::ipc;

// How often the server looks whether any client is left, and how long it waits for the first one.
constexpr uint32_t kPollMs = 500;
constexpr int64_t kFirstClientGraceMs = 5000;

FILE* s_log = nullptr;

void logLine(const std::string& line) {
    if (!s_log)
        return;
    std::fputs((line + "\n").c_str(), s_log);
    std::fflush(s_log);
}

std::string hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(2 * n, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

std::string ownFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

void sleepMs(uint32_t ms) {
    timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0) {
    }
}

struct MailBox {
    ipc::SharedMemory block;
    ipc::NamedMutex mutex;
    ipc::NamedEvent toServer, toClient;

    bool open() {
        return block.Open(kMailBoxName, kBlockBytes) && block.Size() >= kBlockBytes &&
               mutex.Open(std::string(kMailBoxName) + kMailBoxMutexSuffix) &&
               toClient.Open(std::string(kMailBoxName) + kToClientSuffix) &&
               toServer.Open(std::string(kMailBoxName) + kToServerSuffix);
    }
    // The message in the block, its length bounded by the block.
    std::vector<uint8_t> read() {
        std::vector<uint8_t> m;
        if (mutex.Lock(ipc::kWaitForever) != ipc::WaitResult::Signalled)
            return m;
        m = drumvale::RequestInBlock(block.Data(), block.Size());
        mutex.Unlock();
        return m;
    }
    // Replaces the request with its reply and signals the client; false, leaving the block alone, when
    // the block no longer holds that request: a client that stopped waiting has written its next one,
    // which the late reply must not overwrite (it is answered in its turn).
    bool write(const std::vector<uint8_t>& request, const std::vector<uint8_t>& message) {
        if (mutex.Lock(ipc::kWaitForever) != ipc::WaitResult::Signalled)
            return false;
        const uint8_t* data = block.Data();
        const bool answered = Get32(data, 0) == request.size() &&
                              std::memcmp(data + kLengthBytes, request.data(), request.size()) == 0;
        if (answered) {
            Put32(block.Data(), 0, static_cast<uint32_t>(message.size()));
            if (!message.empty())
                std::memcpy(block.Data() + kLengthBytes, message.data(), message.size());
        }
        mutex.Unlock();
        if (answered)
            toClient.Set();
        return answered;
    }
};

int usage() {
    std::fprintf(stderr, "usage: Drumvale32.exe [--script FILE] [--log FILE]\n");
    return 2;
}

} // namespace

// libtesseract keeps some word lists of its models unreleased when an engine ends; the hosted stand-in
// reaches them. Only leaks allocated inside it are passed over by the sanitizer build's leak check.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtesseract.so\n";
}

int main(int argc, char** argv) {
    // The hosted engine reads with libtesseract as a rule.
    quindle::engines::RestartWithOneOpenMpThread(argv);
    std::string scriptPath, logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--script" || a == "--log") && i + 1 < argc)
            (a == "--script" ? scriptPath : logPath) = argv[++i];
        else
            return usage();
    }
    if (const char* prefix = std::getenv("QUINDLE_OBJECT_PREFIX"))
        if (!ipc::SetNamedObjectPrefix(prefix)) {
            std::fprintf(stderr, "Drumvale32: bad QUINDLE_OBJECT_PREFIX\n");
            return 2;
        }
    drumvale::ServerScript script;
    const bool scripted = !scriptPath.empty();
    if (scripted) {
        std::string error;
        if (!script.Load(scriptPath, &error)) {
            std::fprintf(stderr, "Drumvale32: bad script: %s\n", error.c_str());
            return 2;
        }
    }
    if (!logPath.empty() && !(s_log = std::fopen(logPath.c_str(), "a"))) {
        std::fprintf(stderr, "Drumvale32: cannot write %s\n", logPath.c_str());
        return 2;
    }

    ipc::NamedMutex alive;
    if (!alive.Open(kServerMutexName) || alive.Lock(0) != ipc::WaitResult::Signalled)
        return 1;
    MailBox box;
    if (!box.open())
        return 3;
    drumvale::ServerEngine engine(ownFolder());
    logLine("ready " + std::to_string(getpid()));

    const int64_t start = ipc::MonotonicMs();
    bool clientSeen = false;
    std::string ending = "alone";
    for (;;) {
        const ipc::WaitResult w = box.toServer.Wait(kPollMs);
        if (w == ipc::WaitResult::TimedOut) {
            // A client that died without leaving no longer uses the mailbox.
            const bool alone = box.block.IsSoleUse();
            clientSeen = clientSeen || !alone;
            if (alone && (clientSeen || ipc::MonotonicMs() - start > kFirstClientGraceMs))
                break;
            continue;
        }
        if (w == ipc::WaitResult::Failed) {
            ending = "wait failed";
            break;
        }
        clientSeen = true;
        const std::vector<uint8_t> request = box.read();
        const uint32_t code = request.size() >= 4 ? Get32(request.data(), 0) : 0;
        logLine("request " + std::to_string(code) + " " + std::to_string(request.size()) + " " +
                hex(request.data(), request.size()));
        if (code == kClientLeaving) {
            ending = "leaving";
            break;
        }
        const drumvale::ServerReply reply = scripted ? script.Answer(request.data(), request.size())
                                                     : engine.Handle(request.data(), request.size());
        if (reply.silent) {
            logLine("silent " + std::to_string(code));
            continue;
        }
        if (reply.delayMs)
            sleepMs(reply.delayMs);
        if (box.write(request, reply.message))
            logLine("reply " + std::to_string(code) + " " + std::to_string(reply.message.size()));
        else
            logLine("stale " + std::to_string(code));
    }
    logLine("exit " + ending);
    if (s_log)
        std::fclose(s_log);
    return 0;
}
