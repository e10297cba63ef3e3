// Fuzz target of the ABBYY driver's post-processing, which works on whatever records the engine hands
// back: line order and space repair, glyph statistics, the Hebrew glyph verification on the field image,
// the missing-character check, the removal of disallowed characters and the merge of stacked copies.
// The bytes give a small field image drawn with rectangles, the capacity and the records; the checks are
// that no record is written past the capacity and that the count stays within it.
//
// Layout: flags (bit 0 Hebrew, bit 1 a 24-bit field, bits 2-3 the stacked copies 1 to 3), width, height,
// rectangle count, four bytes a rectangle (x0, y0, x1, y1), capacity, then 10 bytes a record: a code
// byte pair (a first byte above 0xC0 picks one of the codes the rules look at), left, top, right, bottom
// as 16-bit values. Seeds (seeds/AbbyyRecords/) were made by hand: a Hebrew line with its marks, a line
// at the image edges, stacked copies and boxes of extreme sizes. Found by fuzzing: the two
// "box_beyond_the_field" seeds (a box thousands of pixels beyond a small field, whose tests scanned its
// area) and "upside_down_final_kaf" (a final kaf whose top lies below its bottom, trimmed from row -1).
#include "ocr/ABBYY_Analyse.h"

#include "support/FuzzCheck.h"

#include "CImage.h"
#include "QuindleOcr.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const uint16_t kRuleCodes[] = {
    0x05BE, '"',    '*',    '0',    '1',    '7',    0x20AA, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D7, 0x05D8,
    0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E8, 0x05E9, 0x05EA,
    0x05F3, 0x05F4, 1522,   1528,   1529,   ' ',    '\r',   0x2028, 0x05D0, 0x05D1, 'A',    ',',    '.',
};
constexpr size_t kRuleCount = sizeof(kRuleCodes) / sizeof(kRuleCodes[0]);

struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    int16_t i16() { return static_cast<int16_t>(byte() | (byte() << 8)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return -1;
    Bytes in{data, size};
    const uint8_t flags = in.byte();
    const int width = 1 + in.byte() % 96, height = 1 + in.byte() % 64;
    CImage field(width, height, flags & 2 ? 24 : 8);
    field.Set(255);
    const int rects = in.byte() % 16;
    for (int k = 0; k < rects; ++k) {
        const int x0 = in.byte() % width, y0 = in.byte() % height, x1 = in.byte() % width,
                  y1 = in.byte() % height;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                std::memset(field.GetPtrXY(x, y), 0, static_cast<size_t>(field.GetBitCount() / 8));
    }
    const int capacity = 1 + in.byte() % 80;
    std::vector<OCR_RES> records(static_cast<size_t>(capacity) + 1, OCR_RES{0xBEEF, 0.0f, 0, 0, 0, 0});
    int count = 0;
    while (in.n >= 10 && count < capacity) {
        const uint8_t a = in.byte(), b = in.byte();
        const uint16_t code =
            a > 0xC0 ? kRuleCodes[(a - 0xC1 + b) % kRuleCount] : static_cast<uint16_t>(a | b << 8);
        OCR_RES& r = records[static_cast<size_t>(count++)];
        r.code = code;
        r.confidence = (b % 101) / 100.0f;
        r.left = in.i16();
        r.top = in.i16();
        r.right = in.i16();
        r.bottom = in.i16();
    }

    static const CString folder(L"/nonexistent/abbyy-fuzz");
    ABBYY_Analyse driver(folder);
    driver.m_count = count;
    driver.m_capacity = capacity;
    driver.m_hebrew = flags & 1;
    std::wstring allowed = L" -*0123456789AZ\"";
    for (wchar_t c = 0x05D0; c <= 0x05EA; ++c)
        allowed += c;
    driver.OrderLines(records.data());
    driver.GlyphStatistics(records.data());
    driver.VerifyHebrewGlyphs(field, records.data(), allowed.c_str());
    FUZZ_CHECK(driver.m_count >= 0 && driver.m_count <= capacity);
    driver.CheckMissingChars(field, records.data(), L"", allowed.c_str());
    driver.RemoveDisallowed(records.data(), allowed.c_str());
    driver.MergeStackedCopies(records.data(), height, 1 + (flags >> 2) % 3);
    FUZZ_CHECK(driver.m_count >= 0 && driver.m_count <= capacity);
    // The record past the capacity is never written.
    FUZZ_CHECK(records[static_cast<size_t>(capacity)].code == 0xBEEF);
    return 0;
}
