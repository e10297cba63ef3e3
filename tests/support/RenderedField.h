// A field line drawn with FreeType for the field-fixer tests: the text rendered in DejaVu Sans, one glyph
// record per run of inked columns with the run's own ink rows as its box (the true box of each glyph of
// a line whose glyphs do not touch), the codes of the text, and the text and count a fixer takes.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"
#include "CString.h"

#include "support/RenderedLine.h"
#include "tools/render/TextRender.h"

#include <algorithm>
#include <string>
#include <vector>

namespace rendered_field {

struct Field {
    CImage image;
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int count = 0;

    // Renders truth (no spaces: each character must be one run of columns) at pixelSize; false when the
    // font is missing or the runs do not match the characters.
    bool render(const std::wstring& truth, int pixelSize = 48, int margin = 12) {
        if (!RenderText(truth.c_str(), kDejaVuSansFont, pixelSize, image, margin))
            return false;
        const std::vector<OCR_RES> boxes = rendered_line::inkColumnRuns(image);
        if (boxes.size() != truth.size())
            return false;
        count = 0;
        text.Empty();
        for (size_t k = 0; k < boxes.size(); ++k) {
            glyphs[k] = boxes[k];
            glyphs[k].code = static_cast<uint16_t>(truth[k]);
            text += truth[k];
            ++count;
        }
        return true;
    }
    // The engine's misreading of glyph k.
    void misread(int k, wchar_t code) {
        glyphs[static_cast<size_t>(k)].code = static_cast<uint16_t>(code);
        text.SetAt(k, code);
    }
    std::wstring str() const { return std::wstring(text.GetString()); }
};

} // namespace rendered_field
