// Sizes of the largest 8-connected areas of one value in an 8-bit (classified colour) image.
#include "QuindleColour.h"

#include "ImageAccess.h"

#include <algorithm>
#include <functional>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr int kMinBlob = 50; // blobs of this size or less are not listed
constexpr int kMaxListed = 10;

} // namespace

int FindBiggestBlobsOnColorsImg(CImage& img, int value, int* sizes, unsigned& count) {
    const unsigned capacity = sizes ? count : 0u;
    count = 0;
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return 0;
    const int w = img.GetWidth(), h = img.GetHeight();
    if (static_cast<long long>(w) * h <= 3 || value < 0 || value > 255)
        return 0;

    const RowTable<const BYTE> rows(img);
    const BYTE target = static_cast<BYTE>(value);
    // taken[] marks pixels already in a blob; the image itself is not touched.
    std::vector<unsigned char> taken(static_cast<size_t>(w) * h, 0);
    std::vector<int> stack;
    std::vector<int> listed; // descending; equal sizes in the order found
    for (int y0 = 0; y0 < h; ++y0) {
        const BYTE* row0 = rows[y0];
        for (int x0 = 0; x0 < w; ++x0) {
            const size_t i0 = static_cast<size_t>(y0) * w + x0;
            if (row0[x0] != target || taken[i0])
                continue;
            taken[i0] = 1;
            stack.assign(1, static_cast<int>(i0));
            int size = 0;
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                ++size;
                const int x = i % w, y = i / w;
                for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
                    const BYTE* r = rows[ny];
                    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                        const size_t j = static_cast<size_t>(ny) * w + nx;
                        if (r[nx] == target && !taken[j]) {
                            taken[j] = 1;
                            stack.push_back(static_cast<int>(j));
                        }
                    }
                }
            }
            if (size <= kMinBlob)
                continue;
            const auto at = std::upper_bound(listed.begin(), listed.end(), size, std::greater<int>());
            if (at - listed.begin() < kMaxListed) {
                listed.insert(at, size);
                if (listed.size() > static_cast<size_t>(kMaxListed))
                    listed.pop_back();
            }
        }
    }
    // Never more entries than the caller has room for, and the count says how many were written.
    const unsigned written = std::min(static_cast<unsigned>(listed.size()), capacity);
    int total = 0;
    for (unsigned k = 0; k < written; ++k) {
        sizes[k] = listed[k];
        total += listed[k];
    }
    count = written;
    return total;
}
