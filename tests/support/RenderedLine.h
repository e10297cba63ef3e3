// A text line drawn with FreeType (DejaVu Sans) into an 8-bit field, with the true box of every
// character: the columns and rows of its own ink (each character's ink must stand apart from the next),
// and for a space the gap between its neighbours over the line's rows. Tests then alter codes to the
// misreadings they need.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"
#include "CString.h"
#include "ImageAccess.h"
#include "tools/render/TextRender.h"

#include <algorithm>
#include <string>
#include <vector>

struct RenderedLine {
    CImage image;
    CString text;
    std::vector<OCR_RES> glyphs; // one per character of text, code = the character
};

namespace rendered_line {

// The columns holding ink (below 128) split into runs of inked columns, as boxes of their own ink, each
// with the given confidence.
inline std::vector<OCR_RES> inkColumnRuns(const CImage& img, float confidence = 0.9f) {
    std::vector<OCR_RES> boxes;
    for (const InkRun& r : InkColumnRuns(img))
        boxes.push_back(OCR_RES{'?', confidence, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                                static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)});
    return boxes;
}

// Every pixel below 128 becomes 0 and every other 255 (the two-level field of the street-line split).
inline void twoLevel(CImage& img) {
    const quindle::imaging::RowTable<BYTE> rows(img);
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            rows[y][x] = rows[y][x] < 128 ? 0 : 255;
}

} // namespace rendered_line

// Draws text at pixelSize with margin white pixels round it. False when the font is missing or the ink
// does not split into one run of columns per character that is not a space.
inline bool RenderLine(const wchar_t* text, int pixelSize, RenderedLine& out, int margin = 10) {
    if (!RenderText(text, kDejaVuSansFont, pixelSize, out.image, margin))
        return false;
    const std::vector<OCR_RES> runs = rendered_line::inkColumnRuns(out.image);
    const std::wstring s(text);
    const size_t inked =
        static_cast<size_t>(std::count_if(s.begin(), s.end(), [](wchar_t c) { return c != L' '; }));
    if (runs.size() != inked)
        return false;
    int top = out.image.GetHeight(), bottom = 0;
    for (const OCR_RES& r : runs)
        top = std::min<int>(top, r.top), bottom = std::max<int>(bottom, r.bottom);
    out.text = CString(text);
    out.glyphs.clear();
    size_t next = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        OCR_RES g;
        if (s[i] != L' ') {
            g = runs[next++];
        } else {
            const int left = next > 0 ? runs[next - 1].right + 1 : 0;
            const int right = next < runs.size() ? runs[next].left - 1 : out.image.GetWidth() - 1;
            g = OCR_RES{' ',
                        0.9f,
                        static_cast<int16_t>(left),
                        static_cast<int16_t>(top),
                        static_cast<int16_t>(right),
                        static_cast<int16_t>(bottom)};
        }
        g.code = static_cast<uint16_t>(s[i]);
        out.glyphs.push_back(g);
    }
    return true;
}
