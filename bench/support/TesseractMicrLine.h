// Tesseract's reading of one magnetic-ink line, the yardstick of the E-13B reader: the grey crop as it
// is, read as a single line at 300 DPI, its line breaks made spaces, in the comparable form of the lines'
// texts (symbols mapped).
#pragma once

#include "tools/sheets/OcrSheets.h"

#include "CImage.h"
#include "TextCodec.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench_tesseract {

// api is initialised and set to read a single line.
inline std::wstring micrLineText(tesseract::TessBaseAPI& api, const CImage& grey8) {
    const int w = grey8.GetWidth(), h = grey8.GetHeight();
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(grey8.GetPtrXY(0, y), w, grey.data() + size_t(y) * size_t(w));
    api.SetImage(grey.data(), w, h, 1, w);
    api.SetSourceResolution(300);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    std::wstring wide = text ? Utf8ToWide(text.get()) : std::wstring();
    std::replace_if(
        wide.begin(), wide.end(), [](wchar_t c) { return c == L'\n' || c == L'\r'; }, L' ');
    return ocr_sheets::ComparableMicrText(wide);
}

} // namespace bench_tesseract
