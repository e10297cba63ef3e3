/*
 * Computes PDF417 error-correction codewords modulo 929 and fills a reader's grid with a complete
 * symbol, row by row, the data first and its check codewords after.
 */
#include "support/Pdf417ReaderGrids.h"

#include <algorithm>

namespace pdf417_test {

std::vector<UINT16> encodeEc(const std::vector<UINT16>& data, int level) {
    const int k = 2 << level;
    const UINT32* a = Pdf417Generator(level);
    std::vector<UINT32> reg(size_t(k), 0);
    for (UINT16 d : data) {
        const UINT32 t = (d + reg[size_t(k) - 1]) % 929;
        // Adding 929 before subtracting keeps the unsigned difference from wrapping below zero.
        for (int j = k - 1; j >= 1; --j)
            reg[size_t(j)] = (reg[size_t(j) - 1] + 929 - t * a[j] % 929) % 929;
        reg[0] = (929 - t * a[0] % 929) % 929;
    }
    std::vector<UINT16> ec;
    for (int i = 0; i < k; ++i) {
        const UINT32 r = reg[size_t(k - 1 - i)];
        // The check codewords are the negated remainder, highest power first; 0 stays 0 because
        // 929 is out of range.
        ec.push_back(UINT16(r == 0 ? 0 : 929 - r));
    }
    return ec;
}

std::vector<UINT16> fillReader(CPdf417Reader& reader, std::vector<UINT16> data, int level, int dataColumns) {
    const int k = 2 << level;
    const int needed = int(data.size()) + 1 + k;
    const int rows = std::max(3, (needed + dataColumns - 1) / dataColumns);
    // Five data words at level 1 in 3 columns: k = 4, needed = 10, rows = 4, nD = 8, so two 900s
    // are added.
    const int nD = rows * dataColumns - k;
    data.insert(data.begin(), UINT16(nD));
    while (int(data.size()) < nD)
        data.push_back(900);
    const std::vector<UINT16> ec = encodeEc(data, level);
    std::vector<UINT16> all = data;
    all.insert(all.end(), ec.begin(), ec.end());
    reader.SetStructure(rows, dataColumns + 2, level);
    reader.m_iDataCount = nD;
    for (int i = 0; i < int(all.size()); ++i)
        reader.Cell(i / dataColumns, i % dataColumns).codewords[0] = all[size_t(i)];
    reader.ListCodewords();
    return all;
}

} // namespace pdf417_test
