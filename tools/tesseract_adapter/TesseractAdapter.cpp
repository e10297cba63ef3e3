// "tesseract.exe": the Tesseract program as the OCR library's process driver runs it, on libtesseract.
//
//     tesseract.exe <image> <outbase> [-l <lang>] [-psm <mode>] [-nobatch] [-c <name>=<value>] [<config>...]
//
// Reads the image, recognises it in the page-segmentation mode (7, one text line, when not given) with
// the language's model (eng when not given) and the variables of the configuration files (lines "name
// value"; tessedit_char_whitelist is read as UTF-8), and writes <outbase>.txt, the text in UTF-8 with one
// line end per text line and no form feed, and <outbase>.rects.txt, one line "left top right bottom" per
// non-space character of the text, in text order, in pixels of the image with y downward. Text is in
// visual order (left to right as printed), Hebrew included. Exits with 1, writing nothing, when the image
// cannot be read or the model cannot be loaded; with 2 on bad arguments.
//
// Only the model of the language asked is loaded, and only by the first program of a build: it stays
// behind as the resident recogniser of ResidentRecogniser.h, which reads the images of the later ones.
// The engine lives in "tesseract-engine.so" beside the program's file, loaded only when no recogniser
// answers, so that a program a recogniser serves starts without libtesseract.
#include "OneOpenMpThread.h"
#include "ResidentRecogniser.h"
#include "TessBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace quindle::engines;

void usage() {
    std::fprintf(stderr, "usage: tesseract.exe <image> <outbase> [-l lang] [-psm mode] [-nobatch] "
                         "[-c name=value] [config...]\n");
}

void setVariable(Options& options, const std::string& name, const std::string& value) {
    if (name == "tessedit_char_whitelist") {
        options.useWhitelist = !value.empty();
        options.whitelist = DecodeUtf8(value);
    } else {
        options.variables.emplace_back(name, value);
    }
}

// A configuration file: "name value" per line, the value after the first run of blanks (it may itself
// hold spaces), '#' starting a comment line.
bool readConfig(const std::string& path, Options& options) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string::npos) {
            setVariable(options, line, std::string());
            continue;
        }
        const size_t value = line.find_first_not_of(" \t", blank);
        setVariable(options, line.substr(0, blank),
                    value == std::string::npos ? std::string() : line.substr(value));
    }
    return true;
}

bool writeOutputs(const std::string& base, const std::vector<Line>& lines) {
    std::string text, rects;
    char row[96];
    for (const Line& line : lines) {
        for (size_t w = 0; w < line.words.size(); ++w) {
            if (w)
                text += ' ';
            for (const Symbol& s : line.words[w].symbols) {
                text += EncodeUtf8(s.text);
                for (wchar_t c : s.text) {
                    if (c == L' ')
                        continue;
                    std::snprintf(row, sizeof row, "%d %d %d %d\n", s.box.left, s.box.top, s.box.right,
                                  s.box.bottom);
                    rects += row;
                }
            }
        }
        text += '\n';
    }
    std::ofstream t(base + ".txt", std::ios::binary);
    std::ofstream r(base + ".rects.txt", std::ios::binary);
    t << text;
    r << rects;
    return t.good() && r.good();
}

bool twoLevels(const GreyImage& grey) {
    int first = -1, second = -1;
    for (const uint8_t v : grey.pixels) {
        if (v == first || v == second)
            continue;
        if (first < 0)
            first = v;
        else if (second < 0)
            second = v;
        else
            return false;
    }
    return true;
}

bool hasVariable(const Options& options, const char* name) {
    for (const auto& [n, value] : options.variables)
        if (n == name)
            return true;
    return false;
}

// The engine module's entry points.
using RecogniseFn = bool (*)(const GreyImage*, const Options*, std::vector<Line>*);
using StayResidentFn = void (*)(const char*);

struct EngineModule {
    RecogniseFn recognise = nullptr;
    StayResidentFn stayResident = nullptr;
};

// "tesseract-engine.so" beside the program's file (links resolved), or none.
EngineModule loadEngine() {
    EngineModule m;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return m;
    std::string path(exe, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "tesseract-engine.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "tesseract.exe: cannot load the engine %s\n", path.c_str());
        return m;
    }
    m.recognise = reinterpret_cast<RecogniseFn>(dlsym(module, "QuindleTesseractRecognise"));
    m.stayResident = reinterpret_cast<StayResidentFn>(dlsym(module, "QuindleTesseractStayResident"));
    if (!m.recognise || !m.stayResident)
        m = EngineModule{};
    return m;
}

} // namespace

// libtesseract 5.3 leaves some word-list (dawg) records of the Hebrew model unreleased when an engine
// ends; a sanitizer build of the adapter would otherwise fail every Hebrew read at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtesseract.so\n";
}

int main(int argc, char** argv) {
    RestartWithOneOpenMpThread(argv);
    if (argc < 3) {
        usage();
        return 2;
    }
    const std::string image = argv[1];
    const std::string base = argv[2];
    Options options;
    std::vector<std::string> configs;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-l" && i + 1 < argc) {
            options.language = argv[++i];
        } else if ((a == "-psm" || a == "--psm") && i + 1 < argc) {
            options.pageSegMode = std::atoi(argv[++i]);
        } else if (a == "-c" && i + 1 < argc) {
            const std::string nv = argv[++i];
            const size_t eq = nv.find('=');
            if (eq == std::string::npos) {
                usage();
                return 2;
            }
            setVariable(options, nv.substr(0, eq), nv.substr(eq + 1));
        } else if (a == "-nobatch") {
            // One image per run already.
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "tesseract.exe: unknown option %s\n", a.c_str());
            usage();
            return 2;
        } else {
            configs.push_back(a);
        }
    }
    if (options.pageSegMode < 0 || options.pageSegMode > 13) {
        usage();
        return 2;
    }
    for (const std::string& c : configs)
        if (!readConfig(c, options))
            std::fprintf(stderr, "tesseract.exe: cannot read config file %s\n", c.c_str());

    GreyImage grey;
    if (!LoadGreyImage(image, grey)) {
        std::fprintf(stderr, "tesseract.exe: cannot read image %s\n", image.c_str());
        return 1;
    }
    // A field of two grey levels (the black-on-white images the location run writes) is not read a
    // second time inverted when the engine is unsure of a line: that reading is of white print on black,
    // which such an image never holds. A setting of the caller's own stays.
    if (twoLevels(grey) && !hasVariable(options, "tessedit_do_invert"))
        options.variables.emplace_back("tessedit_do_invert", "0");
    std::vector<Line> lines;
    const std::string resident = ResidentSocketPath();
    const ResidentAnswer answer =
        resident.empty() ? ResidentAnswer::Unavailable : ReadWithResident(resident, grey, options, lines);
    EngineModule engine;
    if (answer == ResidentAnswer::Unavailable) {
        engine = loadEngine();
        if (!engine.recognise)
            return 1;
    }
    const bool read = answer == ResidentAnswer::Read ||
                      (answer == ResidentAnswer::Unavailable && engine.recognise(&grey, &options, &lines));
    if (!read) {
        std::fprintf(stderr, "tesseract.exe: no model for language %s\n", options.language.c_str());
        return 1;
    }
    const bool written = writeOutputs(base, lines);
    if (engine.stayResident && !resident.empty())
        engine.stayResident(resident.c_str());
    return written ? 0 : 1;
}
