// In-memory forms of the image class's file import and export: ImportFile and ExportFile read and
// write whole files through them, and callers that hold a file's bytes use them directly.
#pragma once

#include "CImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quindle::detail {

// The largest pixel limit a host may set: 2^28 pixels (16384 x 16384; an A4 page at 1,200 DPI has 139
// million). At 24 bits such an image holds 768 MiB, inside the class's 2 GiB, and the decoders' 32-bit
// buffers 1 GiB. The limit in force (CImage::GetMaxImportPixels) is lower by default; a file declaring
// more is refused from its header, before any decoder runs.
inline constexpr uint64_t kMaxImportPixels = uint64_t(1) << 28;

enum class ImageFileFormat { None, Bmp, Png, Tiff, Jpeg };

// The image held by the bytes of a file, as ImportFile reads it; false, with out untouched, when they
// hold none the class reads.
bool importImage(const uint8_t* data, size_t size, CImage& out);

// The bytes of img as a file of the format, as ExportFile writes it; false for what ExportFile refuses.
bool exportImage(const CImage& img, ImageFileFormat format, std::vector<uint8_t>& out);

// Gives img the resolution a file declares. A value outside 1 to CImage::kMaxDpi (a file without a
// resolution gives 0) takes the other axis' value when that one is in range, else CImage::kDefaultDpi.
void setFileResolution(CImage& img, int64_t xDpi, int64_t yDpi);

// A 16-bit BMP, its pixels 5-5-5 (no compression) or split by the masks of a bit-fields header, read
// as a 24-bit image with each channel widened to 8 bits; false when the file holds no such image or
// is cut short.
bool importBmp16(const uint8_t* data, size_t size, CImage& out);

} // namespace quindle::detail
