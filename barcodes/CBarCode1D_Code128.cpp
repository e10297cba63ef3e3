// Code 128 decoding: start and stop found near the ends of the bar line, each symbol matched against the
// 107 patterns (with the half-module rule for ambiguous edges), up to eight alternative readings where a
// symbol is close to two values, and the one whose weighted sum meets the check value turned into text.
#include "CBarCode1D.h"
#include "barcodes/LinearMatch.h"
#include "barcodes/LinearSymbologyTables.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace quindle::linear_tables;

constexpr int kSetA = 0, kSetB = 1, kSetC = 2;
constexpr int kMaxAlternatives = 8;
constexpr float kAlternativeMargin = 0.05f; // a symbol this close to a second value gets both readings
constexpr float kCheckMargin = 0.45f;       // the check may be read as its second-best value
constexpr float kExactDistance = 0.07f;
constexpr float kMaxDistance = 0.8f;
constexpr int kShift = 98, kCodeC = 99, kCodeB = 100, kCodeA = 101;

struct Alternative {
    std::vector<int> values;
    long long sum;
};

struct Patterns128 {
    int widths[kCode128Values][6];
    constexpr Patterns128() : widths() {
        for (int v = 0; v < kCode128Values; ++v)
            for (int k = 0; k < 6; ++k)
                widths[v][k] = kCode128[v][k] - '0';
    }
};
constexpr Patterns128 kPatterns;

// The character a byte of the symbol stands for in the text: controls as their printable partner 64
// higher ('@' for NUL to '_' for US), DEL as '_'.
wchar_t shown(int byte) {
    if (byte < 32)
        return static_cast<wchar_t>(byte + 64);
    if (byte == 127)
        return L'_';
    return static_cast<wchar_t>(byte);
}

// The text of a value sequence read from the start code's set. Shift reads the next value in the other
// of sets A and B; FNC4 raises the next character by 128, and two in a row do so for every character up
// to the next pair.
CString text128(const std::vector<int>& values, int startSet) {
    CString text;
    int set = startSet;
    bool shift = false, extendOnce = false, extendLatch = false, lastWasFnc4 = false;
    for (int v : values) {
        const int cur = shift ? (set == kSetA ? kSetB : kSetA) : set;
        shift = false;
        const bool fnc4 = (cur == kSetA && v == kCodeA) || (cur == kSetB && v == kCodeB);
        if (cur == kSetC) {
            if (v < 100) {
                text += static_cast<wchar_t>(L'0' + v / 10);
                text += static_cast<wchar_t>(L'0' + v % 10);
            } else if (v == kCodeB) {
                set = kSetB;
            } else if (v == kCodeA) {
                set = kSetA;
            }
        } else if (v < 96) {
            int byte = cur == kSetA ? (v < 64 ? v + 32 : v - 64) : v + 32;
            if (extendOnce != extendLatch)
                byte += 128;
            extendOnce = false;
            text += shown(byte);
        } else if (fnc4) {
            if (lastWasFnc4 && extendOnce) {
                extendLatch = !extendLatch;
                extendOnce = false;
            } else {
                extendOnce = true;
            }
        } else if (v == kShift) {
            shift = true;
        } else if (v == kCodeC) {
            set = kSetC;
        } else if (v == kCodeB || v == kCodeA) {
            set = v == kCodeB ? kSetB : kSetA;
        }
        lastWasFnc4 = fnc4;
    }
    return text;
}

} // namespace

bool CBarCode1D::admitted128(int value) const {
    if (value >= 100 || (m_iCodeSet != kSetA && m_iCodeSet != kSetB))
        return true;
    const bool digit = value >= 16 && value <= 25;
    if (m_bDigitsOnly)
        return digit;
    if (m_bNoDigits)
        return !digit;
    return true;
}

int CBarCode1D::Match128Symbol(const float* w) {
    bool ambiguous[5];
    bool anyAmbiguous = false;
    for (int k = 0; k < 5; ++k) {
        ambiguous[k] =
            quindle::linear_match::fraction(w[k]) + quindle::linear_match::fraction(w[k + 1]) > 0.4f;
        anyAmbiguous |= ambiguous[k];
    }
    float best = 1e9f, second = 1e9f;
    int bestValue = -1, secondValue = -1;
    for (int v = 0; v < kCode128Values; ++v) {
        if (!admitted128(v))
            continue;
        const int* p = kPatterns.widths[v];
        float d = quindle::linear_match::plainDistance(w, p, 6);
        if (anyAmbiguous && d < kMaxDistance)
            d = quindle::linear_match::pairedDistance(w, p, 6, ambiguous);
        if (d < kExactDistance && !anyAmbiguous)
            return v;
        if (d < best) {
            second = best;
            secondValue = bestValue;
            best = d;
            bestValue = v;
        } else if (d < second) {
            second = d;
            secondValue = v;
        }
    }
    if (second - best < m_fMargin) {
        m_fMargin = second - best;
        m_iSecondValue = secondValue;
    }
    return best <= kMaxDistance ? bestValue : -1;
}

int CBarCode1D::Normalize128Symbol(int i) {
    const BAR_CODE_LINE& l = m_BarLine;
    if (i < 0 || i + 6 > l.count || l.colour.data[i] != 0)
        return -1;
    float sum = 0;
    for (int k = 0; k < 6; ++k)
        sum += l.widths.data[i + k];
    if (sum <= 0)
        return -1;
    float* w = l.normWidths.data + i;
    for (int k = 0; k < 6; ++k)
        w[k] = l.widths.data[i + k] * 11.0f / sum;
    return Match128Symbol(w);
}

bool CBarCode1D::Decode128() {
    if (!m_bCheckStartStop)
        return false;
    const int n = m_BarLine.count;
    m_Text.Empty();
    const int window = std::min(n / 4, 5);
    const auto match = [&](int i) {
        m_fMargin = 10000;
        m_iSecondValue = -1;
        return Normalize128Symbol(i);
    };
    const auto isStart = [](int v) { return v >= kCode128Start && v < kCode128Stop; };

    m_iCodeSet = -1;
    int start = -1, i = 0;
    for (; i < window && start < 0; ++i) {
        const int v = match(i);
        if (v < 0)
            continue;
        if (isStart(v))
            start = v;
        else if (isStart(m_iSecondValue))
            start = m_iSecondValue;
    }
    if (start < 0)
        return false;
    --i;
    m_iCodeSet = start - kCode128Start;

    int k = n - 7;
    bool stopFound = false;
    for (; k > n - window - 7; --k) {
        const int v = match(k);
        if (v == kCode128Stop || m_iSecondValue == kCode128Stop) {
            stopFound = true;
            break;
        }
    }
    const int body = k - (i + 6);
    if (!stopFound || body < 6 || body % 6 != 0)
        return false;
    m_Type = L"Code 128";
    const int m = body / 6 - 1;

    std::vector<Alternative> alternatives{{{}, start}};
    // Set when a symbol close to two values could not get both readings: the eight alternatives were
    // taken. A check met by one of them then proves little, as a misread meets it by chance.
    bool capped = false;
    for (int j = 0; j < m; ++j) {
        const int v = match(i + 6 + 6 * j);
        if (v < 0)
            return false;
        const int second = m_iSecondValue;
        for (Alternative& a : alternatives) {
            a.values.push_back(v);
            a.sum += static_cast<long long>(j + 1) * v;
        }
        if (m_fMargin < kAlternativeMargin && second >= 0) {
            const size_t count = alternatives.size();
            capped |= 2 * count > kMaxAlternatives;
            for (size_t a = 0; a < count && alternatives.size() < kMaxAlternatives; ++a) {
                Alternative copy = alternatives[a];
                copy.values.back() = second;
                copy.sum += static_cast<long long>(j + 1) * (second - v);
                alternatives.push_back(std::move(copy));
            }
        }
    }

    // The check symbol is matched against every value, whatever the digit preferences.
    const bool digitsOnly = m_bDigitsOnly, noDigits = m_bNoDigits;
    m_bDigitsOnly = m_bNoDigits = false;
    const int check = match(i + 6 + 6 * m);
    m_bDigitsOnly = digitsOnly;
    m_bNoDigits = noDigits;
    const Alternative* chosen = nullptr;
    for (const Alternative& a : alternatives)
        if (!chosen && a.sum % 103 == check)
            chosen = &a;
    if (!chosen && m_fMargin < kCheckMargin)
        for (const Alternative& a : alternatives)
            if (!chosen && a.sum % 103 == m_iSecondValue)
                chosen = &a;
    if (capped && chosen != &alternatives.front())
        chosen = nullptr;
    if (chosen || m_iChecksumStatus == 1) {
        Trace("O.K\n");
        m_iFlags = kBarcode1DRead;
        if (m_iChecksumStatus != 1)
            m_iQuality = 0;
    } else {
        Trace("Failed on CheckSum: %3d\n", check);
        m_iFlags = kBarcode1DCheckFailed;
        m_iQuality = -1;
    }
    if (!chosen)
        chosen = &alternatives.front();
    m_Text = text128(chosen->values, m_iCodeSet);
    return true;
}
