// The PDF417 codeword tables and the two codeword decoders.
#include "barcodes/CPdf417.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The eight run lengths of a 17-module pattern read from its first module (bit 16); an empty vector when
// the pattern does not alternate bar, space, ... in exactly eight runs.
std::vector<int> runsOf(UINT32 pattern) {
    std::vector<int> runs;
    // No bit equals -1, so the first module always opens a run and runs.back() is never called on
    // an empty vector.
    int prev = -1;
    for (int bit = 16; bit >= 0; --bit) {
        const int b = (pattern >> bit) & 1;
        if (b == prev)
            ++runs.back();
        else
            runs.push_back(1);
        prev = b;
    }
    // 0x1D5C0 reads 111 0 1 0 1 0 111 000000 and gives 3, 1, 1, 1, 1, 1, 3, 6. The loop does not
    // look above bit 16, so the last test is what rejects a value of more than 17 bits.
    if (runs.size() != 8 || ((pattern >> 16) & 1) != 1 || (pattern & 1) != 0 || (pattern >> 17) != 0)
        return {};
    return runs;
}

// Only the bars, the even entries, count. C++ keeps the sign of a negative remainder, hence the
// added 9: bars 1, 1, 1, 6 give -5, which becomes cluster 4.
int barCluster(const std::vector<int>& w) {
    return ((w[0] - w[2] + w[4] - w[6]) % 9 + 9) % 9;
}

BARCODE_CW_ITEM freshCell() {
    BARCODE_CW_ITEM cell{};
    // Value initialization leaves 0 here, which is a real codeword; -1 lets a test tell an
    // untouched or refused cell from a decoded codeword 0.
    cell.codeword = -1;
    return cell;
}

} // namespace

TEST(CPdf417Test, PatternTableHoldsThreeClustersOfValidCodewords) {
    EXPECT_EQ(g_Pdf417CodewordPatterns[0][0], 0x1D5C0u);
    EXPECT_EQ(g_Pdf417CodewordPatterns[1][0], 0x1F560u);
    EXPECT_EQ(g_Pdf417CodewordPatterns[2][0], 0x1ABE0u);
    int checked = 0;
    for (int c = 0; c < kPdf417Clusters; ++c) {
        // Filled anew for each cluster: a repeated pattern or edge sequence would leave the set
        // short of the codeword count, and a lookup within that cluster would be ambiguous.
        std::set<UINT32> patterns, sequences;
        for (int w = 0; w < kPdf417Codewords; ++w) {
            const UINT32 p = g_Pdf417CodewordPatterns[c][w];
            const std::vector<int> runs = runsOf(p);
            // Has to stop the test here, since barCluster indexes seven entries and runsOf returns
            // none for a malformed pattern.
            ASSERT_EQ(runs.size(), 8u) << c << " " << w;
            int modules = 0;
            for (int r : runs) {
                EXPECT_GE(r, 1);
                EXPECT_LE(r, 6);
                modules += r;
            }
            EXPECT_EQ(modules, 17);
            EXPECT_EQ(barCluster(runs), 3 * c) << w;
            patterns.insert(p);
            sequences.insert(CPdf417::Pattern_To_tSeq(p));
            ++checked;
        }
        EXPECT_EQ(patterns.size(), size_t(kPdf417Codewords)) << c;
        EXPECT_EQ(sequences.size(), size_t(kPdf417Codewords)) << c;
    }
    // Written as a number (3 x 929) so that a wrong table constant cannot shrink the loops
    // unnoticed.
    EXPECT_EQ(checked, 2787);
}

// Every codeword decodes back from its own widths and from its own edge distances, with and without the
// expected cluster, and the lookups keep the clusters apart.
TEST(CPdf417Test, EveryCodewordDecodesFromItsWidthsAndEdgeDistances) {
    for (int c = 0; c < kPdf417Clusters; ++c) {
        for (int w = 0; w < kPdf417Codewords; ++w) {
            const UINT32 p = g_Pdf417CodewordPatterns[c][w];
            const std::vector<int> runs = runsOf(p);
            // Each sum spans one bar and one neighbouring space. Ink that widens every bar and
            // narrows every space by the same amount leaves these sums unchanged, unlike the
            // widths themselves.
            int sums[7];
            for (int i = 0; i < 7; ++i)
                sums[i] = runs[i] + runs[i + 1];
            // -1 means that no particular cluster is expected; the decoder then has to work the
            // cluster out itself.
            for (int expected : {3 * c, -1}) {
                BARCODE_CW_ITEM cell = freshCell();
                ASSERT_TRUE(g_Pdf417.Decode_By_Widths(&cell, runs.data(), expected)) << c << " " << w;
                EXPECT_EQ(cell.codeword, w);
                EXPECT_EQ(cell.pattern, p);
                EXPECT_EQ(cell.cluster, 3 * c);
                BARCODE_CW_ITEM seq = freshCell();
                ASSERT_TRUE(g_Pdf417.Decode_By_tSeq(&seq, sums, expected)) << c << " " << w;
                EXPECT_EQ(seq.codeword, w);
            }
            // Asks for the next cluster in the ring 0, 3, 6, 0, where this pattern must not be
            // found.
            EXPECT_EQ(CPdf417::Pattern_To_Codeword(p, (3 * c + 3) % 9), -1);
        }
    }
}

TEST(CPdf417Test, DecodersOnChosenWidths) {
    // values holds eight widths, or seven edge distances when bySequence is set. cluster is
    // compared for refused rows too, while codeword counts only for valid ones.
    struct Case {
        const char* name;
        bool bySequence;
        std::vector<int> values;
        int expectedCluster;
        bool valid;
        int codeword; // when valid
        int cluster;
    };
    // The cluster also follows from edge distances, as the first minus the second plus the fifth
    // minus the sixth: 4 - 2 + 2 - 4 = 0 for codeword 0. Rows for clusters 1, 2, 4, 5, 7 and 8 add
    // up to 17 modules, so only their cluster rules them out.
    const Case cases[] = {
        {"codeword 0 of cluster 0", false, {3, 1, 1, 1, 1, 1, 3, 6}, 0, true, 0, 0},
        {"codeword 0 with no cluster expected", false, {3, 1, 1, 1, 1, 1, 3, 6}, -1, true, 0, 0},
        {"codeword 0 expected in cluster 3", false, {3, 1, 1, 1, 1, 1, 3, 6}, 3, false, 0, 0},
        {"edge distances of codeword 0", true, {4, 2, 2, 2, 2, 4, 9}, 0, true, 0, 0},
        {"edge distances expected in cluster 6", true, {4, 2, 2, 2, 2, 4, 9}, 6, false, 0, 0},
        {"cluster 1", false, {1, 1, 1, 1, 2, 4, 1, 6}, -1, false, 0, 1},
        {"cluster 2", false, {1, 1, 1, 1, 3, 3, 1, 6}, -1, false, 0, 2},
        {"cluster 4", false, {1, 1, 1, 1, 1, 1, 6, 5}, -1, false, 0, 4},
        {"cluster 5", false, {1, 1, 1, 1, 1, 1, 5, 6}, -1, false, 0, 5},
        {"cluster 7", false, {1, 1, 1, 1, 1, 3, 3, 6}, -1, false, 0, 7},
        {"cluster 8", false, {1, 1, 1, 1, 1, 4, 2, 6}, -1, false, 0, 8},
        {"seventeen modules with a space of ten", false, {1, 1, 1, 1, 1, 1, 1, 10}, -1, false, 0, 0},
        {"widths past 32 modules", false, {15, 15, 15, 15, 15, 15, 15, 15}, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BARCODE_CW_ITEM cell = freshCell();
        const bool ok = c.bySequence ? g_Pdf417.Decode_By_tSeq(&cell, c.values.data(), c.expectedCluster)
                                     : g_Pdf417.Decode_By_Widths(&cell, c.values.data(), c.expectedCluster);
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(cell.invalid, c.valid ? 0 : 1);
        // The nonzero values in refused rows show that the decoder stores the cluster it computed
        // even when it returns false.
        EXPECT_EQ(cell.cluster, c.cluster);
        EXPECT_EQ(cell.codeword, c.valid ? c.codeword : -1);
    }
    // The packed forms as stored in the cell.
    BARCODE_CW_ITEM cell = freshCell();
    const int widths[8] = {3, 1, 1, 1, 1, 1, 3, 6};
    g_Pdf417.Decode_By_Widths(&cell, widths, 0);
    // One hex digit per width, the first bar in the highest digit.
    EXPECT_EQ(cell.widths, 0x31111136u);
    EXPECT_EQ(cell.pattern, 0x1D5C0u);
    // Seven digits, one per edge distance: 3+1, 1+1, 1+1, 1+1, 1+1, 1+3, 3+6.
    EXPECT_EQ(CPdf417::Pattern_To_tSeq(0x1D5C0), 0x4222249u);
}

TEST(CPdf417Test, PatternsOutsideTheTableGiveMinusOne) {
    // Seventeen modules with five bars, a pattern of 16 modules, and a cluster number that is none.
    EXPECT_EQ(CPdf417::Pattern_To_Codeword(0x1D5D0, 0), -1);
    // The shift clears bit 16, so the pattern no longer starts with a bar.
    EXPECT_EQ(CPdf417::Pattern_To_Codeword(0x1D5C0 >> 1, 0), -1);
    EXPECT_EQ(CPdf417::Pattern_To_Codeword(0x1D5C0, 1), -1);
    // The sequence itself is valid for cluster 0; 9 would be a fourth cluster after 0, 3 and 6.
    EXPECT_EQ(CPdf417::tSeq_To_Codeword(0x4222249, 9), -1);
    EXPECT_EQ(CPdf417::Widths_To_Pattern(0x31111136), 0x1D5C0u);
}

TEST(CPdf417Test, NewDecoderHasTheHostOptionsAtTheirDefaults) {
    // A separate object, because SetNullReplace below changes it and the other tests share
    // g_Pdf417.
    CPdf417 local;
    EXPECT_EQ(local.m_cNullReplace, 10);
    EXPECT_EQ(local.m_bCompactEnabled, 0);
    EXPECT_EQ(local.m_iEci, 0);
    EXPECT_EQ(local.m_Text.count, 4096);
    EXPECT_EQ(local.m_RowClusters.count, 100);
    // The last of the 100 entries, so the fill with -1 has to reach the end.
    EXPECT_EQ(local.m_RowClusters.data[99], -1);
    local.SetNullReplace('?');
    EXPECT_EQ(local.m_cNullReplace, '?');
}

// The checked-in table is the shared pattern file, entry for entry.
TEST(CPdf417Test, GeneratedTableEqualsThePatternFile) {
    const std::filesystem::path tsv = std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "pdf417/codewords.tsv";
    std::ifstream in(tsv);
    if (!in)
        GTEST_SKIP() << "no shared pattern file: " << tsv;
    std::string line;
    int entries = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int cluster = 0, codeword = 0;
        std::string hex;
        ASSERT_TRUE(fields >> cluster >> codeword >> hex) << line;
        ASSERT_TRUE(cluster == 0 || cluster == 3 || cluster == 6) << line;
        ASSERT_TRUE(codeword >= 0 && codeword < kPdf417Codewords) << line;
        // Cluster numbers 0, 3 and 6 select table rows 0, 1 and 2. The asserts above keep both
        // indexes in range.
        EXPECT_EQ(g_Pdf417CodewordPatterns[cluster / 3][codeword], std::stoul(hex, nullptr, 16)) << line;
        ++entries;
    }
    // Without this count a truncated file would pass, as only the lines present are compared.
    EXPECT_EQ(entries, kPdf417Clusters * kPdf417Codewords);
}
