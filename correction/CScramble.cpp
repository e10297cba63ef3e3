// The byte scrambler of the Israeli data files.
#include "correction/CScramble.h"

#include "MessageBox.h"

#include <climits>

static_assert(UnscrambleByte(ScrambleByte(0)) == 0 && UnscrambleByte(ScrambleByte(255)) == 255);

size_t CScramble::clip(size_t size, size_t count) {
    if (size == 0 || count <= kBufferBytes / size)
        return count;
    AfxMessageBox(L"Small Scratch", MB_OK);
    return kBufferBytes / size;
}

namespace {
// The byte total as the transform counts it: a total that reads as 0 or negative in 32 bits transforms
// nothing.
size_t transformBytes(size_t size, size_t count) {
    const size_t total = size * count;
    return total > static_cast<size_t>(INT_MAX) ? 0 : total;
}
} // namespace

size_t CScramble::Write(const void* data, size_t size, size_t count, FILE* stream) {
    count = clip(size, count);
    const size_t total = transformBytes(size, count);
    const auto* in = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < total && in; ++i)
        m_buffer[i] = ScrambleByte(in[i]);
    if (!stream || size == 0 || count == 0)
        return 0;
    return std::fwrite(m_buffer, size, count, stream);
}

size_t CScramble::Read(void* data, size_t size, size_t count, FILE* stream) {
    count = clip(size, count);
    if (!stream || size == 0 || count == 0)
        return 0;
    const size_t got = std::fread(m_buffer, size, count, stream);
    // Only the bytes read are unscrambled: the rest of the buffer was never written and its value is
    // undefined, and the caller does not use that part of data.
    const size_t total = transformBytes(size, got);
    auto* out = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < total && out; ++i)
        out[i] = UnscrambleByte(m_buffer[i]);
    return got;
}
