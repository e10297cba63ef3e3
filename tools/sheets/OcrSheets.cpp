// The glyph sheets of the built-in readers: the E-13B sheet cut from real lines, the medical sheets
// rendered with FreeType.
#include "OcrSheets.h"

#include "RealLineSets.h"
#include "imaging/binarise/InkGroups.h"
#include "imaging/binarise/OtsuThreshold.h"
#include "ocr/CChecksOCR.h"

#include "CImage.h"
#include "TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace ocr_sheets {

namespace {

constexpr int kMicrCellLeft = 8, kMicrCellTop = 8, kMicrCellStep = 36;
constexpr int kMicrCellWidth = 28, kMicrCellHeight = 36;
constexpr int kMicrSheetWidth = 512, kMicrSheetHeight = 52;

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

BYTE BorderGrey(const CImage& crop) {
    const int w = crop.GetWidth(), h = crop.GetHeight();
    std::vector<BYTE> border;
    for (int x = 0; x < w; ++x)
        border.insert(border.end(), {crop.GetPtrXY(x, 0)[0], crop.GetPtrXY(x, h - 1)[0]});
    if (border.empty())
        return 255;
    std::nth_element(border.begin(), border.begin() + border.size() / 2, border.end());
    return border[border.size() / 2];
}

RECT PlaceLineOnPaper(const CImage& crop, BYTE paper, int margin, CImage& page) {
    const int w = crop.GetWidth(), h = crop.GetHeight();
    page.Reallocate(w + 2 * margin, h + 2 * margin, 8);
    page.Set(paper);
    for (int y = 0; y < h; ++y)
        std::copy_n(crop.GetPtrXY(0, y), w, page.GetPtrXY(margin, margin + y));
    return RECT{margin / 2, margin / 2, (margin + w - 1) / 2, (margin + h - 1) / 2};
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

namespace {

constexpr double kE13BHeight300 = CChecksOCR::kCharHeight300;
// Columns of white inside one glyph at 300 DPI (the parts of a symbol lie 5 to 9 apart).
constexpr int kMaxInnerGap300 = 9;
// Rounds of sampling the reader's own cells.
constexpr int kReaderRounds = 3;

using quindle::imaging::InkGroup;

// The 8-connected groups of pixels below threshold.
std::vector<InkGroup> inkGroups(const CImage& img, int threshold) {
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<uint8_t> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = row[x] < threshold;
    }
    return quindle::imaging::EightConnectedGroups(ink, w, h);
}

// The glyph samples of one line, one per character of its text other than a space, each the 28 x 36 cell
// of the line brought to 300 DPI, stretched from its ink to its paper, centred across on the glyph and
// down on the digits' rows (so that each symbol keeps its height above the base line). False when the
// ink does not divide into as many glyphs as the text has characters.
bool lineSamples(CChecksOCR& reader, const CImage& stored, const std::wstring& text,
                 std::vector<std::vector<BYTE>>& samples) {
    samples.clear();
    CImage line(stored);
    if (!line.ColorToGray() || line.GetBitCount() != 8 || line.GetWidth() < 8 || line.GetHeight() < 8)
        return false;
    const CChecksOCR::BandGeometry geometry = reader.MeasureGeometry(line);
    reader.FreeColumnsMem();
    if (geometry.charHeight < 4)
        return false;
    CChecksOCR::ScaleBand(CImage(line), geometry, line);
    const int threshold = quindle::imaging::OtsuThreshold(line);
    const std::vector<InkGroup> groups = inkGroups(line, threshold);
    // The digits' rows, and the groups on them that are no specks.
    std::vector<int> tops, bottoms;
    for (const InkGroup& g : groups)
        if (4 * (g.bottom - g.top + 1) >= 3 * kE13BHeight300 &&
            g.bottom - g.top + 1 <= 5 * kE13BHeight300 / 4) {
            tops.push_back(g.top);
            bottoms.push_back(g.bottom);
        }
    if (tops.size() < 3)
        return false;
    std::nth_element(tops.begin(), tops.begin() + tops.size() / 2, tops.end());
    std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
    const int bandTop = tops[tops.size() / 2], bandBottom = bottoms[bottoms.size() / 2];
    const int w = line.GetWidth();
    std::vector<bool> inkColumn(size_t(w), false);
    for (const InkGroup& g : groups)
        if (g.area >= 8 && g.bottom >= bandTop && g.top <= bandBottom &&
            g.bottom - g.top + 1 <= 5 * kE13BHeight300 / 4)
            for (int x = g.left; x <= g.right; ++x)
                inkColumn[size_t(x)] = true;
    std::vector<std::pair<int, int>> glyphs;
    for (int x = 0; x < w;) {
        if (!inkColumn[size_t(x)]) {
            ++x;
            continue;
        }
        int end = x;
        for (int next = x; next < w; ++next) {
            if (inkColumn[size_t(next)])
                end = next;
            else if (next - end > kMaxInnerGap300)
                break;
        }
        glyphs.emplace_back(x, end);
        x = end + 1;
    }
    if (glyphs.size() != withoutSpaces(text).size())
        return false;
    // Stretched as the reader stretches its band: per stripe of 16 columns, the grey at which the 256
    // darkest pixels of the 64 columns around it are reached becomes 0 and the grey of its 64 lightest
    // 255; then smoothed as the reader smooths it.
    const int h = line.GetHeight();
    std::vector<BYTE> darkOf(static_cast<size_t>(w)), lightOf(static_cast<size_t>(w));
    for (int x0 = 0; x0 < w; x0 += 16) {
        long hist[256] = {};
        for (int y = 0; y < h; ++y) {
            const BYTE* row = line.GetPtrXY(0, y);
            for (int x = std::max(0, x0 - 16); x < std::min(w, x0 + 48); ++x)
                ++hist[row[x]];
        }
        int lo = 0, hi = 255;
        for (long acc = 0; lo < 255 && (acc += hist[lo]) < 256; ++lo) {
        }
        for (long acc = 0; hi > lo + 1 && (acc += hist[hi]) < 64; --hi) {
        }
        for (int x = x0; x < std::min(w, x0 + 16); ++x) {
            darkOf[size_t(x)] = BYTE(lo);
            lightOf[size_t(x)] = BYTE(std::max(hi, lo + 1));
        }
    }
    for (int y = 0; y < h; ++y) {
        BYTE* row = line.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            row[x] = BYTE(std::clamp(
                (row[x] - darkOf[size_t(x)]) * 255 / (lightOf[size_t(x)] - darkOf[size_t(x)]), 0, 255));
    }
    line.Smooth();
    const int centreY = (bandTop + bandBottom + 1) / 2;
    for (const auto& [left, right] : glyphs) {
        std::vector<BYTE> cell(size_t(kMicrCellWidth) * kMicrCellHeight, 255);
        const int x0 = (left + right + 1) / 2 - kMicrCellWidth / 2, y0 = centreY - kMicrCellHeight / 2;
        for (int y = 0; y < kMicrCellHeight; ++y) {
            if (y0 + y < 0 || y0 + y >= line.GetHeight())
                continue;
            const BYTE* row = line.GetPtrXY(0, y0 + y);
            for (int x = 0; x < kMicrCellWidth; ++x)
                if (x0 + x >= 0 && x0 + x < w)
                    cell[size_t(y) * kMicrCellWidth + size_t(x)] = row[x0 + x];
        }
        samples.push_back(std::move(cell));
    }
    return true;
}

} // namespace

namespace {

using Samples = std::vector<std::vector<std::vector<BYTE>>>; // per class, per sample, 28 x 36 pixels

// The sheet whose template of class k is, at every pixel, the median of the class's samples (the
// template nearest to all of them by the sum of absolute differences, the reader's measure); a class
// without samples keeps its cell of previous. False when a class has neither.
bool medianSheet(const Samples& byClass, const CImage* previous, CImage& sheet) {
    CImage out(kMicrSheetWidth, kMicrSheetHeight, 8);
    out.Set(255);
    out.SetDPI(300, 300);
    std::vector<BYTE> values;
    for (size_t k = 0; k < byClass.size(); ++k) {
        const int x0 = kMicrCellLeft + kMicrCellStep * int(k);
        for (int y = 0; y < kMicrCellHeight; ++y)
            for (int x = 0; x < kMicrCellWidth; ++x) {
                BYTE& dst = out.GetPtrXY(x0 + x, kMicrCellTop + y)[0];
                if (byClass[k].empty()) {
                    if (!previous)
                        return false;
                    dst = previous->GetPtrXY(x0 + x, kMicrCellTop + y)[0];
                    continue;
                }
                values.clear();
                for (const std::vector<BYTE>& cell : byClass[k])
                    values.push_back(cell[size_t(y) * kMicrCellWidth + size_t(x)]);
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                dst = values[values.size() / 2];
            }
    }
    sheet = std::move(out);
    return true;
}

// Pairs (cell, character) of a reading and its text where an alignment of least edits puts them
// together (a match or a substitution).
std::vector<std::pair<int, int>> alignedCells(const std::wstring& read, const std::wstring& text) {
    const size_t n = read.size(), m = text.size();
    std::vector<size_t> d((n + 1) * (m + 1));
    auto at = [&](size_t i, size_t j) -> size_t& { return d[i * (m + 1) + j]; };
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; j <= m; ++j)
            at(i, j) = i == 0   ? j
                       : j == 0 ? i
                                : std::min({at(i - 1, j) + 1, at(i, j - 1) + 1,
                                            at(i - 1, j - 1) + (read[i - 1] == text[j - 1] ? 0 : 1)});
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = n, j = m; i > 0 && j > 0;) {
        if (at(i, j) == at(i - 1, j - 1) + (read[i - 1] == text[j - 1] ? 0 : 1)) {
            pairs.emplace_back(int(i - 1), int(j - 1));
            --i, --j;
        } else if (at(i, j) == at(i - 1, j) + 1)
            --i;
        else
            --j;
    }
    return pairs;
}

// The samples of one line as the reader sees it: the line on a page that continues its edges, the band
// the reader cuts for the whole line, brought to 300 DPI, read (which stretches and smooths it in place)
// into cells; each cell that an alignment with the text gives a character yields the 28 x 36 window,
// among the placements the reader tries, nearest to that class's current template. False when the line
// reads too far from its text (more than a third of its characters wrong) to be trusted.
bool readerSamples(CChecksOCR& reader, const CImage& stored, const std::wstring& text, Samples& byClass) {
    constexpr int kPaper = 100;
    CImage crop(stored);
    if (!crop.ColorToGray() || crop.GetBitCount() != 8 || crop.GetWidth() < 8 || crop.GetHeight() < 8)
        return false;
    const int w = crop.GetWidth(), h = crop.GetHeight();
    const RECT box{kPaper / 2, kPaper / 2, (kPaper + w - 1) / 2, (kPaper + h - 1) / 2};
    RECT r;
    if (!CChecksOCR::BandRect(box, w + 2 * kPaper, h + 2 * kPaper, r))
        return false;
    CImage band(int(r.right - r.left + 1), int(r.bottom - r.top + 1), 8);
    for (int y = 0; y < band.GetHeight(); ++y) {
        const BYTE* src = crop.GetPtrXY(0, std::clamp(int(r.top) + y - kPaper, 0, h - 1));
        BYTE* dst = band.GetPtrXY(0, y);
        for (int x = 0; x < band.GetWidth(); ++x)
            dst[x] = src[std::clamp(int(r.left) + x - kPaper, 0, w - 1)];
    }
    CChecksOCR::ScaleBand(CImage(band), reader.MeasureGeometry(band), band);
    std::vector<wchar_t> chars(CChecksOCR::kMaxLineChars + 1);
    std::vector<int> scores(CChecksOCR::kMaxLineChars);
    std::vector<RECT> boxes(CChecksOCR::kMaxLineChars);
    reader.AllocColumnsMem(band.GetWidth());
    const int n =
        reader.ReadMicrLine(band, chars.data(), scores.data(), boxes.data(), CChecksOCR::kMaxLineChars);
    reader.FreeColumnsMem();
    const std::wstring read(chars.data(), size_t(std::max(n, 0)));
    const std::vector<std::pair<int, int>> pairs = alignedCells(read, text);
    size_t wrong = text.size() - pairs.size();
    for (const auto& [i, j] : pairs)
        wrong += read[size_t(i)] != text[size_t(j)];
    if (n <= 0 || 3 * wrong > text.size())
        return false;
    const std::wstring classes = kMicrTextClasses;
    const int bw = band.GetWidth(), bh = band.GetHeight();
    for (const auto& [i, j] : pairs) {
        const size_t k = classes.find(text[size_t(j)]);
        if (k == std::wstring::npos)
            continue;
        const RECT& c = boxes[size_t(i)];
        const BYTE* tmpl = reader.m_records[k].pixels;
        long best = -1;
        int bx = 0, by = 0;
        for (int y = std::max(int(c.top) - 2, 0);
             y <= c.bottom + 3 - kMicrCellHeight && y + kMicrCellHeight < bh; ++y)
            for (int x = std::max(int(c.left) - 2, 0); x <= c.right - 25 && x + kMicrCellWidth < bw; ++x) {
                long sad = 0;
                for (int yy = 0; yy < kMicrCellHeight; ++yy) {
                    const BYTE* row = band.GetPtrXY(x, y + yy);
                    for (int xx = 0; xx < kMicrCellWidth; ++xx)
                        sad += std::abs(int(row[xx]) - int(tmpl[yy * kMicrCellWidth + xx]));
                }
                if (best < 0 || sad < best) {
                    best = sad;
                    bx = x;
                    by = y;
                }
            }
        if (best < 0)
            continue;
        std::vector<BYTE> cell(size_t(kMicrCellWidth) * kMicrCellHeight);
        for (int yy = 0; yy < kMicrCellHeight; ++yy)
            std::copy_n(band.GetPtrXY(bx, by + yy), kMicrCellWidth,
                        cell.data() + size_t(yy) * kMicrCellWidth);
        byClass[k].push_back(std::move(cell));
    }
    return true;
}

} // namespace

bool MakeE13BSheet(const std::string& folder, CImage& sheet, std::vector<std::string>& linesUsed,
                   MicrSamples from, const std::function<bool(const std::string& text)>& keepReal) {
    linesUsed.clear();
    const std::wstring classes = kMicrTextClasses;
    std::vector<MicrLine> lines;
    for (const MicrLine& l : ListMicrLines(folder))
        if (real_lines::partOf(l.name) == real_lines::Part::Tuning)
            lines.push_back(l);
    if (from == MicrSamples::RenderedAndReal)
        for (const real_lines::Line& l :
             real_lines::ListLines(folder + "/real", real_lines::Part::Tuning, false))
            if (!keepReal || keepReal(l.text))
                lines.push_back({l.name, l.imagePath, Utf8ToWide(l.text)});
    std::vector<CImage> images(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        images[i].ImportFile(Utf8ToWide(lines[i].imagePath).c_str());
    // First templates from the lines whose ink divides into their glyphs (the rendered lines do).
    std::unique_ptr<CChecksOCR> reader = std::make_unique<CChecksOCR>();
    Samples byClass(classes.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::vector<BYTE>> samples;
        if (!lineSamples(*reader, images[i], lines[i].text, samples))
            continue;
        const std::wstring chars = withoutSpaces(lines[i].text);
        for (size_t c = 0; c < samples.size(); ++c)
            byClass[classes.find(chars[c])].push_back(std::move(samples[c]));
    }
    CImage current;
    if (!medianSheet(byClass, nullptr, current))
        return false;
    // Then, twice, the samples of the cells the reader itself finds on every line with those templates.
    for (int round = 0; round < kReaderRounds; ++round) {
        if (!reader->BuildFromSheet(current))
            return false;
        Samples cells(classes.size());
        linesUsed.clear();
        for (size_t i = 0; i < lines.size(); ++i)
            if (readerSamples(*reader, images[i], withoutSpaces(lines[i].text), cells))
                linesUsed.push_back(lines[i].name);
        CImage next;
        if (!medianSheet(cells, &current, next))
            return false;
        current = std::move(next);
    }
    sheet = std::move(current);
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
