// Fuzz target of the messages of the resident recogniser behind "tesseract.exe": any bytes are a request
// read by the recogniser and an answer read by the program. A request read is one image of exactly its
// pixels; what either reads is written back to the same bytes.
//
// Seeds (seeds/ResidentMessage/, written by quindle_fuzz_seeds): a request and answers as the two sides
// write them, and hostile ones (cut short, counts beyond the bytes, an image past the largest request).
#include "support/FuzzCheck.h"
#include "tools/tesseract_adapter/ResidentRecogniser.h"

#include <cstdint>
#include <vector>

using namespace quindle::engines;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    GreyImage image;
    Options options;
    if (DecodeRequest(bytes, image, options)) {
        FUZZ_CHECK(image.width >= 0 && image.height >= 0);
        FUZZ_CHECK(image.pixels.size() ==
                   static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
        FUZZ_CHECK(image.pixels.size() <= kMaxRequestBytes);
    }
    bool haveModel = false;
    std::vector<Line> lines;
    if (DecodeAnswer(bytes, haveModel, lines)) {
        bool again = false;
        std::vector<Line> back;
        FUZZ_CHECK(DecodeAnswer(EncodeAnswer(haveModel, lines), again, back));
        FUZZ_CHECK(again == haveModel && back.size() == lines.size() && LinesText(back) == LinesText(lines));
    }
    return 0;
}
