// Bar lines drawn in modules for the decoder tests: the element widths of Code 128 values, Interleaved
// 2 of 5 digits, Code 39 and Codabar texts and EAN-13 numbers, laid into a reader's bar line at a module
// width in pixels with every bar widened and every space narrowed by a spread (or the reverse).
#pragma once

#include "CBarCode1D.h"
#include "barcodes/LinearSymbologyTables.h"

#include <cstring>
#include <string>
#include <vector>

namespace bar_lines {

using Modules = std::vector<float>;

inline void append(Modules& m, const char* widths) {
    for (const char* c = widths; *c; ++c)
        m.push_back(float(*c - '0'));
}

// Start value, data values and the check (the weighted sum unless check >= 0), then the stop.
inline Modules code128(const std::vector<int>& values, int check = -1) {
    Modules m;
    long long sum = values.front();
    for (size_t i = 0; i < values.size(); ++i) {
        append(m, quindle::linear_tables::kCode128[values[i]]);
        if (i > 0)
            sum += static_cast<long long>(i) * values[i];
    }
    append(m, quindle::linear_tables::kCode128[check >= 0 ? check : int(sum % 103)]);
    append(m, "2331112");
    return m;
}

inline int code128Check(const std::vector<int>& values) {
    long long sum = values.front();
    for (size_t i = 1; i < values.size(); ++i)
        sum += static_cast<long long>(i) * values[i];
    return int(sum % 103);
}

inline Modules itf(const std::string& digits) {
    Modules m;
    append(m, "1111");
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const char* a = quindle::linear_tables::k2of5[digits[i] - '0'];
        const char* b = quindle::linear_tables::k2of5[digits[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            m.push_back(float(a[k] - '0'));
            m.push_back(float(b[k] - '0'));
        }
    }
    append(m, "211");
    return m;
}

inline Modules code39(const std::string& text) {
    Modules m;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* at = std::strchr(quindle::linear_tables::kCode39Symbols, text[i]);
        append(m, quindle::linear_tables::kCode39[at - quindle::linear_tables::kCode39Symbols]);
        if (i + 1 < text.size())
            m.push_back(1);
    }
    return m;
}

inline Modules codabar(const std::string& text) {
    Modules m;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* at = std::strchr(quindle::linear_tables::kCodabarSymbols, text[i]);
        append(m, quindle::linear_tables::kCodabar[at - quindle::linear_tables::kCodabarSymbols]);
        if (i + 1 < text.size())
            m.push_back(1);
    }
    return m;
}

// The 13 digits of an EAN-13 number (UPC-A with a leading 0), check digit included.
inline Modules ean13(const std::string& digits) {
    Modules m;
    append(m, "111");
    const int parity = quindle::linear_tables::kEanParity[digits[0] - '0'];
    for (int k = 0; k < 6; ++k) {
        const char* l = quindle::linear_tables::kEan[digits[1 + k] - '0'];
        int divisor = 1;
        for (int i = 0; i < 5 - k; ++i)
            divisor *= 10;
        const bool even = (parity / divisor) % 10 == 1;
        for (int j = 0; j < 4; ++j)
            m.push_back(float(l[even ? 3 - j : j] - '0'));
    }
    append(m, "11111");
    for (int k = 0; k < 6; ++k)
        append(m, quindle::linear_tables::kEan[digits[7 + k] - '0']);
    append(m, "111");
    return m;
}

inline Modules reversed(Modules m) {
    return Modules(m.rbegin(), m.rend());
}

// Lays the modules into the reader's bar line, dark first, at modulePx per module, bars spread wider by
// spread pixels and spaces narrower (a negative spread the other way), and gives the reader the module
// widths of a clean measurement: one module of each colour, and the mean wide element (1.5 modules and
// more) of each.
inline void load(CBarCode1D& reader, const Modules& m, float modulePx, float spread) {
    BAR_CODE_LINE& l = reader.m_BarLine;
    l.Init(static_cast<int>(m.size()));
    for (size_t i = 0; i < m.size(); ++i) {
        const bool dark = i % 2 == 0;
        l.widths.data[i] = m[i] * modulePx + (dark ? spread : -spread);
        l.colour.data[i] = dark ? 0 : 1;
    }
    l.count = static_cast<int>(m.size());
    reader.m_fNarrowDark = modulePx + spread;
    reader.m_fNarrowLight = modulePx - spread;
    float wide[2] = {0, 0};
    int wideCount[2] = {0, 0};
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] >= 1.5f) {
            wide[i % 2] += l.widths.data[i];
            ++wideCount[i % 2];
        }
    reader.m_fWideDark = wideCount[0] ? wide[0] / float(wideCount[0]) : 0.0f;
    reader.m_fWideLight = wideCount[1] ? wide[1] / float(wideCount[1]) : 0.0f;
}

// The modules with every wide element (2 modules) drawn `ratio` narrow ones wide.
inline Modules wideAs(Modules m, float ratio) {
    for (float& v : m)
        if (v == 2)
            v = ratio;
    return m;
}

// The modules with the wide elements (2 modules) `ratio` narrow ones wide, and every element drawn
// alternately narrower and wider by `alias` modules: a two-width symbol whose elements fall on whole
// pixels of a module of one and a half (narrow elements of one or two pixels, wide ones of four or five).
inline Modules aliased(Modules m, float alias, float ratio) {
    bool wider = false;
    for (float& v : m) {
        v = (v == 2 ? ratio : v) + (wider ? alias : -alias);
        wider = !wider;
    }
    return m;
}

} // namespace bar_lines
