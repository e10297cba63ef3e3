// The card host on copies of the shared cards as scanners and cameras deliver them and on cards of
// templates its template file does not hold, run as a user runs it: quindle_readcard on each copy's file,
// one process per card, its JSON read back. Per set (range 0: 0 the tuning copies, 1 the held-out
// copies of tests/support/CardCopies.h, whose figures are the ones that count): the share of copies
// that name their card's template, the share of unknown cards refused (exit 3, no template), the mean
// edits per field against the host's read of the upright card, and the CPU seconds of a card read (the
// host, its Tesseract processes and the resident recogniser that reads for them). Beside it the peer on the
// same copies: Tesseract alone (libtesseract in this process, one thread, sparse text over the whole card),
// its CPU per card and, for each field text the card prints, the fewest edits at which that text stands
// anywhere in its output (our reads are also measured against the printed texts). And the card frame
// detection on scanner-bed scans of the cards turned by up to 10 degrees, the error of its angle beside
// OpenCV's document scanner road on the same scans. Each runs its set once per iteration; the table of every
// copy is printed on standard error.
#include "QuindleFrame.h"

#include "support/BenchImages.h"
#include "support/CardCopies.h"
#include "support/EditDistance.h"
#include "support/OpenCvScannerRoad.h"

#include "CImage.h"
#include "CRect.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_TESSERACT
#include "support/TesseractLayout.h"

#include <tesseract/baseapi.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace card_copies;

struct HostRead {
    int exitCode = -1;
    std::string templateName;
    std::map<std::string, std::wstring> fields; // field name to text
    double cpuSeconds = 0.0;
};

double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Processor ticks of a process and of the children it has reaped (fields 14 to 17 of its stat), 0 when
// it is gone.
long long processTicks(int pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')'); // the name may hold blanks
    long long fields[17] = {};
    for (int k = 3; p && k <= 17; ++k) {
        p = std::strchr(p + 1, ' ');
        if (p)
            fields[k - 1] = std::atoll(p + 1);
    }
    return fields[13] + fields[14] + fields[15] + fields[16];
}

// Processor seconds of the resident recognisers of "tesseract.exe" (they read the fields of every
// program after the first, outside the host's children), with the copies they have not reaped yet.
double residentCpuSeconds() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    long long ticks = 0;
    for (const std::string base : {std::string(runtime ? runtime : ""), std::string("/tmp")}) {
        const fs::path dir = fs::path(base) / ("quindle-tesseract-" + std::to_string(getuid()));
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (e.path().extension() != ".pid")
                continue;
            std::FILE* f = std::fopen(e.path().c_str(), "r");
            int pid = 0;
            if (!f || std::fscanf(f, "%d", &pid) != 1)
                pid = 0;
            if (f)
                std::fclose(f);
            if (pid <= 0)
                continue;
            ticks += processTicks(pid);
            std::FILE* c = std::fopen(
                ("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children").c_str(), "r");
            int child = 0;
            while (c && std::fscanf(c, "%d", &child) == 1)
                ticks += processTicks(child);
            if (c)
                std::fclose(c);
        }
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The JSON string that starts at s[i] (a quote), unescaped; i moves past it.
std::string jsonString(const std::string& s, size_t& i) {
    std::string out;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        if (e == 'u' && i + 4 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16));
            i += 4;
        } else {
            out += e == 'n' ? '\n' : e;
        }
    }
    ++i;
    return out;
}

// The text after "key": in s from pos on; pos moves past it. False when the key is not there.
bool jsonValue(const std::string& s, const char* key, size_t& pos, std::string& value) {
    const std::string k = std::string("\"") + key + "\": \"";
    const size_t at = s.find(k, pos);
    if (at == std::string::npos)
        return false;
    pos = at + k.size() - 1;
    value = jsonString(s, pos);
    return true;
}

// Runs the host on a card file with --json; the output file is written and removed.
HostRead runHost(const fs::path& card, const fs::path& work) {
    HostRead r;
    const std::string out = (work / "out.jpg").string(), json = (work / "read.json").string();
    std::vector<std::string> args = {QUINDLE_READCARD_TOOL, card.string(), out, "--json"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, json.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double before = childCpuSeconds() + residentCpuSeconds();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return r;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.cpuSeconds = childCpuSeconds() + residentCpuSeconds() - before;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string text;
    if (FILE* f = std::fopen(json.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    size_t pos = 0;
    jsonValue(text, "template", pos, r.templateName);
    std::string name, value;
    while (jsonValue(text, "name", pos, name) && jsonValue(text, "text", pos, value))
        r.fields[name] = Utf8ToWide(value);
    std::error_code ec;
    fs::remove(out, ec);
    return r;
}

// The fewest edits at which text stands anywhere in line (free start and end in line).
size_t editsWithin(const std::wstring& text, const std::wstring& line) {
    std::vector<size_t> prev(line.size() + 1, 0), cur(line.size() + 1);
    for (size_t i = 1; i <= text.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= line.size(); ++j)
            cur[j] =
                std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (text[i - 1] == line[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return *std::min_element(prev.begin(), prev.end());
}

// The machine-readable lines (Line1 to Line3), which Tesseract's English model reads unsteadily (runs
// of '<' partly as K), counted apart as well.
bool machineReadable(const std::string& field) {
    return field.rfind("Line", 0) == 0;
}

// Edits of a copy's read against the upright read, field by field; a field the copy lacks costs its
// whole upright text. Without the machine-readable lines when textOnly.
void addFieldEdits(const HostRead& upright, const HostRead& copy, double& edits, int& fields,
                   bool textOnly = false) {
    for (const auto& [name, text] : upright.fields) {
        if (textOnly && machineReadable(name))
            continue;
        const auto it = copy.fields.find(name);
        edits += static_cast<double>(it == copy.fields.end() ? text.size()
                                                             : text_distance::editDistance(text, it->second));
        ++fields;
    }
}

// Edits of a read against the printed text of the card's fields; a missing field costs its whole text.
void addPrintedEdits(const std::vector<PrintedField>& printed, const HostRead& read, double& edits,
                     int& fields) {
    for (const PrintedField& f : printed) {
        const auto it = read.fields.find(f.name);
        edits += static_cast<double>(
            it == read.fields.end() ? f.text.size() : text_distance::editDistance(f.text, it->second));
        ++fields;
    }
}

// The copies' files: in a folder of the run's own, removed at its end, or kept in the folder that
// QUINDLE_CARD_COPIES_DIR names, to be looked at.
struct Scratch {
    fs::path dir;
    bool keep = false;
    Scratch() {
        const char* named = std::getenv("QUINDLE_CARD_COPIES_DIR");
        keep = named && *named;
        dir = keep ? fs::path(named)
                   : fs::temp_directory_path() / ("quindle_cardcopies_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        if (!keep)
            fs::remove_all(dir, ec);
    }
    fs::path write(const CImage& img, const std::string& name) const {
        const fs::path p = dir / (name + ".png");
        img.ExportFile(p.wstring().c_str());
        return p;
    }
};

#if QUINDLE_BENCH_TESSERACT
// Tesseract alone on a whole card: sparse text, one thread; its output lines and CPU seconds.
struct TesseractAlone {
    tesseract::TessBaseAPI api;
    bool ok = false;
    TesseractAlone() {
        ok = api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
        api.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
        api.SetVariable("user_defined_dpi", "300");
        api.SetVariable("debug_file", "/dev/null");
    }
    std::vector<std::wstring> read(const CImage& card, double& cpuSeconds) {
        std::vector<std::wstring> lines;
        if (!ok)
            return lines;
        Pix* pix = bench_tesseract::greyPix(card);
        const std::clock_t start = std::clock();
        api.SetImage(pix);
        char* text = api.GetUTF8Text();
        cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        std::wstring all = text ? Utf8ToWide(text) : std::wstring();
        delete[] text;
        api.Clear();
        pixDestroy(&pix);
        size_t from = 0;
        for (size_t i = 0; i <= all.size(); ++i)
            if (i == all.size() || all[i] == L'\n') {
                if (i > from)
                    lines.push_back(all.substr(from, i - from));
                from = i + 1;
            }
        return lines;
    }
};
#endif

struct Tally {
    int copies = 0, right = 0, unknown = 0, refused = 0, fields = 0, fieldsRight = 0;
    double edits = 0.0, editsRight = 0.0, editsText = 0.0, cpu = 0.0, peerEdits = 0.0, peerCpu = 0.0;
    int fieldsText = 0;
    int peerFields = 0, peerCards = 0, reads = 0;
    // Against the printed texts: the upright reads, the copies' reads and the peer's on the copies.
    double printUpright = 0.0, printCopies = 0.0;
    int printUprightFields = 0, printCopyFields = 0;
};

void BM_CardCopiesRead(benchmark::State& state) {
    const bool heldOut = state.range(0) != 0;
    CImage probe;
    if (!loadSharedCard(sharedCards()[0], probe) || !FontAvailable(kDejaVuSansFont)) {
        state.SkipWithError("no shared cards or no DejaVu Sans");
        return;
    }
    const std::vector<CopySpec>& specs = heldOut ? heldOutCopies() : tuningCopies();
    const std::vector<UnknownCard>& unknowns = heldOut ? heldOutUnknownCards() : tuningUnknownCards();
    Tally t;
    for (auto _ : state) {
        t = Tally{};
        Scratch scratch;
#if QUINDLE_BENCH_TESSERACT
        TesseractAlone peer;
#endif
        for (const std::string& name : sharedCards()) {
            CImage card;
            loadSharedCard(name, card);
            const HostRead upright = runHost(sharedCardFile(name), scratch.dir);
            const std::vector<PrintedField> printed = printedFields(name);
            addPrintedEdits(printed, upright, t.printUpright, t.printUprightFields);
            t.cpu += upright.cpuSeconds;
            ++t.reads;
            std::fprintf(stderr, "%-44s template %-22s fields %zu  cpu %.2f s\n", name.c_str(),
                         upright.templateName.c_str(), upright.fields.size(), upright.cpuSeconds);
            for (const CopySpec& s : specs) {
                CImage copy;
                if (!makeCopy(card, s, copy))
                    continue;
                const std::string copyId = copyName(name, s);
                const HostRead r = runHost(scratch.write(copy, copyId), scratch.dir);
                ++t.copies;
                ++t.reads;
                t.cpu += r.cpuSeconds;
                const bool right = r.templateName == name;
                t.right += right;
                double e = 0.0;
                int n = 0;
                addFieldEdits(upright, r, e, n);
                double eText = 0.0;
                int nText = 0;
                addFieldEdits(upright, r, eText, nText, true);
                t.editsText += eText;
                t.fieldsText += nText;
                const int nPrinted = static_cast<int>(printed.size());
                t.edits += e;
                t.fields += n;
                if (right) {
                    t.editsRight += e;
                    t.fieldsRight += n;
                }
                addPrintedEdits(printed, r, t.printCopies, t.printCopyFields);
                double peerE = 0.0;
#if QUINDLE_BENCH_TESSERACT
                double peerCpu = 0.0;
                const std::vector<std::wstring> lines = peer.read(copy, peerCpu);
                t.peerCpu += peerCpu;
                ++t.peerCards;
                for (const PrintedField& f : printed) {
                    size_t best = f.text.size();
                    for (const std::wstring& line : lines)
                        best = std::min(best, editsWithin(f.text, line));
                    peerE += static_cast<double>(best);
                    ++t.peerFields;
                }
                t.peerEdits += peerE;
#endif
                std::fprintf(
                    stderr,
                    "%-44s template %-22s edits/field %5.2f  no-mrz %5.2f  peer/print %5.2f  cpu %.2f s\n",
                    copyId.c_str(), r.templateName.empty() ? "(none)" : r.templateName.c_str(),
                    n ? e / n : 0.0, nText ? eText / nText : 0.0, nPrinted ? peerE / nPrinted : 0.0,
                    r.cpuSeconds);
            }
        }
        for (const UnknownCard& u : unknowns) {
            CImage card;
            if (!drawUnknownCard(u, card))
                continue;
            const HostRead r = runHost(scratch.write(card, u.name), scratch.dir);
            ++t.unknown;
            ++t.reads;
            t.cpu += r.cpuSeconds;
            const bool refused = r.exitCode == 3 && r.templateName.empty() && r.fields.empty();
            t.refused += refused;
            std::fprintf(stderr, "%-44s template %-22s exit %d  %s\n", u.name,
                         r.templateName.empty() ? "(none)" : r.templateName.c_str(), r.exitCode,
                         refused ? "refused" : "NOT REFUSED");
        }
    }
    state.counters["copies"] = t.copies;
    state.counters["right_template"] = t.copies ? static_cast<double>(t.right) / t.copies : 0.0;
    state.counters["unknown_refused"] = t.unknown ? static_cast<double>(t.refused) / t.unknown : 0.0;
    state.counters["edits_per_field"] = t.fields ? t.edits / t.fields : 0.0;
    state.counters["edits_right_tpl"] = t.fieldsRight ? t.editsRight / t.fieldsRight : 0.0;
    state.counters["edits_no_mrz"] = t.fieldsText ? t.editsText / t.fieldsText : 0.0;
    state.counters["cpu_s_per_card"] = t.reads ? t.cpu / t.reads : 0.0;
    state.counters["print_edits_upright"] =
        t.printUprightFields ? t.printUpright / t.printUprightFields : 0.0;
    state.counters["print_edits_copies"] = t.printCopyFields ? t.printCopies / t.printCopyFields : 0.0;
    state.counters["peer_print_edits"] = t.peerFields ? t.peerEdits / t.peerFields : 0.0;
    state.counters["peer_cpu_s_card"] = t.peerCards ? t.peerCpu / t.peerCards : 0.0;
}
BENCHMARK(BM_CardCopiesRead)->Arg(0)->Arg(1)->ArgName("held_out")->Iterations(1)->Unit(benchmark::kSecond);

// The frame detection on the scans of a set: the angle error against the turn the scan was made with
// (the detector reports the correction, minus the turn), the share within 0.3 degrees, the worst error;
// OpenCV's road beside it.
void BM_CardCopiesFrame(benchmark::State& state) {
    const bool heldOut = state.range(0) != 0;
    const std::vector<FrameSpec>& specs = heldOut ? heldOutFrames() : tuningFrames();
    std::vector<synthetic_scan::Scan> scans(specs.size());
    const char* keep = std::getenv("QUINDLE_CARD_COPIES_DIR");
    for (size_t i = 0; i < specs.size(); ++i) {
        if (!makeFrameScan(specs[i], scans[i])) {
            state.SkipWithError("no shared cards");
            return;
        }
        if (keep && *keep) {
            char name[160];
            std::snprintf(name, sizeof name, "%s/%s.bed.%g.%d.png", keep, specs[i].card.c_str(),
                          specs[i].angleDeg, specs[i].margin);
            fs::create_directories(keep);
            scans[i].image.ExportFile(fs::path(name).wstring().c_str());
        }
    }
    double sumErr = 0.0, worst = 0.0, peerSum = 0.0, peerWorst = 0.0;
    int within = 0, peerWithin = 0;
    bool first = true;
    for (auto _ : state) {
        sumErr = worst = peerSum = peerWorst = 0.0;
        within = peerWithin = 0;
        for (size_t i = 0; i < specs.size(); ++i) {
            CImage img(scans[i].image);
            fnQuindle_FrameDetection(img, false, true, false, 0, 0);
            CRect frame;
            float angle = 0.0f, ms = 0.0f;
            const bool found = fnQuindle_GetFrameDetectionResults(frame, angle, ms) != 0;
            const double err = found ? std::fabs(angle + specs[i].angleDeg) : 90.0;
            sumErr += err;
            worst = std::max(worst, err);
            within += err <= 0.3;
            double peerErr = -1.0;
#if QUINDLE_BENCH_OPENCV
            bench_opencv::ScannerRoad road;
            bench_opencv::scannerRoad(bench_images::toMat(scans[i].image), road);
            cv::Point2f p[4];
            road.box.points(p);
            peerErr = std::fabs(bench_opencv::levelAngle(p) + specs[i].angleDeg);
            peerSum += peerErr;
            peerWorst = std::max(peerWorst, peerErr);
            peerWithin += peerErr <= 0.3;
#endif
            if (first)
                std::fprintf(stderr, "%-22s turned %6.2f margin %3d: angle %7.2f error %5.2f  opencv %5.2f\n",
                             specs[i].card.c_str(), specs[i].angleDeg, specs[i].margin, angle, err, peerErr);
        }
        first = false;
    }
    const double n = static_cast<double>(specs.size());
    state.counters["scans"] = n;
    state.counters["mean_err_deg"] = sumErr / n;
    state.counters["worst_err_deg"] = worst;
    state.counters["within_0_3"] = within / n;
    state.counters["cv_mean_err_deg"] = peerSum / n;
    state.counters["cv_worst_err_deg"] = peerWorst;
    state.counters["cv_within_0_3"] = peerWithin / n;
}
BENCHMARK(BM_CardCopiesFrame)->Arg(0)->Arg(1)->ArgName("held_out")->Unit(benchmark::kMillisecond);

} // namespace
