// The glyph sheets of the built-in readers: the E-13B sheet cut from real lines, the medical sheets
// rendered with FreeType.
#include "OcrSheets.h"

#include "CImage.h"
#include "TextCodec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace ocr_sheets {

namespace {

constexpr int kMicrCellLeft = 8, kMicrCellTop = 8, kMicrCellStep = 36;
constexpr int kMicrCellWidth = 28, kMicrCellHeight = 36;
constexpr int kMicrSheetWidth = 512, kMicrSheetHeight = 52;
// Pixels below this are ink of a glyph (the glyphs are smooth: their edges are grey).
constexpr int kInk = 250;
// Blank columns inside one glyph (the parts of a symbol lie 4 to 7 apart; characters 12 or more).
constexpr int kMaxInnerGap = 8;

std::wstring readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    return Utf8ToWide(bytes);
}

std::wstring withoutSpaces(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L' ')
            out.push_back(c);
    return out;
}

void pasteBlock(const CImage& src, int sx0, int sy0, int w, int h, CImage& dst, int dx0, int dy0) {
    for (int y = 0; y < h; ++y) {
        const BYTE* s = src.GetPtrXY(sx0, sy0 + y);
        BYTE* d = dst.GetPtrXY(dx0, dy0 + y);
        if (s && d)
            std::copy(s, s + w, d);
    }
}

} // namespace

std::wstring ComparableMicrText(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c >= L'A' && c <= L'D')
            c = kMicrCodes[10 + (c - L'A')];
        if (c == L' ' && (out.empty() || out.back() == L' '))
            continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == L' ')
        out.pop_back();
    return out;
}

std::vector<MicrLine> ListMicrLines(const std::string& folder) {
    std::vector<MicrLine> lines;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path p = entry.path();
        if (p.extension() != ".tif")
            continue;
        const fs::path gt = p.parent_path() / (p.stem().string() + ".gt.txt");
        if (!fs::exists(gt))
            continue;
        lines.push_back({p.stem().string(), p.string(), readText(gt)});
    }
    std::sort(lines.begin(), lines.end(),
              [](const MicrLine& a, const MicrLine& b) { return a.name < b.name; });
    return lines;
}

bool CutMicrGlyphs(const CImage& line, const std::wstring& text, std::vector<RECT>& glyphs, int& inkTop,
                   int& inkBottom) {
    glyphs.clear();
    if (line.GetBitCount() != 8 || line.GetWidth() <= 0 || line.GetHeight() <= 0)
        return false;
    const int w = line.GetWidth(), h = line.GetHeight();
    std::vector<bool> inkColumn(size_t(w), false);
    inkTop = h;
    inkBottom = -1;
    for (int y = 0; y < h; ++y) {
        const BYTE* row = line.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            if (row[x] < kInk) {
                inkColumn[size_t(x)] = true;
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
    }
    for (int x = 0; x < w;) {
        if (!inkColumn[size_t(x)]) {
            ++x;
            continue;
        }
        int end = x;
        for (int next = x; next < w; ++next) {
            if (inkColumn[size_t(next)])
                end = next;
            else if (next - end > kMaxInnerGap)
                break;
        }
        glyphs.push_back({x, inkTop, end, inkBottom});
        x = end + 1;
    }
    return !glyphs.empty() && glyphs.size() == withoutSpaces(text).size();
}

bool MakeE13BSheet(const std::string& folder, CImage& sheet, std::vector<std::string>& linesUsed) {
    linesUsed.clear();
    struct Candidate {
        const MicrLine* line;
        std::wstring chars;
    };
    const std::vector<MicrLine> lines = ListMicrLines(folder);
    std::vector<Candidate> usable;
    for (const MicrLine& l : lines) {
        CImage img;
        std::vector<RECT> glyphs;
        int top = 0, bottom = 0;
        if (img.ImportFile(Utf8ToWide(l.imagePath).c_str()) &&
            CutMicrGlyphs(img, l.text, glyphs, top, bottom))
            usable.push_back({&l, withoutSpaces(l.text)});
    }
    const std::wstring classes = kMicrTextClasses;
    std::set<wchar_t> missing(classes.begin(), classes.end());
    std::vector<const Candidate*> chosen;
    while (!missing.empty()) {
        const Candidate* best = nullptr;
        size_t bestGain = 0;
        for (const Candidate& c : usable) {
            std::set<wchar_t> adds;
            for (wchar_t ch : c.chars)
                if (missing.count(ch))
                    adds.insert(ch);
            if (adds.size() > bestGain) {
                bestGain = adds.size();
                best = &c;
            }
        }
        if (!best)
            return false;
        for (wchar_t ch : best->chars)
            missing.erase(ch);
        chosen.push_back(best);
    }

    CImage out(kMicrSheetWidth, kMicrSheetHeight, 8);
    out.Set(255);
    out.SetDPI(300, 300);
    std::set<wchar_t> placed;
    for (const Candidate* c : chosen) {
        linesUsed.push_back(c->line->name);
        CImage img;
        std::vector<RECT> glyphs;
        int top = 0, bottom = 0;
        img.ImportFile(Utf8ToWide(c->line->imagePath).c_str());
        CutMicrGlyphs(img, c->line->text, glyphs, top, bottom);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const wchar_t ch = c->chars[i];
            const size_t k = classes.find(ch);
            if (k == std::wstring::npos || placed.count(ch))
                continue;
            placed.insert(ch);
            const RECT& g = glyphs[i];
            const int gw = std::min(int(g.right - g.left + 1), kMicrCellWidth);
            const int gh = std::min(bottom - top + 1, kMicrCellHeight);
            const int sx = g.left + (int(g.right - g.left + 1) - gw) / 2;
            const int sy = top + (bottom - top + 1 - gh) / 2;
            pasteBlock(img, sx, sy, gw, gh, out,
                       kMicrCellLeft + kMicrCellStep * int(k) + (kMicrCellWidth - gw) / 2,
                       kMicrCellTop + (kMicrCellHeight - gh) / 2);
        }
    }
    sheet = std::move(out);
    return true;
}

bool MedicalDigitFont(CellFont& font) {
    return FitFontToCell(kDejaVuSansMonoBoldFont, kMedicalDigits, 61, 101, kMedicalDpiX, kMedicalDpiY, font);
}

bool MedicalLetterFont(CellFont& font) {
    return FitFontToCell(kDejaVuSansMonoBoldFont, kMedicalLetters, 36, 62, kMedicalDpiX, kMedicalDpiY, font);
}

bool MakeMedicalSheets(CImage& numbers, CImage& letters) {
    CellFont digitFont, letterFont;
    if (!MedicalDigitFont(digitFont) || !MedicalLetterFont(letterFont))
        return false;
    CImage n(806, 117, 8), l(1228, 78, 8);
    n.Set(255);
    l.Set(255);
    if (!DrawGlyphCells(digitFont, kMedicalDpiX, kMedicalDpiY, kMedicalDigits, kMedicalDigits, 8, 8, 81, 61,
                        n) ||
        !DrawGlyphCells(letterFont, kMedicalDpiX, kMedicalDpiY, kMedicalLetters, kMedicalLetters, 8, 8, 56,
                        36, l))
        return false;
    n.SetDPI(kMedicalDpiX, kMedicalDpiY);
    l.SetDPI(kMedicalDpiX, kMedicalDpiY);
    numbers = std::move(n);
    letters = std::move(l);
    return true;
}

} // namespace ocr_sheets
