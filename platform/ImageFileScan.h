// Structure scans of image files before they are decoded: the size a file declares is read from its
// header, so that an image too large to hold is refused before a decoder allocates it, and a file
// whose structure points past its end is truncated and is refused before the decoders see it (some
// decoders return part of an image from a truncated file, others print to stderr). Only the framing
// is checked, not the compressed data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::detail {

enum class ImageFileKind { Unknown, Bmp, Png, Jpeg, Tiff, Gif, WebP, Pnm };

// The kind from the first bytes of the file.
ImageFileKind detectImageFileKind(const uint8_t* data, size_t size);

// What a file's header declares: the size of the image that is read (the first page of a TIFF, the
// first frame of a GIF) and the pixels its decoder allocates on the way (every frame of a GIF).
struct ImageFileHeader {
    ImageFileKind kind = ImageFileKind::Unknown;
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t decodedPixels = 0;
    // TIFF: the strips or tiles are compressed (whether they decode to their rows is checked apart).
    bool compressedChunks = false;
};

// Reads the header and checks the framing. False for a file of no known kind, a header cut short,
// malformed or declaring no pixels, and framing that reaches past the end of the file or is malformed:
// PNG chunks up to IEND; JPEG segments and scans up to the end-of-image marker; GIF blocks up to the
// trailer; the pixel data of binary PNM files; the first TIFF directory, the values it points to and
// its strips or tiles, which must be listed with their byte counts, one per strip or tile of the image
// (and of each plane when planar), and hold every row when uncompressed. Compressed data must also be
// enough for the size declared, at the most its coding can make of each byte (PNG and TIFF deflate,
// GIF and TIFF LZW, TIFF PackBits and fax codings, Huffman-coded JPEG): a file of a few hundred bytes
// cannot declare an image of gigabytes. BMP and WebP data are left to their decoders, bounded by the
// pixel limit of the import.
bool scanImageFile(const uint8_t* data, size_t size, ImageFileHeader& header);

// PNG header fields; false when the data holds no PNG header.
bool readPngHeader(const uint8_t* data, size_t size, int& bitDepth, int& colourType);

// BMP header fields; false when the data holds no BMP header.
bool readBmpHeader(const uint8_t* data, size_t size, int& bitCount, uint32_t& compression);

} // namespace quindle::detail
