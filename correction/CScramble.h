// The byte scrambler of the Israeli data files ("libdr5.lib", "libdr6.lib"): every byte is transformed on
// its own, by a fixed offset and a complement, so a file can be read in pieces of any size at any offset.
// Not a cipher: no key, no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The offset added to each byte before its complement is taken. Files written with one offset can be read
// only with the same one: this is the one place it is defined.
inline constexpr uint8_t kScrambleOffset = 0x5A;

inline constexpr uint8_t ScrambleByte(uint8_t b) {
    return static_cast<uint8_t>(~static_cast<uint8_t>(b + kScrambleOffset));
}
inline constexpr uint8_t UnscrambleByte(uint8_t s) {
    return static_cast<uint8_t>(static_cast<uint8_t>(~s) - kScrambleOffset);
}

class CScramble {
public:
    // The work buffer: a request of more bytes shows "Small Scratch" and is clipped to the whole items
    // that fit.
    static constexpr size_t kBufferBytes = 1024;

    CScramble() = default;
    virtual ~CScramble() = default;
    CScramble(const CScramble&) = delete;
    CScramble& operator=(const CScramble&) = delete;

    // Scrambles size x count bytes of data and writes them to stream as count items of size bytes;
    // the number of items written.
    size_t Write(const void* data, size_t size, size_t count, FILE* stream);
    // Reads up to count items of size bytes from stream and unscrambles size x count bytes into data
    // (only the bytes of the items read carry meaning); the number of items read.
    size_t Read(void* data, size_t size, size_t count, FILE* stream);

private:
    // Clips count so that size x count fits the buffer, with the message box when it did not.
    static size_t clip(size_t size, size_t count);

    uint8_t m_buffer[kBufferBytes];
};
