// A FreeType library and one face of it, released together; shared by the line and glyph-cell renderers.
// Not part of the library.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeTypeFace() = default;
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    ~FreeTypeFace() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};
