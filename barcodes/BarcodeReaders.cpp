// The single-barcode readers as the OCR front calls them on barcode fields: their argument checks, the
// start/stop switch and the compact-PDF417 mode. The decoding itself is answered by the reader seam
// (barcodes/BarcodeReaderSeam.h); without a seam nothing is found.
#include "QuindleBarcodes.h"

#include "barcodes/BarcodeReaderSeam.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/CPdf417.h"

#include "Trace.h"

#include <algorithm>

BarcodeReaderSeam* g_pBarcodeReaderSeam = nullptr;

namespace {

constexpr int kMaxLinearSide = 4000;

// The next scripted finding of the reader, after recording the call; false when none is scripted.
bool takeFinding(const BarcodeReadCall& call, BarcodeFinding& out) {
    BarcodeReaderSeam* seam = g_pBarcodeReaderSeam;
    if (!seam)
        return false;
    seam->calls.push_back(call);
    std::deque<BarcodeFinding>& queue = call.reader == BarcodeReader::Linear ? seam->linear : seam->pdf417;
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

// Copies at most length characters of text into out; length becomes the number copied.
void copyText(const std::wstring& text, wchar_t* out, int& length) {
    const int n = std::min(static_cast<int>(text.size()), length);
    std::copy(text.begin(), text.begin() + n, out);
    length = n;
}

bool readableDepth(const CImage& image) {
    return image.GetBitCount() == 24 || (image.GetBitCount() == 8 && image.IsItGrayScaleImg());
}

} // namespace

bool fnQuindle_LocatBarCode1D(CImage& image, wchar_t* out, int& length, int mode, int& kind, int smoothing,
                              bool flag) {
    if (length < 3 || !out) {
        Trace("fnQuindle_LocatBarCode1D - MaxLen too short");
        return false;
    }
    std::fill(out, out + length, L'\0');
    if (image.GetWidth() > kMaxLinearSide && image.GetHeight() > kMaxLinearSide)
        return false;
    // An 8-bit colour image is read as 24 bits (on the reader's copy).
    if (image.GetBitCount() != 8 && image.GetBitCount() != 24)
        return false;
    const BarcodeReadCall call{BarcodeReader::Linear,
                               image.GetWidth(),
                               image.GetHeight(),
                               image.GetBitCount(),
                               length,
                               mode,
                               smoothing,
                               flag,
                               g_bCheckStartStop1D,
                               g_Pdf417.m_bCompactEnabled != 0};
    BarcodeFinding found;
    const bool got = takeFinding(call, found) && !found.text.empty() && found.kind > 0;
    kind = got ? found.kind : 0;
    g_LastBarcodeType = got ? found.symbology : CString(L"None");
    if (!got)
        return false;
    copyText(found.text, out, length);
    return true;
}

bool fnQuindle_LocatBarCode1D_NoStartStop(CImage& image, wchar_t* out, int& length, int mode, int& kind) {
    g_bCheckStartStop1D = false;
    const bool got = fnQuindle_LocatBarCode1D(image, out, length, mode, kind, 2, false);
    g_bCheckStartStop1D = true;
    return got;
}

bool fnQuindle_Locat2DBarCode(CImage& image, wchar_t* out, int& length, int& flags, bool direct) {
    if (length < 5 || !out) {
        Trace("fnQuindle_Locat2DBarCode: MaxLen too short\n");
        return false;
    }
    std::fill(out, out + length, L'\0');
    if (image.GetBitCount() == 8 && !image.IsItGrayScaleImg())
        image.DitherTo24Bit();
    if (!readableDepth(image))
        return false;
    g_LastBarcodeType = L"Pdf417";
    const BarcodeReadCall call{BarcodeReader::Pdf417,
                               image.GetWidth(),
                               image.GetHeight(),
                               image.GetBitCount(),
                               length,
                               0,
                               0,
                               direct,
                               g_bCheckStartStop1D,
                               g_Pdf417.m_bCompactEnabled != 0};
    BarcodeFinding found;
    if (!takeFinding(call, found) || found.kind <= 0) {
        flags = 0;
        Trace("PDF417 BarCode did not found !!\n");
        return false;
    }
    flags = found.kind;
    copyText(found.text, out, length);
    return true;
}
