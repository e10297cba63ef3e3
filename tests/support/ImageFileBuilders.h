// Image files made byte by byte, for the layouts and faults the library's own writer never produces:
// PNGs of any header (stored deflate blocks, correct CRCs), BMPs of 16 and 32 bits, and little-endian
// TIFFs from a list of directory entries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace image_files {

inline uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline void putBE32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

inline void putLE(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

inline void pngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    putBE32(png, uint32_t(body.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    putBE32(png, crc32(png.data() + start, png.size() - start));
}

// A zlib stream of stored deflate blocks.
inline std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        putLE(z, uint32_t(n), 2);
        putLE(z, uint32_t(~n & 0xFFFF), 2);
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBE32(z, (b << 16) | a);
    return z;
}

// A PNG of the given rows (filter bytes added here), with an optional palette and further chunks
// (type and body) placed before the image data.
struct PngChunk {
    const char* type;
    std::vector<uint8_t> body;
};
inline std::vector<uint8_t> makePng(uint32_t width, uint32_t height, int bitDepth, int colourType,
                                    const std::vector<std::vector<uint8_t>>& rows,
                                    const std::vector<uint8_t>& plte = {},
                                    const std::vector<PngChunk>& extra = {}, int interlace = 0) {
    std::vector<uint8_t> raw;
    for (const auto& r : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), r.begin(), r.end());
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putBE32(ihdr, width);
    putBE32(ihdr, height);
    ihdr.insert(ihdr.end(), {uint8_t(bitDepth), uint8_t(colourType), 0, 0, uint8_t(interlace)});
    pngChunk(png, "IHDR", ihdr);
    if (!plte.empty())
        pngChunk(png, "PLTE", plte);
    for (const PngChunk& c : extra)
        pngChunk(png, c.type, c.body);
    pngChunk(png, "IDAT", zlibStored(raw));
    pngChunk(png, "IEND", {});
    return png;
}

// A BMP file header and a 40-byte info header; pixelOffset counts from the start of the file.
inline std::vector<uint8_t> bmpHeaders(int32_t width, int32_t height, int bits, uint32_t compression,
                                       uint32_t pixelOffset, uint32_t pixelBytes,
                                       int32_t pelsPerMetre = 2835) {
    std::vector<uint8_t> f = {'B', 'M'};
    putLE(f, pixelOffset + pixelBytes, 4);
    putLE(f, 0, 4);
    putLE(f, pixelOffset, 4);
    putLE(f, 40, 4);
    putLE(f, uint32_t(width), 4);
    putLE(f, uint32_t(height), 4);
    putLE(f, 1, 2);
    putLE(f, uint32_t(bits), 2);
    putLE(f, compression, 4);
    putLE(f, pixelBytes, 4);
    putLE(f, uint32_t(pelsPerMetre), 4);
    putLE(f, uint32_t(pelsPerMetre), 4);
    putLE(f, 0, 4);
    putLE(f, 0, 4);
    return f;
}

// An uncompressed 32-bit BMP of one row: bytes blue, green, red, unused per pixel.
inline std::vector<uint8_t> makeBmp32(const std::vector<uint8_t>& bgrx) {
    std::vector<uint8_t> f = bmpHeaders(int32_t(bgrx.size() / 4), 1, 32, 0, 54, uint32_t(bgrx.size()));
    f.insert(f.end(), bgrx.begin(), bgrx.end());
    return f;
}

// A 16-bit BMP of rows given top row first (stored bottom-up, or top-down for topDown), each row
// padded to 4 bytes. With masks (red, green, blue) the header is a bit-fields one, else 5-5-5.
inline std::vector<uint8_t> makeBmp16(const std::vector<std::vector<uint16_t>>& rows,
                                      const std::vector<uint32_t>& masks = {}, bool topDown = false) {
    const int32_t width = int32_t(rows.front().size()), height = int32_t(rows.size());
    const uint32_t stride = (uint32_t(width) * 2 + 3) / 4 * 4;
    const uint32_t offset = 54 + 4 * uint32_t(masks.size());
    std::vector<uint8_t> f = bmpHeaders(width, topDown ? -height : height, 16, masks.empty() ? 0 : 3, offset,
                                        stride * uint32_t(height));
    for (uint32_t m : masks)
        putLE(f, m, 4);
    for (int32_t i = 0; i < height; ++i) {
        const auto& row = rows[size_t(topDown ? i : height - 1 - i)];
        for (uint16_t v : row)
            putLE(f, v, 2);
        f.resize(f.size() + stride - 2 * row.size(), 0);
    }
    return f;
}

// A little-endian TIFF: the header, data (which starts at offset 8, so a strip at byte k of data has
// offset 8 + k), then one directory of the entries in the order given, their values stored inline or
// after it.
struct TiffEntry {
    uint16_t tag;
    uint16_t type; // 3 short, 4 long
    std::vector<uint32_t> values;
};
inline std::vector<uint8_t> makeTiff(const std::vector<uint8_t>& data,
                                     const std::vector<TiffEntry>& entries) {
    std::vector<uint8_t> f = {'I', 'I', 42, 0};
    const uint32_t ifd = uint32_t(8 + data.size() + (data.size() & 1));
    putLE(f, ifd, 4);
    f.insert(f.end(), data.begin(), data.end());
    f.resize(ifd, 0);
    uint32_t extra = ifd + 2 + 12 * uint32_t(entries.size()) + 4;
    std::vector<uint8_t> values;
    putLE(f, uint32_t(entries.size()), 2);
    for (const TiffEntry& e : entries) {
        const int size = e.type == 3 ? 2 : 4;
        putLE(f, e.tag, 2);
        putLE(f, e.type, 2);
        putLE(f, uint32_t(e.values.size()), 4);
        std::vector<uint8_t> bytes;
        for (uint32_t v : e.values)
            putLE(bytes, v, size);
        if (bytes.size() <= 4) {
            bytes.resize(4, 0);
            f.insert(f.end(), bytes.begin(), bytes.end());
        } else {
            putLE(f, extra + uint32_t(values.size()), 4);
            values.insert(values.end(), bytes.begin(), bytes.end());
        }
    }
    putLE(f, 0, 4); // no further directory
    f.insert(f.end(), values.begin(), values.end());
    return f;
}

// The directory entries of an image of 8-bit samples (grey for one, colour for three), its layout
// entries (offsets, byte counts, rows per strip, tiles, planes) merged in, in the order of their tags (a
// tag given twice keeps its order).
inline std::vector<TiffEntry> tiffImage(uint32_t width, uint32_t height, uint32_t samples,
                                        const std::vector<TiffEntry>& layout, uint32_t compression = 1) {
    std::vector<TiffEntry> e = {{256, 3, {width}},
                                {257, 3, {height}},
                                {258, 3, std::vector<uint32_t>(samples, 8)},
                                {259, 3, {compression}},
                                {262, 3, {samples >= 3 ? 2u : 1u}}};
    if (samples != 1)
        e.push_back({277, 3, {samples}});
    e.insert(e.end(), layout.begin(), layout.end());
    std::stable_sort(e.begin(), e.end(),
                     [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    return e;
}

inline std::vector<uint8_t> bytesOf(const char* text, std::initializer_list<uint8_t> tail) {
    std::vector<uint8_t> v(text, text + std::strlen(text));
    v.insert(v.end(), tail);
    return v;
}

} // namespace image_files
