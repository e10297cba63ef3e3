// Fuzzy matching of two wide strings: every character of the first lists the equal characters of the
// second within 10 places of its own position; an exhaustive search with early stops picks the most
// pairs in order. Strings longer than 30 characters first lose candidates that no diagonal neighbour
// supports and are cut at their longest run of certain pairs, so the search only meets short pieces.
#include "correction/CWString.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// How far (in places) a pairing may stray from the diagonal.
constexpr int kWindow = 10;
// Longer strings are pruned and cut at their anchor before the search.
constexpr int kSplitLength = 30;
constexpr int kMinAnchor = 4;

// One row of the work table: one character of the first string.
struct MatchTab {
    int choice = 0;             // index of the candidate under trial
    int matched = -1;           // its position in the second string, -1 for none
    int count = 0;              // entries in the candidate list, the closing -1 included
    int rest = 0;               // rows from this one to the end with at least one real candidate
    int bound = 0;              // largest entry of bounds
    std::vector<int> positions; // candidate positions, increasing, closed by -1
    std::vector<int> bounds;    // per candidate, an upper bound of the pairs obtainable from this row on

    int real() const { return count - 1; }
};

// The work table and the lengths of the strings under work: one global set, so the matcher is not
// re-entrant (its own calls on the pieces of a cut string follow one another after the table is emptied).
std::vector<MatchTab> g_matchTab;
int g_la = 0, g_lb = 0;

void emptyTable() {
    g_matchTab.clear();
}

// Rows i - d and i + d (d = 1, 2) hold a candidate on the same diagonal as p.
bool supported(int i, int p) {
    for (int d = 1; d <= 2; ++d) {
        if (i - d >= 0)
            for (int q : g_matchTab[i - d].positions)
                if (q >= 0 && p - q == d)
                    return true;
        if (i + d < g_la)
            for (int q : g_matchTab[i + d].positions)
                if (q >= 0 && q - p == d)
                    return true;
    }
    return false;
}

void pruneIsolated() {
    for (int i = 0; i < g_la; ++i) {
        MatchTab& row = g_matchTab[i];
        for (size_t k = 0; row.positions[k] != -1;) {
            if (supported(i, row.positions[k])) {
                ++k;
                continue;
            }
            row.positions.erase(row.positions.begin() + static_cast<std::ptrdiff_t>(k));
            --row.count;
        }
    }
}

struct Anchor {
    int start = 0, length = 0;
    int bStart = 0, bEnd = 0; // candidates of the first and of the last row with one
};

// The longest run of rows with at most one candidate each, every candidate one place after the run's
// previous one; it starts at a row with one candidate, rows without one continue it; the earlier of two
// equal runs wins.
Anchor findAnchor() {
    Anchor best;
    for (int i = 0; i < g_la;) {
        if (g_matchTab[i].real() != 1) {
            ++i;
            continue;
        }
        Anchor run{i, 0, g_matchTab[i].positions[0], g_matchTab[i].positions[0]};
        int j = i + 1;
        for (; j < g_la; ++j) {
            const MatchTab& row = g_matchTab[j];
            if (row.real() == 0)
                continue;
            if (row.real() != 1 || row.positions[0] != run.bEnd + 1)
                break;
            run.bEnd = row.positions[0];
        }
        run.length = j - i;
        if (run.length > best.length)
            best = run;
        i = j + 1; // the row that ended the run starts none
    }
    return best;
}

void fillBounds() {
    int rest = 0;
    for (int i = g_la - 1; i >= 0; --i) {
        MatchTab& row = g_matchTab[i];
        rest += row.real() > 0;
        row.rest = rest;
        row.bounds.assign(row.positions.size(), 0);
        row.bound = 0;
        for (size_t k = 0; k + 1 < row.positions.size(); ++k) {
            row.bounds[k] = std::min(rest, g_lb - row.positions[k]);
            row.bound = std::max(row.bound, row.bounds[k]);
        }
    }
}

// Search results by (last + 1, row): the result depends on nothing else, and without the memo the search
// takes exponential time on strings of few letters (a 30-digit text of 0s and 1s).
std::vector<int> g_searchMemo;

int search(int last, int i);

int memoSearch(int last, int i) {
    if (i >= g_la)
        return 0;
    int& slot =
        g_searchMemo[static_cast<size_t>(last + 1) * static_cast<size_t>(g_la) + static_cast<size_t>(i)];
    if (slot < 0)
        slot = search(last, i);
    return slot;
}

// The most pairs of rows i and on whose positions all lie after last.
int search(int last, int i) {
    if (i >= g_la)
        return 0;
    const int rem = g_la - i;
    int best = 0;
    MatchTab& row = g_matchTab[i];
    const std::vector<int>& cand = row.positions;
    for (size_t k = 0; k < cand.size(); ++k) {
        const int p = cand[k];
        if (p != -1 && p <= last)
            continue;
        row.choice = static_cast<int>(k);
        row.matched = p;
        if (p == -1)
            break;
        best = std::max(best, 1 + memoSearch(p, i + 1));
        if (p == i || best >= rem)
            return best;
        if (k + 1 < cand.size() && cand[k + 1] != -1 && best >= g_la - cand[k + 1] - i + p)
            break;
    }
    // Row i left unpaired.
    if (best >= rem - 1)
        return best;
    return std::max(best, memoSearch(last, i + 1));
}

void matchRange(const WORD* a, int la, const WORD* b, int lb, CMatchRank& rank);

void addPiece(const WORD* a, int la, const WORD* b, int lb, CMatchRank& total) {
    CMatchRank piece;
    matchRange(a, la, b, lb, piece);
    total.hits += piece.hits;
    total.misses += piece.misses;
    total.extra += piece.extra;
}

void matchRange(const WORD* a, int la, const WORD* b, int lb, CMatchRank& rank) {
    g_la = std::max(la, 0);
    g_lb = std::max(lb, 0);
    g_matchTab.assign(static_cast<size_t>(g_la), MatchTab{});
    int rowsWithout = 0;
    for (int i = 0; i < g_la; ++i) {
        MatchTab& row = g_matchTab[i];
        for (int j = std::max(0, i - kWindow); j <= std::min(g_lb - 1, i + kWindow); ++j)
            if (b[j] == a[i])
                row.positions.push_back(j);
        row.positions.push_back(-1);
        row.count = static_cast<int>(row.positions.size());
        rowsWithout += row.real() == 0;
    }
    if (g_la > kSplitLength) {
        pruneIsolated();
        const Anchor anchor = findAnchor();
        if (anchor.length >= kMinAnchor && anchor.length < g_la) {
            const int s = anchor.start, e = anchor.start + anchor.length - 1;
            const int laHere = g_la, lbHere = g_lb;
            emptyTable();
            rank.hits = rank.misses = rank.extra = 0;
            if (s > 0)
                addPiece(a, s, b, anchor.bStart, rank);
            addPiece(a + s, anchor.length, b + anchor.bStart, anchor.bEnd - anchor.bStart + 1, rank);
            if (e < laHere - 1)
                addPiece(a + e + 1, laHere - 1 - e, b + anchor.bEnd + 1, lbHere - anchor.bEnd - 1, rank);
            rank.first = rank.last = -1;
            rank.span = 0;
            return;
        }
        rowsWithout = 0;
        for (const MatchTab& row : g_matchTab)
            rowsWithout += row.real() == 0;
    }
    fillBounds();
    const int rowsWith = g_la - rowsWithout;
    int hits = 0;
    if (std::min(rowsWith, g_lb) != 0) {
        g_searchMemo.assign(static_cast<size_t>(g_lb + 1) * static_cast<size_t>(g_la), -1);
        hits = search(-1, 0);
        g_searchMemo.clear();
    }
    emptyTable();
    rank.hits = hits;
    rank.misses = la - hits;
    rank.extra = lb - hits;
    rank.first = rank.last = -1;
    rank.span = 0;
}

} // namespace

double CMatchRank::GetPercent() const {
    if (hits == 0)
        return 0.0;
    return static_cast<double>(100 * hits) / (hits + misses);
}

void MatchWStrings(const CWString& a, const CWString& b, CMatchRank* rank) {
    if (!rank)
        return;
    matchRange(a.GetData(), a.GetLength(), b.GetData(), b.GetLength(), *rank);
}
