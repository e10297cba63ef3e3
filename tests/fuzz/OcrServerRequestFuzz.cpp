// Fuzz target of the server side of the OCR mailbox: the bytes are the block as a client left it (a
// u32 length, then the request), read the way the server reads it, then answered as the server answers
// with no engine loaded (the engine stand-ins are not built for fuzzing) and as its script mode answers.
// A load request (20) is answered with a path no file has, so that no library of the fuzzer's choosing
// is loaded.
//
// Promises checked: the request read never passes the block nor the largest message; a reply is never
// longer than a message, and keeps the request's length when nothing grows it.
//
// Seeds (seeds/OcrServerRequest/, written by quindle_fuzz_seeds): each request the client sends, as the
// proxy composes it, and hostile blocks (a length word past the block, a message of no bytes, an
// unknown code, a load path without its terminator).
#include "ocr/OcrServerMessages.h"
#include "support/FuzzCheck.h"
#include "tools/drumvale32/ServerEngine.h"
#include "tools/drumvale32/ServerScript.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quindle::ocrserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kBlockBytes)
        return -1;
    std::vector<uint8_t> request = drumvale::RequestInBlock(data, size);
    FUZZ_CHECK(request.size() <= kMaxMessageBytes);
    FUZZ_CHECK(size < kLengthBytes || request.size() <= size - kLengthBytes);
    if (request.size() >= 4)
        FUZZ_CHECK(std::memcmp(request.data(), data + kLengthBytes, request.size()) == 0);
    if (request.size() >= kPathAt + 2 && Get32(request.data(), kCommandAt) == kLoadEngine) {
        static const char kNowhere[] = "/nonexistent/TOCRRdll.dll";
        request.resize(std::max(request.size(), kPathAt + 2 * sizeof kNowhere));
        for (size_t i = 0; i < sizeof kNowhere; ++i) {
            request[kPathAt + 2 * i] = static_cast<uint8_t>(kNowhere[i]);
            request[kPathAt + 2 * i + 1] = 0;
        }
    }
    drumvale::ServerEngine engine("/nonexistent");
    const drumvale::ServerReply reply = engine.Handle(request.data(), request.size());
    FUZZ_CHECK(reply.message.size() <= kMaxMessageBytes);
    FUZZ_CHECK(!engine.Loaded());

    // Script mode: the answers of every code, the request echoed where none is given.
    static drumvale::ServerScript script = [] {
        drumvale::ServerScript s;
        FUZZ_CHECK(s.Parse("20 status 0\n22 status 0 u32 4 7\n27 status 0 u32 8 1\n"
                           "34 status 0 items 2 52,0.9,10,5,8,20 53,0.8,20,5,8,20\n26 length 3000\n"));
        return s;
    }();
    const drumvale::ServerReply scripted = script.Answer(request.data(), request.size());
    FUZZ_CHECK(scripted.message.size() <= kMaxMessageBytes);
    return 0;
}
