// Sharpening along gradients on a drawn grey card of ID-1 size at 300 DPI (1011 x 638): soft-edged
// print boxes, their 3 x 3 gradient magnitude and direction, and edge marks where the magnitude is
// strong. Beside it OpenCV's nearest work, an unsharp mask (Gaussian blur and weighted sum), held to one
// thread. The diagnostic multiplier images are written to a temporary folder as part of the timed call.
#include "CImage.h"
#include "QuindleColour.h"
#include "WinPath.h"
#include "imaging/edges/CGrad.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

struct SharpenInputs {
    CImage img, grad, dir, edge;
};

const SharpenInputs& cardInputs() {
    static const SharpenInputs in = [] {
        const int w = 1011, h = 638;
        SharpenInputs s;
        s.img = CImage(w, h, 8);
        for (int y = 0; y < h; ++y) {
            BYTE* row = s.img.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x) {
                const bool ink = (y % 24) >= 8 && (y % 24) < 18 && (x % 14) >= 3 && (x % 14) < 10;
                row[x] = static_cast<BYTE>(ink ? 50 : 190 + (x + y) % 20);
            }
        }
        s.img.Smooth();
        s.img.Smooth();
        g_Grad.GradMagDir3x3(s.img, s.grad, s.dir);
        s.edge = CImage(w, h, 8);
        for (int y = 0; y < h; ++y) {
            const uint16_t* g = reinterpret_cast<const uint16_t*>(s.grad.GetPtrXY(0, y));
            BYTE* e = s.edge.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x)
                e[x] = g[x] > 60 ? 255 : 0;
        }
        return s;
    }();
    return in;
}

void BM_SharppenImageByGrads(benchmark::State& state) {
    const SharpenInputs& in = cardInputs();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quindle_sharpen_bench";
    std::filesystem::create_directories(dir / "results");
    SetPathBase(dir.wstring().c_str());
    CImage grad(in.grad), dirImg(in.dir), edge(in.edge);
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(in.img);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fnQuindle_SharppenImageByGrads(img, grad, dirImg, edge, 8, 10, 1.0f));
        benchmark::DoNotOptimize(img.GetBits());
    }
    SetPathBase(L"");
    std::filesystem::remove_all(dir);
    setPixelsProcessed(state, in.img);
}
BENCHMARK(BM_SharppenImageByGrads)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCV_UnsharpMask(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(cardInputs().img);
    cv::Mat blurred, out;
    for (auto _ : state) {
        cv::GaussianBlur(src, blurred, cv::Size(5, 5), 0);
        cv::addWeighted(src, 2.0, blurred, -1.0, 0, out);
        benchmark::DoNotOptimize(out.data);
    }
    setPixelsProcessed(state, src.cols, src.rows);
}
BENCHMARK(BM_OpenCV_UnsharpMask)->Unit(benchmark::kMillisecond);
#endif

} // namespace
