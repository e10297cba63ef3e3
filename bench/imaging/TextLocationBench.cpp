// The text-location trials, the glyph generation and the ultraviolet ink histogram of the filter
// interface on a card front of the shared material (a drawn card of 1011 x 638 when there is none), one
// thread each. They chain operations benchmarked on their own elsewhere (thresholds, Canny, chain
// location); these figures are the whole trial as a host runs it. OpenCV has no operation that does the
// same work, so none is registered beside them.
#include "CImage.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "support/BenchImages.h"
#include "support/CardImages.h"

#include <benchmark/benchmark.h>

namespace {

// Rows of dark glyph boxes on light, slightly coloured paper.
CImage drawnCard() {
    CImage img(1011, 638, 24);
    for (int y = 0; y < 638; ++y)
        for (int x = 0; x < 1011; ++x) {
            const bool glyph = y >= 60 && (y - 60) % 48 < 24 && x >= 40 && x < 960 && (x - 40) % 22 < 13;
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = glyph ? 70 : 215;
            p[1] = glyph ? 50 : 225;
            p[2] = glyph ? 40 : 230;
        }
    return img;
}

const CImage& card() {
    static const CImage img =
        bench_images::sharedCard().GetBitCount() == 24 ? bench_images::sharedCard() : drawnCard();
    return img;
}

const CImage& cardGreen() {
    static const CImage band = [] {
        CImage r, g, b, c(card());
        Split_Image_RGB(c, r, g, b);
        return g;
    }();
    return band;
}

// A field-sized cut (400 x 64) from the middle of the card.
const CImage& cardField() {
    static const CImage field = [] {
        const CImage& c = card();
        CImage f(400, 64, 24);
        const int x0 = c.GetWidth() / 2 - 200, y0 = c.GetHeight() / 2 - 32;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 400; ++x)
                for (int k = 0; k < 3; ++k)
                    f.GetPtrXY(x, y)[k] = c.GetPtrXY(x0 + x, y0 + y)[k];
        return f;
    }();
    return field;
}

void BM_BandThreshold24(benchmark::State& state) {
    int levels[3] = {40, 40, 40};
    bool bands[3] = {true, true, true};
    for (auto _ : state) {
        CImage img(card());
        fnQuindle_img_OCR(img, levels, bands, 100);
        benchmark::DoNotOptimize(img.GetBits());
    }
    bench_images::setPixelsProcessed(state, card());
}
BENCHMARK(BM_BandThreshold24)->Unit(benchmark::kMillisecond);

void BM_GradientBinarisation8(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(cardGreen());
        fnQuindle_img_OCR_ViaGrad(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    bench_images::setPixelsProcessed(state, cardGreen());
}
BENCHMARK(BM_GradientBinarisation8)->Unit(benchmark::kMillisecond);

void BM_LocateChars8(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(cardGreen());
        fnQuindle_LocateChars(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    bench_images::setPixelsProcessed(state, cardGreen());
}
BENCHMARK(BM_LocateChars8)->Unit(benchmark::kMillisecond);

void BM_LocateChars24(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(card());
        fnQuindle_LocateChars(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    bench_images::setPixelsProcessed(state, card());
}
BENCHMARK(BM_LocateChars24)->Unit(benchmark::kMillisecond);

void BM_LocateCharsViaGradOptimized8(benchmark::State& state) {
    int counts[190];
    for (auto _ : state) {
        CImage img(cardGreen()), grad, edges;
        fnQuindle_LocateCharsViaGradOptimized(img, grad, edges, counts, false, false);
        benchmark::DoNotOptimize(grad.GetBits());
    }
    bench_images::setPixelsProcessed(state, cardGreen());
}
BENCHMARK(BM_LocateCharsViaGradOptimized8)->Unit(benchmark::kMillisecond);

void BM_UltravioletInkHistogram(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(card());
        fnQuindle_img_UVhisto_Full(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    bench_images::setPixelsProcessed(state, card());
}
BENCHMARK(BM_UltravioletInkHistogram)->Unit(benchmark::kMillisecond);

void BM_GlyphNormal(benchmark::State& state) {
    bool bands[3] = {true, true, true};
    int levels[3] = {20, 20, 20};
    for (auto _ : state) {
        CImage img(cardField()), out;
        fnQuindle_GenerateGlyphNormal(img, out, bands, levels, nullptr);
        benchmark::DoNotOptimize(out.GetBits());
    }
    bench_images::setPixelsProcessed(state, cardField());
}
BENCHMARK(BM_GlyphNormal)->Unit(benchmark::kMicrosecond);

void BM_GlyphOld(benchmark::State& state) {
    bool bands[3] = {true, true, true};
    int levels[3] = {20, 20, 20};
    for (auto _ : state) {
        CImage img(cardField()), out;
        fnQuindle_GenerateGlyphOld(img, out, bands, levels);
        benchmark::DoNotOptimize(out.GetBits());
    }
    bench_images::setPixelsProcessed(state, cardField());
}
BENCHMARK(BM_GlyphOld)->Unit(benchmark::kMicrosecond);

} // namespace
