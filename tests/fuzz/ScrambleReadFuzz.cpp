// CScramble::Read over a stream of the input's bytes, in the pieces the readers use (1024-byte blocks,
// items of 4, 2 and 1 bytes) chosen by the input's first byte: the count of items read matches what the
// stream held, and the bytes read unscramble to the plain bytes whatever the piece size.
#include "correction/CScramble.h"

#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16 * 1024)
        return -1;
    const size_t sizes[] = {1, 2, 4, 1};
    const size_t itemSize = sizes[data[0] & 3];
    const size_t count = (data[0] & 3) == 3 ? 1024 : 1 + (data[0] >> 2) % 8;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    FILE* stream = fmemopen(const_cast<uint8_t*>(bytes), length == 0 ? 1 : length, "rb");
    FUZZ_CHECK(stream != nullptr);
    if (length == 0)
        std::fseek(stream, 1, SEEK_SET);
    std::vector<uint8_t> plain;
    std::vector<uint8_t> piece(itemSize * count);
    for (;;) {
        CScramble scramble;
        const size_t items = scramble.Read(piece.data(), itemSize, count, stream);
        FUZZ_CHECK(items <= count);
        plain.insert(plain.end(), piece.begin(), piece.begin() + long(items * itemSize));
        if (items < count)
            break;
    }
    std::fclose(stream);
    const size_t whole = length / itemSize * itemSize;
    FUZZ_CHECK(plain.size() == whole);
    for (size_t i = 0; i < whole; ++i)
        FUZZ_CHECK(plain[i] == UnscrambleByte(bytes[i]) && ScrambleByte(plain[i]) == bytes[i]);
    return 0;
}
