// Strip and tile decoding through libtiff from memory, with the errors of this one file caught.
#include "TiffStripCheck.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace quindle::detail {
namespace {

// Stands in for a file: libtiff gets a pointer to one of these as its handle, and the procedures
// below read, seek and size it through that pointer. The error handler gets the same object, so a
// decoding error shows up in failed. The bytes are borrowed and must outlive the check.
struct MemoryFile {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos = 0;
    bool failed = false;
};

tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    // A seek may leave pos past the end, and without this test size - pos would wrap to a huge
    // count.
    if (n < 0 || f->pos > f->size)
        return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), f->size - f->pos);
    std::memcpy(buffer, f->data + f->pos, count);
    f->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->size;
    // A sum that would wrap is refused, and pos stays where it was.
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    f->pos = base + offset;
    return f->pos;
}

int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t h) {
    return static_cast<MemoryFile*>(h)->size;
}

// Reporting no mapping makes libtiff fetch the data through readProc.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// Errors mark the file failed; warnings (unknown tags and the like) are passed over. Both are kept
// from the process-wide handlers, which print.
int onError(TIFF*, void* user, const char*, const char*, va_list) {
    // Not cleared again, so one error fails the whole check even when the call that met it returns
    // a full count.
    static_cast<MemoryFile*>(user)->failed = true;
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

} // namespace

bool tiffChunksDecode(const uint8_t* data, size_t size, uint64_t maxChunkBytes) {
    // Declared before the TIFF handle so that it is destroyed after it: closing the handle still
    // calls back with this address.
    MemoryFile file{data, size};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, nullptr);
    // No allocation beyond a strip, bar the decoders' own tables (LZW takes some 80 KB).
    constexpr uint64_t kDecoderTables = uint64_t(8) << 20;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(maxChunkBytes + kDecoderTables));
    // "m": no memory mapping (the procedures read the bytes given).
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("image", "rm", &file, readProc, writeProc,
                                                            seekProc, closeProc, sizeProc, mapProc, unmapProc,
                                                            options.get()));
    if (!tif || file.failed)
        return false;
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    const tmsize_t largest = tiled ? TIFFTileSize(tif.get()) : TIFFStripSize(tif.get());
    // One buffer of the largest size serves all chunks, so the limit is tested before it is
    // allocated.
    if (chunks == 0 || largest <= 0 || static_cast<uint64_t>(largest) > maxChunkBytes || file.failed)
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(largest)]);
    if (!buffer)
        return false;
    uint32_t rowsPerStrip = 0, height = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // Rounded up: 10 rows at 4 a strip make 3. The default of 2^32 - 1 rows a strip wraps the sum
    // and gives 0 for a height of 100; the loop then takes each strip as starting at row 0.
    const uint32_t stripsPerPlane = rowsPerStrip ? (height + rowsPerStrip - 1) / rowsPerStrip : 1;
    for (uint32_t c = 0; c < chunks; ++c) {
        tmsize_t expected = largest, got = -1;
        if (tiled) {
            // Tiles at the image's edge are padded to full size, so expected stays at largest.
            got = TIFFReadEncodedTile(tif.get(), c, buffer.get(), largest);
        } else {
            // The last strip of each plane holds only the rows left.
            const uint32_t first = (stripsPerPlane ? c % stripsPerPlane : 0) * rowsPerStrip;
            // With 10 rows at 4 a strip, strip 2 starts at row 8 and has 2 rows; strip 5, in a
            // second plane, gives the same, as 5 % 3 is 2.
            const uint32_t rows = std::min(rowsPerStrip, height > first ? height - first : 0);
            expected = TIFFVStripSize(tif.get(), rows);
            got = TIFFReadEncodedStrip(tif.get(), c, buffer.get(), largest);
        }
        if (got != expected || file.failed)
            return false;
    }
    return true;
}

} // namespace quindle::detail
