// The real barcode images of the shared data folder (barcodes/<kind>-1/), each read as it stands and
// turned half a turn: the whole-image location (fnQuindle_LocatBarCodes, armed, every format) beside
// ZXing::ReadBarcodes (tryHarder, the seven formats this library reads) on the same image, and on the
// PDF417 folder the single-image PDF417 search (fnQuindle_Locat2DBarCode direct) beside ZXing::ReadBarcodes
// (tryHarder, PDF417 only). One thread; only the reading calls are timed (thread CPU time).
//
// Each folder is split in two by the 32-bit FNV-1a hash of the image's file name: even hashes form the
// tuning part (the readers were tuned on it), odd hashes the measuring part (never looked at while tuning;
// its figures are the ones that count). Counters: "right" readings with the expected text (by the shared
// comparison rules, PDF417 bytes also as code page 437 with NUL as LF), "readings" (two per image),
// "decoded" readings that gave any text (what counts on the false-positive images), and for this
// library's rows "slower" the number of images whose mean reading time exceeds the peer's (the peer's rows
// of the same folder and part run first). The peer's Codabar readings keep their start and stop
// characters, as the expected texts hold them.
//
// With QUINDLE_BARCODE_DUMP=<file> in the environment, BM_DumpReadings writes this library's every reading
// of every image of both parts (each result of the location with its type, kind and rectangle, and the
// PDF417 search's text and flags) to the file, one line per reading: two dumps are compared to show that a
// change of speed left the readings as they were; its counters give the CPU time of the pass.
#include "QuindleBarcodes.h"

#include "barcodes/BarcodeSettings.h"
#include "support/BarcodeSamples.h"

#include "CString.h"

#include <benchmark/benchmark.h>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Reading {
    std::string key;       // file and turn
    std::wstring expected; // empty on the false-positive images
    CImage image;          // as read from the file, turned
    std::vector<uint8_t> grey;
    int width = 0, height = 0;
};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

Reading reading(const std::string& path, const std::wstring& expected, int turns) {
    Reading r;
    r.key = path + (turns ? "@180" : "@0");
    r.expected = expected;
    if (!r.image.ImportFile(CString(path.c_str())))
        return r;
    if (turns)
        r.image.Rotate90ClockWise(turns);
    CImage grey = r.image;
    if (!grey.ColorToGray() || grey.GetBitCount() != 8)
        return r;
    r.width = grey.GetWidth();
    r.height = grey.GetHeight();
    r.grey.resize(size_t(r.width) * size_t(r.height));
    for (int y = 0; y < r.height; ++y) {
        const BYTE* row = grey.GetPtrXY(0, y);
        std::copy(row, row + r.width, r.grey.begin() + ptrdiff_t(y) * r.width);
    }
    return r;
}

// The readings of one part of a folder, loaded once.
const std::vector<Reading>& readings(const std::string& kind, bool tuning) {
    static std::map<std::string, std::vector<Reading>> cache;
    const std::string key = kind + (tuning ? "/tune" : "/measure");
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    std::vector<Reading> out;
    if (kind == "falsepositives") {
        for (const std::string& path : barcode_samples::imageFiles(kind))
            if (barcode_samples::tuningPart(std::filesystem::path(path).filename().string()) == tuning)
                for (int turns : {0, 2})
                    out.push_back(reading(path, L"", turns));
    } else {
        for (const barcode_samples::Sample& s : barcode_samples::samples(kind))
            if (barcode_samples::tuningPart(s.name) == tuning)
                for (int turns : {0, 2})
                    out.push_back(reading(s.path, s.text, turns));
    }
    return cache[key] = std::move(out);
}

// Every result of the whole-image location of one reading, empty texts too.
struct Located {
    std::wstring code, type;
    int kind = 0;
    CRect rect;
};

std::vector<Located> locateAll(const Reading& r, double& seconds) {
    CImage img = r.image;
    const double t0 = threadSeconds();
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(img, 0, false);
    seconds = threadSeconds() - t0;
    std::vector<Located> out;
    CString code, type;
    Located l;
    while (fnQuindle_GetNextBarcode(code, type, l.kind, l.rect)) {
        l.code = code.str();
        l.type = type.str();
        out.push_back(l);
    }
    ResetBarcodeResults();
    fnQuindle_SetAutoComputeBarcodes(false);
    return out;
}

std::vector<std::wstring> located(const Reading& r, double& seconds) {
    std::vector<std::wstring> out;
    for (const Located& l : locateAll(r, seconds))
        if (!l.code.empty())
            out.push_back(l.code);
    return out;
}

// The single-image PDF417 search of one reading: its answer, flags and text (length characters).
struct Searched {
    bool read = false;
    int flags = 0, length = 0;
    std::wstring text;
};

Searched searchAll(const Reading& r, double& seconds) {
    CImage img = r.image;
    if (img.GetBitCount() != 8 && img.GetBitCount() != 24)
        img.ColorToGray();
    std::vector<wchar_t> text(4097, L'\0');
    Searched out;
    out.length = 4096;
    const double t0 = threadSeconds();
    out.read = fnQuindle_Locat2DBarCode(img, text.data(), out.length, out.flags, true);
    seconds = threadSeconds() - t0;
    out.text.assign(text.data(), size_t(std::clamp(out.length, 0, 4096)));
    return out;
}

std::vector<std::wstring> searchedPdf417(const Reading& r, double& seconds) {
    const Searched s = searchAll(r, seconds);
    if (!s.read || (s.flags != 1 && s.flags != 8) || s.length <= 0)
        return {};
    return {s.text};
}

const ZXing::BarcodeFormats kOurFormats = ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::Code39 |
                                          ZXing::BarcodeFormat::ITF | ZXing::BarcodeFormat::EAN13 |
                                          ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::Codabar |
                                          ZXing::BarcodeFormat::PDF417;

std::vector<std::wstring> peer(const Reading& r, ZXing::BarcodeFormats formats, double& seconds) {
    seconds = 0;
    if (r.grey.empty())
        return {};
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setFormats(formats);
    hints.setReturnCodabarStartEnd(true);
    // ZXing 1.4 stops on an assertion while it merges the multi-line results of several linear symbols with
    // tryHarder; the sample images hold one symbol each, and one symbol per call is what it can measure.
    hints.setMaxNumberOfSymbols(1);
    const ZXing::ImageView view(r.grey.data(), r.width, r.height, ZXing::ImageFormat::Lum);
    const double t0 = threadSeconds();
    const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
    seconds = threadSeconds() - t0;
    std::vector<std::wstring> out;
    for (const ZXing::Result& res : results)
        if (res.isValid())
            out.push_back(CString(res.text().c_str()).str());
    return out;
}

const char* const kKinds[] = {"codabar", "code128", "code39", "ean13",
                              "itf",     "pdf417",  "upca",   "falsepositives"};

enum class Side { Ours, Pdf417Search, Peer, PeerPdf417 };

// Mean seconds per reading of the peer's rows, by reading key, for the "slower" counter.
std::map<std::string, double>& peerSeconds(bool pdf417Only) {
    static std::map<std::string, double> all, pdf417;
    return pdf417Only ? pdf417 : all;
}

void BM_Samples(benchmark::State& state, std::string kind, bool tuning, Side side) {
    const std::vector<Reading>& rs = readings(kind, tuning);
    if (rs.empty()) {
        state.SkipWithError("no shared barcode images");
        return;
    }
    std::vector<double> total(rs.size(), 0.0);
    int right = 0, decoded = 0;
    for (auto _ : state) {
        right = decoded = 0;
        for (size_t i = 0; i < rs.size(); ++i) {
            double seconds = 0;
            std::vector<std::wstring> texts;
            switch (side) {
            case Side::Ours:
                texts = located(rs[i], seconds);
                break;
            case Side::Pdf417Search:
                texts = searchedPdf417(rs[i], seconds);
                break;
            case Side::Peer:
                texts = peer(rs[i], kOurFormats, seconds);
                break;
            case Side::PeerPdf417:
                texts = peer(rs[i], ZXing::BarcodeFormat::PDF417, seconds);
                break;
            }
            total[i] += seconds;
            decoded += !texts.empty();
            right += !rs[i].expected.empty() && barcode_samples::anyRight(kind, rs[i].expected, texts);
        }
    }
    const double n = double(state.iterations());
    const bool peerSide = side == Side::Peer || side == Side::PeerPdf417;
    std::map<std::string, double>& peerTimes =
        peerSeconds(side == Side::Pdf417Search || side == Side::PeerPdf417);
    // Per image: both turns together.
    std::map<std::string, double> ours;
    for (size_t i = 0; i < rs.size(); ++i) {
        if (peerSide)
            peerTimes[rs[i].key] = total[i] / n;
        else
            ours[rs[i].key.substr(0, rs[i].key.rfind('@'))] += total[i] / n;
    }
    if (!peerSide) {
        std::map<std::string, double> theirs;
        for (const Reading& r : rs)
            theirs[r.key.substr(0, r.key.rfind('@'))] += peerTimes.count(r.key) ? peerTimes[r.key] : 0.0;
        int slower = 0;
        for (const auto& [image, seconds] : ours)
            slower += seconds > theirs[image];
        state.counters["slower"] = slower;
    }
    state.counters["readings"] = double(rs.size());
    state.counters["right"] = right;
    state.counters["decoded"] = decoded;
}

// One line of text for a reading's results, wide characters written as their code points.
std::string dumpLine(const std::string& key, const std::vector<std::wstring>& fields) {
    std::string line = key;
    for (const std::wstring& f : fields) {
        line += '\t';
        for (wchar_t c : f)
            line += c >= 32 && c < 127 && c != '\\' ? std::string(1, char(c))
                                                    : "\\u" + std::to_string(int(c)) + ";";
    }
    return line + '\n';
}

void BM_DumpReadings(benchmark::State& state, std::string file) {
    double locating = 0, searching = 0;
    for (auto _ : state) {
        std::ofstream out(file);
        for (bool tuning : {true, false})
            for (const char* kind : kKinds)
                for (const Reading& r : readings(kind, tuning)) {
                    double seconds = 0;
                    std::vector<std::wstring> fields;
                    for (const Located& l : locateAll(r, seconds))
                        fields.push_back(l.code + L"|" + l.type + L"|" + std::to_wstring(l.kind) + L"|" +
                                         std::to_wstring(l.rect.left) + L"," + std::to_wstring(l.rect.top) +
                                         L"," + std::to_wstring(l.rect.right) + L"," +
                                         std::to_wstring(l.rect.bottom));
                    locating += seconds;
                    out << dumpLine("locate " + r.key, fields);
                    if (std::string(kind) != "pdf417")
                        continue;
                    const Searched s = searchAll(r, seconds);
                    searching += seconds;
                    out << dumpLine("search " + r.key,
                                    {std::to_wstring(s.read) + L"|" + std::to_wstring(s.flags) + L"|" +
                                         std::to_wstring(s.length),
                                     s.text});
                }
    }
    // Thread CPU time of all the readings of one pass, both parts together (a quick check of a change;
    // the timing table comes from the benchmarks above).
    state.counters["locate_ms"] = 1e3 * locating;
    state.counters["search_ms"] = 1e3 * searching;
}

void registerAll() {
    if (const char* file = std::getenv("QUINDLE_BARCODE_DUMP")) {
        benchmark::RegisterBenchmark("BM_DumpReadings", BM_DumpReadings, std::string(file))->Iterations(1);
        return;
    }
    for (bool tuning : {true, false}) {
        const std::string part = tuning ? "tune" : "measure";
        for (const char* kind : kKinds) {
            const std::string name = std::string(kind) + "/" + part;
            benchmark::RegisterBenchmark(("BM_ZXing_ReadBarcodes/" + name).c_str(), BM_Samples, kind, tuning,
                                         Side::Peer)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_LocatBarCodes/" + name).c_str(), BM_Samples, kind, tuning,
                                         Side::Ours)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("BM_ZXing_ReadPdf417/pdf417/" + part).c_str(), BM_Samples, "pdf417",
                                     tuning, Side::PeerPdf417)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Locat2DBarCode/pdf417/" + part).c_str(), BM_Samples, "pdf417",
                                     tuning, Side::Pdf417Search)
            ->Unit(benchmark::kMillisecond);
    }
}

const int kRegistered = (registerAll(), 0);

} // namespace
