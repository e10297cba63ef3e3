// Fuzzy matching of two wide strings: every character of the first lists the equal characters of the
// second within 10 places of its own position; an exhaustive search with early stops picks the most
// pairs in order. Strings longer than 30 characters first lose candidates that no diagonal neighbour
// supports and are cut at their longest run of certain pairs, so the search only meets short pieces.
#include "CWString.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

// How far (in places) a pairing may stray from the diagonal.
constexpr int kWindow = 10;
// Longer strings are pruned and cut at their anchor before the search.
constexpr int kSplitLength = 30;
constexpr int kMinAnchor = 4;

// Candidates of one row: every position of the window i - 10 .. i + 10 may hold an equal character, and
// the list is closed by -1.
constexpr int kMaxCandidates = 2 * kWindow + 1;
constexpr int kListSize = kMaxCandidates + 1;

// One row of the work table: one character of the first string.
struct MatchTab {
    int choice = 0;           // index of the candidate under trial
    int matched = -1;         // its position in the second string, -1 for none
    int count = 0;            // entries in the candidate list, the closing -1 included
    int rest = 0;             // rows from this one to the end with at least one real candidate
    int bound = 0;            // largest entry of bounds
    int positions[kListSize]; // candidate positions, increasing, closed by -1
    int bounds[kListSize];    // per candidate, an upper bound of the pairs obtainable from this row on

    int real() const { return count - 1; }
    void clear() {
        count = 1;
        positions[0] = -1;
    }
    void add(int p) {
        assert(count < kListSize);
        positions[count - 1] = p;
        positions[count++] = -1;
    }
    void removeAt(int k) {
        for (int m = k; m + 1 < count; ++m)
            positions[m] = positions[m + 1];
        --count;
    }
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
        if (i - d >= 0) {
            const MatchTab& row = g_matchTab[i - d];
            for (int k = 0; k < row.real(); ++k)
                if (p - row.positions[k] == d)
                    return true;
        }
        if (i + d < g_la) {
            const MatchTab& row = g_matchTab[i + d];
            for (int k = 0; k < row.real(); ++k)
                if (row.positions[k] - p == d)
                    return true;
        }
    }
    return false;
}

void pruneIsolated() {
    for (int i = 0; i < g_la; ++i) {
        MatchTab& row = g_matchTab[i];
        for (int k = 0; k < row.real();) {
            if (supported(i, row.positions[k]))
                ++k;
            else
                row.removeAt(k);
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
        row.bound = 0;
        for (int k = 0; k < row.real(); ++k) {
            row.bounds[k] = std::min(rest, g_lb - row.positions[k]);
            row.bound = std::max(row.bound, row.bounds[k]);
        }
        row.bounds[row.real()] = 0;
    }
}

// The search result of row i depends only on i and on which of the candidates of rows i and on lie at or
// before the last paired position. Those candidates lie at i - 10 or later, and the last paired position
// (a candidate of an earlier row) at i + 9 or earlier, so last - i clipped below at -11 is the whole key:
// 21 results per row. Without the memo the search takes exponential time on strings of few letters (a
// 30-digit text of 0s and 1s).
constexpr int kLowestOffset = -kWindow - 1;
constexpr int kOffsets = 2 * kWindow + 1;
std::vector<int> g_searchMemo;

size_t memoSlot(int last, int i) {
    const int offset = std::max(last - i, kLowestOffset) - kLowestOffset;
    assert(offset < kOffsets);
    return static_cast<size_t>(i) * kOffsets + static_cast<size_t>(offset);
}

// The most pairs of rows i and on whose positions all lie after last; next(last', i + 1) gives the result
// of the following row.
template <typename Next> int searchRow(int last, int i, Next&& next) {
    if (i >= g_la)
        return 0;
    const int rem = g_la - i;
    int best = 0;
    MatchTab& row = g_matchTab[i];
    for (int k = 0; k < row.count; ++k) {
        const int p = row.positions[k];
        if (p != -1 && p <= last)
            continue;
        row.choice = k;
        row.matched = p;
        if (p == -1)
            break;
        best = std::max(best, 1 + next(p, i + 1));
        if (p == i || best >= rem)
            return best;
        const int q = row.positions[k + 1];
        if (q != -1 && best >= g_la - q - i + p)
            break;
    }
    // Row i left unpaired.
    if (best >= rem - 1)
        return best;
    return std::max(best, next(last, i + 1));
}

int memoSearch(int last, int i) {
    if (i >= g_la)
        return 0;
    int& slot = g_searchMemo[memoSlot(last, i)];
    if (slot < 0)
        slot = searchRow(last, i, memoSearch);
    return slot;
}

// The search recurses once per row; past this many rows the results are filled from the last row up
// instead, every key of every row, so that no text can exhaust the stack.
constexpr int kMaxRecursiveRows = 1024;

int searchFromTheEnd() {
    for (int i = g_la - 1; i >= 0; --i)
        for (int offset = 0; offset < kOffsets; ++offset) {
            const int last = i + kLowestOffset + offset;
            g_searchMemo[memoSlot(last, i)] =
                searchRow(last, i, [](int l, int r) { return r >= g_la ? 0 : g_searchMemo[memoSlot(l, r)]; });
        }
    return g_searchMemo[memoSlot(-1, 0)];
}

int search() {
    g_searchMemo.assign(static_cast<size_t>(g_la) * kOffsets, -1);
    return g_la > kMaxRecursiveRows ? searchFromTheEnd() : memoSearch(-1, 0);
}

// One pair of strings to match: the whole call, or a piece of it cut at an anchor.
struct Piece {
    const WORD* a;
    int la;
    const WORD* b;
    int lb;
};

// Fills the table for a piece: row i lists the positions j of b with b[j] = a[i] and |j - i| <= 10.
// Gives the number of rows with at least one candidate.
int fillCandidates(const Piece& piece) {
    g_la = std::max(piece.la, 0);
    g_lb = std::max(piece.lb, 0);
    g_matchTab.resize(static_cast<size_t>(g_la));
    int rowsWith = 0;
    for (int i = 0; i < g_la; ++i) {
        MatchTab& row = g_matchTab[i];
        row.clear();
        row.choice = 0;
        row.matched = -1;
        const WORD c = piece.a[i];
        for (int j = std::max(0, i - kWindow); j <= std::min(g_lb - 1, i + kWindow); ++j)
            if (piece.b[j] == c)
                row.add(j);
        rowsWith += row.real() > 0;
    }
    return rowsWith;
}

// Pieces still to match (one global list, like the table).
std::vector<Piece> g_pending;

// Matches the pieces one after the other, each with the emptied table, and adds up their counts. A piece
// longer than 30 characters with an anchor is replaced by its head, anchor and tail; the pieces wait on a
// list rather than on the call stack, so however often a long text is cut the stack does not grow.
void matchPieces(Piece whole, CMatchRank& rank) {
    rank.hits = rank.misses = rank.extra = 0;
    std::vector<Piece>& pending = g_pending;
    pending.assign(1, whole);
    while (!pending.empty()) {
        const Piece piece = pending.back();
        pending.pop_back();
        const int rowsWith = fillCandidates(piece);
        if (g_la > kSplitLength) {
            pruneIsolated();
            const Anchor anchor = findAnchor();
            if (anchor.length >= kMinAnchor && anchor.length < g_la) {
                const int s = anchor.start, e = anchor.start + anchor.length - 1;
                emptyTable();
                if (e < g_la - 1)
                    pending.push_back(
                        {piece.a + e + 1, g_la - 1 - e, piece.b + anchor.bEnd + 1, g_lb - anchor.bEnd - 1});
                pending.push_back(
                    {piece.a + s, anchor.length, piece.b + anchor.bStart, anchor.bEnd - anchor.bStart + 1});
                if (s > 0)
                    pending.push_back({piece.a, s, piece.b, anchor.bStart});
                continue;
            }
        }
        fillBounds();
        const int hits = std::min(rowsWith, g_lb) != 0 ? search() : 0;
        emptyTable();
        rank.hits += hits;
        rank.misses += g_la - hits;
        rank.extra += g_lb - hits;
    }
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
    matchPieces({a.GetData(), a.GetLength(), b.GetData(), b.GetLength()}, *rank);
}
