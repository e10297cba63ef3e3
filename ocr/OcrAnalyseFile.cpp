// fnQuindle_Analyse_File: the single-field read of the field analysis, the passport, vehicle-document and
// page readers. Barcode fields, known by their file name, go to the barcode readers; every other field to
// the engine of the first OCR language.
#include "QuindleOcr.h"

#include "QuindleBarcodes.h"
#include "ocr/OCR_Analyse.h"
#include "ocr/OcrDriver.h"
#include "state/OcrFrontState.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

constexpr int kLinearCapacity = 128;
constexpr int kPdf417Capacity = 2048;
// Barcode records are drawn side by side: 15 pixels apart on one line for a linear code, 20 for PDF417.
constexpr int kLinearStep = 15;
constexpr int kPdf417Step = 20;
constexpr int kBoxStart = 10;
constexpr int kBoxWidth = 10;
// The right edge of a box must still fit a 16-bit coordinate.
constexpr int kMaxBoxLeft = 32767 - kBoxWidth;

// The part of the path after its last separator. The host's field files are named by the results
// folder, which on this system ends with '/', so both separators count.
const wchar_t* fileNameOf(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    return name;
}

OCR_RES barcodeRecord(wchar_t ch, int left) {
    OCR_RES r;
    r.code = static_cast<uint16_t>(ch);
    r.confidence = 1.0f;
    r.left = static_cast<int16_t>(left);
    r.top = 10;
    r.right = static_cast<int16_t>(left + kBoxWidth);
    r.bottom = 30;
    return r;
}

int readLinearBarcode(const wchar_t* file, CString& text, OCR_RES* records, CImage& image, int capacity) {
    text.Empty();
    image.ImportFile(file);
    wchar_t buffer[kLinearCapacity];
    int length = kLinearCapacity;
    int kind = 0;
    if (!fnQuindle_LocatBarCode1D(image, buffer, length, 1, kind, 2, false)) {
        // The first reading may have changed the length; the second gets the whole buffer again.
        length = kLinearCapacity;
        if (!fnQuindle_LocatBarCode1D_NoStartStop(image, buffer, length, 0, kind))
            return 0;
    }
    length = std::clamp(length, 0, kLinearCapacity);
    const int n = records ? std::min(length, std::max(capacity, 0)) : 0;
    for (int i = 0; i < n; ++i) {
        text.AppendChar(buffer[i]);
        records[i] = barcodeRecord(buffer[i], kBoxStart + kLinearStep * i);
    }
    return n;
}

bool recordedPdf417Char(wchar_t c) {
    return c == 13 || c == 10 || (c >= 32 && c <= 127) || c > 192;
}

int readPdf417(bool compact, CString& text, OCR_RES* records, CImage& image, int capacity) {
    if (compact)
        fnQuindle_EnableCompactPdf417(true);
    wchar_t buffer[kPdf417Capacity];
    int length = kPdf417Capacity;
    int flags = 0;
    const bool read = fnQuindle_Locat2DBarCode(image, buffer, length, flags, false);
    if (compact)
        fnQuindle_EnableCompactPdf417(false);
    if (!read)
        return 0;
    length = std::clamp(length, 0, kPdf417Capacity);
    const int room = records ? std::max(capacity, 0) : 0;
    int n = 0;
    int x = kBoxStart;
    for (int i = 0; i < length && n < room; ++i) {
        const wchar_t c = buffer[i];
        text.AppendChar(c);
        Trace(L"%c - %4x\n", c, static_cast<unsigned>(c));
        if (!recordedPdf417Char(c))
            break;
        records[n++] = barcodeRecord(c, x);
        x = (c == 13 || c == 10) ? kBoxStart : std::min(x + kPdf417Step, kMaxBoxLeft);
    }
    Trace("\n");
    return n;
}

} // namespace

int fnQuindle_Analyse_File(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                           CImage& image, bool fromImage, int capacity, bool singleBlock,
                           CImage* secondImage) {
    if (!file)
        file = L"";
    if (!allowed)
        allowed = L"";
    Trace(L">>>>fnQuindle_Analyse_File: fName:%s - enChars:%s\n", file, allowed);
    const wchar_t* name = fileNameOf(file);
    const bool linear = std::wcscmp(name, L"BarCode_1D.bmp") == 0;
    const bool compact = std::wcscmp(name, L"BarCode_2DCompact.bmp") == 0;
    const bool pdf417 = compact || std::wcscmp(name, L"BarCode_2D.bmp") == 0;
    Trace(">>>>>>>fnQuindle_Analyse_File: bBarCode1D:%1d  bBarCode2D:%1d\n", linear ? 1 : 0, pdf417 ? 1 : 0);
    if (linear)
        return readLinearBarcode(file, text, records, image, capacity);
    if (pdf417)
        return readPdf417(compact, text, records, image, capacity);

    OCR_Analyse ocr;
    if (!fromImage && CurrentReadEngineType() != kOcrVorn) {
        Trace(">>>>>>>fnQuindle_Analyse_File: get into 'cOCR.Analyse_File'\n");
        const int result = ocr.Analyse_File(file, allowed, text, records, capacity, singleBlock);
        if (CurrentReadEngineType() == kOcrVorn)
            Trace(L"resWords:  %s\n", text.GetString());
        if (g_bLogicalOrder)
            fnQuindle_BidiVisual2Logical(text);
        return result;
    }
    return ocr.Analyse_FileImage(image, allowed, text, records, capacity, singleBlock, secondImage);
}
