// The field image as the Hebrew glyph tests read it: an 8-bit grey copy, rows top-down, with a white
// border, and white everywhere beyond it, so that a test reaching past a box at the image's edge reads
// paper instead of memory outside the image. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CImage;

namespace quindle::ocr {

// Ink thresholds of the tests: a pixel below 100 is ink; the outline tracer follows pixels below 128,
// one test counts pixels below 50.
constexpr int kInk = 100;
constexpr int kTraceInk = 128;
constexpr int kDarkInk = 50;

class GlyphImage {
public:
    // A white border this wide surrounds the copy.
    static constexpr int kBorder = 4;

    GlyphImage() = default;
    // An 8-bit image is copied as its bytes (grey levels under its grey palette); any other depth is
    // read as its grey copy (luminance). An image without pixels gives an empty view, all white.
    explicit GlyphImage(const CImage& field);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The grey level at (x, y); 255 outside the image.
    int at(int x, int y) const {
        const unsigned px = static_cast<unsigned>(x + kBorder), py = static_cast<unsigned>(y + kBorder);
        if (px >= static_cast<unsigned>(m_stride) || py >= static_cast<unsigned>(m_rows))
            return 255;
        return m_pixels[static_cast<size_t>(py) * m_stride + px];
    }
    bool ink(int x, int y) const { return at(x, y) < kInk; }

private:
    int m_width = 0, m_height = 0;
    int m_stride = 0, m_rows = 0;
    std::vector<uint8_t> m_pixels;
};

} // namespace quindle::ocr
