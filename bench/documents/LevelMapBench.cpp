// The level map of a page's edges with the binarisation against it, beside OpenCV's mean adaptive
// threshold, and the inversion of dark cells beside OpenCV's flood fill of the same cells, on a drawn
// letter page at 300 DPI (2550 x 3300): shaded paper, lines of letter-like glyphs and a table whose header
// cells are shaded with light words. One thread each.
#include "documents/Quindle_Tables.h"

#include "CContours.h"
#include "imaging/edges/Canny.h"
#include "support/BenchImages.h"
#include "support/StoreSizing.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kPageW = 2550, kPageH = 3300;

struct Box {
    int x0, y0, x1, y1;
};

void fill(CImage& img, const Box& b, BYTE v) {
    for (int y = b.y0; y <= b.y1; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = b.x0; x <= b.x1; ++x)
            row[x] = v;
    }
}

// A glyph 18 x 26: an outline ring, a bar, or a ring with a bar, chosen by n.
void glyph(CImage& img, int x, int y, int n, BYTE ink, BYTE ground) {
    switch (n % 3) {
    case 0:
        fill(img, {x, y, x + 17, y + 25}, ink);
        fill(img, {x + 4, y + 4, x + 13, y + 21}, ground);
        break;
    case 1:
        fill(img, {x + 6, y, x + 11, y + 25}, ink);
        break;
    default:
        fill(img, {x, y, x + 17, y + 25}, ink);
        fill(img, {x + 4, y + 4, x + 13, y + 10}, ground);
        fill(img, {x + 4, y + 15, x + 13, y + 21}, ground);
        break;
    }
}

struct Page {
    CImage grey;
    std::vector<Box> headerCells;
};

// Paper from 235 at the top left to 175 at the bottom right, 60 text lines of glyphs in two columns,
// and a table of 6 columns whose header row is shaded (70) with five light letters per cell.
const Page& page() {
    static const Page p = [] {
        Page out;
        CImage& img = out.grey;
        img = CImage(kPageW, kPageH, 8);
        for (int y = 0; y < kPageH; ++y) {
            BYTE* row = img.GetPtrXY(0, y);
            for (int x = 0; x < kPageW; ++x)
                row[x] = static_cast<BYTE>(235 - (x + y) * 60 / (kPageW + kPageH));
        }
        int n = 0;
        for (int line = 0; line < 60; ++line) {
            const int y = 150 + line * 40;
            for (int col = 0; col < 2; ++col)
                for (int x = 150 + col * 1150; x < 150 + col * 1150 + 1050; x += 24, ++n)
                    if (n % 7 != 6) // word gaps
                        glyph(img, x, y, n, static_cast<BYTE>(40 + n % 50), *img.GetPtrXY(x, y));
        }
        const int tableTop = 2650, rowH = 60, cols = 6, colW = 370;
        for (int r = 0; r <= 8; ++r)
            fill(img, {150, tableTop + r * rowH, 150 + cols * colW, tableTop + r * rowH + 2}, 30);
        for (int c = 0; c <= cols; ++c)
            fill(img, {150 + c * colW, tableTop, 152 + c * colW, tableTop + 8 * rowH + 2}, 30);
        // The shading keeps a light gap of 3 pixels to the rules.
        for (int c = 0; c < cols; ++c) {
            const Box cell{156 + c * colW, tableTop + 6, 146 + (c + 1) * colW, tableTop + rowH - 4};
            fill(img, cell, 70);
            for (int k = 0; k < 5; ++k)
                glyph(img, cell.x0 + 40 + k * 30, cell.y0 + 15, 0, 230, 70);
            out.headerCells.push_back(cell);
        }
        return out;
    }();
    return p;
}

// The page's Canny edges in buffer 0 as the A4 reader finds them.
void edgesIntoStore() {
    CImage work(page().grey), work1, work2;
    uint32_t counters[256] = {};
    bench_stores::sizeCannyFor(work);
    g_Canny.Edges2Contours(work, work1, work2, 0, counters, 5, 16, 1, 0, false, true, 4);
}

const CImage& binarisedPage() {
    static const CImage b = [] {
        edgesIntoStore();
        CImage img(page().grey), map(kPageW, kPageH, 8);
        map.Set(128);
        GlobalTables().BuildEdgeLevelMap(0, img, map, 15, 640, 20, 240, 100, 40.0f);
        GlobalTables().BinarizeByLevelMap(img, map);
        return img;
    }();
    return b;
}

void BM_LevelMapAndBinarise(benchmark::State& state) {
    edgesIntoStore();
    state.counters["edge_paths"] = mainContours.nSpots[0];
    CImage img, map(kPageW, kPageH, 8);
    for (auto _ : state) {
        state.PauseTiming();
        img = page().grey;
        state.ResumeTiming();
        map.Set(128);
        GlobalTables().BuildEdgeLevelMap(0, img, map, 15, 640, 20, 240, 100, 40.0f);
        GlobalTables().BinarizeByLevelMap(img, map);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, kPageW, kPageH);
}
BENCHMARK(BM_LevelMapAndBinarise)->Unit(benchmark::kMillisecond);

void BM_LevelMapBinariseOnly(benchmark::State& state) {
    edgesIntoStore();
    CImage img, map(kPageW, kPageH, 8);
    map.Set(128);
    GlobalTables().BuildEdgeLevelMap(0, img = page().grey, map, 15, 640, 20, 240, 100, 40.0f);
    for (auto _ : state) {
        state.PauseTiming();
        img = page().grey;
        state.ResumeTiming();
        GlobalTables().BinarizeByLevelMap(img, map);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, kPageW, kPageH);
}
BENCHMARK(BM_LevelMapBinariseOnly)->Unit(benchmark::kMillisecond);

// Room for the contours of the whole page: its 60 lines of glyphs hold some 10,000.
void roomForPageContours() {
    bench_stores::sizeFor(mainContours, kPageW, kPageH);
}

// Frame, tag layer, contour collection into buffer 1, the hole search and the fills.
void BM_InvertDarkCells(benchmark::State& state) {
    const CImage& bin = binarisedPage();
    roomForPageContours();
    CImage img;
    for (auto _ : state) {
        state.PauseTiming();
        img = bin;
        state.ResumeTiming();
        GlobalTables().InvertDarkCells(1, img);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    int inverted = 0;
    for (int i = 0; i < mainContours.nSpots[1]; ++i)
        inverted += mainContours.pSpots[1][i].Kind == 32;
    state.counters["cells"] = inverted;
    bench_images::setPixelsProcessed(state, kPageW, kPageH);
}
BENCHMARK(BM_InvertDarkCells)->Unit(benchmark::kMillisecond);

// The hole search and the fills alone, over contours collected once.
void BM_InvertCellsFill(benchmark::State& state) {
    const CImage& bin = binarisedPage();
    roomForPageContours();
    CImage img;
    GlobalTables().InvertDarkCells(1, img = bin);
    for (auto _ : state) {
        state.PauseTiming();
        img = bin;
        state.ResumeTiming();
        GlobalTables().FindInvertedSpots(1, img);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, kPageW, kPageH);
}
BENCHMARK(BM_InvertCellsFill)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
// A local mean threshold of 31 x 31 pixels, the usual yardstick for a page binarisation.
void BM_OpenCvAdaptiveThresholdPage(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(page().grey);
    cv::Mat dst;
    for (auto _ : state) {
        cv::adaptiveThreshold(src, dst, 248, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 31, 10);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, kPageW, kPageH);
}
BENCHMARK(BM_OpenCvAdaptiveThresholdPage)->Unit(benchmark::kMillisecond);

// The same cells filled by OpenCV from seeds, given the cells (OpenCV does not find them): the dark
// ground is set aside (128), each letter becomes dark, then the ground light.
void BM_OpenCvFloodFill(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat bin = bench_images::toMat(binarisedPage());
    cv::Mat img;
    for (auto _ : state) {
        state.PauseTiming();
        bin.copyTo(img);
        state.ResumeTiming();
        for (const Box& c : page().headerCells) {
            const cv::Point ground(c.x0 + 10, c.y0 + 5);
            cv::floodFill(img, ground, cv::Scalar(128), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
            for (int k = 0; k < 5; ++k)
                cv::floodFill(img, cv::Point(c.x0 + 40 + k * 30 + 2, c.y0 + 15 + 2), cv::Scalar(10), nullptr,
                              cv::Scalar(0), cv::Scalar(0), 4);
            cv::floodFill(img, ground, cv::Scalar(248), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
        }
        benchmark::DoNotOptimize(img.data);
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, kPageW, kPageH);
}
BENCHMARK(BM_OpenCvFloodFill)->Unit(benchmark::kMillisecond);
#endif

} // namespace
