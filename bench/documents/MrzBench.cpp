// MRZ location and reading per page (the TD3 specimen and the card front with an MRZ): the text chains of
// the three planes with the MRZ line search, beside OpenCV's Canny and findContours on the same planes;
// and the cutting, cleaning and reading of one MRZ line (Tesseract included) beside Tesseract alone on
// the same cut line.
#include "documents/MrzLines.h"
#include "documents/PassportPageChains.h"

#include "CContours.h"
#include "QuindleColour.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "identify/IdentifySettings.h"
#include "support/BenchImages.h"

#include "CImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kPages[] = {"mrz/passport-td3.png", "cards/pp_td3_a_front.png"};

void BM_MrzLineSearch(benchmark::State& state) {
    CImage page;
    if (!bench_images::importShared(page, kPages[state.range(0)]) || !page.DitherTo24Bit()) {
        state.SkipWithError("no shared MRZ pages");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        CImage copy(page);
        LocatePassportPageChains(copy, PassportChainRoad::MrzOnly, false);
        lines = FindMRZLineCandidates(copy.GetWidth(), copy.GetHeight(), 1, 3, true);
    }
    state.counters["lines"] = lines;
    bench_images::setPixelsProcessed(state, page);
    state.SetLabel(kPages[state.range(0)]);
}
BENCHMARK(BM_MrzLineSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MrzOpenCvCannyContours(benchmark::State& state) {
    CImage page;
    if (!bench_images::importShared(page, kPages[state.range(0)]) || !page.DitherTo24Bit()) {
        state.SkipWithError("no shared MRZ pages");
        return;
    }
    CImage planes[3];
    Split_Image_RGB(page, planes[0], planes[1], planes[2]);
    std::vector<cv::Mat> mats;
    for (CImage& p : planes)
        mats.push_back(bench_images::toMat(p).clone());
    size_t contours = 0;
    for (auto _ : state) {
        contours = 0;
        for (const cv::Mat& m : mats) {
            cv::Mat edges;
            cv::Canny(m, edges, 50, 150, 3, true);
            std::vector<std::vector<cv::Point>> found;
            cv::findContours(edges, found, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
            contours += found.size();
        }
    }
    state.counters["contours"] = static_cast<double>(contours);
    bench_images::setPixelsProcessed(state, page);
    state.SetLabel(kPages[state.range(0)]);
}
BENCHMARK(BM_MrzOpenCvCannyContours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A results folder and a Tesseract folder of the benchmark's own.
struct TesseractFolder {
    // One folder per run: a link left by an earlier run may point at an engine that is gone.
    fs::path root = fs::temp_directory_path() / ("quindle_mrz_bench_" + std::to_string(getpid()));
    TesseractFolder() {
        std::error_code ec;
        fs::create_directories(root / "tess" / "configs", ec);
        fs::create_symlink(fs::path(QUINDLE_ENGINES_DIR) / "tesseract.exe", root / "tess" / "tesseract.exe",
                           ec);
    }
    // The engine on the folder, started by every benchmark: another benchmark (TOCR's) may have closed or
    // replaced the one an earlier benchmark started.
    bool start() const {
        CString results((root.string() + "/").c_str());
        fnQuindle_Set_Results_Folder(results);
        const bool ok = fnQuindle_InitOcr(6, CString((root / "tess").string().c_str()));
        fnQuindle_SelectOcrLanguage(0);
        return ok;
    }
};

const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<";

void BM_MrzLineRead(benchmark::State& state) {
    CImage line;
    if (!bench_images::importShared(line, "mrz/lines-font_generate_00054.tif") || !line.DitherTo24Bit()) {
        state.SkipWithError("no shared MRZ line crops");
        return;
    }
    static const TesseractFolder folder;
    if (!folder.start()) {
        state.SkipWithError("no Tesseract");
        return;
    }
    std::vector<OCR_RES> glyphs(512);
    int count = 0;
    for (auto _ : state) {
        CString text;
        count = ReadMRZLineCut(line, 0, kAlphabet, text, glyphs.data(), kMRZLineGlyphs);
    }
    state.counters["glyphs"] = count;
    if (count <= 0)
        state.SkipWithError("the line reader read no glyphs");
}
BENCHMARK(BM_MrzLineRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MrzTesseractAlone(benchmark::State& state) {
    const std::string file = bench_images::sharedFile("mrz/lines-font_generate_00054.tif");
    if (!fs::exists(file)) {
        state.SkipWithError("no shared MRZ line crops");
        return;
    }
    static const TesseractFolder folder;
    if (!folder.start()) {
        state.SkipWithError("no Tesseract");
        return;
    }
    std::vector<OCR_RES> glyphs(512);
    CImage none;
    int count = 0;
    for (auto _ : state) {
        CString text;
        count = fnQuindle_Analyse_File(CString(file.c_str()), kAlphabet, text, glyphs.data(), none, false,
                                       128, true, nullptr);
    }
    state.counters["glyphs"] = count;
    // A yardstick that read nothing measured nothing.
    if (count <= 0)
        state.SkipWithError("Tesseract read no glyphs");
}
BENCHMARK(BM_MrzTesseractAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
