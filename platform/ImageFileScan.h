// Structure scans of image files before they are decoded: a file whose structure points past its end
// is truncated and is refused before the decoders see it (some decoders return part of an image from
// a truncated file, others print to stderr). Only the framing is checked, not the compressed data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::detail {

enum class ImageFileKind { Unknown, Bmp, Png, Jpeg, Tiff, Gif, WebP, Pnm };

// The kind from the first bytes of the file.
ImageFileKind detectImageFileKind(const uint8_t* data, size_t size);

// False when the framing of a PNG, JPEG or TIFF file reaches past its end or is malformed: PNG chunks
// up to IEND; JPEG segments and scans up to the end-of-image marker; the first TIFF directory, the
// values it points to and its strips or tiles. Other kinds are left to their decoder (true).
bool imageFileComplete(const uint8_t* data, size_t size);

// PNG header fields; false when the data holds no PNG header.
bool readPngHeader(const uint8_t* data, size_t size, int& bitDepth, int& colourType);

// BMP header fields; false when the data holds no BMP header.
bool readBmpHeader(const uint8_t* data, size_t size, int& bitCount, uint32_t& compression);

} // namespace quindle::detail
