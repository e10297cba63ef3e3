// Code 39 decoding: characters of nine elements, three of them wide, between '*' start and stop, with
// the optional modulo-43 check character.
#include "CBarCode1D.h"
#include "barcodes/LinearSymbologyTables.h"

#include "Trace.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace quindle::linear_tables;

constexpr int kElements = 9;
constexpr int kStride = 10; // nine elements and the gap between characters

// The value of a character in the modulo-43 check, -1 for one without.
int checkValue(wchar_t c) {
    const char* at = c > 0 && c < 128 ? std::strchr(kCode39ValueOrder, static_cast<char>(c)) : nullptr;
    return at && *at ? static_cast<int>(at - kCode39ValueOrder) : -1;
}

bool isDigitRow(int row) {
    return row < 10;
}

} // namespace

int CBarCode1D::Match39Pattern(const int* pattern) const {
    for (int row = 0; row < kCode39Chars; ++row) {
        const bool star = kCode39Symbols[row] == '*';
        if (m_bDigitsOnly && !isDigitRow(row) && !star)
            continue;
        if (m_bNoDigits && isDigitRow(row))
            continue;
        bool equal = true;
        for (int k = 0; k < kElements && equal; ++k)
            equal = pattern[k] == width(kCode39[row][k]);
        if (equal)
            return row;
    }
    return -1;
}

int CBarCode1D::Read39Symbol(int i) {
    BAR_CODE_LINE& l = m_BarLine;
    if (i < 0 || i + kElements > l.count || l.colour.data[i] != 0)
        return -1;
    float barFactor = m_fNarrowDark, spaceFactor = m_fNarrowLight;
    if (barFactor <= 0 || spaceFactor <= 0 ||
        std::max(barFactor, spaceFactor) / std::min(barFactor, spaceFactor) < 1.5f)
        barFactor = spaceFactor = 1.0f;
    const float* raw = l.widths.data + i;
    float norm[kElements];
    for (int k = 0; k < kElements; ++k)
        norm[k] = raw[k] / (l.colour.data[i + k] ? spaceFactor : barFactor);

    // Rank by raw width; the fourth may trade places with the third when they are close and its
    // normalised width is the larger.
    int order[kElements];
    for (int k = 0; k < kElements; ++k)
        order[k] = k;
    std::stable_sort(order, order + kElements, [&](int a, int b) { return raw[a] > raw[b]; });
    if (raw[order[3]] + 0.1f > raw[order[2]] && norm[order[3]] > norm[order[2]])
        std::swap(order[2], order[3]);
    const float threshold = raw[order[2]];
    const float smallest = raw[order[kElements - 1]];
    int* pattern = l.pattern.data + i;
    for (int k = 0; k < kElements; ++k)
        pattern[k] = 1;
    for (int r = 0; r < 3; ++r)
        pattern[order[r]] = 2;
    if (i + kElements < l.count)
        l.pattern.data[i + kElements] = 1;
    if (smallest <= 0)
        return -1;
    const float ratio = threshold / smallest;
    // Narrow elements under 2.8 px of the print (of the caller's image, also in a widened second read)
    // are measured with their blur, which brings wide and narrow closer.
    if (!(ratio >= 1.5f || (ratio >= 1.3f && smallest / m_fWidening < 2.8f)))
        return -1;
    const int row = Match39Pattern(pattern);
    return row < 0 ? -1 : kCode39Symbols[row];
}

bool CBarCode1D::Decode39() {
    const int n = m_BarLine.count;
    m_Text.Empty();
    const int window = std::min(n / 4, 10);
    int start = -1;
    for (int i = 0; i < window && start < 0; ++i) {
        const int c = Read39Symbol(i);
        if (c < 0 || (m_bCheckStartStop && c != '*'))
            continue;
        start = i;
        if (!m_bCheckStartStop)
            m_Text += static_cast<wchar_t>(c);
    }
    if (start < 0)
        return false;
    const int first = m_Text.GetLength();
    bool stopped = false;
    for (int i = start + kStride; i + kElements <= n; i += kStride) {
        const int c = Read39Symbol(i);
        if (c < 0) {
            if (m_bCheckStartStop)
                return false;
            break;
        }
        if (c == '*') {
            if (m_bCheckStartStop && !QuietZonesAround(start, i + kElements - 1))
                return false;
            if (!m_bCheckStartStop)
                m_Text += L'*';
            stopped = true;
            break;
        }
        m_Text += static_cast<wchar_t>(c);
    }
    if (m_bCheckStartStop && !stopped)
        return false;
    if (m_Text.GetLength() == first)
        return false;

    if (m_iChecksumStatus == 0) {
        // The check character is the last one before the stop; the characters before it add up to it.
        int last = m_Text.GetLength() - 1;
        if (stopped && !m_bCheckStartStop)
            --last;
        int sum = 0;
        for (int k = 0; k < last; ++k)
            sum += std::max(checkValue(m_Text[k]), 0);
        if (last < 0 || checkValue(m_Text[last]) != sum % 43) {
            m_Type = L"Code39";
            m_iFlags = kBarcode1DCheckFailed;
            m_iQuality = -1;
            return true;
        }
        m_iQuality = 1;
    }
    Trace(L"Code39 Results = %s  : O.K\n", m_Text.GetString());
    m_Type = L"Code 39";
    m_iFlags = kBarcode1DRead;
    return true;
}
