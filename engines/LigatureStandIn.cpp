// "limngr32.dll" stand-in: the Ligature OCR library's request-record entries, TIFF images by handle, and
// results in format 1990 from libtesseract. Each call is logged with its request and may be scripted.
#include "LigatureStandIn.h"

#include "LigatureResultWriter.h"
#include "TessBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>

using namespace quindle::engines;
using namespace quindle::lig_request;

namespace {

// Answers the library's request-record calls from file-scope state, so each step relies on the
// ones before it. Loading an image keeps its grey pixels under a new handle and writes that handle
// into the record; recognition looks the handle up and keeps the lines and the languages; fetching
// the text serialises the last recognised lines into the caller's buffer. Each request entry first
// goes through enter, which records the request and asks the log for the result, 1 standing for
// success and 0 for failure. Closing the library drops images and results.
LigatureStandInControl s_control;
std::map<uint32_t, GreyImage> s_images; // by handle
std::map<uint32_t, std::vector<Line>> s_results;
// Starts above 0 because 0 in the record stands for no handle. Closing does not reset it, so a
// handle from a closed session does not find a later image.
uint32_t s_nextHandle = 0x100;
uint32_t s_lastRecognised = 0;
uint16_t s_lastLanguages = 2;

// Copies the bytes instead of casting the pointer, so offset need not be aligned for T.
template <typename T> T get(const uint8_t* request, size_t offset) {
    T v;
    std::memcpy(&v, request + offset, sizeof v);
    return v;
}

// Callers name T, since its size decides how many bytes of the record are overwritten.
template <typename T> void put(uint8_t* request, size_t offset, T v) {
    std::memcpy(request + offset, &v, sizeof v);
}

// The memory a 32-bit address field stands for.
void* at(uint32_t address) {
    // On a 64-bit build this reaches only the low 4 GB, so the caller's buffers must lie there.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

std::wstring wideAt(const uint8_t* request, size_t offset) {
    const uint32_t a = get<uint32_t>(request, offset);
    return a ? std::wstring(static_cast<const wchar_t*>(at(a))) : std::wstring();
}

// The copy is taken before the entry writes its own results, so the log shows what came in; a null
// request is logged as zeros.
int32_t enter(const char* name, uint8_t* request, int32_t own = 1) {
    std::array<uint8_t, kLigRequestBytes> copy{};
    if (request)
        std::memcpy(copy.data(), request, kLigRequestBytes);
    s_control.requests.emplace_back(name, copy);
    s_control.log.calls.push_back(name);
    return s_control.log.Answer(name, own);
}

// The lines as the engine's characters: Latin left to right, Hebrew right to left with its letters as
// code-page bytes; a space between words, a CR between lines.
[[maybe_unused]] std::vector<LigatureResultChar> charsFromLines(const std::vector<Line>& lines,
                                                                bool rightToLeft) {
    std::vector<LigatureResultChar> out;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l)
            out.push_back(LigatureResultChar{'\r', 0, 0, 0, 0, 0, 0});
        // The words are flattened and only their start indexes kept: words of 2 and 3 symbols give
        // starts 0 and 2, so a space goes in before symbol 2.
        std::vector<const Symbol*> symbols;
        std::vector<size_t> wordStarts;
        for (const Word& w : lines[l].words) {
            wordStarts.push_back(symbols.size());
            for (const Symbol& s : w.symbols)
                symbols.push_back(&s);
        }
        std::vector<LigatureResultChar> line;
        for (size_t i = 0; i < symbols.size(); ++i) {
            if (i && std::find(wordStarts.begin(), wordStarts.end(), i) != wordStarts.end())
                line.push_back(LigatureResultChar{' ', 0, 0, 0, 0, 0, 0});
            const Symbol& s = *symbols[i];
            LigatureResultChar c;
            const wchar_t ch = s.text.empty() ? L'?' : s.text[0];
            // The 27 letters map in order onto 0x80 to 0x9A: U+05E9 is 0x19 past the first and
            // becomes 0x99. The flag tells them from Latin characters with the same bytes.
            if (ch >= 0x05D0 && ch <= 0x05EA) {
                c.byte = static_cast<uint8_t>(0x80 + (ch - 0x05D0));
                c.codePageFlag = 1;
            } else {
                c.byte = ch < 256 ? static_cast<uint8_t>(ch) : '?';
            }
            c.left = static_cast<int16_t>(s.box.left);
            c.top = static_cast<int16_t>(s.box.top);
            c.right = static_cast<int16_t>(s.box.right);
            c.bottom = static_cast<int16_t>(s.box.bottom);
            c.confidence = static_cast<int16_t>(std::lround(s.confidence * 100));
            line.push_back(c);
        }
        // Each character carries its box along, and the CR is already in out, so it stays between
        // the lines.
        if (rightToLeft)
            std::reverse(line.begin(), line.end());
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

} // namespace

QUINDLE_STANDIN_EXPORT LigatureStandInControl* LigatureStandInControlRecord() {
    return &s_control;
}

QUINDLE_STANDIN_EXPORT int32_t LiInitLib(uint8_t* request) {
    const int32_t rc = enter("LiInitLib", request);
    s_control.folder = wideAt(request, kFolder);
    s_control.tempFolder = wideAt(request, kTempFolder);
    return rc;
}

QUINDLE_STANDIN_EXPORT int32_t LiCloseLib(uint8_t* request) {
    const int32_t rc = enter("LiCloseLib", request);
    s_images.clear();
    s_results.clear();
    return rc;
}

QUINDLE_STANDIN_EXPORT int32_t LiGetImage(uint8_t* request) {
    int32_t rc = enter("LiGetImage", request);
    s_control.imageFile = wideAt(request, kImageFile);
    if (!rc)
        return 0;
    GreyImage image;
    bool tiff = false;
    // The engine reads TIFF files only.
    if (!LoadGreyImage(EncodeUtf8(s_control.imageFile), image, &tiff) || !tiff)
        return 0;
    uint32_t handle = 0;
    if (!s_control.noHandle) {
        handle = s_nextHandle++;
        s_images[handle] = std::move(image);
    }
    put<uint32_t>(request, kImageHandle, handle);
    return 1;
}

QUINDLE_STANDIN_EXPORT int32_t LiOCR(uint8_t* request) {
    if (!enter("LiOCR", request))
        return 0;
    const uint32_t handle = get<uint32_t>(request, kImageHandle);
    auto it = s_images.find(handle);
    if (it == s_images.end())
        return 0;
    s_lastLanguages = static_cast<uint16_t>(get<uint32_t>(request, kLanguages));
    s_lastRecognised = handle;
    // Handle and languages are checked and kept even here; only the reading is skipped, as
    // LiGetText will deliver the scripted bytes.
    if (s_control.scripted)
        return 1;
    Options options;
    options.language = s_lastLanguages == kLigLanguageHebrew ? "heb" : "eng";
    options.pageSegMode = 6;
    Recognise(it->second, options, s_results[handle]);
    return 1;
}

#ifndef LIGATURE_STANDIN_WITHOUT_GETTEXT
QUINDLE_STANDIN_EXPORT int32_t LiGetText(uint8_t* request) {
    if (!enter("LiGetText", request))
        return 0;
    uint8_t* buffer = static_cast<uint8_t*>(at(get<uint32_t>(request, kTextBuffer)));
    const size_t room = get<uint32_t>(request, kTextRoom);
    if (!buffer)
        return 0;
    std::vector<uint8_t> result =
        s_control.scripted ? s_control.result
                           : WriteLigatureResult(charsFromLines(s_results[s_lastRecognised],
                                                                s_lastLanguages == kLigLanguageHebrew));
    // The buffer holds the room and its terminator.
    std::memcpy(buffer, result.data(), std::min(result.size(), room + 1));
    put<uint16_t>(request, kTextFormat, s_control.scripted ? s_control.format : kLigFormatRecords);
    // For a plain text the field that brought the room in takes the length out, so room has to be
    // read before this.
    if (s_control.scripted && s_control.format != kLigFormatRecords)
        put<uint32_t>(request, kTextRoom, s_control.plainLength);
    return 1;
}
#endif

QUINDLE_STANDIN_EXPORT int32_t LiGetError(uint8_t* request) {
    enter("LiGetError", request);
    char* out = static_cast<char*>(at(get<uint32_t>(request, kErrorText)));
    if (!out)
        return 0;
    // One byte is held back for the NUL; a longer text is cut.
    const size_t n = std::min<size_t>(s_control.errorText.size(), kLigErrorTextBytes - 1);
    std::memcpy(out, s_control.errorText.data(), n);
    out[n] = 0;
    return 1;
}

// The library's other entries: resolved by the driver, never called by it.
#define LIG_UNUSED_ENTRY(name)                                                                               \
    QUINDLE_STANDIN_EXPORT int32_t name(uint8_t* request) {                                                  \
        return enter(#name, request);                                                                        \
    }
LIG_UNUSED_ENTRY(LiSaveSingle)
LIG_UNUSED_ENTRY(LiImageView)
LIG_UNUSED_ENTRY(LiScanControl)
LIG_UNUSED_ENTRY(LiDeskewImage)
LIG_UNUSED_ENTRY(LiTextView)
