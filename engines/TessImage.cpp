// The images and texts of the libtesseract backend that need no engine: image files and pixels made grey,
// UTF-8 both ways and the text of a reading; apart from the engine so that a program may read an image
// without loading libtesseract.
#include "TessBackend.h"

#include <leptonica/allheaders.h>

#include <memory>

namespace quindle::engines {

namespace {

// unique_ptr hands over a plain pointer while pixDestroy wants the address of one, so the functor
// passes its own copy. Every early return in LoadGreyImage then releases its images.
struct PixDeleter {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Integer weights that sum to 1000, with 500 added to round to nearest. White gives (255000 + 500)
// / 1000 = 255, so the result fits a byte; pure red gives 76745 / 1000 = 76.
uint8_t luminance(int r, int g, int b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

} // namespace

// Both refusals come before grey is touched, so after false it still holds what the caller put
// there.
bool GreyFromPixels(int width, int height, int bitCount, const uint8_t* palette, int paletteEntries,
                    const uint8_t* topRow, ptrdiff_t rowStep, GreyImage& grey) {
    if (!topRow || width <= 0 || height <= 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    // Without a usable palette entry a 1-bit index spreads to 0 or 255, while a 4-bit index 15
    // stays grey 15. Palette quads start with blue, hence the reversed subscripts.
    const auto indexed = [&](int index) {
        if (!palette || index >= paletteEntries)
            return static_cast<uint8_t>(bitCount == 1 ? index * 255 : index);
        const uint8_t* c = palette + 4 * index;
        return luminance(c[2], c[1], c[0]);
    };
    grey.width = width;
    grey.height = height;
    // Raw pixels carry no resolution, so the default is set again in case the caller reuses an
    // image read from a file.
    grey.dpi = 300;
    grey.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // rowStep may be negative: for an image stored bottom-up, topRow is the last row in memory
        // and each step goes back one row. The output is top-down either way.
        const uint8_t* row = topRow + y * rowStep;
        uint8_t* out = grey.pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1:
                // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it
                // right by 5.
                out[x] = indexed((row[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                // An even x takes the high half of the byte, an odd x the low half: x = 5 reads
                // the low half of byte 2.
                out[x] = indexed((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
                break;
            case 8:
                out[x] = indexed(row[x]);
                break;
            default: {
                // Three or four bytes per pixel; the fourth byte of a 32-bit pixel is ignored.
                const uint8_t* p = row + x * (bitCount / 8);
                out[x] = luminance(p[2], p[1], p[0]);
            }
            }
        }
    }
    return true;
}

bool LoadGreyImage(const std::string& path, GreyImage& image, bool* tiff) {
    l_int32 format = IFF_UNKNOWN;
    findFileFormat(path.c_str(), &format);
    // Filled in before the read is tried, so the caller learns the file type even when this
    // function then returns false.
    if (tiff)
        *tiff = format == IFF_TIFF || format == IFF_TIFF_PACKBITS || format == IFF_TIFF_RLE ||
                format == IFF_TIFF_G3 || format == IFF_TIFF_G4 || format == IFF_TIFF_LZW ||
                format == IFF_TIFF_ZIP || format == IFF_TIFF_JPEG;
    PixPtr pix(pixRead(path.c_str()));
    if (!pix)
        return false;
    // Both branches yield 8 bits per pixel, which the byte copy below relies on. The 0 asks
    // pixConvertTo8 for a result without a colormap.
    PixPtr grey(pixGetDepth(pix.get()) == 32 ? pixConvertRGBToLuminance(pix.get())
                                             : pixConvertTo8(pix.get(), 0));
    if (!grey)
        return false;
    image.width = static_cast<int>(pixGetWidth(grey.get()));
    image.height = static_cast<int>(pixGetHeight(grey.get()));
    // Taken from the image as read; a file without a resolution reports 0 and falls back to 300.
    const int xres = pixGetXRes(pix.get());
    image.dpi = xres > 0 ? xres : 300;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    const l_uint32* data = pixGetData(grey.get());
    const int wpl = pixGetWpl(grey.get());
    for (int y = 0; y < image.height; ++y) {
        // Leptonica pads each row to whole 32-bit words, so rows are found by words per line and
        // not by width. GET_DATA_BYTE also allows for the byte order within a word; a plain memcpy
        // would swap pixels on a little-endian machine.
        const l_uint32* row = data + static_cast<size_t>(y) * wpl;
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                static_cast<uint8_t>(GET_DATA_BYTE(row, x));
    }
    return true;
}

// Separators go in front of every line and word but the first, so the text never ends in an added
// space or newline, and no lines give an empty text.
std::wstring LinesText(const std::vector<Line>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += L'\n';
        for (size_t j = 0; j < lines[i].words.size(); ++j) {
            if (j)
                text += L' ';
            for (const Symbol& s : lines[i].words[j].symbols)
                text += s.text;
        }
    }
    return text;
}

// Malformed input never fails: each bad lead byte becomes U+FFFD and decoding resumes at the very
// next byte. The bytes C3 41 thus give U+FFFD and then "A", so a valid character after a broken
// one is kept.
std::wstring DecodeUtf8(const std::string& bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The number of continuation bytes follows from the lead byte's high bits; -1 marks a byte
        // that cannot start a character. The bounds test below also catches a sequence cut off by
        // the end of the text.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= bytes.size()) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For C3
        // A9 that is 3, and (3 << 6) | 0x29 makes U+00E9.
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if ((d >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i += extra + 1;
    }
    return out;
}

// The highest payload bits go into the lead byte and six into each following one: U+20AC becomes
// E2 82 AC.
std::string EncodeUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t wc : text) {
        const unsigned c = static_cast<unsigned>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace quindle::engines
