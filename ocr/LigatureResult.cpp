// Ligature result text of format 1990: characters, their records, spaces and overlaps.
#include "ocr/LigatureResult.h"

#include "LigatureApi.h"
#include "ocr/OcrRecordFill.h"

#include "TextCodec.h"
#include "Trace.h"

#include <cmath>
#include <cstring>

namespace {

using namespace quindle::lig_result;

// Turns the engine's result buffer into a text and a parallel array of records. The parser checks
// the signature and sizes, maps each byte to a character and a record, then corrects the boxes in
// two more passes: spaces take the gap between their neighbours, and overlapping characters are
// cut apart. Each record adds one character to the text, so both share one index. Values are
// copied out with memcpy because the records directly follow the characters and may start at an
// odd address.
int16_t readValue(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool isSpace(const OCR_RES& r) {
    return r.code == L' ';
}

bool isMark(const OCR_RES& r) {
    return r.code == L' ' || r.code == L'\r';
}

bool hasArea(const OCR_RES& r) {
    return r.right > r.left && r.bottom > r.top;
}

// Rounds down for negative sums too: -3 gives -2, where integer division would give -1.
int floorHalf(int sum) {
    return static_cast<int>(std::floor(sum / 2.0));
}

} // namespace

int ParseLigatureResult(const uint8_t* buffer, size_t size, uint16_t languageBits, CString& text,
                        OCR_RES* records, int capacity) {
    if (!buffer || size < kCharsOffset ||
        std::memcmp(buffer + kSignatureOffset, kSignature, kSignatureBytes) != 0)
        return 0;
    const int n = readValue(buffer + kCountOffset);
    if (n < 0)
        return 0;
    // The buffer holds one character and one record more than the count: with n = 3 the records
    // start 4 bytes after kCharsOffset.
    const size_t entries = static_cast<size_t>(n) + 1;
    const size_t recordsOffset = kCharsOffset + entries;
    if (recordsOffset + entries * kRecordBytes > size)
        return 0;
    // Without a record array nothing is converted: the text is still emptied and the result is 0.
    if (!records || capacity < 0)
        capacity = 0;
    int used = n;
    if (n > capacity) {
        Trace("Ligature OCR error, Buffer too small - Text truncated from %d to %d\n", n, capacity);
        used = capacity;
    }
    text.Empty();

    int count = 0;
    for (int i = 0; i < used; ++i) {
        const uint8_t b = buffer[kCharsOffset + i];
        const uint8_t* rec = buffer + recordsOffset + static_cast<size_t>(i) * kRecordBytes;
        const auto value = [rec](int k) { return readValue(rec + 2 * k); };
        unsigned code = b == '\t' || b == ' ' ? L' ' : b == '\n' || b == '\r' || b == 20 ? L'\r' : b;
        wchar_t ch = static_cast<wchar_t>(code);
        // Byte 0x81 gives 0x81 + 1360 = 0x5D1 in the record and 0xE1 in the text.
        if (value(kValueCodePage) == 1 && b >= 0x80 && b <= 0x9A) {
            code = b + 1360u;
            ch = static_cast<wchar_t>(b + 0x60);
        }
        if (code == L' ') {
            if (count > 0 && isSpace(records[count - 1]))
                continue;
            text += L' ';
            SetOcrRecord(records[count++], L' ', 1.0f, 0, 0, 0, 0);
            continue;
        }
        text.AppendChar(ch);
        int confidence = value(kValueConfidence);
        if (confidence <= 0 && code != L'\r')
            confidence = 50;
        SetOcrRecord(records[count++], code, confidence * 0.01f, value(kValueLeft), value(kValueTop),
                     value(kValueRight), value(kValueBottom));
    }

    const bool rightToLeft = languageBits == kLigLanguageHebrew;
    // A space at either end of the records lacks a neighbour and keeps its zero box.
    for (int k = 1; k + 1 < count; ++k) {
        OCR_RES& s = records[k];
        if (!isSpace(s))
            continue;
        const OCR_RES& p = records[k - 1];
        const OCR_RES& nx = records[k + 1];
        // Right to left, the previous character lies to the right: with p.left 100 and nx.right 90
        // the space gets 91 to 99.
        if (rightToLeft) {
            s.left = quindle::saturateToInt16(nx.right + 1);
            s.right = quindle::saturateToInt16(p.left - 1);
        } else {
            s.left = quindle::saturateToInt16(p.right + 1);
            s.right = quindle::saturateToInt16(nx.left - 1);
        }
        s.top = std::min(p.top, nx.top);
        s.bottom = std::max(p.bottom, nx.bottom);
    }
    for (int k = 1; k + 1 < count; ++k) {
        OCR_RES& a = records[k];
        OCR_RES& b = records[k + 1];
        if (isMark(a) || isMark(b) || !hasArea(a) || !hasArea(b))
            continue;
        if (rightToLeft) {
            if (a.left <= b.right) {
                const int m = floorHalf(a.left + b.right);
                if (m < a.right && m - 1 > b.left) {
                    a.left = quindle::saturateToInt16(m);
                    b.right = quindle::saturateToInt16(m - 1);
                }
            }
        } else if (a.right >= b.left) {
            // Boxes 10 to 30 and 26 to 50 give m = 28 and become 10 to 28 and 29 to 50. If the cut
            // would leave a box without width, as with 20 to 30 inside 10 to 50 (m = 35), both
            // stay unchanged.
            const int m = floorHalf(a.right + b.left);
            if (m > a.left && m + 1 < b.right) {
                a.right = quindle::saturateToInt16(m);
                b.left = quindle::saturateToInt16(m + 1);
            }
        }
    }

    if (TraceEnabled()) {
        CString shown = text;
        shown.Replace(L'\r', L'\n');
        Trace("%s\n", WideToUtf8(shown.str()).c_str());
    }
    return count;
}
