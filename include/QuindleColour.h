// Exported colour-band and copy tools: band split and combine, pasting and cutting between images, the
// infrared-into-red copies, the clipboard copy, and the histogram transformer object.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"
#include "WinTypes.h"

// Splits a 24-bit image into its red (byte 2), green (byte 1) and blue (byte 0) band images, each
// reallocated to 8 bits of the source size. Any other depth leaves the three outputs as they were.
QUINDLE_API void Split_Image_RGB(CImage& src, CImage& red, CImage& green, CImage& blue);

// Writes three 8-bit band images into bytes 2, 1 and 0 of a 24-bit dst. Nothing changes unless all three
// bands are 8-bit and of one size and dst is 24-bit of that size; dst is never reallocated.
QUINDLE_API void Combine_Images_2RGB(CImage& red, CImage& green, CImage& blue, CImage& dst);

// Pastes src into dst with its top-left corner at (x, y), clipped to dst (x and y may be negative).
// Equal depths copy pixels; a shallower source writes its pixel's first byte into every destination byte
// (grey into colour). Nothing happens when either image has under 8 bits or the source is deeper.
QUINDLE_API void Copy_Img_2_Img(CImage& src, CImage& dst, int x, int y);

// Copy_Img_2_Img with a transparent byte: a destination byte whose source byte equals key keeps its value.
QUINDLE_API void Copy_ImgData_2_Img(CImage& src, CImage& dst, int x, int y, unsigned char key);

// dst becomes the inclusive rectangle rc of src at the source's whole-byte depth, sized by rc as given.
// The rectangle's left and top are raised to 0 when negative; the copy is clipped to both images, so the
// part of dst that the source does not cover stays 0.
QUINDLE_API void Copy_ImgRect_2_Img(CImage& src, CImage& dst, RECT rc);

// redBand becomes a copy of ir when their sizes match or either is not 8-bit; otherwise the common
// top-left area of two 8-bit images is copied and the rest of redBand kept.
QUINDLE_API void CopyIrImgIntoRedBand(CImage& ir, CImage& redBand);

// Byte byteOffset of every infrared pixel into the red byte of a 24-bit dst, over the common top-left
// area. Nothing happens unless dst is 24-bit and byteOffset lies within an infrared pixel.
QUINDLE_API void CopyIrImgIntoRedBand(CImage& ir, CImage& dst, int byteOffset);

// Puts the image as a packed device-independent bitmap on the library's in-process clipboard, replacing
// what was there. Reports nothing; a failure is traced.
QUINDLE_API void CopyImage2ClipBoard(CImage& img);

// A small object that the identification pipeline resets before each template location.
class QUINDLE_API CImgTransHisto {
public:
    CImgTransHisto();
    virtual ~CImgTransHisto();
    CImgTransHisto(const CImgTransHisto&) = delete;
    CImgTransHisto& operator=(const CImgTransHisto&) = delete;

    // Count 0, flag false; the table keeps its bytes.
    void Reset();

    bool m_bValid = false;
    BYTE* m_pTable; // 1024 bytes, owned
    int m_nCount;
};

// Histogram equalisation, in place; the size stays. Tables T[v] = floor(255 * C(v) / N + 0.5) with C the
// cumulative histogram over N pixels.
//
// Whole image: 8-bit images, and each band of 24-bit images; other depths are left unchanged.
QUINDLE_API void fnQuindle_HistogramEqualization(CImage& img);
// Sliding (2r + 1) x (2r + 1) window (r clipped to the image), pixels outside the image counted as 255;
// the last row and column keep their values. 8-bit and 24-bit (per band); r < 1 or r > height / 2 is
// traced and changes nothing.
QUINDLE_API void fnQuindle_HistogramEqualizationLocal(CImage& img, int r);
// Sliding band of n rows, each row mapped through the table of the band centred on it; 8-bit only.
// Another depth, n < 1 or n > height / 2 is traced and changes nothing.
QUINDLE_API void fnQuindle_HistogramEqualizationRow(CImage& img, int n);
