// EAN-13 and UPC-A decoding: guards at their places, each digit matched in both parities (the left half)
// with a tree of the close second readings, and the tree resolved depth first into the reading whose
// first digit (from the left half's parity) makes the check sum.
#include "CBarCode1D.h"
#include "barcodes/CCodeTree.h"
#include "barcodes/LinearMatch.h"
#include "barcodes/LinearSymbologyTables.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using namespace quindle::linear_tables;

constexpr int kDigits = 12; // coded digits; the first is implied by the left half's parity
// Bounds on the width of a guard element divided by the narrow width measured for its own colour.
constexpr float kGuardLow = 0.6667f, kGuardHigh = 1.5f;
constexpr float kSecondMargin = 0.15f; // a digit this close to a second reading keeps both
constexpr float kMaxDistance = 0.8f;
// A reading verified by its check digit holds only when it differs from the best reading of every digit
// in at most this many digits: the check finds every single wrong digit, but two wrong digits cancel in
// one of ten cases, and a blurred or narrow print offers second readings in many digits.
constexpr int kMaxSecondReadings = 1;

// For e of zero or less the loop does not run and the result is 1, which CheckEANParity needs at
// its last digit (k = 5).
int power10(int e) {
    int p = 1;
    while (e-- > 0)
        p *= 10;
    return p;
}

} // namespace

CCodeTree::CCodeTree() {
    try {
        m_nodes.resize(kPoolSize);
    } catch (const std::bad_alloc& e) {
        Trace("[ERROR] CCodeTree allocation error - %s\n", e.what());
        throw Barcode1DAllocationT();
    }
    Clear();
}

// Only the indices are reset. Old nodes keep their contents, because take() overwrites a node in
// full when it hands it out, so one pool serves all start positions.
void CCodeTree::Clear() {
    m_used = 0;
    m_root = -1;
    m_current = -1;
}

// Takes the next free node and hangs it under parent as the first son, or as the second if the
// first is taken. A negative parent makes the node the root. The new node becomes the current one;
// with both sons taken or the pool used up, the result is -1 and the tree is unchanged.
int CCodeTree::take(int parent, int digit, int parity, int sum, float distance, const char* caller) {
    if (parent >= 0 && m_nodes[parent].first >= 0 && m_nodes[parent].second >= 0) {
        Trace("CCodeTree::%s error - level = curlevel and there is no available son\n", caller);
        return -1;
    }
    if (m_used >= kPoolSize)
        return -1;
    const int node = m_used++;
    m_nodes[node] = Node{-1, -1, digit, parity, sum, distance};
    if (parent < 0)
        m_root = node;
    else if (m_nodes[parent].first < 0)
        m_nodes[parent].first = node;
    else
        m_nodes[parent].second = node;
    m_current = node;
    return node;
}

int CCodeTree::Add(int parent, int digit, int parity, int sum, float distance) {
    return take(parent, digit, parity, sum, distance, "Add");
}

int CCodeTree::AddCur(int digit, int parity, int sum, float distance) {
    return take(m_current, digit, parity, sum, distance, "AddCur");
}

// The parity is kept as a decimal number with one digit, 0 or 1, per left-half digit, and must
// stay a prefix of some entry of kEanParity. With 0, 0, 1 read by k = 2, next is 1 and the divisor
// 1000, so the pattern 001011, held as 1011, still fits. Right-half digits (k > 5) carry no parity
// and pass.
bool CBarCode1D::CheckEANParity(int bit, int& parity, int k, bool commit) {
    if (k > 5)
        return true;
    const int next = parity * 10 + bit;
    const int divisor = power10(5 - k);
    for (int pattern : kEanParity) {
        if (next == pattern / divisor) {
            if (commit)
                parity = next;
            return true;
        }
    }
    return false;
}

// Returns the closest digit, or -1, and leaves the runner-up in m_iSecondValue, m_iSecondParity
// and m_fMargin. These hold for the latest successful match only, so callers must check the result
// before reading them.
int CBarCode1D::MatchEANDigit(const float* w, int& parity, int k) {
    bool ambiguous[3];
    bool anyAmbiguous = false;
    // Marks neighbouring elements that both lie near a half module, such as 1.5 and 2.5, where
    // rounding each one alone could go either way.
    for (int j = 0; j < 3; ++j) {
        ambiguous[j] = std::fabs(quindle::linear_match::fraction(w[j]) - 0.5f) <= 0.125f &&
                       std::fabs(quindle::linear_match::fraction(w[j + 1]) - 0.5f) <= 0.125f;
        anyAmbiguous |= ambiguous[j];
    }
    const auto distance = [&](const int* p) {
        float d = quindle::linear_match::plainDistance(w, p, 4);
        if (anyAmbiguous && d < kMaxDistance)
            d = quindle::linear_match::pairedDistance(w, p, 4, ambiguous);
        return d;
    };
    float best = 1e9f, second = 1e9f;
    int bestDigit = -1, bestBit = 0, secondDigit = -1, secondBit = 0;
    const auto offer = [&](float d, int digit, int bit) {
        // The parity test runs on a copy without commit, so trying a candidate never changes the
        // caller's parity.
        int probe = parity;
        if (d >= best || !CheckEANParity(bit, probe, k, false))
            return;
        second = best;
        secondDigit = bestDigit;
        secondBit = bestBit;
        best = d;
        bestDigit = digit;
        bestBit = bit;
    };
    for (int d = 0; d < 10; ++d) {
        int l[4], g[4];
        for (int j = 0; j < 4; ++j) {
            l[j] = width(kEan[d][j]);
            // The other parity has the same widths in reverse order: digit 0 is 3 2 1 1 in one and
            // 1 1 2 3 in the other.
            g[j] = width(kEan[d][3 - j]);
        }
        offer(distance(l), d, 0);
        if (k < 6)
            offer(distance(g), d, 1);
    }
    m_iSecondParity = parity;
    if (best > kMaxDistance || bestDigit < 0)
        return -1;
    // The runner-up needs the prefix from before this digit, since the commit below appends the
    // winner's bit to parity.
    const int before = parity;
    if (k < 6)
        CheckEANParity(bestBit, parity, k, true);
    m_fMargin = second - best;
    if (m_fMargin < kSecondMargin && k < 6)
        m_iSecondParity = before * 10 + secondBit;
    m_iSecondValue = secondDigit;
    return bestDigit;
}

// Adds digit k below every node at depth k - 1, walking down from node at depth level. It succeeds
// if at least one branch takes the digit; a branch that takes none stays short and never reaches a
// leaf in ResolveEANTree.
bool CBarCode1D::AddEANDigit(CCodeTree& tree, const float* w, int k, int level, int node) {
    if (k == 0) {
        int parity = 0;
        const int digit = MatchEANDigit(w, parity, 0);
        return digit >= 0 && tree.Add(-1, digit, parity, 3 * digit, 0) >= 0;
    }
    if (node < 0)
        return false;
    if (level + 1 < k) {
        // Both calls are made before the results are joined; a direct || would skip the second
        // branch whenever the first succeeds.
        const bool a = AddEANDigit(tree, w, k, level + 1, tree.FirstSon(node));
        const bool b = AddEANDigit(tree, w, k, level + 1, tree.SecondSon(node));
        return a || b;
    }
    const CCodeTree::Node parent = tree.at(node);
    int parity = parent.parity;
    const int digit = MatchEANDigit(w, parity, k);
    if (digit < 0)
        return false;
    // The sons sit at depth level + 1, so weights run 3, 1, 3, 1 from the root to the last digit,
    // which gets 1.
    const int weight = level % 2 == 0 ? 1 : 3;
    const float margin = m_fMargin;
    const int second = m_iSecondValue, secondParity = m_iSecondParity;
    tree.Add(node, digit, parity, weight * digit + parent.sum, 0);
    if (margin < kSecondMargin && second >= 0) {
        // Add moved the current node to the new son. Without this step the second reading would
        // hang below the first instead of beside it. Adding the closest reading first also
        // matters, as ResolveEANTree counts each second son as a departure from the best reading.
        tree.setCurrent(node);
        tree.AddCur(second, secondParity, weight * second + parent.sum, margin);
    }
    return true;
}

void CBarCode1D::ResolveEANTree(CCodeTree& tree, int node, int depth, int seconds) {
    // The walk ends at the first leaf that settles the reading: a verified one, or a parity of no digit.
    if (node < 0 || m_iFlags == kBarcode1DRead || m_iFlags == -kBarcode1DNotRead)
        return;
    const CCodeTree::Node& n = tree.at(node);
    // Position 0 is kept for the implied first digit. Going back to another branch simply
    // overwrites the digits of the previous one.
    m_Text.SetAt(depth + 1, static_cast<wchar_t>(L'0' + n.digit));
    if (depth == kDigits - 1) {
        int first = -1;
        for (int d = 0; d < 10 && first < 0; ++d)
            if (kEanParity[d] == n.parity)
                first = d;
        if (first < 0) {
            m_iFlags = -kBarcode1DNotRead;
            return;
        }
        if (first == 0) {
            m_Type = L"UPC-A";
            m_Text.SetAt(0, L' ');
        } else {
            m_Type = L"EAN13";
            m_Text.SetAt(0, static_cast<wchar_t>(L'0' + first));
        }
        // For 1234567890128 the weighted sum of the coded digits is 99, and the first digit 1
        // makes it 100, which passes. A leaf that fails does not stop the walk, so a later one can
        // still verify.
        if ((first + n.sum) % 10 == 0 && seconds <= kMaxSecondReadings) {
            Trace(L"CodeEAN13 Results = %s\n", m_Text.GetString());
            m_iFlags = kBarcode1DRead;
            m_iQuality = 1;
        } else {
            m_iFlags = kBarcode1DCheckFailed;
            m_iQuality = -1;
        }
        return;
    }
    ResolveEANTree(tree, n.first, depth + 1, seconds);
    ResolveEANTree(tree, n.second, depth + 1, seconds + 1);
}

bool CBarCode1D::DecodeEAN13() {
    const BAR_CODE_LINE& l = m_BarLine;
    const int n = l.count;
    // A symbol has 59 elements: 3 + 24 + 5 + 24 + 3 for the guards and the two halves of six
    // digits with four elements each.
    if (n < 59 || m_fNarrowDark <= 0 || m_fNarrowLight <= 0)
        return false;
    const int window = std::min(n / 4, 5);
    CCodeTree tree;
    const auto module = [&](int k) { return l.colour.data[k] ? m_fNarrowLight : m_fNarrowDark; };
    const auto guardOk = [&](int from, int count) {
        for (int k = from; k < from + count; ++k) {
            const float r = l.widths.data[k] / module(k);
            if (r < kGuardLow || r > kGuardHigh)
                return false;
        }
        return true;
    };
    for (int p = 0; p < window && p + 58 < n; ++p) {
        m_Text.Empty();
        tree.Clear();
        // The outer guards must start on a dark element and the centre guard on a light one.
        if (l.colour.data[p] != 0 || l.colour.data[p + 56] != 0 || l.colour.data[p + 27] != 1)
            continue;
        if (!guardOk(p, 3) || !guardOk(p + 27, 5) || !guardOk(p + 56, 3) || !QuietZonesAround(p, p + 58))
            continue;
        float normalised[kDigits][4];
        bool fits = true;
        for (int k = 0; k < 6 && fits; ++k) {
            const int at[2] = {p + 3 + 4 * k, p + 32 + 4 * k};
            float pairSum = 0;
            for (int start : at)
                for (int j = 0; j < 4; ++j)
                    pairSum += l.widths.data[start + j];
            // Compares the expected width of two digits, 14 mean modules, with the measured one.
            // Narrow widths of 3.2 and 2.8 expect 42 pixels, so sums from about 28 to 63 pass; a
            // sum of zero gives 0 and is refused.
            const float r = pairSum > 0 ? (m_fNarrowDark + m_fNarrowLight) * 7.0f / pairSum : 0.0f;
            if (r < 0.6666667f || r > 1.5f) {
                fits = false;
                break;
            }
            for (int half = 0; half < 2; ++half) {
                float sum = 0;
                for (int j = 0; j < 4; ++j)
                    sum += l.widths.data[at[half] + j];
                // Each digit is scaled to seven modules by its own width: 9 6 3 3 pixels become 3
                // 2 1 1.
                for (int j = 0; j < 4; ++j)
                    normalised[k + 6 * half][j] = l.widths.data[at[half] + j] * 7.0f / sum;
            }
        }
        if (!fits)
            continue;
        // SetAt replaces existing characters only, so the text needs its full length before the
        // tree is walked.
        m_Text = CString(L' ', 14);
        bool added = true;
        for (int k = 0; k < kDigits && added; ++k)
            added = AddEANDigit(tree, normalised[k], k, 0, tree.root());
        if (!added)
            continue;
        m_Type = L"EAN13";
        const int flags = m_iFlags;
        // A leftover kBarcode1DRead would end the walk at the root, so the flags start from zero.
        // The negative flag serves only to stop the walk and is turned positive afterwards.
        m_iFlags = 0;
        ResolveEANTree(tree, tree.root(), 0);
        if (m_iFlags == -kBarcode1DNotRead)
            m_iFlags = kBarcode1DNotRead;
        else if (m_iFlags == 0)
            m_iFlags = flags;
        // The search ends at the first position where all twelve digits matched, even if the check
        // failed; m_iFlags tells the outcomes apart.
        return true;
    }
    return false;
}
