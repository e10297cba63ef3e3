// The shared clipboard block, and the check of a packed device-independent bitmap.
#include "SharedClipboard.h"

#include "SharedMemory.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace quindle::clipboard {
namespace {

constexpr size_t kCountBytes = 4;

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool lockBlock(int fd, int how) {
    while (flock(fd, how) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

} // namespace

struct SharedClipboardPublisher::Block {
    ipc::SharedMemory memory;
};

SharedClipboardPublisher::SharedClipboardPublisher() : m_block(nullptr) {}

SharedClipboardPublisher::~SharedClipboardPublisher() {
    delete m_block;
}

bool SharedClipboardPublisher::Publish(const uint8_t* bytes, size_t count) {
    if (!bytes)
        count = 0;
    if (count > kMaxSharedClipboardBytes)
        return false;
    if (!m_block) {
        auto* block = new Block;
        if (!block->memory.Open(kSharedClipboardName, kCountBytes)) {
            delete block;
            return false;
        }
        m_block = block;
    }
    ipc::SharedMemory& m = m_block->memory;
    if (!lockBlock(m.Descriptor(), LOCK_EX))
        return false;
    const bool ok = m.Reserve(kCountBytes + count);
    if (ok) {
        if (count)
            std::memcpy(m.Data() + kCountBytes, bytes, count);
        const uint32_t n = static_cast<uint32_t>(count);
        const uint8_t le[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        std::memcpy(m.Data(), le, sizeof le);
    }
    lockBlock(m.Descriptor(), LOCK_UN);
    return ok;
}

bool ReadSharedClipboard(std::vector<uint8_t>& dib) {
    dib.clear();
    ipc::SharedMemory m;
    if (!m.Open(kSharedClipboardName, 0, false))
        return false;
    if (!lockBlock(m.Descriptor(), LOCK_SH))
        return false;
    // The publisher may have grown the block since it was mapped.
    bool ok = m.Reserve(0) && m.Size() >= kCountBytes;
    if (ok) {
        const size_t count = get32(m.Data());
        ok = count > 0 && count <= m.Size() - kCountBytes;
        if (ok)
            dib.assign(m.Data() + kCountBytes, m.Data() + kCountBytes + count);
    }
    lockBlock(m.Descriptor(), LOCK_UN);
    return ok;
}

bool ParsePackedDib(const uint8_t* bytes, size_t size, DibView& view) {
    view = DibView();
    if (!bytes || size < 40)
        return false;
    const uint32_t headerBytes = get32(bytes);
    const int32_t width = static_cast<int32_t>(get32(bytes + 4));
    const int32_t height = static_cast<int32_t>(get32(bytes + 8));
    const uint16_t planes = get16(bytes + 12);
    const uint16_t bitCount = get16(bytes + 14);
    const uint32_t compression = get32(bytes + 16);
    const uint32_t coloursUsed = get32(bytes + 32);
    if (headerBytes < 40 || headerBytes > size || planes != 1 || compression != 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    // Sizes far beyond any scan keep the arithmetic below in range.
    constexpr int32_t kMaxSide = 1 << 16;
    if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
        return false;
    const uint32_t fullPalette = bitCount <= 8 ? 1u << bitCount : 0u;
    const uint32_t entries = coloursUsed ? coloursUsed : fullPalette;
    if (entries > fullPalette)
        return false;
    const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    const size_t rows = static_cast<size_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    const size_t paletteBytes = size_t(entries) * 4;
    if (paletteBytes > size - headerBytes || stride * rows > size - headerBytes - paletteBytes)
        return false;
    view.width = width;
    view.height = static_cast<int>(rows);
    view.topDown = height < 0;
    view.bitCount = bitCount;
    view.palette = entries ? bytes + headerBytes : nullptr;
    view.paletteEntries = static_cast<int>(entries);
    view.bits = bytes + headerBytes + paletteBytes;
    view.stride = stride;
    return true;
}

} // namespace quindle::clipboard
