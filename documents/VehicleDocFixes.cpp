// Field fixes of the vehicle documents: the German umlauts put back from the dot marks the glyph cutting
// found above the letters.
#include "QuindleDocuments.h"

#include "OCR_CdetectTags.h"

#include "QuindleOcr.h"

#include <algorithm>

namespace {

// The umlaut of an upper-case vowel; 0 when the letter keeps its face (an 'A' under one dot, or no vowel).
wchar_t umlautOf(wchar_t upper, int kind) {
    switch (upper) {
    case L'A':
        return kind == kTagDiaeresis ? 0x00C4 : 0;
    case L'E':
        return 0x00CB;
    case L'O':
        return 0x00D6;
    case L'U':
        return 0x00DC;
    default:
        return 0;
    }
}

} // namespace

void fnQuindle_Add_GE_DVLA_Tags_2_Results(int field, CString& text, OCR_RES* glyphs, int n) {
    if (!glyphs)
        return;
    // Text character i and glyph i describe the same letter; positions only one of them has are left.
    const int count = std::min(n, text.GetLength());
    for (int i = 0; i < count; ++i) {
        const wchar_t read = text[i];
        const bool lower = read >= L'a' && read <= L'z';
        const wchar_t upper = lower ? static_cast<wchar_t>(read - 32) : read;
        if (upper != L'A' && upper != L'E' && upper != L'O' && upper != L'U')
            continue;
        const OCR_RES& g = glyphs[i];
        const RECT box{g.left, g.top, g.right, g.bottom};
        int kind = kTagNone;
        if (!g_detectTags.FindFieldDotMark(static_cast<uint16_t>(field), &box, &kind))
            continue;
        const wchar_t letter = umlautOf(upper, kind);
        if (!letter)
            continue;
        // The lower-case umlauts lie 32 above the capitals.
        const wchar_t code = lower ? static_cast<wchar_t>(letter + 32) : letter;
        text.SetAt(i, code);
        glyphs[i].code = static_cast<uint16_t>(code);
    }
}
