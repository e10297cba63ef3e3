// The PDF417 decoder object: construction, the lookup tables sorted from the standard's patterns, and the
// exact and edge-distance codeword decoders.
#include "barcodes/CPdf417.h"

#include "InitOrder.h"

#include <algorithm>
#include <cstdint>

namespace {

// One entry of a sorted lookup block: a pattern or packed sequence and its codeword.
struct CodewordKey {
    UINT32 key;
    INT32 codeword;
};

// The first index is the cluster divided by 3. Within a block the entries are ordered by key,
// which the binary search in lookUp depends on.
CodewordKey g_sortedPatterns[kPdf417Clusters][kPdf417Codewords];
CodewordKey g_sortedSequences[kPdf417Clusters][kPdf417Codewords];
// Indexed by codeword, not sorted; Sort_CW_Tables takes its sequence keys from here.
UINT32 g_sequences[kPdf417Clusters][kPdf417Codewords];

// Returns -1 both for a cluster other than 0, 3 or 6 and for a key absent from that cluster's
// block.
int lookUp(const CodewordKey (&table)[kPdf417Clusters][kPdf417Codewords], UINT32 key, int cluster) {
    if (cluster != 0 && cluster != 3 && cluster != 6)
        return -1;
    const CodewordKey* block = table[cluster / 3];
    const CodewordKey* end = block + kPdf417Codewords;
    const CodewordKey* at =
        std::lower_bound(block, end, key, [](const CodewordKey& e, UINT32 k) { return e.key < k; });
    // lower_bound gives the first key not below the one sought, so equality must still be tested.
    return at != end && at->key == key ? at->codeword : -1;
}

// (a - b + c - d) mod 9 taken into 0..8.
int clusterOf(int a, int b, int c, int d) {
    // The C++ remainder takes the sign of the dividend: 1 - 5 + 1 - 2 = -5 stays -5 and becomes 4.
    const int k = (a - b + c - d) % 9;
    return k < 0 ? k + 9 : k;
}

// A negative expected cluster means the row's cluster is unknown, and 0, 3 and 6 are all accepted.
bool clusterAccepted(int cluster, int expected) {
    return expected >= 0 ? cluster == expected : cluster % 3 == 0;
}

// The first value lands in the highest nibble used. Eight values fill the 32 bits, and a value
// above 15 loses its upper bits.
UINT32 packNibbles(const int* values, int n) {
    UINT32 packed = 0;
    for (int i = 0; i < n; ++i)
        packed = (packed << 4) | (static_cast<UINT32>(values[i]) & 15u);
    return packed;
}

} // namespace

CPdf417 g_Pdf417 QUINDLE_INIT_ORDER(QUINDLE_ORDER_BARCODES + 1);

const UINT32 CPdf417::s_NibbleMasks[8] = {0, 1, 3, 7, 15, 31, 63, 127};

CPdf417::CPdf417() {
    m_ScanRuns.init(1000);
    m_Text.init(4096);
    m_RowClusters.init(100);
    m_DataCells.init(1024);
    m_DataCodewords.init(1024);
    m_ReadEc.init(1024);
    m_ComputedEc.init(1024);
    m_SavedEc.init(1024);
    m_RowClusters.Set(-1);
    m_DataCells.Set(nullptr);
    // Must precede Sort_CW_Tables, which copies the sequences derived here.
    Build_tSeq_Table();
    Sort_CW_Tables();
}

CPdf417::~CPdf417() = default;

// Reads the pattern from its top module down as alternating bar and space runs, then packs the
// sums of neighbouring runs. Runs 8,1,1,1,1,1,1,3 give 9,2,2,2,2,2,4, packed as 0x9222224.
UINT32 CPdf417::Pattern_To_tSeq(UINT32 pattern) {
    int runs[8] = {};
    int bit = kPdf417Modules - 1;
    for (int r = 0; r < 8; ++r) {
        const UINT32 colour = (r % 2 == 0) ? 1u : 0u;
        int length = 0;
        while (bit >= 0 && ((pattern >> bit) & 1u) == colour && length < 8) {
            ++length;
            --bit;
        }
        runs[r] = length;
    }
    // Each sum is the distance between two edges of the same kind, which stays the same when
    // printing thickens all bars evenly.
    int sums[7];
    for (int i = 0; i < 7; ++i)
        sums[i] = runs[i] + runs[i + 1];
    return packNibbles(sums, 7);
}

void CPdf417::Build_tSeq_Table() {
    for (int c = 0; c < kPdf417Clusters; ++c)
        for (int w = 0; w < kPdf417Codewords; ++w)
            g_sequences[c][w] = Pattern_To_tSeq(g_Pdf417CodewordPatterns[c][w]);
}

void CPdf417::Sort_CW_Tables() {
    const auto byKey = [](const CodewordKey& a, const CodewordKey& b) { return a.key < b.key; };
    for (int c = 0; c < kPdf417Clusters; ++c) {
        for (int w = 0; w < kPdf417Codewords; ++w) {
            g_sortedPatterns[c][w] = {g_Pdf417CodewordPatterns[c][w], w};
            g_sortedSequences[c][w] = {g_sequences[c][w], w};
        }
        std::sort(g_sortedPatterns[c], g_sortedPatterns[c] + kPdf417Codewords, byKey);
        std::sort(g_sortedSequences[c], g_sortedSequences[c] + kPdf417Codewords, byKey);
    }
}

int CPdf417::Pattern_To_Codeword(UINT32 pattern, int cluster) {
    return lookUp(g_sortedPatterns, pattern, cluster);
}

int CPdf417::tSeq_To_Codeword(UINT32 sequence, int cluster) {
    return lookUp(g_sortedSequences, sequence, cluster);
}

// The lowest nibble is the last space, so the pattern is built from its right end and odd nibbles
// are bars. 0x81111113 sets bits 3, 5, 7 and 9 to 16, giving 0x1FEA8.
UINT32 CPdf417::Widths_To_Pattern(UINT32 packedWidths) {
    // 64 bits keep the shifts defined: a bar may start at bit 31 and be 15 wide. Bits above 31 are
    // dropped on return.
    uint64_t pattern = 0;
    unsigned position = 0;
    for (int k = 0; k < 8 && position < 32; ++k) {
        const unsigned width = (packedWidths >> (4 * k)) & 15u;
        if (k % 2 == 1)
            pattern |= ((uint64_t{1} << width) - 1) << position;
        position += width;
    }
    return static_cast<UINT32>(pattern);
}

bool CPdf417::Decode_By_Widths(BARCODE_CW_ITEM* cell, const int* widths, int expectedCluster) {
    cell->widths = packNibbles(widths, 8);
    // Only the four bars, at the even indices, determine the cluster.
    const int cluster = clusterOf(widths[0], widths[2], widths[4], widths[6]);
    cell->cluster = static_cast<BYTE>(cluster);
    cell->invalid = clusterAccepted(cluster, expectedCluster) ? 0 : 1;
    cell->pattern = Widths_To_Pattern(cell->widths);
    if (!cell->invalid) {
        const int codeword = Pattern_To_Codeword(cell->pattern, cluster);
        // A failed lookup stores -1 here, whereas a rejected cluster leaves the cell's previous
        // codeword untouched.
        cell->codeword = static_cast<INT16>(codeword);
        cell->invalid = codeword < 0;
    }
    return !cell->invalid;
}

bool CPdf417::Decode_By_tSeq(BARCODE_CW_ITEM* cell, const int* edgeDistances, int expectedCluster) {
    cell->edgeDistances = packNibbles(edgeDistances, 7);
    // Gives the same cluster as the bar widths, because the shared space cancels in each pair: (b1
    // + s1) - (s1 + b2) = b1 - b2, and likewise for b3 and b4.
    const int cluster = clusterOf(edgeDistances[0], edgeDistances[1], edgeDistances[4], edgeDistances[5]);
    cell->cluster = static_cast<BYTE>(cluster);
    cell->invalid = clusterAccepted(cluster, expectedCluster) ? 0 : 1;
    if (!cell->invalid) {
        const int codeword = tSeq_To_Codeword(cell->edgeDistances, cluster);
        cell->codeword = static_cast<INT16>(codeword);
        cell->invalid = codeword < 0;
    }
    return !cell->invalid;
}

// Returns the number of cells in the walk even when it exceeds capacity; only the first capacity
// entries are written. With 5 columns the walk covers 1 to 3, or 3 down to 1 when reversed.
int CPdf417::Reading_Order_Cells(int rows, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid,
                                 BARCODE_CW_ITEM** cells, int capacity) const {
    // Data columns 1 to columns - 2, or to columns - 1 without the right-hand indicator; upside down the
    // indicators exchange sides, so the walk runs from columns - 2 down to 1, or to 0.
    const int first = m_bReversed ? columns - 2 : 1;
    const int last = m_bReversed ? (m_bCompact ? 0 : 1) : (m_bCompact ? columns - 1 : columns - 2);
    const int step = m_bReversed ? -1 : 1;
    int n = 0;
    // The inner loop stops only on reaching last + step exactly, so a range running the wrong way,
    // as with a single column, must be turned away first.
    if (rows <= 0 || columns <= 0 || (last - first) * step < 0)
        return 0;
    for (int k = 0; k < rows; ++k) {
        const int r = m_bReversed ? rows - 1 - k : k;
        const bool rowThere = r < grid.count;
        for (int c = first; c != last + step; c += step) {
            // A cell outside the grid still takes its slot as null, so later cells keep their
            // position in the codeword sequence.
            if (n < capacity)
                cells[n] = rowThere && c >= 0 && c < grid.data[r].count ? grid.data[r].data[c] : nullptr;
            ++n;
        }
    }
    return n;
}
