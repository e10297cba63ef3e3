// The text-orientation vote on the three shared pages (8-bit grey, contours of the Canny driver already
// in buffer 0) on one thread and on all, beside Tesseract's orientation detection (page mode 0 with the
// osd data) on the same pages; and an ID bank of 100 ids read from its file and rescaled. The vote's
// bank is built from the Latin sheet rendered in DejaVu Sans Bold, as the tests build it.
#include "QuindleBanks.h"
#include "QuindleIdentify.h"
#include "QuindleOrientation.h"

#include "identify/AutoOrientation.h"
#include "identify/IdBankFormat.h"
#include "identify/IdentifySettings.h"
#include "identify/RotationAlphabets.h"

#include "CImage.h"
#include "WinPath.h"
#include "support/BenchImages.h"
#include "tools/render/TextRender.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_TESSERACT
#include <tesseract/baseapi.h>
#endif

#include <filesystem>
#include <fstream>
#include <omp.h>
#include <string>
#include <unistd.h>

namespace {

using bench_images::importSharedGrey;

// The page argument of the benchmarks is an index into this array and isn't range-checked, so
// adding or removing a page means changing the registered ranges 0 to 2 as well.
const char* const kPages[] = {"pages/phototest.tif", "pages/phototest-rotated-R.png", "pages/eurotext.tif"};

// A scratch folder holding "\Fonts\basicABC24_ForRot_Bold.bmp" and the bank built from it.
struct LatinBank {
    std::filesystem::path dir;
    bool ok = false;
    LatinBank() {
        // The process id in the name keeps two simultaneous runs out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("qrotbench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "Fonts");
        std::filesystem::create_directories(dir / "MyBin");
        // Each byte of the path becomes one wide character, which is exact for an ASCII path.
        const std::wstring base(dir.native().begin(), dir.native().end());
        SetPathBase(base.c_str());
        const char* a = quindle::banks::RotationAlphabet(0).characters;
        std::wstring text;
        // One space goes between letters and none before the first. The letters i and j are
        // swapped for their dotless forms, U+0131 and U+0237, so neither is drawn with a separate
        // dot above its stem.
        for (int i = 0; i < kRotAlphabetSize; ++i)
            text += (i ? L" " : L""), text += a[i] == 'i'   ? L'\u0131'
                                              : a[i] == 'j' ? L'\u0237'
                                                            : wchar_t(a[i]);
        CImage sheet;
        const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        // A failed render or export leaves ok false, and the benchmarks that need the bank then
        // skip. The sheet must be on disk, and the path base set, before the bank is built from
        // it.
        if (!RenderText(text.c_str(), font, 40, sheet, 20) ||
            !sheet.ExportFile((base + L"/Fonts/basicABC24_ForRot_Bold.bmp").c_str()))
            return;
        CString version = L"1, 0, 0, 0";
        fnQuindle_Create_Rotation_Bank(version, 0);
        ok = CompareIDs.m_nRot == kRotAlphabetSize;
    }
    ~LatinBank() {
        // The error_code overload doesn't throw on a failed removal; an exception leaving a
        // destructor would end the program. An early return in the constructor still yields a
        // complete object, so the folder is removed in that case too.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Built on the first call, so a run filtered to benchmarks that don't use it skips the cost. A
// failed build is kept as well and isn't tried again.
LatinBank& latinBank() {
    static LatinBank bank;
    return bank;
}

void BM_FindTextOrientation(benchmark::State& state) {
    CImage page;
    if (!latinBank().ok || !importSharedGrey(page, kPages[state.range(0)])) {
        state.SkipWithError("glyph sheet font or shared page missing");
        return;
    }
    const int threads = state.range(1) ? omp_get_num_procs() : 1;
    // The OpenMP setting outlives the benchmark, so each run sets its own count instead of
    // inheriting the one before.
    omp_set_num_threads(threads);
    const int allowed[4] = {1, 1, 1, 1};
    float spread = 10.0f;
    // Runs once, untimed: the loop below votes again and again on the contours left here, so its
    // figure excludes Canny.
    AnalyseTextOrientation(page, allowed, &spread); // contours of the page into buffer 0
    int turn = 0;
    for (auto _ : state) {
        turn = CompareIDs.FindTextOrientation(1, allowed, 0, &spread);
        benchmark::DoNotOptimize(turn);
    }
    state.counters["threads"] = threads;
    state.counters["turn"] = turn;
    bench_images::setPixelsProcessed(state, page);
}
BENCHMARK(BM_FindTextOrientation)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"page", "allThreads"})
    ->Unit(benchmark::kMillisecond);

// The whole analysis: Canny contours and the vote.
void BM_AnalyseTextOrientation(benchmark::State& state) {
    CImage page;
    if (!latinBank().ok || !importSharedGrey(page, kPages[state.range(0)])) {
        state.SkipWithError("glyph sheet font or shared page missing");
        return;
    }
    omp_set_num_threads(omp_get_num_procs());
    const int allowed[4] = {1, 1, 1, 1};
    for (auto _ : state) {
        // The copy is made inside the timed loop, so its cost is part of the figure, and spread
        // starts from 10 on every pass.
        CImage copy = page;
        float spread = 10.0f;
        benchmark::DoNotOptimize(AnalyseTextOrientation(copy, allowed, &spread));
    }
    bench_images::setPixelsProcessed(state, page);
}
BENCHMARK(BM_AnalyseTextOrientation)->DenseRange(0, 2)->ArgName("page")->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_TESSERACT
void BM_TesseractOsd(benchmark::State& state) {
    CImage page;
    if (!importSharedGrey(page, kPages[state.range(0)])) {
        state.SkipWithError("shared page missing");
        return;
    }
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "osd") != 0) {
        state.SkipWithError("tesseract osd data missing");
        return;
    }
    api.SetPageSegMode(tesseract::PSM_OSD_ONLY);
    const int w = page.GetWidth(), h = page.GetHeight();
    std::vector<unsigned char> rows(size_t(w) * size_t(h));
    // Copying row by row drops any padding at the row ends, so the stride handed to SetImage below
    // is exactly w, at one byte per pixel.
    for (int y = 0; y < h; ++y)
        std::memcpy(rows.data() + size_t(y) * size_t(w), page.GetPtrXY(0, y), size_t(w));
    int degrees = 0;
    for (auto _ : state) {
        // Setting the image again discards the previous pass's results, so each pass does the
        // detection afresh.
        api.SetImage(rows.data(), w, h, 1, w);
        int orient = 0;
        float orientConf = 0, scriptConf = 0;
        const char* script = nullptr;
        api.DetectOrientationScript(&orient, &orientConf, &script, &scriptConf);
        degrees = orient;
        benchmark::DoNotOptimize(degrees);
    }
    state.counters["degrees"] = degrees;
    bench_images::setPixelsProcessed(state, page);
}
BENCHMARK(BM_TesseractOsd)->DenseRange(0, 2)->ArgName("page")->Unit(benchmark::kMillisecond);
#endif

// A bank of 100 ids of 40 symbols and 120 corners each, written by the writer.
std::vector<uint8_t> hundredIds() {
    using namespace quindle::banks;
    std::vector<ID_SIGN_INFO> ids(100);
    for (ID_SIGN_INFO& id : ids) {
        id.nSymbols = 40, id.nCorners = 120, id.refWidth = 1009;
        id.symbols.assign(40, ID_SYMBOL_INFO{});
        // The casts are needed because brace initialisation refuses to narrow a computed int. The
        // last symbol, k = 39, gets 390, 398, 117 and 1950 in its computed fields, so the first
        // two stay below refWidth.
        for (int k = 0; k < 40; ++k)
            id.symbols[size_t(k)] = ID_SYMBOL_INFO{
                UINT16(10 * k), UINT16(10 * k + 8), 20, 40, 0,     0, 8, 20, 50, 0, 120, 4.0f, 30.0f,
                0.0f,           INT16(3 * k),       5,  3,  50 * k};
        id.corners.assign(121, ID_CORNER_INFO{});
    }
    const UINT16 version[4] = {1, 0, 0, 0};
    // The ids go in as a pointer and a count, so the 100 must match the size of the vector above.
    return SerializeIdBank(kIdBankKind, version, 0, ids.data(), 100, std::vector<ID_BANK_ENTRY>(100),
                           std::vector<BYTE>(2000, 130));
}

void BM_IdBankLoad(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qidbench_" + std::to_string(getpid()) + ".bin");
    const std::vector<uint8_t> bytes = hundredIds();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first load opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    const CString old = g_idBankFile[0];
    g_idBankFile[0] = CString(std::wstring(file.native().begin(), file.native().end()).c_str());
    for (auto _ : state) {
        // Clears the mark of the loaded group, so no pass finds group 0 already marked as loaded
        // by the pass before.
        CompareIDs.m_loadedGroup = -1;
        benchmark::DoNotOptimize(CompareIDs.LoadIDsBank(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    g_idBankFile[0] = old;
    std::filesystem::remove(file);
}
BENCHMARK(BM_IdBankLoad)->Unit(benchmark::kMicrosecond);

void BM_ScaleBank(benchmark::State& state) {
    using namespace quindle::banks;
    const std::vector<uint8_t> bytes = hundredIds();
    ID_BANK_CONTENT content;
    // Parses the bytes straight from memory, so this benchmark needs no bank file.
    ParseIdBank(bytes.data(), bytes.size(), 0, content);
    for (int i = 0; i < 100; ++i)
        CompareIDs.m_ids[i] = content.ids[size_t(i)];
    CompareIDs.m_nIds = 100;
    int size = 2018;
    for (auto _ : state) {
        CompareIDs.m_scaledFromLoad = true;
        CompareIDs.ScaleBank(size);
        size = size == 2018 ? 1500 : 2018; // never within 2 of the last size
        // Symbol 39 of id 99 is the last one of the bank, so both indexes follow the counts in
        // hundredIds.
        benchmark::DoNotOptimize(CompareIDs.m_scaled[99].symbols[39].area);
    }
    // The bank object is global, so the made-up ids are dropped here for whatever uses it next.
    CompareIDs.m_nIds = 0;
    CompareIDs.FreeSignatures();
}
BENCHMARK(BM_ScaleBank)->Unit(benchmark::kMicrosecond);

} // namespace
