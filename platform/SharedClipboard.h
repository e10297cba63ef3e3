// The clipboard's image as other processes see it: the packed device-independent bitmap that the
// library's clipboard holds, published in the named shared block "QuindleClipBoard" (a 32-bit byte
// count, then the bitmap), so that an OCR engine in another process (the OCR server) reads an image job
// from it as it would from the system clipboard. Users of the block take turns by flock on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quindle::clipboard {

constexpr const char* kSharedClipboardName = "QuindleClipBoard";
// A published bitmap is refused beyond this size (a 10,000 by 10,000 colour page is 300 MB).
constexpr size_t kMaxSharedClipboardBytes = size_t(512) << 20;

// The process's side of the block: opened on first publication, kept until the object ends (the last
// process to close it removes it).
class SharedClipboardPublisher {
public:
    SharedClipboardPublisher();
    ~SharedClipboardPublisher();
    SharedClipboardPublisher(const SharedClipboardPublisher&) = delete;
    SharedClipboardPublisher& operator=(const SharedClipboardPublisher&) = delete;

    // Publishes bytes (null or 0 bytes: an empty clipboard); false when the block cannot be made.
    bool Publish(const uint8_t* bytes, size_t count);

private:
    struct Block;
    Block* m_block;
};

// Copies the bitmap published by any process of this user into dib; false (dib empty) when there is
// none or the block does not hold a whole one.
bool ReadSharedClipboard(std::vector<uint8_t>& dib);

// A packed device-independent bitmap checked against its bytes: an information header of at least 40
// bytes, uncompressed, 1, 4, 8, 24 or 32 bits per pixel, a palette for 8 bits and less, and every row
// present.
struct DibView {
    int width = 0;
    int height = 0;       // rows
    bool topDown = false; // rows stored from the top (a negative height in the header)
    int bitCount = 0;
    const uint8_t* palette = nullptr; // blue, green, red, reserved per entry
    int paletteEntries = 0;
    const uint8_t* bits = nullptr; // first stored row
    size_t stride = 0;             // bytes per stored row
    // The row at y counted from the top.
    const uint8_t* Row(int y) const {
        return bits + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
    }
};
// False for anything that is not such a bitmap; no byte beyond size is read.
bool ParsePackedDib(const uint8_t* bytes, size_t size, DibView& view);

} // namespace quindle::clipboard
