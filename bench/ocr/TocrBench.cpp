// The OCR server's exchange and the TOCR engine types. The exchange: one round trip of message 27 (12
// bytes each way) through the mailbox to "Drumvale32.exe", beside the same 12 bytes sent to a child
// process over one pipe and back over another. The field reads: the eight lines of the shipped page read
// by fnQuindle_Analyse_File with engine type 2 (the TOCR library in process) and type 1 (through the
// server), both on the libtesseract stand-in of the TOCR library, which reads a field as a block of text
// (page segmentation mode 6); BM_TessBaseApiField (TesseractProcessBench.cpp) is TessBaseAPI in process
// on the same lines. Each read reports its character error rate ("cer"). The server reads on one thread
// by itself; run the benchmark with OMP_THREAD_LIMIT=1 so the in-process engine does too.
#include "ocr/OcrDriver.h"
#include "ocr/OcrServerClient.h"
#include "ocr/OcrServerProxy.h"

#include "support/PageFields.h"

#include "CImage.h"
#include "QuindleOcr.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using namespace page_fields;

constexpr const wchar_t* kAllowed = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,";
constexpr int kRecords = 256;

// The OCR engines of the front set to an engine type for one benchmark run; the server's program is
// the build's.
class Engines {
public:
    explicit Engines(int type) {
        SetOcrServerFolder(CString(QUINDLE_OCR_SERVER_DIR).GetString());
        m_ready = fnQuindle_InitOcr(type, CString(QUINDLE_ENGINES_DIR));
        fnQuindle_SelectOcrLanguage(0);
    }
    ~Engines() {
        fnQuindle_CloseOcr();
        SetOcrServerFolder(nullptr);
    }
    bool Ready() const { return m_ready; }

private:
    bool m_ready = false;
};

void readFields(benchmark::State& state, int type) {
    if (!haveFields(state))
        return;
    Engines engines(type);
    if (!engines.Ready()) {
        state.SkipWithError("the TOCR engine could not be loaded");
        return;
    }
    OCR_RES records[kRecords];
    CImage unused;
    const auto read = [&](const Field& f) {
        CString text;
        fnQuindle_Analyse_File(f.file, kAllowed, text, records, unused, false, kRecords, false, nullptr);
        return withoutLineEnds(text.GetString());
    };
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(read(fields().lines[i++ % fields().lines.size()]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["cer"] = errorRate(read);
}

void BM_TocrInProcessField(benchmark::State& state) {
    readFields(state, kOcrTocr);
}
BENCHMARK(BM_TocrInProcessField)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TocrServerField(benchmark::State& state) {
    readFields(state, kOcrTocrServer);
}
BENCHMARK(BM_TocrServerField)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OcrServerExchange(benchmark::State& state) {
    // The server runs with its engine loaded once the type is set.
    Engines engines(kOcrTocrServer);
    if (!engines.Ready()) {
        state.SkipWithError("the OCR server could not be started");
        return;
    }
    CTOCRx64 proxy;
    int32_t status = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(proxy.WaitForJob(1, &status));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OcrServerExchange)->Unit(benchmark::kMicrosecond)->UseRealTime();

bool fullRead(int fd, uint8_t* bytes, size_t n) {
    while (n) {
        const ssize_t r = read(fd, bytes, n);
        if (r <= 0)
            return false;
        bytes += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

void BM_PipePingPong(benchmark::State& state) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(toChild[1]);
        close(toParent[0]);
        uint8_t message[12];
        while (fullRead(toChild[0], message, sizeof message))
            if (write(toParent[1], message, sizeof message) != static_cast<ssize_t>(sizeof message))
                break;
        _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    uint8_t message[12] = {27, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        if (write(toChild[1], message, sizeof message) != static_cast<ssize_t>(sizeof message) ||
            !fullRead(toParent[0], message, sizeof message)) {
            state.SkipWithError("the peer stopped");
            break;
        }
        benchmark::DoNotOptimize(message);
    }
    close(toChild[1]);
    close(toParent[0]);
    waitpid(child, nullptr, 0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PipePingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
