// Hologram separation: the regions that shine in one capture of a document and not in a second capture
// under other lighting, each with the per-band linear map that carries the second capture's colours to
// the first's along the region's edge.
#pragma once

#include "CImage.h"
#include "MfcCollections.h"
#include "WinTypes.h"

#include <memory>
#include <vector>

// A 24-bit image reduced for the analysis, packed: pixel (x, y) at byte (y * w + x) * 3, bytes blue,
// green, red.
struct HoloImage24 {
    int w = 0, h = 0;
    std::vector<BYTE> px;
    void resize(int width, int height) {
        w = width, h = height;
        px.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    }
    BYTE* at(int x, int y) { return px.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 3; }
    const BYTE* at(int x, int y) const {
        return px.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 3;
    }
};

// The hologram mask at the reduced size: 250 hologram pixel, 249 down to 243 the rings around it, 0 else.
struct HoloMask {
    int w = 0, h = 0;
    std::vector<BYTE> v;
    void resize(int width, int height) {
        w = width, h = height;
        v.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    BYTE& at(int x, int y) { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
    BYTE at(int x, int y) const { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
};

class CHologramBlob {
public:
    CHologramBlob() = default;
    CHologramBlob(const CHologramBlob&) = delete;
    CHologramBlob& operator=(const CHologramBlob&) = delete;
    virtual ~CHologramBlob() = default;

    // Gain and offset of byte c (0 blue, 1 green, 2 red) in 16.16 fixed point.
    INT32 Gain(int c) const { return m_Map[(2 - c) * 2]; }
    INT32 Offset(int c) const { return m_Map[(2 - c) * 2 + 1]; }

    // Gain and offset for byte 2, byte 1 and byte 0; 65536 is 1.0.
    INT32 m_Map[6] = {65536, 0, 65536, 0, 65536, 0};
    INT32 m_nPixels = 0;
    INT32 m_nEdges = 0;
    // Byte offsets of the blob's pixels, and of its edge pixels, in the reduced first image.
    std::unique_ptr<INT32[]> m_pPixels;
    std::unique_ptr<INT32[]> m_pEdges;
};

class Quindle_ImgCorrections {
public:
    // Hologram tests, blob removal, growing and collection stay this many reduced pixels off the border.
    static constexpr int kBorder = 7;
    static constexpr BYTE kHologram = 250;

    Quindle_ImgCorrections() = default;
    Quindle_ImgCorrections(const Quindle_ImgCorrections&) = delete;
    Quindle_ImgCorrections& operator=(const Quindle_ImgCorrections&) = delete;
    virtual ~Quindle_ImgCorrections();

    // (W / 3) x (H / 3), each byte the maximum of its 3 x 3 block.
    void Reduce3_MaxPool24(const CImage& src, HoloImage24& dst);
    // The n x n mean of each byte, truncated, in rows and columns n / 2 to size - n / 2 - 2; the pixels
    // outside that range keep the source values.
    void BoxAverage24(const HoloImage24& src, HoloImage24& dst, int n);
    void Find_Hologram_Pixels(const HoloImage24& p, const HoloImage24& q, const HoloImage24& r,
                              const HoloImage24& s, HoloMask& mask);
    void Remove_Small_Blobs(HoloMask& mask, int minPixels);
    void Grow_Mask_Ring(HoloMask& mask, BYTE v);
    // Blobs of pixels above 200, each with its line fitted over its edge from s (x) to r (y).
    void Collect_Hologram_Blobs(const HoloMask& mask, const HoloImage24& r, const HoloImage24& s);
    void Apply_Hologram_Blobs(CImage& first, const CImage& second, int scale, int reducedWidth);

    CArray<CHologramBlob*, CHologramBlob*> m_Blobs;
};
