// The white-bordered top-down grey copy of a field image that the Hebrew glyph tests read.
#include "ocr/HebrewGlyphImage.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>

namespace quindle::ocr {

GlyphImage::GlyphImage(const CImage& field) {
    CImage grey;
    const CImage* source = &field;
    // Colour field images (the stacked re-reading copies are 24-bit) are read by their luminance, not
    // as bytes of an 8-bit image.
    if (field.GetBitCount() != 8) {
        grey = field;
        if (!grey.ColorToGray())
            return;
        source = &grey;
    }
    if (!quindle::imaging::hasPixels(*source, 8))
        return;
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    m_stride = m_width + 2 * kBorder;
    m_rows = m_height + 2 * kBorder;
    m_pixels.assign(static_cast<size_t>(m_stride) * m_rows, 255);
    const quindle::imaging::RowTable<const BYTE> rows(*source);
    for (int y = 0; y < m_height; ++y)
        std::copy_n(rows[y], m_width,
                    m_pixels.data() + static_cast<size_t>(y + kBorder) * m_stride + kBorder);
}

} // namespace quindle::ocr
