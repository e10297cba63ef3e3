// The ultraviolet registration on an ID-1 card's marks moved by (+37, -21): the registration of one
// reference on the image's contours (segmentation done once), the whole authentication with the
// segmentation, and one correspondence table, beside OpenCV's phaseCorrelate of the same two images'
// blue planes. One thread each.
#include "QuindleUV.h"

#include "support/BenchImages.h"
#include "support/UVScenes.h"

#include "CCorresTable.h"
#include "CrtRand.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

unsigned fixedSeed() {
    return 7;
}

struct Scene {
    CImage plain = uvscenes::drawCard(uvscenes::sealMarks(), 0, 0);
    CImage shifted = uvscenes::drawCard(uvscenes::sealMarks(), 37, -21);
    CUVImage reference = uvscenes::referenceOf(plain, L"Seal", 0);
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_UVMatchFind(benchmark::State& state) {
    Scene& s = scene();
    const CrtSeedHook old = SetCrtSeedHook(&fixedSeed);
    CImage planes[3];
    fnQuindle_UV_Segmentation(s.shifted, planes, 0);
    int registered = 0;
    for (auto _ : state) {
        int offset[2];
        float grade = 0;
        CImage work;
        registered += s.reference.MatchFind(offset, s.shifted.GetWidth(), s.shifted.GetHeight(), work, grade);
        benchmark::DoNotOptimize(offset);
    }
    SetCrtSeedHook(old);
    state.counters["registered"] = double(registered) / double(state.iterations());
    setPixelsProcessed(state, s.shifted);
}
BENCHMARK(BM_UVMatchFind)->Unit(benchmark::kMillisecond);

void BM_UVAuthenticateState(benchmark::State& state) {
    Scene& s = scene();
    const CrtSeedHook old = SetCrtSeedHook(&fixedSeed);
    g_UVAuthenticate.DeleteAll();
    g_UVAuthenticate.m_loadedRegion = 0; // the bank held in memory counts as region 0's
    g_UVAuthenticate.Paste(&s.reference);
    int found = 0;
    for (auto _ : state) {
        CString name;
        found += g_UVAuthenticate.AuthenticateState(s.shifted, 0, -1, name) == 0;
    }
    g_UVAuthenticate.DeleteAll();
    g_UVAuthenticate.m_loadedRegion = -1;
    SetCrtSeedHook(old);
    state.counters["found"] = double(found) / double(state.iterations());
    setPixelsProcessed(state, s.shifted);
}
BENCHMARK(BM_UVAuthenticateState)->Unit(benchmark::kMillisecond);

void BM_CorresTableBuild(benchmark::State& state) {
    const int radius = int(state.range(0));
    // A mask level with a stroke through the point, as the coarse level of the registration sees it.
    CImage ref(126, 80, 8), img(126, 80, 8);
    ref.Set(0);
    img.Set(0);
    for (int x = 30; x < 90; ++x) {
        ref.GetPtrXY(x, 40)[0] = 255;
        ref.GetPtrXY(x, 41)[0] = 255;
        img.GetPtrXY(x + 5, 37)[0] = 255;
        img.GetPtrXY(x + 5, 38)[0] = 255;
    }
    CCorresTable table;
    for (auto _ : state) {
        table.Init(radius, 2);
        table.BuildTable(ref, img, CPoint(60, 40), CPoint(4, -2));
        benchmark::DoNotOptimize(table.GetScores());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CorresTableBuild)->Arg(1)->Arg(5)->Arg(10);

#if QUINDLE_BENCH_OPENCV
cv::Mat bluePlane(const CImage& img) {
    cv::Mat out(img.GetHeight(), img.GetWidth(), CV_32F);
    for (int y = 0; y < img.GetHeight(); ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        float* o = out.ptr<float>(y);
        for (int x = 0; x < img.GetWidth(); ++x)
            o[x] = row[3 * x];
    }
    return out;
}

void BM_OpenCVPhaseCorrelate(benchmark::State& state) {
    cv::setNumThreads(1);
    Scene& s = scene();
    const cv::Mat a = bluePlane(s.plain), b = bluePlane(s.shifted);
    cv::Point2d shift;
    for (auto _ : state) {
        shift = cv::phaseCorrelate(a, b);
        benchmark::DoNotOptimize(shift);
    }
    state.counters["dx"] = shift.x;
    state.counters["dy"] = shift.y;
    setPixelsProcessed(state, s.shifted);
}
BENCHMARK(BM_OpenCVPhaseCorrelate)->Unit(benchmark::kMillisecond);
#endif

} // namespace
