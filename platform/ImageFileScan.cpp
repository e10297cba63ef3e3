// Structure scans of PNG, JPEG, GIF, PNM, TIFF, BMP and WebP files: the declared size from each
// header, and the framing, every length and offset checked against the bytes actually there.
#include "ImageFileScan.h"

#include "ByteReader.h"

#include <algorithm>
#include <cstring>

namespace quindle::detail {
namespace {

bool multiply(uint64_t a, uint64_t b, uint64_t& product) {
    return !__builtin_mul_overflow(a, b, &product);
}

uint64_t ceilDiv(uint64_t a, uint64_t b) {
    return a / b + (a % b != 0);
}

// Width and height of one image; false when either is 0 or their product overflows.
bool setSize(ImageFileHeader& header, uint64_t width, uint64_t height) {
    header.width = width;
    header.height = height;
    return width > 0 && height > 0 && multiply(width, height, header.decodedPixels);
}

// --- PNG ---------------------------------------------------------------------------------------------

// Samples per pixel of a PNG colour type; 0 for a type that does not exist.
uint64_t pngChannels(uint64_t colourType) {
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// Chunks up to IEND, and image data that can hold the image: deflate makes at most 1,032 bytes of each
// byte (a 258-byte match in two bits), so the data must be at least the image's bytes over 1,032 (the
// filter bytes of the rows, which the image needs as well, are left as a margin).
bool scanPng(const uint8_t* data, size_t size, ImageFileHeader& header) {
    const ByteReader r(data, size, true);
    uint64_t pos = 8;
    bool first = true;
    uint64_t imageBits = 0, dataBytes = 0;
    while (r.has(pos, 12)) {
        const uint64_t length = r.get(pos, 4);
        if (length > 0x7FFFFFFF || !r.has(pos + 12, length))
            return false;
        const uint8_t* type = data + pos + 4;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return false;
            const uint64_t width = r.get(pos + 8, 4), height = r.get(pos + 12, 4);
            if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || !setSize(header, width, height))
                return false;
            const uint64_t bitDepth = data[pos + 16], channels = pngChannels(data[pos + 17]);
            if (channels == 0 || !multiply(header.decodedPixels, bitDepth * channels, imageBits))
                return false;
        }
        first = false;
        if (std::memcmp(type, "IDAT", 4) == 0)
            dataBytes += length;
        if (std::memcmp(type, "IEND", 4) == 0)
            return imageBits / 8 <= dataBytes * 1032 + 1032;
        pos += 12 + length;
    }
    return false;
}

// --- JPEG --------------------------------------------------------------------------------------------

// Markers C0 to CF other than C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning)
// start a frame and carry its size.
bool isStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Frames coded with Huffman tables: C0 to C3 and C5 to C7 (the others are arithmetic-coded).
bool isHuffmanFrame(uint8_t marker) {
    return marker <= 0xC7;
}

// The 8 x 8 blocks of the frame's component with the fewest: every block of a component takes at least
// one bit of Huffman-coded data (its DC code), so the scans must hold at least that many bits. 0 when the
// frame header is malformed.
uint64_t fewestBlocks(const ByteReader& r, uint64_t segment, uint64_t length, uint64_t width,
                      uint64_t height) {
    const uint64_t components = r.get(segment + 7, 1);
    if (components == 0 || length < 8 + 3 * components)
        return 0;
    uint64_t hMax = 1, vMax = 1;
    for (uint64_t c = 0; c < components; ++c) {
        const uint64_t hv = r.get(segment + 9 + 3 * c, 1);
        hMax = std::max<uint64_t>(hMax, hv >> 4);
        vMax = std::max<uint64_t>(vMax, hv & 15);
    }
    uint64_t fewest = UINT64_MAX;
    for (uint64_t c = 0; c < components; ++c) {
        const uint64_t hv = r.get(segment + 9 + 3 * c, 1);
        const uint64_t h = std::max<uint64_t>(hv >> 4, 1), v = std::max<uint64_t>(hv & 15, 1);
        const uint64_t blocks = ceilDiv(ceilDiv(width * h, hMax), 8) * ceilDiv(ceilDiv(height * v, vMax), 8);
        fewest = std::min(fewest, blocks);
    }
    return fewest;
}

// Segments up to the first start of scan, then entropy-coded data and further segments (progressive
// files have several scans) up to the end-of-image marker. Stray bytes between segments, which
// decoders tolerate, are skipped. The frame header must come before the first scan and give both
// sizes (a height defined later by a DNL segment is not read by the decoder). The decoder allocates the
// whole image before it reads a scan, so a Huffman-coded file whose scans are too short for the blocks
// of its frame is refused here.
bool scanJpeg(const uint8_t* data, size_t size, ImageFileHeader& header) {
    const ByteReader r(data, size, true);
    uint64_t pos = 2;
    bool haveFrame = false;
    uint64_t neededBlocks = 0, codedBytes = 0;
    for (;;) {
        while (pos < size && data[pos] != 0xFF)
            ++pos;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const uint8_t marker = data[pos++];
        if (marker == 0xD9)
            return haveFrame && neededBlocks <= 8 * codedBytes + 64;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (!r.has(pos, 2))
            return false;
        const uint64_t length = r.get(pos, 2);
        if (length < 2 || !r.has(pos, length))
            return false;
        if (isStartOfFrame(marker)) {
            if (haveFrame || length < 8 || !setSize(header, r.get(pos + 5, 2), r.get(pos + 3, 2)))
                return false;
            haveFrame = true;
            if (isHuffmanFrame(marker)) {
                neededBlocks = fewestBlocks(r, pos, length, header.width, header.height);
                if (neededBlocks == 0)
                    return false;
            }
        }
        pos += length;
        if (marker != 0xDA)
            continue;
        if (!haveFrame)
            return false;
        // Entropy-coded data ends at the first marker other than a stuffed zero or a restart marker.
        const uint64_t scanStart = pos;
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
        codedBytes += pos - scanStart;
    }
}

// --- GIF ---------------------------------------------------------------------------------------------

// Data sub-blocks up to the zero-length terminator.
bool skipGifSubBlocks(const ByteReader& r, uint64_t& pos) {
    for (;;) {
        if (!r.has(pos, 1))
            return false;
        const uint64_t n = r.data()[pos++];
        if (n == 0)
            return true;
        if (!r.has(pos, n))
            return false;
        pos += n;
    }
}

// The screen descriptor and colour table, then extensions and images up to the trailer. The decoder
// reads every frame into memory and gives the first.
bool scanGif(const uint8_t* data, size_t size, ImageFileHeader& header) {
    const ByteReader r(data, size, false);
    if (!r.has(0, 13))
        return false;
    uint64_t pos = 13;
    if (data[10] & 0x80)
        pos += 3u << ((data[10] & 7) + 1);
    uint64_t pixels = 0;
    bool first = true;
    for (;;) {
        if (!r.has(pos, 1))
            return false;
        const uint8_t block = data[pos++];
        if (block == 0x3B)
            break;
        if (block == 0x21) {
            if (!r.has(pos, 1))
                return false;
            ++pos; // label
            if (!skipGifSubBlocks(r, pos))
                return false;
        } else if (block == 0x2C) {
            if (!r.has(pos, 10))
                return false;
            const uint64_t width = r.get(pos + 4, 2), height = r.get(pos + 6, 2);
            const uint8_t flags = data[pos + 8];
            if (first && !setSize(header, width, height))
                return false;
            first = false;
            pixels += width * height; // each below 2^32; the sum of every frame the file can hold fits
            pos += 9;
            if (flags & 0x80)
                pos += 3u << ((flags & 7) + 1);
            ++pos; // LZW minimum code size
            const uint64_t dataStart = pos;
            if (!skipGifSubBlocks(r, pos))
                return false;
            // An LZW code of w bits gives at most 2^w bytes, and w is 12 at most: 4,096 bytes in 12 bits,
            // 2,731 per byte of data. The decoder allocates each frame before it reads its data.
            if (width * height > (pos - dataStart) * 2731 + 4096)
                return false;
        } else {
            return false;
        }
    }
    header.decodedPixels = pixels;
    return !first;
}

// --- PNM ---------------------------------------------------------------------------------------------

// Header tokens of P1 to P6 files (and the values of P7 header lines): decimal numbers separated by
// white space and '#' comments.
class PnmTokens {
public:
    PnmTokens(const uint8_t* data, size_t size, size_t pos) : m_data(data), m_size(size), m_pos(pos) {}

    // The next number; false at the end of the data, on anything but digits, or above 2^32.
    bool number(uint64_t& value) {
        skipSpace();
        value = 0;
        size_t digits = 0;
        while (m_pos < m_size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            value = value * 10 + (m_data[m_pos++] - '0');
            if (++digits > 10)
                return false;
        }
        return digits > 0 && value <= 0xFFFFFFFFu;
    }
    // Nothing but white space after the last number.
    bool atEnd() {
        skipSpace();
        return m_pos == m_size;
    }
    // Where binary data starts: one white-space byte after the last number.
    bool dataStart(size_t& pos) const {
        if (m_pos >= m_size || !isSpace(m_data[m_pos]))
            return false;
        pos = m_pos + 1;
        return true;
    }

private:
    static bool isSpace(uint8_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    void skipSpace() {
        while (m_pos < m_size) {
            if (m_data[m_pos] == '#') {
                while (m_pos < m_size && m_data[m_pos] != '\n')
                    ++m_pos;
            } else if (isSpace(m_data[m_pos])) {
                ++m_pos;
            } else {
                break;
            }
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

// The header lines of a P7 file ("WIDTH 3", "HEIGHT 2", "DEPTH 4", "MAXVAL 255", "TUPLTYPE RGB_ALPHA",
// '#' comments, "ENDHDR"); dataStart is the byte after the ENDHDR line. The decoder reads the header
// line by line into a buffer of its own, takes the last of repeated values and reads the word after
// TUPLTYPE even from the next line, so only plain headers are taken: short lines, no other lines, each
// of the four numbers once and at most one type, not empty.
bool readPamHeader(const uint8_t* data, size_t size, uint64_t& width, uint64_t& height, uint64_t& depth,
                   uint64_t& maxValue, size_t& dataStart) {
    constexpr size_t kMaxLine = 70;
    uint64_t* const fields[] = {&width, &height, &depth, &maxValue};
    const char* const keys[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    bool seen[4] = {};
    bool seenType = false;
    size_t pos = 3;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\n' && end - pos <= kMaxLine)
            ++end;
        if (end == size || data[end] != '\n')
            return false;
        const uint8_t* line = data + pos;
        const size_t length = end - pos;
        size_t keyLength = 0;
        while (keyLength < length && line[keyLength] != ' ' && line[keyLength] != '\t')
            ++keyLength;
        const auto keyIs = [&](const char* key) {
            return keyLength == std::strlen(key) && std::memcmp(line, key, keyLength) == 0;
        };
        pos = end + 1;
        if (keyIs("ENDHDR") && length == keyLength) {
            dataStart = pos;
            return seen[0] && seen[1] && seen[2] && seen[3];
        }
        if (length > 0 && line[0] == '#')
            continue;
        if (keyIs("TUPLTYPE")) {
            // An empty type would let the decoder take the next line as the type.
            size_t v = keyLength;
            while (v < length && (line[v] == ' ' || line[v] == '\t'))
                ++v;
            if (v == length || seenType)
                return false;
            seenType = true;
            continue;
        }
        int field = 0;
        while (field < 4 && !keyIs(keys[field]))
            ++field;
        if (field == 4 || seen[field])
            return false;
        seen[field] = true;
        PnmTokens value(line + keyLength, length - keyLength, 0);
        if (!value.number(*fields[field]) || !value.atEnd())
            return false;
    }
    return false;
}

// The size, and for the binary forms (P4, P5, P6, P7) that the file holds every row.
bool scanPnm(const uint8_t* data, size_t size, ImageFileHeader& header) {
    const int type = data[1] - '0';
    uint64_t width = 0, height = 0, maxValue = 1, samples = 1;
    size_t dataStart = 0;
    if (type == 7) {
        if (size < 3 || data[2] != '\n' ||
            !readPamHeader(data, size, width, height, samples, maxValue, dataStart) || samples == 0 ||
            samples > 4)
            return false;
    } else {
        if (size > 2 && data[2] >= '0' && data[2] <= '9')
            return false; // "P55" is no type
        PnmTokens tokens(data, size, 2);
        if (!tokens.number(width) || !tokens.number(height))
            return false;
        if (type != 1 && type != 4 && !tokens.number(maxValue))
            return false;
        if (type >= 4 && !tokens.dataStart(dataStart))
            return false;
        samples = (type == 3 || type == 6) ? 3 : 1;
    }
    if (maxValue == 0 || maxValue > 65535 || !setSize(header, width, height))
        return false;
    if (type <= 3)
        return true; // plain text: the decoder reads the numbers
    const uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
    uint64_t rowBytes = 0, bytes = 0;
    if (type == 4)
        rowBytes = ceilDiv(width, 8);
    else if (!multiply(width, samples * sampleBytes, rowBytes))
        return false;
    return multiply(rowBytes, height, bytes) && bytes <= size - dataStart;
}

// --- TIFF --------------------------------------------------------------------------------------------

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

bool tiffTypeIsSigned(uint64_t type) {
    return type == 6 || type == 8 || type == 9 || type == 17;
}

bool tiffTypeIsInteger(uint64_t type) {
    return type == 1 || type == 3 || type == 4 || type == 13 || type == 16 || type == 18 ||
           tiffTypeIsSigned(type);
}

// The tags the scan reads, in the order of kTiffTags.
enum TiffTag {
    kImageWidth,
    kImageLength,
    kBitsPerSample,
    kCompression,
    kPhotometric,
    kStripOffsets,
    kSamplesPerPixel,
    kRowsPerStrip,
    kStripByteCounts,
    kPlanarConfig,
    kTileWidth,
    kTileLength,
    kTileOffsets,
    kTileByteCounts,
    kTiffTagCount
};
constexpr uint16_t kTiffTags[kTiffTagCount] = {256, 257, 258, 259, 262, 273, 277,
                                               278, 279, 284, 322, 323, 324, 325};

struct TiffValues {
    uint64_t location = 0; // where the values lie
    uint64_t count = 0;    // 0: the tag is absent
    uint64_t type = 0;
    int typeSize = 0;
};

class TiffDirectory {
public:
    explicit TiffDirectory(const ByteReader& r) : m_r(r) {}

    // The first directory: every value it points to must lie in the file. A tag that occurs twice
    // counts once, as the decoder takes it (the first).
    bool read() {
        const bool big = m_r.get(2, 2) == 43;
        if (!big && m_r.get(2, 2) != 42)
            return false;
        const int offsetSize = big ? 8 : 4;
        const int countSize = big ? 8 : 2;
        const int entrySize = big ? 20 : 12;
        uint64_t ifd = 0;
        if (big) {
            if (!m_r.has(0, 16) || m_r.get(4, 2) != 8 || m_r.get(6, 2) != 0)
                return false;
            ifd = m_r.get(8, 8);
        } else {
            ifd = m_r.get(4, 4);
        }
        if (ifd < 8 || !m_r.has(ifd, countSize))
            return false;
        const uint64_t entries = m_r.get(ifd, countSize);
        if (entries == 0 || entries > m_r.size() / entrySize ||
            !m_r.has(ifd + countSize, entries * entrySize + offsetSize))
            return false;
        for (uint64_t i = 0; i < entries; ++i) {
            const uint64_t e = ifd + countSize + i * entrySize;
            const uint64_t tag = m_r.get(e, 2);
            const uint64_t type = m_r.get(e + 2, 2);
            const int typeSize = tiffTypeSize(type);
            const uint64_t count = m_r.get(e + 4, big ? 8 : 4);
            const uint64_t field = e + (big ? 12 : 8);
            if (typeSize == 0)
                continue; // unknown types are skipped by readers too
            if (count > m_r.size())
                return false;
            const uint64_t bytes = count * typeSize;
            uint64_t location = field;
            if (bytes > uint64_t(offsetSize)) {
                location = m_r.get(field, offsetSize);
                if (!m_r.has(location, bytes))
                    return false;
            }
            for (int t = 0; t < kTiffTagCount; ++t)
                if (tag == kTiffTags[t] && m_values[t].count == 0 && count > 0)
                    m_values[t] = {location, count, type, typeSize};
        }
        return true;
    }

    const TiffValues& values(TiffTag tag) const { return m_values[tag]; }
    bool has(TiffTag tag) const { return m_values[tag].count > 0; }

    // Entry i of an integer tag; false for another type or a negative value.
    bool value(const TiffValues& v, uint64_t i, uint64_t& out) const {
        if (!tiffTypeIsInteger(v.type) || i >= v.count)
            return false;
        out = m_r.get(v.location + i * v.typeSize, v.typeSize);
        return !(tiffTypeIsSigned(v.type) && (out >> (8 * v.typeSize - 1)) != 0);
    }
    // The first value of a tag, or fallback when it is absent.
    bool value(TiffTag tag, uint64_t fallback, uint64_t& out) const {
        out = fallback;
        return !has(tag) || value(m_values[tag], 0, out);
    }

private:
    const ByteReader& m_r;
    TiffValues m_values[kTiffTagCount];
};

// Whether a compressed strip or tile of length bytes can hold rows rows of needed bytes in all: the most
// each compression makes of a byte. LZW codes of at least 9 bits give at most 4,096 bytes each; deflate
// at most 1,032 bytes per byte; PackBits 128 bytes from 2; the fax codings at least one bit per row;
// JPEG at least one bit per 8 x 8 block of its smallest component (such a block covers at most 32 x 32
// pixels, and a pixel takes at most 8 bytes). Other compressions have no bound here: the pixel limit and
// the decoding check bound them.
bool compressedChunkHolds(uint64_t compression, uint64_t length, uint64_t needed, uint64_t rows) {
    switch (compression) {
    case 2: // CCITT modified Huffman
    case 3: // CCITT group 3
    case 4: // CCITT group 4
        return rows <= 8 * length + 8;
    case 5: // LZW
        return needed <= 4096 * length + 4096;
    case 7: // JPEG
        return needed <= 65536 * length + 65536;
    case 8:     // deflate
    case 32946: // deflate, the old code
        return needed <= 1032 * length + 1032;
    case 32773: // PackBits
        return needed <= 64 * length + 128;
    default:
        return true;
    }
}

// The first directory (the page that is read), the values it points to, and its strips or tiles:
// their offsets and byte counts, one of each per strip or tile, each inside the file and, without
// compression, long enough for its rows. Classic and BigTIFF alike.
bool scanTiff(const uint8_t* data, size_t size, ImageFileHeader& header) {
    const ByteReader r(data, size, data[0] == 'M');
    if (!r.has(0, 8))
        return false;
    TiffDirectory dir(r);
    if (!dir.read())
        return false;
    uint64_t width = 0, height = 0, bits = 1, compression = 1, photometric = 0, samples = 1, rowsPerStrip = 0,
             planar = 1, tileWidth = 0, tileLength = 0;
    if (!dir.has(kImageWidth) || !dir.has(kImageLength) || !dir.value(kImageWidth, 0, width) ||
        !dir.value(kImageLength, 0, height) || !dir.value(kBitsPerSample, 1, bits) ||
        !dir.value(kCompression, 1, compression) || !dir.value(kPhotometric, 0, photometric) ||
        !dir.value(kSamplesPerPixel, 1, samples) || !dir.value(kRowsPerStrip, height, rowsPerStrip) ||
        !dir.value(kPlanarConfig, 1, planar) || !dir.value(kTileWidth, 0, tileWidth) ||
        !dir.value(kTileLength, 0, tileLength) || !setSize(header, width, height))
        return false;
    if (bits == 0 || samples == 0 || (planar != 1 && planar != 2))
        return false;

    // Strips or tiles, never both.
    const bool tiled = dir.has(kTileWidth) || dir.has(kTileLength);
    if (dir.has(kStripOffsets) == dir.has(kTileOffsets) ||
        dir.has(kStripByteCounts) == dir.has(kTileByteCounts))
        return false;
    const TiffValues& offsets = dir.values(dir.has(kTileOffsets) ? kTileOffsets : kStripOffsets);
    const TiffValues& counts = dir.values(dir.has(kTileByteCounts) ? kTileByteCounts : kStripByteCounts);

    const uint64_t planes = planar == 2 ? samples : 1;
    uint64_t sampleBits = 0, perPlane = 0, chunks = 0; // chunks: strips or tiles
    if (!multiply(bits, samples / planes, sampleBits))
        return false;
    if (tiled) {
        if (tileWidth == 0 || tileLength == 0)
            return false;
        perPlane = ceilDiv(width, tileWidth) * ceilDiv(height, tileLength);
    } else {
        if (rowsPerStrip == 0)
            return false;
        if (rowsPerStrip > height)
            rowsPerStrip = height;
        perPlane = ceilDiv(height, rowsPerStrip);
    }
    if (!multiply(perPlane, planes, chunks) || offsets.count != chunks || counts.count != chunks)
        return false;

    // Uncompressed data must hold every row; compressed data at least what its compression needs for
    // them (mostDecodedBytes). YCbCr rows may be subsampled and are left to the decoders.
    header.compressedChunks = compression != 1;
    const bool checkLength = photometric != 6;
    uint64_t rowBits = 0, rowBytes = 0, tileBytes = 0;
    if (checkLength) {
        if (!multiply(tiled ? tileWidth : width, sampleBits, rowBits))
            return false;
        rowBytes = ceilDiv(rowBits, 8);
        if (tiled && !multiply(rowBytes, tileLength, tileBytes))
            return false;
    }
    for (uint64_t i = 0; i < chunks; ++i) {
        uint64_t start = 0, length = 0;
        if (!dir.value(offsets, i, start) || !dir.value(counts, i, length) || !r.has(start, length))
            return false;
        if (!checkLength)
            continue;
        uint64_t needed = tileBytes, rows = tileLength;
        if (!tiled) {
            const uint64_t firstRow = (i % perPlane) * rowsPerStrip;
            rows = std::min(rowsPerStrip, height - firstRow);
            if (!multiply(rowBytes, rows, needed))
                return false;
        }
        if (compression == 1 ? length < needed : !compressedChunkHolds(compression, length, needed, rows))
            return false;
    }
    return true;
}

// --- BMP and WebP ------------------------------------------------------------------------------------

// The core header (12 bytes) has 16-bit sizes; later headers signed 32-bit ones, a negative height
// for rows stored top-down.
bool scanBmp(const uint8_t* data, size_t size, ImageFileHeader& header) {
    const ByteReader r(data, size, false);
    if (!r.has(14, 4))
        return false;
    if (r.get(14, 4) == 12)
        return r.has(18, 4) && setSize(header, r.get(18, 2), r.get(20, 2));
    if (!r.has(18, 8))
        return false;
    const int64_t width = int32_t(uint32_t(r.get(18, 4)));
    int64_t height = int32_t(uint32_t(r.get(22, 4)));
    if (height < 0)
        height = -height;
    return width > 0 && setSize(header, uint64_t(width), uint64_t(height));
}

// The size from the first chunk: the canvas of the extended form, or the frame of a lossy or a
// lossless image.
bool scanWebP(const uint8_t* data, size_t size, ImageFileHeader& header) {
    const ByteReader r(data, size, false);
    if (!r.has(12, 8))
        return false;
    const uint8_t* chunk = data + 12;
    if (std::memcmp(chunk, "VP8X", 4) == 0)
        return r.has(20, 10) && setSize(header, r.get(24, 3) + 1, r.get(27, 3) + 1);
    if (std::memcmp(chunk, "VP8L", 4) == 0) {
        if (!r.has(20, 5) || data[20] != 0x2F)
            return false;
        const uint64_t bits = r.get(21, 4);
        return setSize(header, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        if (!r.has(20, 10) || data[23] != 0x9D || data[24] != 0x01 || data[25] != 0x2A)
            return false;
        return setSize(header, r.get(26, 2) & 0x3FFF, r.get(28, 2) & 0x3FFF);
    }
    return false;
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

bool scanImageFile(const uint8_t* data, size_t size, ImageFileHeader& header) {
    header = ImageFileHeader{};
    header.kind = detectImageFileKind(data, size);
    switch (header.kind) {
    case ImageFileKind::Png:
        return scanPng(data, size, header);
    case ImageFileKind::Jpeg:
        return scanJpeg(data, size, header);
    case ImageFileKind::Tiff:
        return scanTiff(data, size, header);
    case ImageFileKind::Bmp:
        return scanBmp(data, size, header);
    case ImageFileKind::Gif:
        return scanGif(data, size, header);
    case ImageFileKind::WebP:
        return scanWebP(data, size, header);
    case ImageFileKind::Pnm:
        return scanPnm(data, size, header);
    case ImageFileKind::Unknown:
        break;
    }
    return false;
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
