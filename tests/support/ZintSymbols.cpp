// Linear barcodes drawn from libzint's modules.
#include "support/ZintSymbols.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zint_symbols {

namespace {

// Lets unique_ptr own the C handle, so ZBarcode_Delete runs on every way out of the callers below.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
bool moduleSet(const zint_symbol& s, int row, int column) {
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// Separable Gaussian blur of an 8-bit image, edges repeated.
void blur(CImage& img, float sigma) {
    // Three sigmas hold nearly all of the Gaussian's weight; sigma 1.5 gives radius 5 and 11
    // weights. Sigma must be above 0, since the weights divide by its square.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-0.5f * float(i * i) / (sigma * sigma));
    // With weights summing to 1, an evenly grey area keeps its grey.
    for (float& k : kernel)
        k /= sum;
    const int w = img.GetWidth(), h = img.GetHeight();
    // Both passes work in floats, so rounding to 8 bits happens once, at the end. The first blurs
    // along x from a into b, the second along y from b into the image.
    std::vector<float> a(size_t(w) * h), b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = *img.GetPtrXY(x, y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * a[size_t(y) * w + std::clamp(x + i, 0, w - 1)];
            b[size_t(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * b[size_t(std::clamp(y + i, 0, h - 1)) * w + x];
            *img.GetPtrXY(x, y) = static_cast<BYTE>(std::clamp(std::lround(v), 0L, 255L));
        }
}

// The encoded symbol; null when zint refuses the data (error then holds its message).
std::unique_ptr<zint_symbol, SymbolDeleter> encode(const Symbol& symbol, std::string* error) {
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    s->symbology = symbol.symbology;
    s->option_2 = symbol.option2;
    // A negative option1 keeps the value ZBarcode_Create set.
    if (symbol.option1 >= 0)
        s->option_1 = symbol.option1;
    s->input_mode = symbol.inputMode;
    s->show_hrt = 0;
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(symbol.data.data()),
                                   static_cast<int>(symbol.data.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR) {
        // The text is copied out here because errtxt is freed with s on return. On success the
        // caller's string stays untouched.
        if (error)
            *error = s->errtxt;
        return nullptr;
    }
    return s;
}

} // namespace

std::vector<bool> encodeModules(const Symbol& symbol, std::string* error) {
    const auto s = encode(symbol, error);
    if (!s)
        return {};
    std::vector<bool> modules(static_cast<size_t>(s->width));
    for (int c = 0; c < s->width; ++c)
        modules[size_t(c)] = moduleSet(*s, 0, c);
    return modules;
}

CImage drawModules(const std::vector<bool>& modules, const Drawing& d) {
    if (modules.empty())
        return CImage();
    const float quiet = d.quietModules * d.modulePx;
    // Rounded up so that a fractional module width loses no part of the right quiet zone.
    const int width = static_cast<int>(std::ceil(2 * quiet + float(modules.size()) * d.modulePx));
    const int height = d.barHeightPx + 2 * d.marginPx;
    CImage img(width, height, 8);
    img.Set(static_cast<BYTE>(d.paper));
    // The bars as runs of modules in pixels, each widened by half the ink spread on both sides.
    std::vector<std::pair<float, float>> bars;
    // Adjacent dark modules merge into one bar, so ink spread moves only its outer edges and not
    // the seams inside it.
    for (size_t m = 0; m < modules.size();) {
        if (!modules[m]) {
            ++m;
            continue;
        }
        size_t end = m;
        while (end < modules.size() && modules[end])
            ++end;
        // With 2.5-pixel modules, 12 quiet modules and no spread, a lone dark module 1 spans 32.5
        // to 35.
        bars.push_back({quiet + float(m) * d.modulePx - d.inkSpreadPx / 2,
                        quiet + float(end) * d.modulePx + d.inkSpreadPx / 2});
        m = end;
    }
    std::vector<BYTE> row(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        // The share of pixel [x, x + 1) that bars cover.
        float ink = 0;
        // A bar that misses the pixel gives a negative difference, which counts as 0.
        for (const auto& [lo, hi] : bars)
            ink += std::max(0.0f, std::min(hi, float(x + 1)) - std::max(lo, float(x)));
        // Pixel 32 of that example is half covered: 235 - 215 * 0.5 = 127.5, stored as 128. The
        // cap at 1 matters when spread makes neighbouring bars overlap.
        row[size_t(x)] = static_cast<BYTE>(std::lround(d.paper + (d.ink - d.paper) * std::min(ink, 1.0f)));
    }
    for (int y = d.marginPx; y < d.marginPx + d.barHeightPx; ++y)
        std::copy(row.begin(), row.end(), img.GetPtrXY(0, y));
    // Blurring comes before the turns, so the white that the free turn adds outside is not smeared
    // into the drawing.
    if (d.blurSigma > 0)
        blur(img, d.blurSigma);
    if (d.quarterTurns)
        img.Rotate90ClockWise(d.quarterTurns);
    if (d.turnDeg != 0)
        img.Rotate(d.turnDeg);
    return img;
}

// A refusal passes through as an empty module list, which drawModules turns into an empty image.
CImage drawSymbol(const Symbol& symbol, const Drawing& drawing, std::string* error) {
    return drawModules(encodeModules(symbol, error), drawing);
}

std::vector<std::vector<bool>> encodeRows(const Symbol& symbol, std::string* error) {
    const auto s = encode(symbol, error);
    if (!s)
        return {};
    std::vector<std::vector<bool>> rows(static_cast<size_t>(s->rows), std::vector<bool>(size_t(s->width)));
    for (int r = 0; r < s->rows; ++r)
        for (int c = 0; c < s->width; ++c)
            rows[size_t(r)][size_t(c)] = moduleSet(*s, r, c);
    return rows;
}

CImage drawMatrixSymbol(const Symbol& symbol, const MatrixDrawing& d, std::string* error) {
    const std::vector<std::vector<bool>> rows = encodeRows(symbol, error);
    // Also guards rows[0] below.
    if (rows.empty())
        return CImage();
    // The quiet zone is measured in module widths on all four sides, even though rows have their
    // own height.
    const int quiet = d.quietModules * d.modulePx;
    const int width = 2 * quiet + int(rows[0].size()) * d.modulePx;
    const int height = 2 * quiet + int(rows.size()) * d.rowHeightPx;
    CImage img(width, height, 8);
    img.Set(static_cast<BYTE>(d.paper));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int y = 0; y < d.rowHeightPx; ++y) {
            // With the defaults, row 2 starts at y = 6 + 2 * 9 = 24 and fills nine pixel lines.
            BYTE* p = img.GetPtrXY(0, quiet + int(r) * d.rowHeightPx + y);
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c])
                    std::fill(p + quiet + int(c) * d.modulePx, p + quiet + int(c + 1) * d.modulePx,
                              static_cast<BYTE>(d.ink));
        }
    return img;
}

} // namespace zint_symbols
