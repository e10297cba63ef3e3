// Fixed-pitch glyph cells drawn with FreeType at separate horizontal and vertical resolutions.
#include "GlyphCells.h"

#include "FreeTypeFace.h"

#include "CImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cwchar>

namespace {

// Owns the FreeType handles through its base, so when a later step of open fails, whatever was
// already opened is still released. Call open once per object, as a second call would overwrite
// live handles.
struct Face : FreeTypeFace {
    bool open(const char* file, long width, long height, int dpiX, int dpiY) {
        return file && width > 0 && height > 0 && dpiX > 0 && dpiY > 0 && !FT_Init_FreeType(&library) &&
               !FT_New_Face(library, file, 0, &face) &&
               !FT_Set_Char_Size(face, width, height, FT_UInt(dpiX), FT_UInt(dpiY));
    }
};

// The maxima may come from different characters, so this need not be the box of one glyph.
struct InkBox {
    int width = 0, height = 0, top = 0; // top: rows above the base line
};

// The rendered ink of one character; false when the face lacks it.
bool renderChar(FT_Face face, wchar_t ch) {
    // Index 0 is FreeType's missing glyph, refused here so that no placeholder box is measured or
    // drawn. The bitmap sits in face->glyph and lasts only until the next load.
    const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(ch));
    return glyph != 0 && !FT_Load_Glyph(face, glyph, FT_LOAD_RENDER);
}

// The widest and tallest ink of chars, and the highest top above the base line.
bool measure(FT_Face face, const wchar_t* chars, InkBox& box) {
    box = {};
    bool first = true;
    for (const wchar_t* c = chars; *c; ++c) {
        if (*c == L' ')
            continue;
        if (!renderChar(face, *c))
            return false;
        const FT_GlyphSlot g = face->glyph;
        box.width = std::max(box.width, int(g->bitmap.width));
        box.height = std::max(box.height, int(g->bitmap.rows));
        // The first character sets top outright because bitmap_top can be negative: starting from
        // 0 would be wrong for characters that lie wholly below the base line.
        box.top = first ? g->bitmap_top : std::max(box.top, int(g->bitmap_top));
        first = false;
    }
    return true;
}

} // namespace

bool FitFontToCell(const char* fontFile, const wchar_t* chars, int cellWidth, int cellHeight, int dpiX,
                   int dpiY, CellFont& font) {
    if (!chars || cellWidth <= 0 || cellHeight <= 0)
        return false;
    // Ink grows nearly in proportion to the size: a first estimate from 100 points, then the largest
    // sizes (in 1/64 point) whose ink still fits, found by halving the interval.
    constexpr long kReference = 100 * 64;
    InkBox ref;
    {
        Face f;
        if (!f.open(fontFile, kReference, kReference, dpiX, dpiY) || !measure(f.face, chars, ref) ||
            ref.width == 0 || ref.height == 0)
            return false;
    }
    // A trial that cannot be opened or measured counts as too large, which sends the search to
    // smaller sizes.
    auto fits = [&](long w, long h, bool across) {
        Face f;
        InkBox box;
        if (!f.open(fontFile, w, h, dpiX, dpiY) || !measure(f.face, chars, box))
            return false;
        return across ? box.width <= cellWidth : box.height <= cellHeight;
    };
    // For example, reference ink 100 pixels wide and a cell of 20 give 6400 * 20 / 100 = 1280,
    // that is 20 points.
    long w = kReference * cellWidth / ref.width, h = kReference * cellHeight / ref.height;
    // The width is settled first against the estimated height, then the height against the final
    // width.
    for (int pass = 0; pass < 2; ++pass) {
        const bool across = pass == 0;
        long& size = across ? w : h;
        // An estimate of 1280 is searched from 640 to 2560, about eleven trials.
        long lo = size / 2, hi = size * 2;
        while (lo + 1 < hi) {
            const long mid = (lo + hi) / 2;
            if (across ? fits(mid, h, true) : fits(w, mid, false))
                lo = mid;
            else
                hi = mid;
        }
        size = lo;
    }
    // Only the pointer to the file name is kept, so the caller's string must outlive font.
    font = {fontFile, w, h};
    return w > 0 && h > 0;
}

bool DrawGlyphCells(const CellFont& font, int dpiX, int dpiY, const wchar_t* text, const wchar_t* alignChars,
                    int x0, int y0, int pitch, int cellWidth, CImage& img) {
    if (!text || img.GetBitCount() != 8)
        return false;
    Face f;
    InkBox align;
    if (!f.open(font.fontFile, font.charWidth, font.charHeight, dpiX, dpiY) ||
        !measure(f.face, alignChars ? alignChars : text, align))
        return false;
    // With y0 = 100 and align.top = 20 the base line is row 120, and ink reaching 20 rows above it
    // starts at row 100.
    const int baseline = y0 + align.top;
    const int n = int(std::wcslen(text));
    for (int i = 0; i < n; ++i) {
        if (text[i] == L' ')
            continue;
        if (!renderChar(f.face, text[i]))
            return false;
        const FT_GlyphSlot g = f.face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int left = x0 + i * pitch + (cellWidth - int(bm.width)) / 2;
        const int top = baseline - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = top + int(r);
            if (y < 0 || y >= img.GetHeight())
                continue;
            BYTE* row = img.GetPtrXY(0, y);
            // The cast keeps the product signed, as a FreeType pitch may be negative.
            const unsigned char* src = bm.buffer + long(r) * bm.pitch;
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = left + int(c);
                if (x >= 0 && x < img.GetWidth())
                    row[x] = std::min<BYTE>(row[x], BYTE(255 - src[c]));
            }
        }
    }
    return true;
}
