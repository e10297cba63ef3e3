// PDF417 codeword cells read on the scan lines of one symbol row: the runs of each scan line from the
// row's Morse function (one dark bit per scan line and column), each line decoded on its own, and the
// lines voting; the second pass rounds the widths against the statistics of the first and tries
// one-module variants of lines that decode to nothing.
#include "barcodes/CPdf417.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// walkRuns stops as soon as it has stored this many runs, so each run buffer in this code needs
// exactly this size. A cell needs eight runs; the surplus gives joinSplitRuns something to merge.
constexpr int kMaxRuns = 16;
// A scan line is one bit of a 32-bit Morse word, so a higher limit would shift past the word in
// Line_Runs.
constexpr int kMaxLines = 32;
constexpr int kMaxCandidates = 32;

// The runs of one scan line of one cell and what its decoding made of them.
struct LineRead {
    BARCODE_CW_ITEM item;
    float measured[8]; // element widths in modules
    // Below 8 the line was not decoded, and the voting must skip it.
    int runs = 0;
    // Filled by the calibrated pass alone: one entry after an exact decoding, otherwise at most
    // one for each of the eight elements varied.
    int candidates = 0;
    INT16 candCodewords[kMaxCandidates];
};

// Joins the narrowest run (of all but the last) with its two neighbours while it is one of runs 2 to 8
// and 11 runs or more remain, as a bar split by a light dot would need.
void joinSplitRuns(int* widths, int& count) {
    // A merge replaces three runs by one, so dark and light still alternate and the count falls by
    // two. For example, 11 runs starting 6 2 2 1 2 become 9 runs starting 6 2 5, if that 1 is the
    // first of the narrowest.
    while (count >= 11) {
        int narrowest = 0;
        for (int i = 1; i < count - 1; ++i)
            if (widths[i] < widths[narrowest])
                narrowest = i;
        if (narrowest < 1 || narrowest > 7)
            return;
        widths[narrowest - 1] += widths[narrowest] + widths[narrowest + 1];
        // The tail moves down over the two freed places; the destination lies before the source,
        // so the overlapping forward move is sound.
        std::move(widths + narrowest + 2, widths + count, widths + narrowest);
        count -= 2;
    }
}

// Element widths in modules, the edge distances (rounded sums of neighbours), and whole widths: the
// first three spaces raised to one module at their neighbours' cost, each rounded, at least 1.
void measure(const int* runs, float module, float* measured, int* whole, int* edges) {
    // The adjustments below work on this copy, because the measured widths must stay raw for the
    // width statistics and for Nominal_Width.
    float w[8];
    for (int i = 0; i < 8; ++i)
        measured[i] = w[i] = static_cast<float>(runs[i]) / module;
    // These sums have to be taken before the spaces are raised, as that shifts width between
    // neighbours. With a module of 3 columns, runs 4 2 6 measure 1.33 0.67 2.00, which gives edge
    // distances 2 and 3.
    for (int i = 0; i < 7; ++i)
        edges[i] = RoundHalfAway(w[i] + w[i + 1]);
    // Runs start dark, so odd indices are spaces; the last space, index 7, has no right neighbour
    // here to take width from. Raising keeps the sum of the three elements: 1.33 0.67 2.00 becomes
    // 1.17 1.00 1.83 and rounds to 1 1 2.
    for (int i : {1, 3, 5})
        if (w[i] < 1) {
            const float half = (1 - w[i]) / 2;
            w[i] = 1;
            w[i - 1] -= half;
            w[i + 1] -= half;
        }
    // A bar between two narrow spaces can lose width twice and end near or below zero, hence the
    // floor of one module.
    for (int i = 0; i < 8; ++i)
        whole[i] = w[i] < 0.5f ? 1 : RoundHalfAway(w[i]);
}

// Counts votes in order: the leader changes only when another value passes its count, so at equal
// counts the value that reached the count first wins.
template <class T, int N> struct Ballot {
    T values[N];
    int counts[N] = {};
    int n = 0, leader = -1;
    void add(T v) {
        int k = 0;
        while (k < n && values[k] != v)
            ++k;
        if (k == n) {
            // A new value is dropped when the table is full, while values already listed go on
            // counting. Both passes size their ballots for the most votes they can cast.
            if (n == N)
                return;
            values[n++] = v;
        }
        ++counts[k];
        // With votes A B B A, B takes the lead at its second vote and A's second vote does not win
        // it back.
        if (leader < 0 || counts[k] > counts[leader])
            leader = k;
    }
};

// A negative expected cluster means the row's cluster is unknown, and then any multiple of three
// is accepted.
bool clusterFits(int cluster, int expected) {
    return expected >= 0 ? cluster == expected : cluster % 3 == 0;
}

} // namespace

// -1 marks a cluster as unknown, which lets Read_Codeword derive it from the preceding row.
void CPdf417::Reset_Row_Clusters(int rows) {
    const int n = std::min(std::max(rows, 0), m_RowClusters.count);
    std::fill(m_RowClusters.data, m_RowClusters.data + n, -1);
}

// Settles a row's cluster from its decoded cells. On false the stored cluster is left as it was.
bool CPdf417::Vote_Row_Cluster(int row, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid) {
    if (row < 0 || row >= grid.count || row >= m_RowClusters.count)
        return false;
    int votes[3] = {0, 0, 0};
    const CSafeArray<BARCODE_CW_ITEM*>& cells = grid.data[row];
    for (int c = 0; c < columns && c < cells.count; ++c) {
        const BARCODE_CW_ITEM* cell = cells.data[c];
        if (cell && cell->codeword >= 0 && cell->cluster % 3 == 0 && cell->cluster <= 6)
            ++votes[cell->cluster / 3];
    }
    // The winner must beat both others outright and exceed a third of the columns, in integer
    // division. With 5 columns the bar is 1, so votes 2 1 1 succeed, while 2 2 1 is a tie and
    // fails.
    for (int k = 0; k < 3; ++k)
        if (votes[k] > votes[(k + 1) % 3] && votes[k] > votes[(k + 2) % 3] && votes[k] > columns / 3) {
            m_RowClusters.data[row] = 3 * k;
            return true;
        }
    return false;
}

namespace {

// The runs of one scan line from the edge nearest `at` (looked for within [near0, near1], the earlier one
// on a tie when step is 1): dark first, stepping by step until the column passes `until` or 16 runs.
template <class Dark>
void walkRuns(const Dark& dark, int at, int near0, int near1, int step, int until, int& count, int* widths) {
    // Cleared first, so that a line with no starting edge reports zero runs.
    count = 0;
    int start = -1;
    // The search widens from the expected edge, up to 10 columns each way. An edge is a dark
    // column whose predecessor in walking direction is light.
    for (int d = 0; d <= 10 && start < 0; ++d)
        for (int x : {at - step * d, at + step * d})
            if (x >= near0 && x <= near1 && dark(x) && !dark(x - step)) {
                start = x;
                break;
            }
    if (start < 0)
        return;
    bool colour = true;
    int length = 0;
    for (int x = start; step > 0 ? x <= until : x >= until; x += step) {
        if (dark(x) == colour) {
            ++length;
            continue;
        }
        // The column that changes colour already belongs to the next run, which is why the length
        // restarts at 1 and not 0.
        widths[count++] = length;
        if (count == kMaxRuns)
            return;
        colour = !colour;
        length = 1;
    }
    // The run still open at the limit is stored with the length seen so far, so the last width may
    // be cut short.
    if (length > 0)
        widths[count++] = length;
}

} // namespace

void CPdf417::Runs_From_Mors_Left(const UINT32* morse, int leftX, int rightX, UINT32 mask, int& count,
                                  int* widths) const {
    const int n = m_iMorseWidth;
    // Columns outside the Morse data read as light. walkRuns relies on this, as it probes beyond
    // the array, and a bar touching column 0 still has an edge.
    const auto dark = [&](int x) { return x >= 0 && x < n && (morse[x] & mask) != 0; };
    walkRuns(dark, leftX, leftX - 9, leftX + 10, 1, std::min(rightX + 10, n - 1), count, widths);
}

void CPdf417::Runs_From_Mors_Right(const UINT32* morse, int leftX, int rightX, UINT32 mask, int& count,
                                   int* widths) const {
    const int n = m_iMorseWidth;
    const auto dark = [&](int x) { return x >= 0 && x < n && (morse[x] & mask) != 0; };
    // Mirror image of the left walk: it starts at the right edge, and the search window and the
    // ten-column overrun are reflected too.
    walkRuns(dark, rightX, rightX - 10, rightX + 9, -1, std::max(leftX - 10, 0), count, widths);
}

int CPdf417::Line_Runs(const UINT32* morse, int leftX, int rightX, int line, int* widths) const {
    int count = 0;
    // A reversed symbol is walked from the right, so its widths also come out with the first bar
    // in front.
    if (m_bReversed)
        Runs_From_Mors_Right(morse, leftX, rightX, 1u << line, count, widths);
    else
        Runs_From_Mors_Left(morse, leftX, rightX, 1u << line, count, widths);
    return count;
}

// First pass over one cell. Lines that decode vote on the codeword; if none does, the width
// patterns vote instead and the result is -1. A valid result also feeds the width statistics that
// the calibrated pass depends on.
int CPdf417::Read_Codeword(const UINT32* morse, int lines, int leftX, int rightX, int row,
                           BARCODE_CW_ITEM* cell) {
    lines = std::clamp(lines, 0, kMaxLines);
    const bool rowKnown = row >= 0 && row < m_RowClusters.count;
    int expected = rowKnown ? m_RowClusters.data[row] : -1;
    // The preceding row in symbol order is the one below when the symbol is reversed.
    const int before = m_bReversed ? row + 1 : row - 1;
    const bool first = m_bReversed ? row >= m_iRows - 1 : row <= 0;
    if (rowKnown && expected < 0 && !first && before >= 0 && before < m_RowClusters.count &&
        m_RowClusters.data[before] >= 0) {
        // Clusters run 0, 3, 6 and start again: after 6 comes (6 + 3) % 9 = 0. Storing the result
        // lets the following row derive its own, provided rows are read in symbol order.
        expected = (m_RowClusters.data[before] + 3) % 9;
        m_RowClusters.data[row] = expected;
    }
    // Columns per module: a cell from 100 to 150 is 51 columns wide, so 3.0. A cell without
    // positive width skips the line loop, which would divide by this.
    const float module = static_cast<float>(rightX - leftX + 1) / kPdf417Modules;
    LineRead reads[kMaxLines];
    Ballot<int, kMaxLines> byCodeword;
    Ballot<UINT32, kMaxLines> byWidths;
    int lineOf[kMaxLines];
    int measuredLines = 0;
    for (int j = 0; j < lines && module > 0; ++j) {
        int runs[kMaxRuns];
        int count = Line_Runs(morse, leftX, rightX, j, runs);
        LineRead& r = reads[j];
        r.item = BARCODE_CW_ITEM();
        r.item.codeword = -1;
        r.item.invalid = 1;
        r.runs = count;
        // Whole widths are tried first and edge distances are the fallback. Each call overwrites
        // the line's measured widths, so they belong to the last set of runs tried.
        const auto decode = [&](const int* widths) {
            int whole[8], edges[7];
            measure(widths, module, r.measured, whole, edges);
            if (!Decode_By_Widths(&r.item, whole, expected))
                Decode_By_tSeq(&r.item, edges, expected);
            return !r.item.invalid;
        };
        bool ok = false;
        if (j == 0 && count >= 11) {
            int joined[kMaxRuns];
            int n = count;
            std::copy(runs, runs + count, joined);
            joinSplitRuns(joined, n);
            ok = n >= 8 && decode(joined);
        }
        if (!ok && count >= 8)
            ok = decode(runs);
        if (count < 8)
            continue;
        // Lists the lines with at least eight runs; the others have no measured widths and must
        // stay out of the averages below.
        lineOf[measuredLines++] = j;
        if (ok)
            byCodeword.add(r.item.codeword);
        else
            byWidths.add(r.item.widths);
    }
    int winnerLine = -1, votes = 0;
    if (byCodeword.leader >= 0) {
        const int winner = byCodeword.values[byCodeword.leader];
        votes = byCodeword.counts[byCodeword.leader];
        // The earliest line that voted for the winner supplies the cell's widths, pattern and
        // cluster.
        for (int k = 0; k < measuredLines && winnerLine < 0; ++k)
            if (!reads[lineOf[k]].item.invalid && reads[lineOf[k]].item.codeword == winner)
                winnerLine = lineOf[k];
    } else if (byWidths.leader >= 0) {
        const UINT32 winner = byWidths.values[byWidths.leader];
        votes = byWidths.counts[byWidths.leader];
        for (int k = 0; k < measuredLines && winnerLine < 0; ++k)
            if (reads[lineOf[k]].item.widths == winner)
                winnerLine = lineOf[k];
    }
    if (winnerLine < 0) {
        cell->codeword = -1;
        cell->confidence = 0;
        return -1;
    }
    const BARCODE_CW_ITEM& w = reads[winnerLine].item;
    const bool valid = byCodeword.leader >= 0;
    cell->widths = w.widths;
    cell->edgeDistances = w.edgeDistances;
    cell->pattern = w.pattern;
    cell->cluster = w.cluster;
    cell->codeword = valid ? w.codeword : INT16(-1);
    // Divided by all scan lines, not just the usable ones, so unreadable lines lower it: 6 votes
    // among 8 lines give 0.75.
    cell->confidence = lines > 0 ? static_cast<float>(votes) / static_cast<float>(lines) : 0;
    if (!valid)
        return -1;
    // Width statistics: each element's measured width, averaged over the lines, filed under its
    // nominal width.
    for (int i = 0; i < 8; ++i) {
        float sum = 0;
        for (int k = 0; k < measuredLines; ++k)
            sum += reads[lineOf[k]].measured[i];
        // The eight widths are packed four bits each with the first element on top, so element 0
        // is shifted down by 28 bits and element 7 by none.
        const int nominal = static_cast<int>((w.widths >> (4 * (7 - i))) & 15u);
        if (nominal >= kPdf417Modules)
            continue;
        if (i % 2 == 1) {
            m_SpaceWidthSum[nominal] += sum / static_cast<float>(measuredLines);
            ++m_SpaceWidthCount[nominal];
        } else {
            m_BarWidthSum[nominal] += sum / static_cast<float>(measuredLines);
            ++m_BarWidthCount[nominal];
        }
    }
    return w.codeword;
}

// Divides in place, so afterwards the sum arrays hold means. Zeroing the counts keeps a repeated
// call from dividing again; a width with no samples is left unchanged.
void CPdf417::Width_Statistics_To_Means() {
    for (int n = 0; n < kPdf417Modules; ++n) {
        if (m_SpaceWidthCount[n] > 0) {
            m_SpaceWidthSum[n] /= static_cast<float>(m_SpaceWidthCount[n]);
            m_SpaceWidthCount[n] = 0;
        }
        if (m_BarWidthCount[n] > 0) {
            m_BarWidthSum[n] /= static_cast<float>(m_BarWidthCount[n]);
            m_BarWidthCount[n] = 0;
        }
    }
    m_bWidthMeans = 1;
}

int CPdf417::Nominal_Width(float measured, const float* means) {
    // A width equal to a mean is that nominal width (the open intervals alone would send it to 6).
    for (int j = 1; j <= 6; ++j)
        if (measured == means[j])
            return j;
    // Picks the nearer of the two enclosing means, the wider on a tie. With means 1.2 and 2.1 for
    // widths 1 and 2, 1.6 gives 1 and 1.7 gives 2. Index 0 acts as a lower bound only, so its
    // result becomes 1.
    for (int j = 0; j <= 5; ++j) {
        const float lo = means[j], hi = means[j + 1];
        if (measured > lo && measured < hi) {
            const int n = (measured - lo < hi - measured) ? j : j + 1;
            return n == 0 ? 1 : n;
        }
    }
    return 6;
}

int CPdf417::Read_Codeword_Calibrated(const UINT32* morse, int lines, int leftX, int rightX, int row,
                                      BARCODE_CW_ITEM* cell) {
    // The first calibrated read closes the statistics. First-pass reads that should count must be
    // finished by then, since later sums would be added on top of means.
    if (!m_bWidthMeans)
        Width_Statistics_To_Means();
    lines = std::clamp(lines, 0, kMaxLines);
    const int expected = row >= 0 && row < m_RowClusters.count ? m_RowClusters.data[row] : -1;
    const float module = static_cast<float>(rightX - leftX + 1) / kPdf417Modules;
    LineRead reads[kMaxLines];
    // Takes the measured widths and edge distances from measure but replaces its rounding by the
    // nearest mean, with bars and spaces looked up separately. The returned total is 17 modules
    // for a well-read cell.
    const auto nominal = [&](const int* runs, int* whole, int* edges, float* measured) {
        int ignored[8];
        measure(runs, module, measured, ignored, edges);
        int total = 0;
        for (int i = 0; i < 8; ++i) {
            whole[i] = Nominal_Width(measured[i], i % 2 == 1 ? m_SpaceWidthSum : m_BarWidthSum);
            total += whole[i];
        }
        return total;
    };
    for (int j = 0; j < lines && module > 0; ++j) {
        int runs[kMaxRuns];
        const int count = Line_Runs(morse, leftX, rightX, j, runs);
        LineRead& r = reads[j];
        r.item = BARCODE_CW_ITEM();
        r.item.codeword = -1;
        r.item.invalid = 1;
        r.runs = count;
        r.candidates = 0;
        if (count < 8)
            continue;
        int whole[8], edges[7];
        // Returns -1 on success, otherwise the module total that decides whether variants are
        // tried. The two cannot be confused, as eight widths of at least 1 total 8 or more.
        const auto exact = [&](const int* use) {
            const int total = nominal(use, whole, edges, r.measured);
            if (Decode_By_Widths(&r.item, whole, expected) || Decode_By_tSeq(&r.item, edges, expected))
                return -1;
            return total;
        };
        int total = -1;
        bool ok = false;
        if (j == 0 && count >= 11) {
            int joined[kMaxRuns];
            int n = count;
            std::copy(runs, runs + count, joined);
            joinSplitRuns(joined, n);
            if (n >= 8) {
                total = exact(joined);
                ok = total < 0;
            }
        }
        if (!ok) {
            total = exact(runs);
            ok = total < 0;
        }
        // Packs the widths of the last attempt, so that a line without candidates still has a
        // pattern to vote with.
        r.item.widths = 0;
        for (int i = 0; i < 8; ++i)
            r.item.widths = (r.item.widths << 4) | (static_cast<UINT32>(whole[i]) & 15u);
        if (ok) {
            r.candCodewords[r.candidates++] = r.item.codeword;
            continue;
        }
        // One module too few or too many: each element one module wider (sum 16) or, when 2 or more,
        // one narrower (sum 18); variants of the row's cluster that decode exactly are candidates.
        if (total != 16 && total != 18)
            continue;
        const int change = total == 16 ? 1 : -1;
        for (int i = 0; i < 8 && r.candidates < kMaxCandidates; ++i) {
            if (change < 0 && whole[i] < 2)
                continue;
            int variant[8];
            std::copy(whole, whole + 8, variant);
            variant[i] += change;
            BARCODE_CW_ITEM trial = BARCODE_CW_ITEM();
            // Decoding into a separate item keeps a failed variant from disturbing the line's own
            // record.
            if (Decode_By_Widths(&trial, variant, expected) && clusterFits(trial.cluster, expected)) {
                if (r.candidates == 0) {
                    r.item = trial;
                    r.item.edgeDistances = 0;
                }
                r.candCodewords[r.candidates++] = trial.codeword;
            }
        }
    }
    Ballot<int, kMaxLines * kMaxCandidates> byCodeword;
    Ballot<UINT32, kMaxLines> byWidths;
    // A line can cast several votes here, one per candidate. If one line offers 120 and 457 and
    // another 457 alone, 457 wins with two. Lines never read keep their initial run count of 0 and
    // are skipped.
    for (int j = 0; j < lines; ++j) {
        if (reads[j].runs < 8)
            continue;
        for (int k = 0; k < reads[j].candidates; ++k)
            byCodeword.add(reads[j].candCodewords[k]);
        if (reads[j].candidates == 0)
            byWidths.add(reads[j].item.widths);
    }
    const bool valid = byCodeword.leader >= 0;
    int winnerLine = -1, votes = 0, winner = -1;
    if (valid) {
        winner = byCodeword.values[byCodeword.leader];
        votes = byCodeword.counts[byCodeword.leader];
        for (int j = 0; j < lines && winnerLine < 0; ++j)
            for (int k = 0; k < reads[j].candidates; ++k)
                if (reads[j].runs >= 8 && reads[j].candCodewords[k] == winner) {
                    winnerLine = j;
                    break;
                }
    } else if (byWidths.leader >= 0) {
        votes = byWidths.counts[byWidths.leader];
        for (int j = 0; j < lines && winnerLine < 0; ++j)
            if (reads[j].runs >= 8 && reads[j].candidates == 0 &&
                reads[j].item.widths == byWidths.values[byWidths.leader])
                winnerLine = j;
    }
    const float confidence = lines > 0 ? static_cast<float>(votes) / static_cast<float>(lines) : 0;
    const bool hadCodeword = cell->codeword >= 0;
    if (winnerLine >= 0) {
        const BARCODE_CW_ITEM& w = reads[winnerLine].item;
        // The first pass found nothing, so this result fills the cell and its first candidate
        // slot. A winner by widths alone stores codeword -1 and does not raise the candidate
        // count.
        if (!hadCodeword) {
            cell->widths = w.widths;
            cell->edgeDistances = w.edgeDistances;
            cell->pattern = w.pattern;
            cell->cluster = w.cluster;
            cell->codeword = static_cast<INT16>(winner);
            cell->confidence = confidence;
            cell->candWidths[0] = w.widths;
            cell->candCodewords[0] = static_cast<INT16>(winner);
            cell->candConfidences[0] = confidence;
            if (valid)
                cell->candCount = 1;
        } else if (valid) {
            // The first-pass codeword and its confidence stay; the new winner is added as an
            // alternative, unless it is already listed or the list is full.
            cell->widths = w.widths;
            cell->edgeDistances = w.edgeDistances;
            cell->cluster = w.cluster;
            const int n = std::clamp<int>(cell->candCount, 0, kMaxCandidates);
            const bool known =
                std::find(cell->candCodewords, cell->candCodewords + n, winner) != cell->candCodewords + n;
            if (!known && n < kMaxCandidates) {
                cell->candWidths[n] = w.widths;
                cell->candCodewords[n] = static_cast<INT16>(winner);
                cell->candConfidences[n] = confidence;
                cell->candCount = static_cast<INT16>(n + 1);
            }
        }
    }
    // Validity follows from the candidate list, including candidates the cell held before this
    // call.
    cell->invalid = cell->candCount > 0 ? 0 : 1;
    // This is -1 when no line gave a candidate, even if the cell keeps a codeword from the first
    // pass.
    return winner;
}
