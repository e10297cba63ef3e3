// Reader of the Tesseract process's character-box lines.
#include "ocr/TesseractBoxFile.h"

#include "ocr/OcrRecordFill.h"

#include <stdexcept>

namespace {

// Pairs box lines with the non-space characters of the recognised text and writes both into the
// records. The file and the text advance in step, so one surplus or absent line shifts the boxes
// of all later characters.
constexpr int kPieceBytes = 1000; // 999 bytes and the terminator
constexpr int kBoxFields = 4;
constexpr long long kFieldLimit = 1LL << 40; // far past any 16-bit box value, and far from overflow

} // namespace

// "-12.7" gives -12 and "abc" gives 0. Digits beyond the limit are passed over without being
// added, so a long run cannot overflow.
long long ReadBoxField(const char* field) {
    const char* p = field;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v < kFieldLimit)
            v = v * 10 + (*p - '0');
    return negative ? -v : v;
}

int ReadTesseractBoxes(std::FILE* file, const CString& text, OCR_RES* records, int count) {
    if (!file || !records || count <= 0)
        return 0;
    int k = 0;
    int matched = 0;
    const auto passSpaces = [&] {
        while (k < count && text.GetAt(k) == L' ')
            ++k;
    };
    passSpaces();
    char piece[kPieceBytes];
    // The record count is tested before fgets, so no line is consumed once the records are used
    // up. With text "A B" and count 3, two lines fill records 0 and 2, and 2 is returned.
    while (k < count && std::fgets(piece, sizeof piece, file)) {
        // The first four fields: runs of characters between spaces.
        long long values[kBoxFields] = {};
        int fields = 0;
        for (char* p = piece; *p && fields < kBoxFields;) {
            while (*p == ' ')
                ++p;
            if (!*p)
                break;
            values[fields++] = ReadBoxField(p);
            while (*p && *p != ' ')
                ++p;
        }
        if (fields < kBoxFields)
            throw std::invalid_argument("character box line with fewer than four fields");
        SetOcrRecord(records[k], text.GetAt(k), 1.0f, values[0], values[1], values[2], values[3]);
        ++matched;
        ++k;
        passSpaces();
    }
    return matched;
}
