// The Thai field fixer on a rendered 24-letter name line (DejaVu Sans at 40 pixels, about 560 x 60), every
// glyph read as a letter one of its shape tests looks at, with the case repair on.
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleOcr.h"
#include "support/BenchImages.h"
#include "tools/render/TextRender.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using bench_images::setPixelsProcessed;

// The ink runs of the columns of a rendered line, as glyph boxes read as the codes given.
std::vector<OCR_RES> inkBoxes(const CImage& img, const wchar_t* codes) {
    std::vector<OCR_RES> boxes;
    for (const InkRun& r : InkColumnRuns(img)) {
        if (!codes[boxes.size()])
            break;
        boxes.push_back(OCR_RES{static_cast<uint16_t>(codes[boxes.size()]), 0.8f,
                                static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                                static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)});
    }
    return boxes;
}

void BM_ThaiFieldFixer(benchmark::State& state) {
    CImage grey;
    if (!FontAvailable(kDejaVuSansFont) ||
        !RenderText(L"rnOdhrlitchOrSmiOdhtrnlc", kDejaVuSansFont, 40, grey, 10)) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    CImage colour(grey.GetWidth(), grey.GetHeight(), 24);
    for (int y = 0; y < grey.GetHeight(); ++y)
        for (int x = 0; x < grey.GetWidth(); ++x) {
            BYTE* p = colour.GetPtrXY(x, y);
            p[0] = p[1] = p[2] = *grey.GetPtrXY(x, y);
        }
    const wchar_t* codes = L"rnOdhrlitchOrSmiOdhtrnlcrnOd";
    std::vector<OCR_RES> glyphs = inkBoxes(grey, codes);
    const int n = static_cast<int>(glyphs.size());
    glyphs.resize(512);
    const CString read = CString(codes).Left(n);
    wchar_t name[] = L"Name";
    for (auto _ : state) {
        std::vector<OCR_RES> g = glyphs;
        CString text = read;
        int count = n;
        fnQuindle_FixThailand_Results(grey, colour, name,
                                      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", text, g.data(),
                                      count, 0x400);
        benchmark::DoNotOptimize(count);
    }
    setPixelsProcessed(state, grey);
}
BENCHMARK(BM_ThaiFieldFixer);

} // namespace
