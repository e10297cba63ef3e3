// The text-read and glyph-read walks of TOCR result items.
#include "ocr/TOCR_Convert.h"

#include "TOCR_Records.h"
#include "numeric/Saturate.h"

#include "AnsiCodePage.h"
#include "QuindleOcr.h"
#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Turns engine result items into records and text in one pass, appending to whatever the caller's
// text already holds. Both walks drop repeats through LastItem, replace weak characters by spaces
// placed after the previous record, and then settle collisions with that record. The text read
// only trims a space it made up itself, while the glyph read may merge, move or cut any colliding
// pair.
constexpr float kTextMinConfidence = 0.03f;
constexpr float kGlyphMinConfidence = 0.02f;
// The confidence a glyph-read space gets when it follows a record.
constexpr float kGlyphSpaceConfidence = 0.01f;

// Copies the item out because the buffer may not be aligned for the structure.
TOCRRESULTSITEM itemAt(const uint8_t* items, size_t i) {
    TOCRRESULTSITEM item;
    std::memcpy(&item, items + i * kTocrResultItemBytes, sizeof item);
    return item;
}

using quindle::saturateToInt16;

// The wide form of every ANSI byte, made once per walk.
std::wstring ansiTable() {
    char bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    std::wstring t = AnsiToWide(bytes, sizeof bytes);
    // Guarantees 256 entries, so indexing with any byte stays in range even if the conversion
    // gives fewer characters.
    t.resize(256, L'?');
    return t;
}

// The last item that gave a record: where it ends, and its character.
struct LastItem {
    int x = -1000;
    int width = 0;
    uint16_t character = 0;

    // After an item at 10 of width 8, the same character at 15 is a repeat and one at 18 is not.
    bool repeatedBy(const TOCRRESULTSITEM& item) const {
        return item.XPos < x + width && item.OCRCha == character;
    }
    void take(const TOCRRESULTSITEM& item) {
        x = item.XPos;
        width = item.XDim;
        character = item.OCRCha;
    }
};

OCR_RES recordOf(const TOCRRESULTSITEM& item, uint16_t code) {
    OCR_RES r{};
    r.code = code;
    r.confidence = item.Confidence;
    r.left = saturateToInt16(item.XPos);
    r.top = saturateToInt16(item.YPos);
    r.right = saturateToInt16(item.XPos + item.XDim);
    r.bottom = saturateToInt16(item.YPos + item.YDim);
    return r;
}

} // namespace

int TocrTextConversion(const uint8_t* items, size_t count, CString& text, OCR_RES* records, int capacity) {
    if (!items || !records || capacity <= 0)
        return 0;
    const std::wstring ansi = ansiTable();
    LastItem last;
    int n = 0;
    bool previousReplaced = false;
    for (size_t i = 0; i < count && n < capacity; ++i) {
        const TOCRRESULTSITEM item = itemAt(items, i);
        if (last.repeatedBy(item))
            continue;
        const uint8_t byte = static_cast<uint8_t>(item.OCRCha & 0xFF);
        OCR_RES r = recordOf(item, byte);
        bool replaced = false;
        if (item.Confidence >= kTextMinConfidence || item.OCRCha == 10) {
            text += ansi[byte];
            // The width of a made-up space is a guess that can run into the next character. If it
            // spans 21 to 29 and the next record starts at 27, it is cut to end at 26.
            if (n > 0 && previousReplaced && records[n - 1].right >= r.left)
                records[n - 1].right = saturateToInt16(r.left - 1);
        } else {
            text += L' ';
            r.code = 32;
            // A weak first item has no predecessor to follow, so it keeps its own box.
            if (n > 0) {
                const OCR_RES& prev = records[n - 1];
                r.left = saturateToInt16(prev.right + 1);
                r.right = saturateToInt16(r.left + last.width);
                r.top = prev.top;
                r.bottom = prev.bottom;
            }
            replaced = true;
        }
        records[n++] = r;
        previousReplaced = replaced;
        last.take(item);
    }
    return n;
}

int TocrGlyphConversion(const uint8_t* items, size_t count, CString& text, OCR_RES* records, int capacity,
                        bool wideText) {
    if (!items || !records || capacity <= 0)
        return 0;
    const std::wstring ansi = ansiTable();
    LastItem last;
    int n = 0;
    for (size_t i = 0; i < count && n < capacity; ++i) {
        const TOCRRESULTSITEM item = itemAt(items, i);
        if (last.repeatedBy(item))
            continue;
        OCR_RES r = recordOf(item, item.OCRCha);
        if (r.right < r.left)
            Trace("Boom");
        if (item.Confidence < kGlyphMinConfidence && item.OCRCha != 13) {
            text += L' ';
            r.code = 32;
            if (n > 0) {
                const OCR_RES& prev = records[n - 1];
                // This lies below the threshold for real characters, so a glyph that passed it and
                // covers more than half of the space replaces the space in the merge below.
                r.confidence = kGlyphSpaceConfidence;
                r.left = saturateToInt16(prev.right + 1);
                // A quarter of the last item's width, but at least 5: width 40 gives 10, width 12
                // gives 5.
                r.right = saturateToInt16(r.left + std::max(last.width / 4, 5));
                r.top = prev.top;
                r.bottom = prev.bottom;
                if (r.right < r.left)
                    Trace("Boom2");
            }
        } else {
            text += wideText ? static_cast<wchar_t>(item.OCRCha) : ansi[item.OCRCha & 0xFF];
        }
        // Stores the engine's own box and character, not the adjusted record, and does so even for
        // an item withdrawn below. Later repeats are therefore measured against the raw item.
        last.take(item);

        bool withdrawn = false;
        if (n > 0 && records[n - 1].right >= r.left) {
            OCR_RES& prev = records[n - 1];
            // This is negative when the item lies wholly to the left of its predecessor; such a
            // pair also gets here, since only the predecessor's right edge was tested.
            const int overlap = std::min<int>(prev.right, r.right) - std::max<int>(prev.left, r.left);
            if (overlap > (r.right - r.left) / 2 || overlap > (prev.right - prev.left) / 2) {
                // One glyph read twice: the more confident reading stays, in the text as in the records.
                const int len = text.GetLength();
                if (r.confidence > prev.confidence) {
                    prev = r;
                    // The new character was already appended, so it moves over its predecessor's
                    // before the last position is deleted. This relies on each record having
                    // exactly one character in the text.
                    text.SetAt(len - 2, text[len - 1]);
                }
                text.Delete(len - 1);
                withdrawn = true;
            } else if (item.OCRCha == 13) {
            } else if (r.left <= prev.left) {
                // A record that starts no further right than its predecessor cannot be cut at a
                // middle, so it becomes a space of zero width just behind it.
                r.code = 32;
                r.confidence = 0.0f;
                r.left = r.right = saturateToInt16(prev.right + 1);
            } else {
                // With the predecessor ending at 30 and this record starting at 25, the middle is
                // 27: they become 26 and 28, leaving one column between them.
                const int mid = (prev.right + r.left) / 2;
                prev.right = saturateToInt16(mid - 1);
                // Keeps the predecessor from shrinking to zero width: if it starts at 26 and is
                // cut to end there, its left edge moves to 25.
                if (prev.left == mid - 1)
                    prev.left = saturateToInt16(mid - 2);
                r.left = saturateToInt16(mid + 1);
            }
            if (!withdrawn) {
                if (r.right < r.left)
                    Trace("Boom3\n");
                if (prev.right < prev.left)
                    Trace("Boom4\n");
            }
        }
        if (!withdrawn)
            records[n++] = r;
    }
    return n;
}
