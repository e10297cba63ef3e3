// A TD3 passport data page drawn at 300 DPI for the passport and MRZ-only roads (125 x 88 mm, 1476 x 1039
// pixels): a few printed lines and the two machine-readable lines of 44 OCR-B characters at the 2.54 mm
// pitch near its foot, grey ink on a light page; and the ICAO 9303 check digits to test a reading with.
#pragma once

#include "tools/render/GlyphCells.h"
#include "tools/render/TextRender.h"

#include "CImage.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace td3_page {

constexpr const char* kOcrBFont = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
constexpr int kWidth = 1476, kHeight = 1039;
constexpr int kLineLeft = 60, kPitch = 30, kCellWidth = 22;
constexpr int kLineTops[2] = {850, 920};

// The first line has no letter O, which the MRZ-only road's alphabet lacks.
inline std::wstring line1() {
    return L"P<UTAHANSEN<<KARL<MIKAEL" + std::wstring(20, L'<');
}
// The specimen's second line; its check digits are valid.
inline std::wstring line2() {
    return L"L898902C36UTO7408122F1204159ZE184226B<<<<<10";
}

// Line k (from 0) of a ground-truth text file, without its line end and trailing blanks.
inline std::wstring truthLine(const std::filesystem::path& file, int k) {
    std::ifstream in(file);
    std::string s;
    for (int i = 0; i <= k; ++i)
        std::getline(in, s);
    while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return std::wstring(s.begin(), s.end());
}

// Check digit: digits their value, A..Z 10..35, '<' 0, weights 7, 3, 1, sum modulo 10.
inline wchar_t checkDigit(const std::wstring& s) {
    static const int weights[3] = {7, 3, 1};
    int sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        const int v = c >= L'0' && c <= L'9' ? c - L'0' : (c >= L'A' && c <= L'Z' ? c - L'A' + 10 : 0);
        sum += v * weights[i % 3];
    }
    return static_cast<wchar_t>(L'0' + sum % 10);
}

// The five check digits of a TD3 second line: document number, birth date, expiry, personal number and
// the composite one.
inline bool td3SecondLineValid(const std::wstring& l) {
    if (l.size() != 44)
        return false;
    const std::wstring composite = l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 22);
    return checkDigit(l.substr(0, 9)) == l[9] && checkDigit(l.substr(13, 6)) == l[19] &&
           checkDigit(l.substr(21, 6)) == l[27] && checkDigit(l.substr(28, 14)) == l[42] &&
           checkDigit(composite) == l[43];
}

// Draws the page (24-bit, 300 DPI), its printed lines only when asked for. Each character of the zone is
// raised or lowered by wave(x) of its cell's left edge x (nullptr for straight lines). False when the
// OCR-B font cannot be used.
inline bool render(CImage& page, bool printedLines = true, int (*wave)(int x) = nullptr) {
    CellFont font;
    if (!FitFontToCell(kOcrBFont, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<", kCellWidth, 30, 300, 300, font))
        return false;
    page = CImage(kWidth, kHeight, 8);
    page.Set(235);
    const wchar_t* printed[] = {L"PASSPORT UTOPIA", L"ERIKSSON", L"ANNA MARIA", L"UTOPIAN", L"12 AUG 74"};
    for (int k = 0; k < (printedLines ? 5 : 0); ++k)
        if (!DrawGlyphCells(font, 300, 300, printed[k], L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 480,
                            120 + 90 * k, kPitch, kCellWidth, page))
            return false;
    const std::wstring lines[2] = {line1(), line2()};
    for (int k = 0; k < 2; ++k) {
        if (!wave) {
            if (!DrawGlyphCells(font, 300, 300, lines[k].c_str(), L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                kLineLeft, kLineTops[k], kPitch, kCellWidth, page))
                return false;
            continue;
        }
        for (size_t i = 0; i < lines[k].size(); ++i) {
            const int x = kLineLeft + static_cast<int>(i) * kPitch;
            const wchar_t one[2] = {lines[k][i], 0};
            if (!DrawGlyphCells(font, 300, 300, one, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", x,
                                kLineTops[k] + wave(x), kPitch, kCellWidth, page))
                return false;
        }
    }
    page.DitherTo24Bit();
    page.SetDPI(300, 300);
    return true;
}

} // namespace td3_page
