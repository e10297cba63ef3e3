// Read access to one byte of every pixel of an 8- or 24-bit image, the row table taken once from
// CImage::GetPtrXY (which alone knows that rows are stored bottom-up).
#pragma once

#include "CImage.h"

#include <cstddef>

namespace quindle::camera {

class ChannelView {
public:
    // byte: which byte of a pixel is read (0 for 8-bit images; 0 blue, 1 green, 2 red for 24 bits).
    ChannelView(const CImage& img, int byte)
        : m_width(img.GetWidth()), m_height(img.GetHeight()), m_bpp(img.GetBitCount() / 8) {
        int step = 0;
        const BYTE* top = img.GetPtrXY(0, 0, &step);
        m_top = top ? top + byte : nullptr;
        m_step = step;
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_top == nullptr || m_width <= 0 || m_height <= 0; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The byte of pixel (x, y), which must lie inside the image.
    int operator()(int x, int y) const { return m_top[y * m_step + static_cast<std::ptrdiff_t>(x) * m_bpp]; }
    // Address of the byte of pixel (x, y) and the strides to the next pixel along x and along y.
    const BYTE* at(int x, int y) const { return m_top + y * m_step + static_cast<std::ptrdiff_t>(x) * m_bpp; }
    std::ptrdiff_t xStride() const { return m_bpp; }
    std::ptrdiff_t yStride() const { return m_step; }

private:
    const BYTE* m_top = nullptr;
    std::ptrdiff_t m_step = 0;
    int m_width, m_height, m_bpp;
};

} // namespace quindle::camera
