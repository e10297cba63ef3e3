// Interleaved 2 of 5 decoding: a start of four narrow elements, digit pairs of five bars and five
// interleaved spaces with two wide of each, and the wide-narrow-narrow stop.
#include "CBarCode1D.h"
#include "barcodes/LinearSymbologyTables.h"

#include "Trace.h"

#include <algorithm>

namespace {

using namespace quindle::linear_tables;

constexpr float kNarrowLow = 0.666f, kNarrowHigh = 1.45f; // narrow elements in module widths
constexpr int kStopResult = -5;
// More digits than this decoded before a pair fails end the search.
constexpr int kMaxDigitsBeforeFailure = 4;
// Fewest digits a reading holds. The symbology carries no check of its own and a start, one pair and a
// stop (17 elements of two widths) turn up inside the bars of any symbol; applications of Interleaved
// 2 of 5 fix their lengths at six digits and more (ITF-14 and its six-digit add-on among them).
constexpr int kMinDigits = 6;

// The narrowest wide element of a digit measures at least this many times its widest narrow one: wide
// elements are two to three narrow ones, and blur brings 2 : 1 down to about 1.7.
constexpr float kMinWideToNarrow = 1.25f;

// Marks the two widest of five widths wide (2), the others narrow (1); false when the five do not fall in
// two wide and three narrow ones (every choice of two of five is a digit, so a run of elements of any
// other symbol would otherwise spell one).
bool widestTwo(const float* w, int* pattern) {
    float sorted[5];
    std::copy(w, w + 5, sorted);
    std::sort(sorted, sorted + 5);
    const float second = sorted[3];
    for (int k = 0; k < 5; ++k)
        pattern[k] = w[k] >= second ? 2 : 1;
    return second >= kMinWideToNarrow * sorted[2];
}

} // namespace

float CBarCode1D::pairsWideBar(int stop) const {
    const BAR_CODE_LINE& l = m_BarLine;
    double sum = 0;
    int n = 0;
    for (int q = 1; q <= m_Text.GetLength() / 2; ++q) {
        const int start = stop - 10 * q;
        if (start < 0)
            break;
        float bars[5];
        for (int k = 0; k < 5; ++k)
            bars[k] = l.widths.data[start + 2 * k];
        std::sort(bars, bars + 5);
        sum += bars[3] + bars[4];
        n += 2;
    }
    return n ? static_cast<float>(sum / n) : 0.0f;
}

int CBarCode1D::Match2of5Pair(const int* bars, const int* spaces) const {
    int barDigit = -1, spaceDigit = -1;
    for (int d = 0; d < 10; ++d) {
        bool barMatch = true, spaceMatch = true;
        for (int k = 0; k < 5; ++k) {
            barMatch &= bars[k] == width(k2of5[d][k]);
            spaceMatch &= spaces[k] == width(k2of5[d][k]);
        }
        if (barMatch && barDigit < 0)
            barDigit = d;
        if (spaceMatch && spaceDigit < 0)
            spaceDigit = d;
    }
    return barDigit >= 0 && spaceDigit >= 0 ? barDigit + 256 * spaceDigit : -1;
}

int CBarCode1D::Read2of5Pair(int i) {
    const BAR_CODE_LINE& l = m_BarLine;
    const int n = l.count;
    if (i < 0 || i + 3 > n || l.colour.data[i] != 0)
        return -1;
    if (i + 10 < n) {
        float bars[5], spaces[5];
        for (int k = 0; k < 5; ++k) {
            bars[k] = l.widths.data[i + 2 * k];
            spaces[k] = l.widths.data[i + 2 * k + 1];
        }
        int barPattern[5], spacePattern[5];
        if (!widestTwo(bars, barPattern) || !widestTwo(spaces, spacePattern))
            return -1;
        return Match2of5Pair(barPattern, spacePattern);
    }
    const float w0 = l.widths.data[i] / m_fNarrowDark;
    const float w1 = l.widths.data[i + 1] / m_fNarrowLight;
    const float w2 = l.widths.data[i + 2] / m_fNarrowDark;
    // The stop's first bar is wide when it lies nearer this symbol's own wide bars (those of the pairs
    // read before it) than its narrow ones: the standard lets wide bars be 2 to 3 narrow ones, and blur
    // brings a print's 2 : 1 down to 1.7. Without a pair read, 1.7 narrow bars (1.45 after 11 digits).
    const float wideRatio = pairsWideBar(i) / m_fNarrowDark;
    const bool wideBar =
        wideRatio > 0 ? w0 > (1 + wideRatio) / 2 : w0 > 1.7f || (w0 > 1.45f && m_Text.GetLength() >= 11);
    if (wideBar && w0 < 6.0f && w1 > 0.6667f && w1 < 1.5f && w2 > 0.6667f && w2 < 1.5f)
        return kStopResult;
    return -1;
}

bool CBarCode1D::Decode2of5() {
    const BAR_CODE_LINE& l = m_BarLine;
    const int n = l.count;
    if (!m_bCheckStartStop || n < 17 || m_fNarrowDark <= 0 || m_fNarrowLight <= 0)
        return false;
    const int window = std::min(n / 4, 5);
    const auto narrow = [&](int k) {
        const float module = l.colour.data[k] ? m_fNarrowLight : m_fNarrowDark;
        const float r = l.widths.data[k] / module;
        return r > kNarrowLow && r < kNarrowHigh;
    };
    int decoded = 0;
    for (int p = 0; p < window;) {
        if (l.colour.data[p] != 0 || !(narrow(p) && narrow(p + 1) && narrow(p + 2) && narrow(p + 3))) {
            ++p;
            continue;
        }
        m_Text.Empty();
        for (int i = p + 4;; i += 10) {
            const int pair = Read2of5Pair(i);
            if (pair == kStopResult && (m_Text.GetLength() < kMinDigits || !QuietZonesAround(p, i + 2)))
                break;
            if (pair == kStopResult) {
                Trace(L"Code2of5 Results = %s  : O.K\n", m_Text.GetString());
                m_Type = L"Code 2of5";
                m_iFlags = kBarcode1DRead;
                return true;
            }
            if (pair < 0)
                break;
            m_Text += static_cast<wchar_t>(L'0' + (pair & 255));
            m_Text += static_cast<wchar_t>(L'0' + (pair >> 8));
            decoded += 2;
        }
        if (decoded > kMaxDigitsBeforeFailure)
            return false;
        p += 4;
    }
    return false;
}
