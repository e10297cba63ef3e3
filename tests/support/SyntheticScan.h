// Synthetic scanner images for the frame-detection tests and benchmarks: an ID-1 card (the shared td1
// card scaled to 1016 pixels wide, or a light card drawn here) pasted with a margin onto a dark noisy
// scanner bed and turned by a known angle with CImage::Rotate, with the card's corners after the turn.
// Header-only, so the benchmarks use the same scans.
#pragma once

#include "CImage.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace synthetic_scan {

// An ID-1 card at 300 DPI: 3.385 x 2.125 inches.
constexpr int kCardWidth = 1016;
constexpr int kCardHeight = 638;

struct ScanOptions {
    double angleDeg = 0.0; // turn of the whole scan, positive counter-clockwise on the page
    int margin = 120;      // bed around the card before the turn
    bool sharedCard = false;
    int bits = 24; // 24, or 8 for a grey scan
    uint32_t seed = 20240601;
    int bedGrey = 12; // mean of the bed; the noise spreads it by +-bedNoise
    int bedNoise = 8;
    int cardHeight = kCardHeight; // a card of another height keeps the ID-1 width and its drawing
    int cardWidth = kCardWidth;   // a card of another width keeps its drawing at the left
    bool glyphRows = false;       // the drawn card also carries two rows of letter-sized glyphs
};

struct Scan {
    CImage image;
    // Card corners after the turn, in image pixels (pixel centres at integers): top-left, top-right,
    // bottom-right, bottom-left.
    double cornerX[4] = {};
    double cornerY[4] = {};
    // Slope of the card's top edge, y = slope x + c; the left edge runs x = -slope y + c'.
    double slope = 0.0;
};

// Deterministic noise (xorshift32), the same on every library.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 1u) {}
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Uniform in -spread .. spread.
    int centred(int spread) {
        return static_cast<int>(next() % static_cast<uint32_t>(2 * spread + 1)) - spread;
    }

private:
    uint32_t m_state;
};

inline std::filesystem::path sharedCardPath() {
    return std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "cards" / "id_card_td1_a_front.png";
}

inline void putPixel(CImage& img, int x, int y, int b, int g, int r) {
    BYTE* p = img.GetPtrXY(x, y);
    if (!p)
        return;
    p[0] = static_cast<BYTE>(b);
    p[1] = static_cast<BYTE>(g);
    p[2] = static_cast<BYTE>(r);
}

inline void fillBox(CImage& img, int x0, int y0, int x1, int y1, int b, int g, int r) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            putPixel(img, x, y, b, g, r);
}

// A light card with what a card front shows: a coloured header band, a photo, lines of text and a
// signature stroke; the drawing is cut at the card's height. With glyphRows, two rows of letter-sized
// glyphs (10 x 20 pixels, 6 apart), which the text-line finder takes for lines, lie above the words and
// under the signature.
inline CImage drawnCard(int height = kCardHeight, int width = kCardWidth, bool glyphRows = false) {
    CImage card(width, height, 24);
    fillBox(card, 0, 0, width - 1, height - 1, 214, 224, 228);
    fillBox(card, 0, 40, width - 1, 110, 200, 170, 150);
    fillBox(card, 60, 170, 330, 520, 120, 130, 150);
    for (int line = 0; line < 6; ++line) {
        const int y = 180 + line * 55;
        for (int word = 0; word < 5; ++word) {
            const int x = 400 + word * 110;
            fillBox(card, x, y, x + 80, y + 22, 50, 45, 40);
        }
    }
    for (int x = 420; x < 760; ++x) {
        const int y = 560 + static_cast<int>(12.0 * std::sin(x / 23.0));
        fillBox(card, x, y, x + 2, y + 2, 120, 60, 30);
    }
    for (int row = 0; glyphRows && row < 2; ++row) {
        const int y = row == 0 ? 128 : 592;
        for (int x = 400; x + 10 < 940; x += 16)
            fillBox(card, x, y, x + 9, y + 19, 40, 40, 40);
    }
    return card;
}

// The shared td1 card, 24-bit, scaled to width x height; false when it is missing.
inline bool sharedCard(CImage& card, int height = kCardHeight, int width = kCardWidth) {
    const std::filesystem::path path = sharedCardPath();
    if (!std::filesystem::exists(path) || !card.ImportFile(path.wstring().c_str()))
        return false;
    if (card.GetBitCount() != 24 && !card.DitherTo24Bit())
        return false;
    return card.Scale(width, height);
}

// The scan of a given 24-bit card (its own size; o.cardWidth, o.cardHeight and o.sharedCard are not
// read).
inline void scanOfCard(const CImage& card, ScanOptions o, Scan& scan) {
    o.cardWidth = card.GetWidth();
    o.cardHeight = card.GetHeight();
    const int cardH = o.cardHeight, cardW = o.cardWidth;
    const int w = cardW + 2 * o.margin, h = cardH + 2 * o.margin;
    CImage img(w, h, 24);
    Noise noise(o.seed);
    for (int y = 0; y < h; ++y) {
        BYTE* p = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x, p += 3) {
            const int v = o.bedGrey + noise.centred(o.bedNoise);
            p[0] = p[1] = p[2] = static_cast<BYTE>(v < 0 ? 0 : v);
        }
    }
    for (int y = 0; y < cardH; ++y) {
        const BYTE* src = card.GetPtrXY(0, y);
        BYTE* dst = img.GetPtrXY(o.margin, o.margin + y);
        for (int i = 0; i < 3 * cardW; ++i)
            dst[i] = src[i];
    }
    img.Rotate(static_cast<float>(o.angleDeg), static_cast<BYTE>(o.bedGrey), 1.0f);
    if (o.bits == 8)
        img.ColorToGray();
    img.SetDPI(300, 300);
    scan.image = std::move(img);

    // The card's outline runs half a pixel outside its outer pixels.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double x0 = o.margin - 0.5, y0 = o.margin - 0.5;
    const double x1 = o.margin + cardW - 0.5, y1 = o.margin + cardH - 0.5;
    const double px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
    const double a = o.angleDeg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    for (int k = 0; k < 4; ++k) {
        const double dx = px[k] - cx, dy = py[k] - cy;
        // Counter-clockwise on the page, y downward.
        scan.cornerX[k] = cx + dx * c + dy * s;
        scan.cornerY[k] = cy - dx * s + dy * c;
    }
    scan.slope = -std::tan(a);
}

// Makes the scan; false only when the shared card was asked for and is missing.
inline bool makeScan(const ScanOptions& o, Scan& scan) {
    CImage card;
    if (o.sharedCard) {
        if (!sharedCard(card, o.cardHeight, o.cardWidth))
            return false;
    } else {
        card = drawnCard(o.cardHeight, o.cardWidth, o.glyphRows);
    }
    scanOfCard(card, o, scan);
    return true;
}

// A coordinate of the full image in pixels of the 1/8 reduced image of the frame detector (whose pixel o
// samples around o x step + step / 2, step = size / reduced size).
inline double toReduced(double v, int fullSize) {
    const int reduced = (fullSize + 4) / 8;
    const double step = static_cast<double>(fullSize) / reduced;
    return v / step - 0.5;
}

} // namespace synthetic_scan
