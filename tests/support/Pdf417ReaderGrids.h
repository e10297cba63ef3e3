// Builds scan-line reader states for the tests: a symbol's codewords, encoded with the library's own
// generator, written straight into the reader's grid.
#pragma once

#include "barcodes/CPdf417Reader.h"

#include <vector>

namespace pdf417_test {

// The EC codewords of data (the length descriptor included) at level.
std::vector<UINT16> encodeEc(const std::vector<UINT16>& data, int level);

// A reader on an empty plane whose grid holds data (descriptor set to its size, padded with 900 to fill
// rows x columns) followed by the EC codewords; returns the full codeword list.
std::vector<UINT16> fillReader(CPdf417Reader& reader, std::vector<UINT16> data, int level, int dataColumns);

} // namespace pdf417_test
