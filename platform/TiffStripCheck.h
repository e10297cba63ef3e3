// The check that every strip or tile of a compressed TIFF file decodes to the rows it stands for: the
// decoders pass over a short strip and give black rows in its place, so a file of a few hundred bytes
// declaring a large image would read as a black one. Only the first directory (the page that is read)
// is checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::detail {

// True when libtiff decodes each strip or tile of the first directory to its full size without an
// error. False for a file libtiff does not open, a strip or tile larger than maxChunkBytes once
// decoded, a short or damaged one, and a compression libtiff does not decode.
bool tiffChunksDecode(const uint8_t* data, size_t size, uint64_t maxChunkBytes);

} // namespace quindle::detail
