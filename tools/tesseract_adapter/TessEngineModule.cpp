// "tesseract-engine.so": the engine of "tesseract.exe", loaded by the program only when no resident
// recogniser answers, so that a program served by one never loads libtesseract. It reads an image in
// the program's own process and leaves the program's engine behind as the resident recogniser.
#include "ResidentRecogniser.h"
#include "TessBackend.h"

using namespace quindle::engines;

extern "C" __attribute__((visibility("default"))) bool
QuindleTesseractRecognise(const GreyImage* image, const Options* options, std::vector<Line>* lines) {
    return image && options && lines && Recognise(*image, *options, *lines);
}

extern "C" __attribute__((visibility("default"))) void QuindleTesseractStayResident(const char* socketPath) {
    if (socketPath)
        StartResident(socketPath);
}
