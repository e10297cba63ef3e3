// Codabar decoding: characters of seven elements matched at nine and at ten modules, between start and
// stop characters A to D (read as a to d; the stop written as t, n, * or e).
#include "CBarCode1D.h"
#include "barcodes/LinearSymbologyTables.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace quindle::linear_tables;

constexpr int kElements = 7;
constexpr int kStride = 8; // seven elements and the gap

bool isStartStop(int c) {
    return c >= 'a' && c <= 'd';
}

wchar_t stopWritten(int c) {
    static constexpr wchar_t kStops[4] = {L't', L'n', L'*', L'e'};
    return kStops[c - 'a'];
}

} // namespace

int CBarCode1D::MatchCodabarSymbol(const float* w, float total) const {
    if (total <= 0)
        return -1;
    float best = 1e9f;
    int bestChar = -1;
    for (int c = 0; c < kCodabarChars; ++c) {
        float dev9 = 0, dev10 = 0;
        for (int k = 0; k < kElements; ++k) {
            const float p = float(width(kCodabar[c][k]));
            dev9 = std::max(dev9, std::fabs(w[k] * 9.0f / total - p));
            dev10 = std::max(dev10, std::fabs(w[k] * 10.0f / total - p));
        }
        if (dev9 < 0.07f || dev10 < 0.07f)
            return kCodabarSymbols[c];
        const float d = std::min(dev9, dev10);
        if (d < best) {
            best = d;
            bestChar = kCodabarSymbols[c];
        }
    }
    if (best <= 0.8f)
        return bestChar;
    // Narrow elements that alias to one or two pixels, or wide ones three narrow wide, leave the nine-
    // and ten-module fits: each element is classed against this symbol's own narrow and wide elements of
    // its colour (the midpoint of the two), and the classes must spell a character.
    if (m_fWideDark <= 0 || m_fWideLight <= 0)
        return -1;
    int pattern[kElements];
    for (int k = 0; k < kElements; ++k) {
        const bool bar = k % 2 == 0;
        const float threshold = bar ? (m_fNarrowDark + m_fWideDark) / 2 : (m_fNarrowLight + m_fWideLight) / 2;
        pattern[k] = w[k] >= threshold ? 2 : 1;
    }
    for (int c = 0; c < kCodabarChars; ++c) {
        bool same = true;
        for (int k = 0; k < kElements && same; ++k)
            same = pattern[k] == width(kCodabar[c][k]);
        if (same)
            return kCodabarSymbols[c];
    }
    return -1;
}

bool CBarCode1D::DecodeCodabar() {
    const BAR_CODE_LINE& l = m_BarLine;
    const int n = l.count;
    m_Text.Empty();
    const int window = std::min(n / 4, 10);
    const auto symbolAt = [&](int i) {
        if (i < 0 || i + kElements > n)
            return -1;
        float total = 0;
        for (int k = 0; k < kElements; ++k)
            total += l.widths.data[i + k];
        return MatchCodabarSymbol(l.widths.data + i, total);
    };
    int start = -1, startChar = -1;
    for (int i = 0; i < window && start < 0; ++i)
        if ((startChar = symbolAt(i)) >= 0)
            start = i;
    int stop = -1, stopChar = -1;
    for (int j = 0; j < window && stop < 0; ++j)
        if ((stopChar = symbolAt(n - 7 - j)) >= 0)
            stop = j;
    if (start < 0 || stop < 0 || !isStartStop(startChar) || !isStartStop(stopChar))
        return false;
    const int span = n - stop - start + 1;
    const int count = span / kStride;
    if (count < 3 || span % kStride != 0 || !QuietZonesAround(start, n - 1 - stop))
        return false;
    m_Text += static_cast<wchar_t>(startChar);
    m_Type = L"Codabar";
    for (int c = 1; c <= count - 2; ++c) {
        const int ch = symbolAt(start + kStride * c);
        if (ch < 0) {
            m_iFlags = kBarcode1DNotRead;
            return true;
        }
        m_Text += static_cast<wchar_t>(ch);
    }
    m_Text += stopWritten(stopChar);
    Trace(L"CodeCodabar Results = %s  :  ", m_Text.GetString());
    m_iFlags = kBarcode1DRead;
    return true;
}
