// Edits that keep a field's text and its glyph records in step: character i of the text and record i
// describe the same glyph, so every change, insertion and removal is made in both.
#pragma once

#include "QuindleOcr.h"

#include "CString.h"

#include <algorithm>

// The records a field under correction may hold.
constexpr int kFieldGlyphCapacity = 512;

// Glyph i takes the code, in the record and in the text.
inline void SetGlyphCode(CString& text, OCR_RES* glyphs, int i, int code) {
    glyphs[i].code = static_cast<uint16_t>(code);
    text.SetAt(i, static_cast<wchar_t>(code));
}

// Inserts rec at place at (0 .. count), the later records moving up; false (nothing changed) when the
// array is full or at is out of range.
inline bool InsertGlyph(CString& text, OCR_RES* glyphs, int& count, int at, const OCR_RES& rec,
                        int capacity = kFieldGlyphCapacity) {
    if (at < 0 || at > count || count >= capacity)
        return false;
    std::copy_backward(glyphs + at, glyphs + count, glyphs + count + 1);
    glyphs[at] = rec;
    text.Insert(at, static_cast<wchar_t>(rec.code));
    ++count;
    return true;
}

// Removes the glyph at place at, the later records moving down.
inline void RemoveGlyph(CString& text, OCR_RES* glyphs, int& count, int at) {
    if (at < 0 || at >= count)
        return;
    std::copy(glyphs + at + 1, glyphs + count, glyphs + at);
    text.Delete(at, 1);
    --count;
}
