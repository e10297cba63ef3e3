// The three images the speed comparisons with OpenCV run on, and the tests that hold the results of the
// timed roads: the shared card front (1000 x 631), the shared eurotext page (1024 x 800, read from one
// bit) and a letter page at 300 DPI (3300 x 2550) composed of eight eurotext tiles and the card on a
// lightly mottled paper. Each comes in 24 bits and as 8-bit luminance, read once per process.
#pragma once

#include "CImage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace speed_image_set {

// The roles, in the order the benchmarks are registered.
inline constexpr const char* kRoles[] = {"card", "eurotext", "page"};

constexpr int kPageW = 3300, kPageH = 2550;

// Reads a file given relative to the shared data folder ("cards/...", "pages/...") as it is stored;
// false when it is missing or unreadable.
inline bool importShared(CImage& img, const std::string& relative) {
    const std::filesystem::path path = std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / relative;
    return std::filesystem::exists(path) && img.ImportFile(path.wstring().c_str());
}

namespace detail {

inline bool readColour(CImage& img, const std::string& file) {
    if (!importShared(img, file))
        return false;
    if (img.GetBitCount() != 24 && !img.DitherTo24Bit())
        return false;
    return img.GetBitCount() == 24;
}

// Copies a 24-bit tile into the page with its top-left corner at (x0, y0), clipped to the page.
inline void paste(CImage& page, const CImage& tile, int x0, int y0) {
    for (int y = 0; y < tile.GetHeight() && y0 + y < page.GetHeight(); ++y) {
        const int n = std::min(tile.GetWidth(), page.GetWidth() - x0);
        if (n > 0)
            std::memcpy(page.GetPtrXY(x0, y0 + y), tile.GetPtrXY(0, y), static_cast<size_t>(n) * 3);
    }
}

inline bool composePage(CImage& page) {
    CImage text, card;
    if (!readColour(text, "pages/eurotext.tif") || !readColour(card, "cards/id_card_td1_a_front.png"))
        return false;
    page = CImage(kPageW, kPageH, 24);
    unsigned seed = 2024;
    for (int y = 0; y < kPageH; ++y) {
        BYTE* p = page.GetPtrXY(0, y);
        for (int x = 0; x < kPageW * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            p[x] = static_cast<BYTE>(236 + ((seed >> 16) & 7));
        }
    }
    // Three columns and three rows of tiles; the top-right one holds the card.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const int x0 = 80 + col * 1060, y0 = 60 + row * 830;
            if (row == 0 && col == 2)
                paste(page, card, x0, y0 + 80);
            else
                paste(page, text, x0, y0);
        }
    page.SetDPI(300, 300);
    return true;
}

} // namespace detail

// The image of a role in 24 bits or 8-bit grey; null when the shared material is missing.
inline const CImage* load(const std::string& role, bool colour) {
    static std::map<std::string, std::unique_ptr<CImage>> cache;
    const std::string key = role + (colour ? "/24" : "/8");
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    auto img = std::make_unique<CImage>();
    bool ok = false;
    if (colour) {
        if (role == "card")
            ok = detail::readColour(*img, "cards/id_card_td1_a_front.png");
        else if (role == "eurotext")
            ok = detail::readColour(*img, "pages/eurotext.tif");
        else if (role == "page")
            ok = detail::composePage(*img);
    } else if (const CImage* c = load(role, true)) {
        *img = *c;
        ok = img->ColorToGray() && img->GetBitCount() == 8;
    }
    if (!ok)
        img.reset();
    return (cache[key] = std::move(img)).get();
}

} // namespace speed_image_set
