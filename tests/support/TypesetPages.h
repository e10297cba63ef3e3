// The typeset pages the line finders are measured on: two- and three-column A4 pages with a spaced
// title, captions and small header and footer lines, each made from a seed. The line finding was tuned on
// the pages of seeds 1 to 5; seeds from 6 on are held out for the figures that count.
#pragma once

#include "support/PageLineScore.h"
#include "tools/TextLines.h"
#include "tools/render/PageRender.h"

#include <string>
#include <vector>

namespace typeset_pages {

constexpr uint32_t kTunedSeeds = 5;

inline bool tunedOn(uint32_t seed) {
    return seed <= kTunedSeeds;
}

inline PageLayout layout(int columns, uint32_t seed, int dpi) {
    PageLayout l;
    l.columns = columns;
    l.seed = seed;
    l.dpi = dpi;
    l.figures = columns == 3 ? 2 : 1;
    return l;
}

inline std::string name(const PageLayout& l) {
    return std::to_string(l.columns) + "col-seed" + std::to_string(l.seed) + "-" + std::to_string(l.dpi) +
           "dpi" + (tunedOn(l.seed) ? "-tuned" : "-held-out");
}

// The line finder's boxes on the page.
inline std::vector<page_score::Found> finderBoxes(const RenderedPage& page) {
    CImage copy(page.img);
    std::vector<page_score::Found> out;
    for (const quindle_tools::TextLine& l : quindle_tools::findTextLines(copy))
        out.push_back({l.left, l.top, l.right, l.bottom});
    return out;
}

} // namespace typeset_pages
