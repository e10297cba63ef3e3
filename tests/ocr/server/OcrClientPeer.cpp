// A second process of the OCR-server tests: a program built on the library's objects, so that the
// OCR-server client is made at its load and ended at its unload, with the library's traces on its
// standard error (the sink is set before the OCR group is built).
//
//     ocr_client_peer hold            "locked <0|1>", then waits for its input to end
//     ocr_client_peer mutex <name>    takes the named mutex at once: "held <0|1>", then waits
//     ocr_client_peer read <type> <folder> [--lock-wait <ms>] <file> <allowed> [<file> <allowed>]...
//                                     reads each field through the OCR front, then closes the engines:
//                                     "result <n>" and "text <text>" per field, in order
#include "ocr/OcrServerClient.h"

#include "CImage.h"
#include "InitOrder.h"
#include "NamedMutex.h"
#include "QuindleOcr.h"
#include "TextCodec.h"
#include "Trace.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void toStandardError(const char* text, void*) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

struct TraceToStandardError {
    TraceToStandardError() { SetTraceSink(toStandardError, nullptr); }
};

TraceToStandardError s_traces QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR - 2);

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void waitForInputEnd() {
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold") {
        say(std::string("locked ") + (g_ocrClient64.HoldsClientMutex() ? "1" : "0"));
        waitForInputEnd();
        return 0;
    }
    if (command == "mutex" && argc == 3) {
        quindle::ipc::NamedMutex mutex;
        const bool held = mutex.Open(argv[2]) && mutex.Lock(0) == quindle::ipc::WaitResult::Signalled;
        say(std::string("held ") + (held ? "1" : "0"));
        waitForInputEnd();
        return 0;
    }
    if (command == "read" && argc >= 6) {
        const int type = std::stoi(argv[2]);
        int first = 4;
        if (std::string(argv[4]) == "--lock-wait" && argc >= 8) {
            SetOcrServerLockWait(static_cast<DWORD>(std::stoul(argv[5])));
            first = 6;
        }
        if ((argc - first) % 2 != 0)
            return 2;
        if (!fnQuindle_InitOcr(type, CString(argv[3])))
            say("init failed");
        for (int i = first; i + 1 < argc; i += 2) {
            fnQuindle_SelectOcrLanguage(0);
            CString text;
            OCR_RES records[128];
            CImage image;
            const int n = fnQuindle_Analyse_File(Utf8ToWide(argv[i]).c_str(), Utf8ToWide(argv[i + 1]).c_str(),
                                                 text, records, image, false, 128, false, nullptr);
            say("result " + std::to_string(n));
            say("text " + WideToUtf8(text.GetString()));
        }
        fnQuindle_CloseOcr();
        return 0;
    }
    std::fprintf(
        stderr, "usage: ocr_client_peer hold | mutex <name> | read <type> <folder> [--lock-wait <ms>] <file> "
                "<allowed>...\n");
    return 2;
}
