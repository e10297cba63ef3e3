// The 5 x 5 Gaussian and gradient kind 4 on a card image (24-bit and one band), and kind 4 on the three
// comparison images, beside OpenCV's filter2D with the same integer kernel and its Sobel, one thread each.
#include "CImage.h"
#include "QuindleColour.h"
#include "imaging/edges/CGrad.h"
#include "support/BenchImages.h"
#include "support/SpeedImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// An ID-1 card at 300 DPI when no sample card can be read: a shaded ground, a photo box, lines of
// character-sized dark blocks and some noise, so the filters see edges of every direction.
CImage drawnCard() {
    const int w = 1011, h = 638;
    CImage img(w, h, 24);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int n = static_cast<int>((seed >> 16) & 15) - 8;
            int r = 200 + 30 * x / w + n, g = 210 - 20 * y / h + n, b = 190 + n;
            const bool photo = x > 60 && x < 330 && y > 150 && y < 520;
            const bool text =
                x > 380 && x < 960 && (y % 60) > 20 && (y % 60) < 44 && (x % 22) < 15 && y > 120;
            if (photo) {
                r = 120 + (x * 7 + y * 3) % 90;
                g = 100 + (x * 3 + y * 5) % 80;
                b = 90 + (x + y) % 70;
            } else if (text) {
                r = g = b = 40 + n;
            }
            row[3 * x] = static_cast<BYTE>(std::clamp(b, 0, 255));
            row[3 * x + 1] = static_cast<BYTE>(std::clamp(g, 0, 255));
            row[3 * x + 2] = static_cast<BYTE>(std::clamp(r, 0, 255));
        }
    }
    return img;
}

// The first "*_front.png" card of the shared material that reads as a 24-bit image, else a drawn card.
const CImage& cardColour() {
    static const CImage card = [] {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "cards";
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 10 || name.compare(name.size() - 10, 10, "_front.png") != 0)
                continue;
            CImage img;
            if (img.ImportFile(entry.path().wstring().c_str()) && img.GetBitCount() == 24)
                return img;
        }
        return drawnCard();
    }();
    return card;
}

const CImage& cardGreen() {
    static const CImage band = [] {
        CImage colour(cardColour()), r, g, b;
        Split_Image_RGB(colour, r, g, b);
        return g;
    }();
    return band;
}

void setPixels(benchmark::State& state, const CImage& img) {
    bench_images::setPixelsProcessed(state, img);
    state.counters["width"] = img.GetWidth();
    state.counters["height"] = img.GetHeight();
}

void BM_GaussianSmooth(benchmark::State& state, bool colour) {
    CGrad grad;
    CImage img(colour ? cardColour() : cardGreen());
    for (auto _ : state) {
        grad.DoGaussianSmooth(img);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    setPixels(state, img);
}
BENCHMARK_CAPTURE(BM_GaussianSmooth, band, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GaussianSmooth, colour, true)->Unit(benchmark::kMillisecond);

// Kind 4 of an image, the 24-bit form for colour.
void runGradKind4(benchmark::State& state, const CImage& img) {
    CGrad grad;
    CImage src(img), mag, dir;
    for (auto _ : state) {
        if (src.GetBitCount() == 24)
            grad.GradMagDir4x4RGB(src, mag, dir);
        else
            grad.GradMagDir4x4(src, mag, dir);
        benchmark::DoNotOptimize(mag.GetBits());
        benchmark::DoNotOptimize(dir.GetBits());
        benchmark::ClobberMemory();
    }
    setPixels(state, src);
}

void BM_GradKind4(benchmark::State& state, bool colour) {
    runGradKind4(state, colour ? cardColour() : cardGreen());
}
BENCHMARK_CAPTURE(BM_GradKind4, band, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GradKind4, colour, true)->Unit(benchmark::kMillisecond);

// Kind 4 on the three comparison images.
void BM_GradKind4On(benchmark::State& state, std::string role, bool colour) {
    if (const CImage* img = speed_images::image(state, role, colour))
        runGradKind4(state, *img);
}

#if QUINDLE_BENCH_OPENCV

using bench_images::toMat;

void BM_OpenCV_Filter2D(benchmark::State& state, bool colour) {
    cv::setNumThreads(1);
    const cv::Mat src = toMat(colour ? cardColour() : cardGreen());
    // The library's Gaussian weights over their sum 128.
    const float weights[25] = {2,  3, 4, 3, 2,  3, 7, 10, 7, 3, 4, 10, 12,
                               10, 4, 3, 7, 10, 7, 3, 2,  3, 4, 3, 2};
    cv::Mat kernel(5, 5, CV_32F);
    for (int i = 0; i < 25; ++i)
        kernel.at<float>(i / 5, i % 5) = weights[i] / 128.0f;
    cv::Mat dst;
    for (auto _ : state) {
        cv::filter2D(src, dst, -1, kernel);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, src.cols, src.rows);
}
BENCHMARK_CAPTURE(BM_OpenCV_Filter2D, band, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_Filter2D, colour, true)->Unit(benchmark::kMillisecond);

// Both Sobel components of img into 16 bits: the work before a magnitude, which kind 4 computes per row.
void runOpenCVSobel(benchmark::State& state, const CImage& img) {
    cv::setNumThreads(1);
    const cv::Mat src = toMat(img);
    cv::Mat gx, gy;
    for (auto _ : state) {
        cv::Sobel(src, gx, CV_16S, 1, 0, 3);
        cv::Sobel(src, gy, CV_16S, 0, 1, 3);
        benchmark::DoNotOptimize(gx.data);
        benchmark::DoNotOptimize(gy.data);
        benchmark::ClobberMemory();
    }
}

void BM_OpenCV_Sobel(benchmark::State& state, bool colour) {
    const CImage& img = colour ? cardColour() : cardGreen();
    runOpenCVSobel(state, img);
    bench_images::setPixelsProcessed(state, img.GetWidth(), img.GetHeight());
}
BENCHMARK_CAPTURE(BM_OpenCV_Sobel, band, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_Sobel, colour, true)->Unit(benchmark::kMillisecond);

void BM_OpenCV_SobelOn(benchmark::State& state, std::string role, bool colour) {
    const CImage* img = speed_images::image(state, role, colour);
    if (!img)
        return;
    runOpenCVSobel(state, *img);
    speed_images::setPixels(state, *img);
}

#endif

const bool g_registered = [] {
    speed_images::registerOnRoles("BM_GradKind4On", BM_GradKind4On, true);
#if QUINDLE_BENCH_OPENCV
    speed_images::registerOnRoles("BM_OpenCV_SobelOn", BM_OpenCV_SobelOn, true);
#endif
    return true;
}();

} // namespace
