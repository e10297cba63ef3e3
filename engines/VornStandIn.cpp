// "VORNOcr64.dll" stand-in: the five operations of the VORN OCR library on the library's own image and
// string objects (read through their inline members only), with libtesseract doing the reading.
#include "VornStandIn.h"

#include "TessBackend.h"

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <cmath>

using namespace quindle::engines;

namespace {

// fnVornOCR_Ocr_ProcessImage leaves its reading in s_records and s_text, and
// fnVornOCR_Ocr_GetOcrResults hands it out later, so the calls must come in that order. Both also
// consult this record, where a script takes the place of the reading.
VornStandInControl s_control;
std::vector<OCR_RES> s_records;
std::wstring s_text;

// The image as grey (the image stores its rows bottom-up).
bool toGrey(const CImage& image, GreyImage& grey) {
    const int w = image.GetWidth(), h = image.GetHeight(), bits = image.GetBitCount();
    const uint8_t* data = image.GetBits();
    if (!data || w <= 0 || h <= 0)
        return false;
    const ptrdiff_t span = static_cast<ptrdiff_t>(image.GetSpan());
    // Starting at the last stored row and stepping backwards gives the top row first: with 3 rows
    // of 8 bytes, reading starts at byte 16 and goes on to 8 and 0.
    return GreyFromPixels(w, h, bits, reinterpret_cast<const uint8_t*>(image.GetColors()),
                          image.GetNumColors(), data + (h - 1) * span, -span, grey);
}

// Boxes are narrowed to the 16-bit fields of OCR_RES, so coordinates are expected to stay within
// 32767.
OCR_RES record(wchar_t code, float confidence, int left, int top, int right, int bottom) {
    return OCR_RES{static_cast<uint16_t>(code), confidence,
                   static_cast<int16_t>(left),  static_cast<int16_t>(top),
                   static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
}

// One record per character, a space record over each gap between words, a CR between lines.
void resultsFromLines(const std::vector<Line>& lines) {
    s_records.clear();
    for (size_t l = 0; l < lines.size(); ++l) {
        // The separator goes before each line but the first, so none trails the last line.
        if (l)
            s_records.push_back(record(L'\r', 0.0f, 0, 0, 0, 0));
        const Line& line = lines[l];
        for (size_t w = 0; w < line.words.size(); ++w) {
            // The space covers the columns strictly between two words: one ending at 40 and the
            // next starting at 50 give 41 to 49.
            if (w)
                s_records.push_back(record(L' ', 1.0f, line.words[w - 1].box.right + 1, line.box.top,
                                           line.words[w].box.left - 1, line.box.bottom));
            // A symbol whose text holds several characters gives one record for each, with the
            // same box and confidence.
            for (const Symbol& s : line.words[w].symbols)
                for (wchar_t c : s.text)
                    s_records.push_back(
                        record(c, s.confidence, s.box.left, s.box.top, s.box.right, s.box.bottom));
        }
    }
    s_text = LinesText(lines);
}

} // namespace

QUINDLE_STANDIN_EXPORT VornStandInControl* VornStandInControlRecord() {
    return &s_control;
}

QUINDLE_STANDIN_EXPORT void fnVornOCR_Db_SetBinFolder(CString folder) {
    s_control.log.calls.push_back("fnVornOCR_Db_SetBinFolder " + EncodeUtf8(folder.GetString()));
    s_control.binFolder = folder.GetString();
}

QUINDLE_STANDIN_EXPORT void fnVornOCR_DisableAllChars() {
    s_control.log.calls.push_back("fnVornOCR_DisableAllChars");
    s_control.allDisabled = true;
    s_control.enabled.clear();
}

QUINDLE_STANDIN_EXPORT void fnVornOCR_SetEnCharacters(const wchar_t* chars, int option) {
    const std::wstring c = chars ? chars : L"";
    s_control.log.calls.push_back("fnVornOCR_SetEnCharacters " + EncodeUtf8(c) + " " +
                                  std::to_string(option));
    // Calls add up until fnVornOCR_DisableAllChars empties the set: "ab" and then "c" leave "abc".
    s_control.enabled += c;
}

QUINDLE_STANDIN_EXPORT int fnVornOCR_Ocr_ProcessImage(CImage* image, CImage* second, int a, int b) {
    s_control.log.calls.push_back("fnVornOCR_Ocr_ProcessImage " + std::to_string(second ? 2 : 1) + " " +
                                  std::to_string(a) + " " + std::to_string(b));
    s_control.images = image ? (second ? 2 : 1) : 0;
    s_control.width = image ? image->GetWidth() : 0;
    s_control.height = image ? image->GetHeight() : 0;
    s_control.bitCount = image ? image->GetBitCount() : 0;
    // Cleared before the early return, so that an unreadable image doesn't leave the previous
    // reading behind for the results call.
    s_records.clear();
    s_text.clear();
    GreyImage grey;
    if (s_control.scripted || !image || !toGrey(*image, grey))
        return 0;
    Options options;
    options.pageSegMode = 7;
    // Without an earlier disable call the enabled characters are recorded but don't limit the
    // reading.
    options.useWhitelist = s_control.allDisabled;
    options.whitelist = s_control.enabled;
    std::vector<Line> lines;
    Recognise(grey, options, lines);
    resultsFromLines(lines);
    return 1;
}

#ifndef VORN_STANDIN_WITHOUT_RESULTS
QUINDLE_STANDIN_EXPORT int fnVornOCR_Ocr_GetOcrResults(OCR_RES* records, CString& text, int capacity) {
    s_control.log.calls.push_back("fnVornOCR_Ocr_GetOcrResults " + std::to_string(capacity));
    const std::vector<OCR_RES>& from = s_control.scripted ? s_control.records : s_records;
    const std::wstring& t = s_control.scripted ? s_control.text : s_text;
    // With 5 records and room for 3, 3 are copied; a null buffer or a negative capacity gives 0.
    // The text below is returned whole in either case.
    const int n = records ? std::clamp(static_cast<int>(from.size()), 0, std::max(capacity, 0)) : 0;
    std::copy(from.begin(), from.begin() + n, records);
    text.Empty();
    for (wchar_t c : t)
        text.AppendChar(c);
    // A script's count is answered as given, even when it differs from the number of records
    // copied.
    return s_control.scripted ? s_control.count : n;
}
#endif
