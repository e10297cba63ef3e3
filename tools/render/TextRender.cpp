// FreeType rendering of one text line: pen advances with kerning, anti-aliased glyphs darkening a white
// line box.
#include "TextRender.h"

#include "FreeTypeFace.h"

#include "CImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cwchar>
#include <unistd.h>
#include <vector>

namespace {} // namespace

bool FontAvailable(const char* fontFile) {
    return fontFile && access(fontFile, R_OK) == 0;
}

bool RenderText(const wchar_t* text, const char* fontFile, int pixelSize, CImage& image, int margin) {
    if (!text || pixelSize <= 0 || margin < 0)
        return false;
    FreeTypeFace ft;
    // The chain stops at the first non-zero FreeType result, so a face is opened only in a working
    // library and sized only once open.
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, fontFile, 0, &ft.face) ||
        FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixelSize)))
        return false;
    FT_Face face = ft.face;
    const size_t n = std::wcslen(text);

    // Pen positions in 26.6 fixed point.
    std::vector<long> pen(n + 1, 0);
    // Zero means there is no left neighbour to kern against, as at the first character.
    FT_UInt previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(text[i]));
        // Glyph index 0 is FreeType's missing glyph; for any character but a space it fails the
        // whole string.
        if (glyph == 0 && text[i] != L' ')
            return false;
        long x = pen[i];
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (!FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k))
                x += k.x;
        }
        // Kerning shifts this glyph's own start, which the drawing loop reads again. With a pen of
        // 640, kerning of -64 and an advance of 512, the glyph starts at 576 and the next pen is
        // 1088.
        pen[i] = x;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT))
            return false;
        pen[i + 1] = x + face->glyph->advance.x;
        previous = glyph;
    }
    // Both extents round away from the base line: 1190 becomes 19 pixels, and a descender of -300
    // shifts down to -5, giving 5.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
    const int width = static_cast<int>((pen[n] + 63) >> 6) + 2 * margin;
    const int height = ascender + descender + 2 * margin;
    // An empty string with margin 0 has no width, so each side is held to at least one pixel.
    CImage out(std::max(width, 1), std::max(height, 1), 8);
    out.Set(255);
    const int baseline = margin + ascender;
    for (size_t i = 0; i < n; ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(text[i]));
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER))
            return false;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int x0 = margin + static_cast<int>(pen[i] >> 6) + face->glyph->bitmap_left;
        const int y0 = baseline - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = y0 + static_cast<int>(r);
            BYTE* row = out.GetPtrXY(0, y);
            if (!row)
                continue;
            // Rows are pitch bytes apart, which may be more than the bitmap's width.
            const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = x0 + static_cast<int>(c);
                if (x < 0 || x >= out.GetWidth())
                    continue;
                // Keeping the darker value lets neighbouring glyph boxes overlap: coverage 0 gives
                // 255 and erases nothing, coverage 200 gives 55.
                row[x] = std::min<BYTE>(row[x], static_cast<BYTE>(255 - src[c]));
            }
        }
    }
    out.SetDPI(300, 300);
    // The caller's image is replaced only here, after every glyph has loaded.
    image = std::move(out);
    return true;
}

std::vector<InkRun> InkColumnRuns(const CImage& image) {
    std::vector<InkRun> runs;
    CImage& img = const_cast<CImage&>(image);
    const int w = img.GetWidth(), h = img.GetHeight();
    // Each pass takes one run. If columns 3 to 5 hold ink, the inner loop stops at x = 6, the box
    // ends at x - 1 = 5, and the final step skips the blank column. A pass that starts on a blank
    // column leaves bottom at -1 and adds nothing.
    for (int x = 0; x < w;) {
        int top = h, bottom = -1;
        const int left = x;
        for (; x < w; ++x) {
            int t = h, b = -1;
            for (int y = 0; y < h; ++y)
                if (*img.GetPtrXY(x, y) < 128)
                    t = std::min(t, y), b = std::max(b, y);
            if (b < 0)
                break;
            top = std::min(top, t), bottom = std::max(bottom, b);
        }
        if (bottom >= 0)
            runs.push_back(InkRun{left, top, x - 1, bottom});
        ++x;
    }
    return runs;
}
