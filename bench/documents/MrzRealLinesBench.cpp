// MRZ reading on real lines (../shared/data/mrz/real: 300 lines cut from photographs and scans of 147
// documents) and on the synthetic OCR-B lines (../shared/data/mrz/lines-*), with Tesseract (engine type
// 6). The real figures are those of the measuring part, which the reading was not tuned on: the part of
// a line is the parity of the FNV-1a hash of its document's name (the file name less its "-<n>" line
// number; even: tuning, odd: measuring; tools/sheets/RealLineSets.h), so the lines of one zone stay on
// one side. Each crop is read three ways:
// - the host's road: the crop handed in as an area of interest ("InfoLine<n+1>.bmp") and read with
//   fnQuindle_Analyse_Field in the MRZ-lines group, through the exported interface only;
// - the page road's line reading: the crop, 20 columns of paper added on each side as a page's line cut
//   has them, cut, cleaned and read by ReadMRZLineCut and corrected as a passport's line;
// - Tesseract alone on the crop as it is (fnQuindle_Analyse_File, the MRZ alphabet).
// Arg 1 reads the measuring part (the figures that count), 2 the tuning part (the lines the reading was
// tuned on, for comparison), 0 the synthetic lines.
// With QUINDLE_MRZ_BENCH_MISREADS set, every line not read exactly is printed to stderr with its truth (look
// at those of the tuning part only).
// Counters: "cer" (character error rate against the texts), "exact" (share of lines read exactly),
// "lines", "glyphs" (characters read, so that an engine that read nothing shows), "ms_per_line".
#include "documents/MrzLines.h"

#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "identify/IdentifySettings.h"
#include "support/BenchImages.h"
#include "support/EditDistance.h"
#include "support/MrzHostRoad.h"
#include "tools/sheets/RealLineSets.h"

#include "CImage.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct MrzLineSet {
    struct Line {
        std::string name;
        std::string path;
        int index = 0; // the line's place in its zone
        CImage crop;
        std::wstring truth;
    };
    std::vector<Line> lines;
    // kind: 1 the real lines' measuring part, 2 their tuning part, 0 the synthetic lines.
    explicit MrzLineSet(int kind) {
        const bool real = kind != 0;
        std::vector<real_lines::Line> listed;
        const std::string mrz = bench_images::sharedFile("mrz");
        if (real) {
            listed = real_lines::ListLines(
                mrz + "/real", kind == 2 ? real_lines::Part::Tuning : real_lines::Part::Measuring, true);
        } else {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(mrz, ec)) {
                const std::string n = e.path().filename().string();
                if (n.rfind("lines-", 0) != 0 || e.path().extension() != ".tif")
                    continue;
                fs::path t = e.path();
                t.replace_extension(".gt.txt");
                std::ifstream in(t);
                std::string s;
                std::getline(in, s);
                while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
                    s.pop_back();
                listed.push_back({e.path().stem().string(), e.path().string(), s});
            }
        }
        for (const real_lines::Line& l : listed) {
            Line line;
            line.name = l.name;
            line.path = l.imagePath;
            const std::string doc = real_lines::mrzDocument(l.name);
            line.index = real && doc.size() < l.name.size() ? std::atoi(l.name.c_str() + doc.size() + 1) : 0;
            if (!line.crop.ImportFile(Utf8ToWide(l.imagePath).c_str()))
                continue;
            line.truth = Utf8ToWide(l.text);
            lines.push_back(std::move(line));
        }
    }
};

const MrzLineSet& lineSet(int kind) {
    static const MrzLineSet measuring(1), tuning(2), synthetic(0);
    return kind == 1 ? measuring : kind == 2 ? tuning : synthetic;
}

// A results folder and a Tesseract folder of the benchmark's own.
struct TesseractFolder {
    fs::path root = fs::temp_directory_path() / ("quindle_mrz_real_bench_" + std::to_string(getpid()));
    CString results;
    bool ok = false;
    TesseractFolder() {
        std::error_code ec;
        fs::create_directories(root / "tess" / "configs", ec);
        fs::create_symlink(fs::path(QUINDLE_ENGINES_DIR) / "tesseract.exe", root / "tess" / "tesseract.exe",
                           ec);
        results = CString((root.string() + "/").c_str());
        fnQuindle_Set_Results_Folder(results);
        ok = fnQuindle_InitOcr(6, CString((root / "tess").string().c_str()));
        fnQuindle_SelectOcrLanguage(0);
    }
    ~TesseractFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

TesseractFolder& tesseract() {
    static TesseractFolder folder;
    return folder;
}

// The measuring part, the tuning part and the synthetic lines, one pass each, in seconds of real time.
void overTheSets(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}

// Runs read over the set once per iteration and sets the counters of the last pass.
template <typename Read> void measure(benchmark::State& state, Read read) {
    const MrzLineSet& set = lineSet(int(state.range(0)));
    if (set.lines.empty()) {
        state.SkipWithError("no shared MRZ lines");
        return;
    }
    if (!tesseract().ok) {
        state.SkipWithError("no Tesseract");
        return;
    }
    size_t errors = 0, length = 0, exact = 0, glyphs = 0;
    const auto start = std::chrono::steady_clock::now();
    int64_t passes = 0;
    for (auto _ : state) {
        errors = length = exact = glyphs = 0;
        for (const MrzLineSet::Line& l : set.lines) {
            const std::wstring got = read(l);
            const size_t d = text_distance::editDistance(got, l.truth);
            errors += d;
            length += l.truth.size();
            exact += d == 0;
            if (d > 0 && std::getenv("QUINDLE_MRZ_BENCH_MISREADS"))
                std::fprintf(stderr, "%s: %zu edits, crop %d x %d\n  read  %ls\n  truth %ls\n",
                             l.name.c_str(), d, l.crop.GetWidth(), l.crop.GetHeight(), got.c_str(),
                             l.truth.c_str());
            glyphs += got.size();
        }
        ++passes;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double n = double(set.lines.size());
    state.counters["cer"] = length ? double(errors) / double(length) : 0.0;
    state.counters["exact"] = double(exact) / n;
    state.counters["lines"] = n;
    state.counters["glyphs"] = double(glyphs);
    state.counters["ms_per_line"] = ms / (double(passes) * n);
    if (glyphs == 0)
        state.SkipWithError("nothing was read");
}

void BM_MrzRealHostRoad(benchmark::State& state) {
    measure(state, [](const MrzLineSet::Line& l) {
        CImage crop(l.crop);
        return std::wstring(mrz_host::ReadLine(tesseract().results, crop, l.index).GetString());
    });
}
BENCHMARK(BM_MrzRealHostRoad)->Apply(overTheSets);

void BM_MrzRealLineCutRead(benchmark::State& state) {
    measure(state, [](const MrzLineSet::Line& l) {
        constexpr int kPad = 20;
        CImage grey(l.crop);
        grey.ColorToGray();
        CImage padded(grey.GetWidth() + 2 * kPad, grey.GetHeight(), 8);
        RECT r{-kPad, 0, grey.GetWidth() + kPad - 1, grey.GetHeight() - 1};
        grey.Crop(r, 255, &padded);
        padded.DitherTo24Bit();
        CString read;
        std::vector<OCR_RES> glyphs(512);
        int count = ReadMRZLineCut(padded, 0, mrz_host::kMrzChars, read, glyphs.data(), kMRZLineGlyphs);
        RECT rect{0, 0, padded.GetWidth() - 1, padded.GetHeight() - 1};
        wchar_t field[] = L"InfoLine1";
        fnQuindle_SetGroupNo_stateNum(10, 0);
        fnQuindle_FixFldText_AddDiacritics(-1, field, read, mrz_host::kMrzChars, glyphs.data(), count, rect,
                                           0, 0, nullptr);
        read.Remove(L' ');
        return std::wstring(read.GetString());
    });
}
BENCHMARK(BM_MrzRealLineCutRead)->Apply(overTheSets);

void BM_MrzRealTesseractAlone(benchmark::State& state) {
    measure(state, [](const MrzLineSet::Line& l) {
        CString text;
        std::vector<OCR_RES> glyphs(512);
        CImage none;
        fnQuindle_Analyse_File(CString(Utf8ToWide(l.path).c_str()), mrz_host::kMrzChars, text, glyphs.data(),
                               none, false, 128, true, nullptr);
        text.Remove(L' ');
        return std::wstring(text.GetString());
    });
}
BENCHMARK(BM_MrzRealTesseractAlone)->Apply(overTheSets);

} // namespace
