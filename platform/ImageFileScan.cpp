// Structure scans of PNG, JPEG and TIFF files: every length and offset is checked against the bytes
// actually there.
#include "ImageFileScan.h"

#include <cstring>

namespace quindle::detail {
namespace {

// Bounds-checked reads of 16-, 32- and 64-bit values in either byte order.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, bool bigEndian)
        : m_data(data), m_size(size), m_bigEndian(bigEndian) {}

    bool has(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }
    uint64_t get(uint64_t offset, int bytes) const {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint64_t b = m_data[offset + (m_bigEndian ? i : bytes - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }
    uint64_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_bigEndian;
};

bool pngComplete(const uint8_t* data, size_t size) {
    const ByteReader r(data, size, true);
    uint64_t pos = 8;
    bool first = true;
    while (r.has(pos, 12)) {
        const uint64_t length = r.get(pos, 4);
        if (length > 0x7FFFFFFF || !r.has(pos + 12, length))
            return false;
        const uint8_t* type = data + pos + 4;
        if (first && (std::memcmp(type, "IHDR", 4) != 0 || length != 13))
            return false;
        first = false;
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
        pos += 12 + length;
    }
    return false;
}

// Segments up to the first start of scan, then entropy-coded data and further segments (progressive
// files have several scans) up to the end-of-image marker. Stray bytes between segments, which
// decoders tolerate, are skipped.
bool jpegComplete(const uint8_t* data, size_t size) {
    const ByteReader r(data, size, true);
    uint64_t pos = 2;
    for (;;) {
        while (pos < size && data[pos] != 0xFF)
            ++pos;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const uint8_t marker = data[pos++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (!r.has(pos, 2))
            return false;
        const uint64_t length = r.get(pos, 2);
        if (length < 2 || !r.has(pos, length))
            return false;
        pos += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data ends at the first marker other than a stuffed zero or a restart marker.
        for (;;) {
            if (pos + 1 >= size)
                return false;
            if (data[pos] != 0xFF) {
                ++pos;
                continue;
            }
            const uint8_t next = data[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                pos += 2;
            else if (next == 0xFF)
                ++pos;
            else
                break;
        }
    }
}

int tiffTypeSize(uint64_t type) {
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: // byte, ascii, signed byte, undefined
        return 1;
    case 3:
    case 8: // short, signed short
        return 2;
    case 4:
    case 9:
    case 11:
    case 13: // long, signed long, float, IFD
        return 4;
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18: // rationals, double, long8, signed long8, IFD8
        return 8;
    default:
        return 0;
    }
}

// The first directory (the page that is read), every value it points to, and the strips or tiles
// it lists, classic and BigTIFF alike.
bool tiffComplete(const uint8_t* data, size_t size) {
    const bool bigEndian = data[0] == 'M';
    const ByteReader r(data, size, bigEndian);
    if (!r.has(0, 8))
        return false;
    const uint64_t magic = r.get(2, 2);
    const bool big = magic == 43;
    if (!big && magic != 42)
        return false;
    const int offsetSize = big ? 8 : 4;
    const int countSize = big ? 8 : 2;
    const int entrySize = big ? 20 : 12;
    uint64_t ifd = 0;
    if (big) {
        if (!r.has(0, 16) || r.get(4, 2) != 8 || r.get(6, 2) != 0)
            return false;
        ifd = r.get(8, 8);
    } else {
        ifd = r.get(4, 4);
    }
    if (ifd < 8 || !r.has(ifd, countSize))
        return false;
    const uint64_t entries = r.get(ifd, countSize);
    if (entries == 0 || entries > r.size() / entrySize ||
        !r.has(ifd + countSize, entries * entrySize + offsetSize))
        return false;

    struct ValueList {
        uint64_t location = 0; // where the values lie
        uint64_t count = 0;
        int typeSize = 0;
    };
    ValueList offsets, counts;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t e = ifd + countSize + i * entrySize;
        const uint64_t tag = r.get(e, 2);
        const int typeSize = tiffTypeSize(r.get(e + 2, 2));
        const uint64_t count = r.get(e + 4, big ? 8 : 4);
        const uint64_t field = e + (big ? 12 : 8);
        if (typeSize == 0)
            continue; // unknown types are skipped by readers too
        if (count > r.size())
            return false;
        const uint64_t bytes = count * typeSize;
        uint64_t location = field;
        if (bytes > uint64_t(offsetSize)) {
            location = r.get(field, offsetSize);
            if (!r.has(location, bytes))
                return false;
        }
        if (tag == 273 || tag == 324) // StripOffsets, TileOffsets
            offsets = {location, count, typeSize};
        else if (tag == 279 || tag == 325) // StripByteCounts, TileByteCounts
            counts = {location, count, typeSize};
    }
    if (offsets.count == 0)
        return false;
    if (counts.count == 0)
        return true; // readers estimate missing byte counts; nothing to check against
    if (counts.count != offsets.count ||
        (offsets.typeSize != 2 && offsets.typeSize != 4 && offsets.typeSize != 8) ||
        (counts.typeSize != 2 && counts.typeSize != 4 && counts.typeSize != 8))
        return false;
    for (uint64_t i = 0; i < offsets.count; ++i) {
        const uint64_t start = r.get(offsets.location + i * offsets.typeSize, offsets.typeSize);
        const uint64_t length = r.get(counts.location + i * counts.typeSize, counts.typeSize);
        if (!r.has(start, length))
            return false;
    }
    return true;
}

} // namespace

ImageFileKind detectImageFileKind(const uint8_t* data, size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return ImageFileKind::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFileKind::Jpeg;
    if (size >= 4 &&
        ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43))))
        return ImageFileKind::Tiff;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ImageFileKind::Bmp;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return ImageFileKind::Gif;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageFileKind::WebP;
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7')
        return ImageFileKind::Pnm;
    return ImageFileKind::Unknown;
}

bool imageFileComplete(const uint8_t* data, size_t size) {
    switch (detectImageFileKind(data, size)) {
    case ImageFileKind::Png:
        return pngComplete(data, size);
    case ImageFileKind::Jpeg:
        return jpegComplete(data, size);
    case ImageFileKind::Tiff:
        return tiffComplete(data, size);
    default:
        return true;
    }
}

bool readPngHeader(const uint8_t* data, size_t size, int& bitDepth, int& colourType) {
    bitDepth = colourType = 0;
    if (detectImageFileKind(data, size) != ImageFileKind::Png || size < 33 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    bitDepth = data[24];
    colourType = data[25];
    return true;
}

bool readBmpHeader(const uint8_t* data, size_t size, int& bitCount, uint32_t& compression) {
    bitCount = 0;
    compression = 0;
    if (detectImageFileKind(data, size) != ImageFileKind::Bmp || size < 34)
        return false;
    const ByteReader r(data, size, false);
    if (r.get(14, 4) < 40) { // the old core header: 16-bit sizes, no compression field
        bitCount = static_cast<int>(r.get(24, 2));
        return true;
    }
    bitCount = static_cast<int>(r.get(28, 2));
    compression = static_cast<uint32_t>(r.get(30, 4));
    return true;
}

} // namespace quindle::detail
