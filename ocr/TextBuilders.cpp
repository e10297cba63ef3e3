// The allowed characters of the text builders' reads.
#include "ocr/TextBuilders.h"

#include "QuindleOcr.h"
#include "ocr/OcrDriver.h"
#include "state/OcrFrontState.h"

// Builds the allowed-character string for a read and stores merged glyphs scaled back in a segment
// record. The two jobs share no data.
const wchar_t kAbbyyHebrewLetters[] =
    L"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DA\u05DB\u05DC"
    L"\u05DD\u05DE\u05DF\u05E0\u05E1\u05E2\u05E3\u05E4\u05E5\u05E6\u05E7\u05E8\u05E9"
    L"\u05EA\u05F3\u05F4";

namespace {

const wchar_t kCurrencies[] = L"\u00A3\u20AC";

// The limit applies to the whole string, not to each call: after a 240-character set only 15 of
// the Hebrew letters fit, and no currency sign.
void appendLimited(std::wstring& out, const wchar_t* s) {
    for (; s && *s && static_cast<int>(out.size()) < kBuilderMaxAllowed; ++s)
        out += *s;
}

} // namespace

std::wstring BuilderAllowedChars(const CString& charSet, bool currencies) {
    std::wstring allowed;
    appendLimited(allowed, charSet.GetString());
    if (OcrLangEngineType(g_nOcrLang[0]) == kOcrAbbyy) {
        appendLimited(allowed, kAbbyyHebrewLetters);
        if (currencies && g_bLocateCurrencies)
            appendLimited(allowed, kCurrencies);
    }
    return allowed;
}

// The old array is freed before the copy, so merged must not point into it. The count is set last,
// so a failed allocation leaves an empty record.
void StoreSegmentGlyphs(OCR_SEG_RESULTS& rec, const OCR_RES* merged, int n, int scale) {
    if (rec.nGlyphs != 0)
        delete[] rec.pGlyphs;
    rec.pGlyphs = nullptr;
    rec.nGlyphs = 0;
    if (n <= 0 || !merged)
        return;
    // Prevents division by zero. The divisions drop the fraction: 101 at scale 2 becomes 50.
    scale = std::max(scale, 1);
    rec.pGlyphs = new OCR_RES[n];
    for (int i = 0; i < n; ++i) {
        OCR_RES g = merged[i];
        g.left = static_cast<int16_t>(g.left / scale);
        g.top = static_cast<int16_t>(g.top / scale);
        g.right = static_cast<int16_t>(g.right / scale);
        g.bottom = static_cast<int16_t>(g.bottom / scale);
        rec.pGlyphs[i] = g;
    }
    rec.nGlyphs = n;
}
