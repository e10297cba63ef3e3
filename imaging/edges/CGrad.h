// The gradient object: magnitude and direction lookup tables over pairs of gradient components, the
// byte tables laid over them, and the smoothing, gradient and Laplacian operators built on them.
#pragma once

#include "CImage.h"

#include <cstdint>

// Gradient tables are indexed by a pair of components (dx, dy), each in -256..255: entry
// (dy + 256) * 512 + (dx + 256). The magnitude entry is the rounded length of (dx, dy); the direction
// entry is the direction along the edge (the gradient turned a quarter turn toward +dy) in the sector
// count last built, 254 for the zero vector. With 16 sectors a gradient toward +dx (brighter to the
// right) is sector 4, toward +dy (brighter below) 8, toward -dx 12, toward -dy 0.
//
// The byte tables (keys 0, 1, 5 and 10) overwrite the start of the magnitude block, so every builder
// records its key and each operator calls its builder before use; a builder returns at once when the
// key already matches.
class CGrad {
public:
    static constexpr int kTableSide = 512;
    static constexpr int kMagBlockBytes = 2097152;
    static constexpr int kDirBlockBytes = 1048576;
    static constexpr BYTE kNoDirection = 254;
    // Keys under which the gradient operators build their tables (16 sectors each).
    static constexpr int kKey3x3 = 32;     // kinds 0 and 2
    static constexpr int kKeyDiag = 33;    // kinds 1 and 3
    static constexpr int kKeyClamped = 20; // kinds 4 to 8, the colour forms, image types 20 to 22

    CGrad();
    virtual ~CGrad();
    CGrad(const CGrad&) = delete;
    CGrad& operator=(const CGrad&) = delete;

    // Sigma of the Laplacian-of-Gaussian kernel last built; -1 until one is built.
    float m_fLoGSigma;
    // What the magnitude block holds: 0, 1, 5, 10 the byte tables of those keys, any other value the
    // magnitude and direction tables built under it; -1 after construction.
    int m_nTableKey;
    // Sector count of the direction table; -1 after construction.
    int m_nDirSectors;
    // Threshold of the key-10 byte table; -1 after construction.
    int m_nTableThreshold;
    // The byte table: the start of the magnitude block.
    BYTE* m_pByteTable;
    // Magnitude block (kMagBlockBytes); the magnitude table is its first 512 x 512 entries.
    uint16_t* m_pMagTable;
    // Direction block (kDirBlockBytes); the direction table is its first 512 x 512 entries.
    BYTE* m_pDirTable;
    // The 7 x 7 integer Laplacian-of-Gaussian kernel of m_fLoGSigma.
    int m_nLoGKernel[7][7];

    // Table builders.
    void InitGradTables(int key, int nSectors);
    // Key 0: square root of i (0..65535), exact at multiples of 16 and linear between, at most 255.
    void InitSqrtTable();
    // Key 10: 255 where the truncated square root of i is below the threshold, else 255 minus that root,
    // interpolated between multiples of 16 (entries 0..65535).
    void InitThresholdSqrtTable(int threshold);
    // Key 1: (int)sqrt(2 i) for i = 0..32767.
    void InitSqrtTwiceTable();
    // Key 5: 512 x 512 entries indexed like the gradient tables, twice the length of (dx, dy) truncated,
    // at most 255.
    void InitDoubledMagTable();

    static int TableIndex(int dx, int dy) { return (dy + 256) * kTableSide + (dx + 256); }
    // The arctangent of i / 64 for i = 0..64 in units of 1/128 turn, rounded (0 .. 16): the octant
    // table the direction tables are built from.
    static const int* AtanOctant();

    // 5 x 5 Gaussian (weights summing to 128) of 8-, 16- and 24-bit images in place; the two-pixel frame
    // keeps its values, images under 5 x 5 are unchanged, other depths are left alone.
    // Measured on a card of about 1000 x 700 (GradientBench, one thread): 0.35 to 0.6 ms for a band, 2 to
    // 3 ms for 24 bits (split and combine included); OpenCV's filter2D with the same kernel: 1.1 to 1.5 ms
    // for a band, 3.2 to 3.7 ms for 24 bits.
    void DoGaussianSmooth(CImage& image);
    // (8 x centre + the other 24 pixels of the 5 x 5 window) >> 5 on 8-bit images in place; the two-pixel
    // frame keeps its values; other depths are left alone.
    void DoGradientSmooth(CImage& image);

    // Gradient kinds 0 to 8 of the Canny detector: an 8-bit source (24-bit for the two colour forms) into a
    // 16-bit magnitude and an 8-bit 16-sector direction image, both reallocated to the aligned width
    // ((width + 3) & ~3) and the source height. Kinds 0 to 3 wrap components beyond -256..255 (modulo
    // 512), the others clamp them. Kinds 4 to 8 pad each source row up to the aligned width with its last
    // pixel. A wrong depth writes no pixel; kinds 0 to 3 then leave the results as they were.
    // Kind 4 on a card of about 1000 x 700 (GradientBench, one thread, a shared machine): 1 to 2 ms for a
    // band, 5 to 11 ms for the 24-bit form; the table reads per pixel are most of it (OpenCV's Sobel pair,
    // components only: 0.3 to 0.4 ms).
    void GradMagDir3x3(CImage& src, CImage& magnitude, CImage& direction);       // kind 0
    void GradMagDir3x3Diag(CImage& src, CImage& magnitude, CImage& direction);   // kind 1
    void GradMagDir5x5(CImage& src, CImage& magnitude, CImage& direction);       // kind 2
    void GradMagDir5x5Outer(CImage& src, CImage& magnitude, CImage& direction);  // kind 3
    void GradMagDir4x4(CImage& src, CImage& magnitude, CImage& direction);       // kind 4
    void GradMagDir4x4Cross(CImage& src, CImage& magnitude, CImage& direction);  // kind 5
    void GradMagDir4x4Bright(CImage& src, CImage& magnitude, CImage& direction); // kind 6
    void GradMagDir5x3(CImage& src, CImage& magnitude, CImage& direction);       // kind 7
    void GradMagDir6x6Cross(CImage& src, CImage& magnitude, CImage& direction);  // kind 8
    void GradMagDir4x4RGB(CImage& src, CImage& magnitude, CImage& direction);    // kind 4, 24-bit
    void GradMagDir5x3RGB(CImage& src, CImage& magnitude, CImage& direction);    // kind 7, 24-bit
    // Kind 0 to 8 by number (8-bit forms); false for another number, which does nothing.
    bool GradMagDirOfKind(int kind, CImage& src, CImage& magnitude, CImage& direction);

    // Gradient image types of the filter interface. The in-place types treat the image as one byte per
    // pixel; 1- and 4-bit images are left alone.
    void GradImgCentralDiff(CImage& img, int threshold, int channelMask = 7);   // type 0
    void GradImgSobelWide(CImage& img, int param);                              // types 1, 2
    void GradImgAbsDiff(CImage& img, int threshold);                            // type 3
    void GradImgMorph(CImage& img, int param);                                  // type 4
    void GradImgPrewitt(CImage& img, int param);                                // type 5
    void GradImgMaxDiff(CImage& img);                                           // type 6
    void GradImgHorzDiff(CImage& img);                                          // type 7
    void GradImgVertDiff(CImage& img, int threshold);                           // type 8
    void GradImgCompass3(CImage& src, CImage& magnitude, CImage& direction);    // type 9
    void GradImgCompass623(CImage& src, CImage& magnitude, CImage& direction);  // type 10
    void GradImgCompass5x5(CImage& src, CImage& magnitude, CImage& direction);  // type 11
    void GradMagDirPrewitt(CImage& src, CImage& magnitude, CImage& direction);  // type 20
    void GradMagDirLine5(CImage& src, CImage& magnitude, CImage& direction);    // type 21
    void GradMagDirDiagonal(CImage& src, CImage& magnitude, CImage& direction); // type 22
    // target[i] = |s[i + k] - s[i - k]| for k <= i <= n - 1 - k, 0 at positions 0 and n - 1; steps in
    // elements (a column steps by the signed row step).
    static void AbsDiffLine(const BYTE* source, int sourceStep, BYTE* target, int targetStep, int n, int k);
    // The operator of one type number (0 to 11, 20 to 25, 32 to 38); false for any other, which changes
    // nothing. In-place types change src and ignore the other two images.
    bool GradImgOfType(CImage& src, CImage& magnitude, CImage& direction, int type);

    // target = clamp(8 P + 128 - the eight neighbours, 0, 255) inside a one-pixel frame; target must have
    // the source's size.
    void Laplacian3x3(const CImage& source, CImage& target);
    // The 7 x 7 integer LoG kernel of sigma (traced); nothing when sigma is the one last built.
    void BuildLoGKernel(float sigma);
    // target = clamp((kernel x window) >> 4 + 128, 0, 255) inside a three-pixel frame, sigma 1.4.
    void LaplacianOfGaussian(const CImage& source, CImage& target);
    // Inside a two-pixel frame: v <= threshold becomes v >> 1; a larger v becomes 250 when it is a
    // strict maximum along one of the four directions, else 0.
    void MarkEdges(CImage& image, int threshold);
    // Leaves the image unchanged.
    void RunningGrad(CImage& image, int param);
    // Squared Sobel magnitude of a 32-bit float image; a two-pixel frame of the target is 0.
    void SobelMag2_Float(const CImage& source, CImage& target);
    // Sobel of an 8-bit source: 8-bit magnitude (key-0 table of (gx^2 + gy^2) >> 5) and the signed 16-bit
    // components gx (right minus left) and gy (upper minus lower); a one-pixel frame of all three is 0.
    void SobelMagAndComponents(const CImage& source, CImage& magnitude, CImage& gxImage, CImage& gyImage);
};

// The library's gradient object, alive from load to unload.
extern CGrad g_Grad;
