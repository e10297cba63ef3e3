// Typeset A4 pages of several columns drawn with FreeType, with the box and ink of every text line as the
// renderer put it: the yardstick of the line finders on pages of the kind a user scans. Not part of the
// library.
#pragma once

#include "CImage.h"

#include <cstdint>
#include <vector>

// What a rendered line is on its page.
enum class PageLineKind { kBody, kTitle, kSubtitle, kCaption, kHeader, kFooter };

// One line as drawn: the box of its ink (pixels darker than 128, inclusive bounds) and their count.
struct PageLine {
    int left, top, right, bottom;
    long ink;
    PageLineKind kind;
};

// A page to typeset: an A4 sheet at dpi with `columns` columns of body text (DejaVu Serif, 10 pt) under a
// title in letter-spaced bold capitals (18 pt) and an italic subtitle, both across the columns; a small
// header and footer (7 pt); `figures` framed pictures, each in its own column with a two-line italic
// caption (8 pt) under it. The words, paragraph lengths and figure places come from seed.
struct PageLayout {
    int columns = 2;
    int dpi = 300;
    int figures = 1;
    uint32_t seed = 1;
};

struct RenderedPage {
    CImage img; // 8-bit grey, black ink on white paper, at the layout's resolution
    std::vector<PageLine> lines;
};

// Typesets the page. False when a font is missing or the layout asks for fewer than 1 or more than 4
// columns or a resolution outside 72 to 1200.
bool RenderPage(const PageLayout& layout, RenderedPage& page);
