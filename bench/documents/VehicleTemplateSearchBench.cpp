// The vehicle-document template search on the rendered UK V5 page (1200 x 850, the size of the half-size
// work image of a scanned page): the whole search (three planes of edges and chains, joining, cleaning,
// grading, selection and field assignment) beside OpenCV's Canny with findContours on the same three
// planes, which covers only the edge and contour part of that work.
#include "documents/VehicleTemplateSearch.h"

#include "CImage.h"
#include "CStatesId.h"
#include "QuindleColour.h"
#include "QuindleTemplates.h"
#include "tools/TemplateText.h"

#include "identify/TemplateFixtures.h"
#include "support/BenchImages.h"
#include "support/VehiclePages.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const CImage& ukPage() {
    static CImage page;
    static const bool drawn = vehicle_pages::ukV5Page(page);
    (void)drawn;
    return page;
}

// The UK V5 state of the test templates, built in memory from their description and normalised.
STATES_LIST_ITEM* ukState() {
    static template_fixtures::OwnedList list;
    if (!list.get()) {
        const std::string here = __FILE__;
        const std::string file = here.substr(0, here.rfind("/bench/")) + "/data/templates/dvla.txt";
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        quindle_tools::TemplateDescription d;
        std::string error;
        if (!quindle_tools::parseTemplateDescription(s.str(), d, error))
            return nullptr;
        int count = 0;
        STATES_LIST_ITEM* built = d.buildList(count);
        list.reset(built, count);
        for (int t = 0; list.get() && t < list[0].nTemplates; ++t)
            GlobalIdClass.NormalizeFields(&list[0].Templates[t]);
    }
    return list.get();
}

void BM_LocateDVLATemplate(benchmark::State& state) {
    STATES_LIST_ITEM* uk = ukState();
    if (ukPage().GetWidth() < 2 || !uk) {
        state.SkipWithError("page or templates not available");
        return;
    }
    int selected = -1;
    for (auto _ : state) {
        state.PauseTiming();
        CImage page = ukPage();
        state.ResumeTiming();
        int turns = 0;
        float fine = 0.25f;
        selected = LocateDVLATemplate(page, uk, 0, turns, fine, 95, false, 0, 0);
        benchmark::DoNotOptimize(selected);
    }
    state.counters["template"] = selected;
    bench_images::setPixelsProcessed(state, ukPage());
}
BENCHMARK(BM_LocateDVLATemplate)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCVCannyContoursThreePlanes(benchmark::State& state) {
    if (ukPage().GetWidth() < 2) {
        state.SkipWithError("page not available");
        return;
    }
    cv::setNumThreads(1);
    const cv::Mat bgr = bench_images::toMat(ukPage());
    cv::Mat planes[3], edges;
    cv::split(bgr, planes);
    std::vector<std::vector<cv::Point>> contours;
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const cv::Mat& plane : planes) {
            cv::Canny(plane, edges, 50, 150, 3, true);
            cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
            total += contours.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["contours"] = static_cast<double>(total);
    bench_images::setPixelsProcessed(state, ukPage());
}
BENCHMARK(BM_OpenCVCannyContoursThreePlanes)->Unit(benchmark::kMillisecond);
#endif

} // namespace
