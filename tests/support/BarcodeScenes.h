// Scenes for the barcode detectors: the back of a card from the shared data as 8-bit grey (a drawn card
// when the shared folder is absent) and symbols pasted into it, the paste being the truth rectangle.
#pragma once

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace barcode_scenes {

// The residence-permit back of the shared cards, 8-bit grey. Without the shared folder: a drawn card of
// the same size, light paper with lines of dark text boxes and a dark photo block. real tells which.
inline CImage cardBackGrey(bool* real = nullptr) {
    const std::string path = std::string(QUINDLE_SHARED_DATA_DIR) + "/cards/rp_card_td1_back.png";
    CImage img;
    if (std::filesystem::exists(path) && img.ImportFile(CString(path.c_str())) && img.ColorToGray() &&
        img.GetBitCount() == 8) {
        if (real)
            *real = true;
        return img;
    }
    if (real)
        *real = false;
    img = CImage(1000, 630, 8);
    img.Set(225);
    img.SetDPI(300, 300);
    RECT photo{40, 60, 280, 360};
    img.UnaryOperation(7, photo, 0); // complement: a dark block
    for (int line = 0; line < 8; ++line)
        for (int word = 0; word < 6; ++word) {
            const int x = 320 + word * 105, y = 60 + line * 40;
            for (int c = 0; c < 7; ++c)
                for (int yy = y; yy < y + 18; ++yy) {
                    BYTE* p = img.GetPtrXY(x + c * 13, yy);
                    std::fill(p, p + 9, BYTE(40));
                }
        }
    return img;
}

// Pastes the 8-bit src into dst with its top-left at (x, y); returns the inclusive rectangle pasted.
inline RECT paste(CImage& dst, const CImage& src, int x, int y) {
    for (int yy = 0; yy < src.GetHeight(); ++yy) {
        const BYTE* s = src.GetPtrXY(0, yy);
        BYTE* d = dst.GetPtrXY(x, y + yy);
        if (s && d)
            std::copy(s, s + std::min(src.GetWidth(), dst.GetWidth() - x), d);
    }
    return RECT{x, y, x + src.GetWidth() - 1, y + src.GetHeight() - 1};
}

} // namespace barcode_scenes
