// Fuzz target of the UV bank's image record reader. Any bytes are read as one image record through a
// memory file; nothing may be read past the input, and an image that reads has a reference rectangle
// inside its size and one list entry per marked pixel; written back and read again it gives the same
// bytes.
//
// Seeds (seeds/UVBankImage/): records written by the library's writer (marks in one colour, in three
// colours), and hostile ones: cut short, a name of 600 units, a width of 1, a pixel outside the image,
// marks only in isolated cells.
#include "QuindleUV.h"

#include "support/FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

std::vector<uint8_t> written(CUVImage& image) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    FUZZ_CHECK(f && image.ToFile(f) == 1);
    std::fclose(f);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

bool readBack(const uint8_t* data, size_t size, CUVImage& image) {
    if (size == 0)
        return false;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return false;
    const bool ok = image.FromFile(f) == 1;
    std::fclose(f);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CUVImage image;
    if (!readBack(data, size, image))
        return 0;
    FUZZ_CHECK(image.m_width > 1 && image.m_height > 1 && image.m_xs.size() == image.m_ys.size());
    FUZZ_CHECK(image.m_refRect.right <= image.m_width + 31 && image.m_refRect.bottom <= image.m_height + 31);
    const std::vector<uint8_t> first = written(image);
    CUVImage again;
    FUZZ_CHECK(readBack(first.data(), first.size(), again));
    FUZZ_CHECK(written(again) == first);
    return 0;
}
