// Codeword lists into the PDF417 text decoder and into the scan-line reader's correction: byte 0 the EC
// level, byte 1 the data columns, then pairs of bytes, each one codeword (any value, unread ones too).
#include "barcodes/CPdf417Reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int level = data[0] % 10; // 9 is refused
    const int columns = 1 + data[1] % 30;
    std::vector<UINT16> cw;
    for (size_t i = 2; i + 1 < size && cw.size() < 90u * 30u; i += 2)
        cw.push_back(UINT16(data[i] | (data[i + 1] << 8)) % 1000);
    Pdf417TextDecoder text;
    text.DecodeCodewords(cw, 0);
    CPdf417Reader reader(CImage(), 0, nullptr);
    const int rows = std::max<int>(3, int((cw.size() + size_t(columns) - 1) / size_t(columns)));
    reader.SetStructure(std::min(rows, kReaderGridRows), columns + 2, level);
    const int cells = reader.m_iRows * columns;
    reader.m_iDataCount = std::max(0, cells - reader.m_iEcCount);
    for (int i = 0; i < cells && i < int(cw.size()); ++i)
        reader.Cell(i / columns, i % columns).codewords[0] =
            cw[size_t(i)] >= 929 ? kNoCodeword : cw[size_t(i)];
    reader.ListCodewords();
    if (reader.m_iDataCount > 0 && reader.m_iEcCount > 0) {
        reader.Calc_ECD_CW();
        reader.CorrectErrors();
    }
    return 0;
}
