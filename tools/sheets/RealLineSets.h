// The real line crops of the shared material (micr/real, mrz/real: "<name>.tif" with its text in
// "<name>.gt.txt"), split for good into a tuning part and a measuring part by document: the part of a
// line is the parity of the 32-bit FNV-1a hash of its document's name, even for tuning, odd for
// measuring. The document of a magnetic-ink crop is its text: the set holds several captures of one
// check (112 of its 300 crops share their text with another, 35 lines captured two to seven times), and
// the reader's database is sampled from the tuning part's print, so every capture of a line stays on one
// side. An MRZ crop "<stem>-<n>" is line n
// of the document "<stem>", so the lines of one zone stay on one side. The readers are tuned on the
// tuning part only; their figures that count are those of the measuring part (MICR: 143 lines to tune,
// 157 to measure; MRZ: 172 lines of 79 documents to tune, 128 lines of 68 documents to measure).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace real_lines {

enum class Part { Tuning, Measuring };

struct Line {
    std::string name;      // the file name without ".tif"
    std::string imagePath; // the crop
    std::string text;      // its ground truth, without the line end
};

inline uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// "<stem>-<digits>" gives "<stem>"; any other name is its own document.
inline std::string mrzDocument(const std::string& name) {
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash + 1 == name.size())
        return name;
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    return name.substr(0, dash);
}

inline Part partOf(const std::string& document) {
    return fnv1a(document) % 2 == 0 ? Part::Tuning : Part::Measuring;
}

// The lines of folder whose document (mrzDocument of the name when byZone, else the text) lies in part,
// in order of name; empty when the folder is missing.
inline std::vector<Line> ListLines(const std::string& folder, Part part, bool byZone) {
    namespace fs = std::filesystem;
    std::vector<Line> lines;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return lines;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".tif")
            continue;
        const std::string name = e.path().stem().string();
        fs::path truth = e.path();
        truth.replace_extension(".gt.txt");
        std::ifstream in(truth, std::ios::binary);
        if (!in)
            continue;
        std::string text((std::istreambuf_iterator<char>(in)), {});
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (partOf(byZone ? mrzDocument(name) : text) != part)
            continue;
        lines.push_back({name, e.path().string(), text});
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.name < b.name; });
    return lines;
}

// The bank of an E-13B line text: what stands between its first two transit symbols (the letter A of the
// texts), the routing number; the whole text when it has no two. The print of one bank's checks is alike,
// so a part of the tuning lines is held out from a database by bank: half 0 or 1 by the parity of the
// bank's FNV-1a hash shifted by one bit (the lowest bit chose the text's part).
inline std::string micrBank(const std::string& text) {
    const size_t a = text.find('A');
    const size_t b = a == std::string::npos ? a : text.find('A', a + 1);
    return b == std::string::npos ? text : text.substr(a + 1, b - a - 1);
}
inline int micrBankHalf(const std::string& text) {
    return int((fnv1a(micrBank(text)) >> 1) & 1u);
}

// Every count-th line of lines from the first: a representative part of a set for a test.
inline std::vector<Line> EveryNth(const std::vector<Line>& lines, size_t count) {
    std::vector<Line> out;
    for (size_t i = 0; i < lines.size(); i += std::max<size_t>(count, 1))
        out.push_back(lines[i]);
    return out;
}

} // namespace real_lines
