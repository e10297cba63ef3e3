// The command-line host's line finding on typeset multi-column pages, scored against the lines as the
// renderer drew them: one held-out page of two columns and one of three at 300 DPI hold the floors of
// one-box recall and ink coverage, and the line count of a held-out page stays within 5 % between 150 and
// 300 DPI. The whole set, 600 DPI and Tesseract's layout beside it are in bench/tools/PageLinesBench.cpp.
#include "support/TypesetPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Floors at what the held-out pages reach (bench/tools/PageLinesBench.cpp prints the figures).
constexpr double kOneBoxRecallFloor = 0.90;
constexpr double kInkCoverageFloor = 0.98;

} // namespace

TEST(PageTextLinesTest, TypesetPagesAreFoundLineByLine) {
    for (const PageLayout& l : {typeset_pages::layout(2, 7, 300), typeset_pages::layout(3, 8, 300)}) {
        SCOPED_TRACE(typeset_pages::name(l));
        ASSERT_FALSE(typeset_pages::tunedOn(l.seed));
        RenderedPage page;
        if (!RenderPage(l, page))
            GTEST_SKIP() << "DejaVu fonts not installed";
        // The yardstick did its work: a full page of lines, every kind there.
        ASSERT_GT(page.lines.size(), 60u);
        for (PageLineKind k :
             {PageLineKind::kTitle, PageLineKind::kCaption, PageLineKind::kHeader, PageLineKind::kFooter})
            EXPECT_TRUE(std::any_of(page.lines.begin(), page.lines.end(),
                                    [&](const PageLine& p) { return p.kind == k; }));
        const page_score::Score s = page_score::score(page, typeset_pages::finderBoxes(page));
        std::printf("%s: %d lines, %d found, one-box recall %.3f, ink coverage %.4f\n",
                    typeset_pages::name(l).c_str(), s.lines, s.found, s.recall(), s.coverage());
        EXPECT_GE(s.recall(), kOneBoxRecallFloor);
        EXPECT_GE(s.coverage(), kInkCoverageFloor);
    }
}

TEST(PageTextLinesTest, LineCountHoldsAcrossResolutions) {
    size_t counts[2] = {};
    const int dpis[2] = {150, 300};
    for (int k = 0; k < 2; ++k) {
        RenderedPage page;
        if (!RenderPage(typeset_pages::layout(2, 9, dpis[k]), page))
            GTEST_SKIP() << "DejaVu fonts not installed";
        counts[k] = typeset_pages::finderBoxes(page).size();
        std::printf("%d dpi: %zu lines (%zu drawn)\n", dpis[k], counts[k], page.lines.size());
    }
    EXPECT_GT(counts[1], 60u);
    EXPECT_NEAR(double(counts[0]), double(counts[1]), 0.05 * double(counts[1]));
}
