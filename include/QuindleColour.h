// Exported colour-band and copy tools: band split and combine, pasting and cutting between images, the
// infrared-into-red copies, the clipboard copy, and the histogram transformer object; the colour classes
// with their class maps and histograms, the field colour clustering, the visible-band test and the
// colour maps.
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
// ---- Colour classes ------------------------------------------------------------------------------------
// A colour reduced to 5 bits per channel names one of these classes in the class tables. The hues run red,
// magenta, blue, cyan, green, yellow in each block: dark 2..7, plain 8..13, light 14..19 (plain + 6 is the
// light variant, plain - 6 the dark one). Greys by brightness: eBLACK, eGRAY, eGRAY1, eGRAY2, eGRAY3,
// eWHITE. No table yields eNOCOL: it marks the absence of a class. Sets of classes travel as 32-bit masks
// with bit c for class c.
enum COLOR_CLASS {
    eBLACK = 0,
    eGRAY,
    eDARKRED,
    eDARKMAG,
    eDARKBLUE,
    eDARKCYAN,
    eDARKGREEN,
    eDARKYEL,
    eRED,
    eMAGENTA,
    eBLUE,
    eCYAN,
    eGREEN,
    eYELLOW,
    eLIGHTRED,
    eLIGHTMAG,
    eLIGHTBLUE,
    eLIGHTCYAN,
    eLIGHTGRN,
    eLIGHTYELL,
    eGRAY1,
    eGRAY2,
    eGRAY3,
    eWHITE,
    eNOCOL,
    eNCOLORS
};

// Statistics of one colour class over a set of pixels: Share is the class's part of the pixels with 200
// for all of them; the others are the mean red, green and blue and the means of their squares.
struct COLOR_CLASS_STAT {
    INT32 Share;
    INT32 Red, Green, Blue;
    INT32 Red2, Green2, Blue2;
};

// Builds the main class table (hue, saturation and value) and the class means, once per process; later
// calls return at once.
QUINDLE_API void Init_ColorClasses_LUT();
// Builds the basic class table (red, green, blue, yellow, white from channel differences), once per
// process. The class means are not touched.
QUINDLE_API void Init_BasicColorClasses_LUT();

// dst (8-bit) gets the class display palette in entries 0..24, is filled with eNOCOL and receives the main
// class of every src pixel of the inclusive area, clipped to both images. src 8-bit (a value v is the
// colour v, v, v) or 24-bit; for any other depth dst is only prepared. Nothing happens unless dst is
// 8-bit. Needs Init_ColorClasses_LUT first. Traces "Colors Mapping Time %8.3f\n" (milliseconds).
QUINDLE_API void ColorClasses_MapImage(CImage& src, CImage& dst, RECT* area);
// The class with the largest count among the 25, eWHITE left out; eWHITE when no other count is positive.
// Ties keep the lower class.
QUINDLE_API int Get_Dominant_ColorClass(const UINT32 counts[25]);
// Adds the basic class of every pixel of the inclusive area (clipped to the image) of a 24-bit image to
// counts, which are not cleared. Other depths add nothing. Needs Init_BasicColorClasses_LUT first.
QUINDLE_API void ColorClasses_Histogram_Aoi(CImage& img24, RECT* area, UINT32 counts[25]);

// ---- Field colours, visible band and colour maps ---------------------------------------------------------
// The ground (background) and ink classes of one text field of a 24-bit image and the ink's stroke width.
// The field is the inclusive rectangle; it is measured with 2 columns and 5 rows of margin on each side,
// clipped to the image, and smoothed first when smooth is set. stats receives per class the statistics of
// the field's pixels (the ground's colour from its margin pixels), ground and ink the two classes (ink
// eNOCOL when no class stands out). Returns the typical length in pixels of the ink runs along rows and
// columns, or -1 with stats, ground and ink untouched for a field under 8 or over 256 rows high, over 256
// or under 1 column wide, one that misses the image, or an image that is not 24-bit.
// Needs Init_ColorClasses_LUT first; it does not build the table.
QUINDLE_API float Field_Colors_Clustering(CImage& img24, RECT* field, COLOR_CLASS_STAT stats[25], int* ground,
                                          UINT32* ink, bool smooth);
// Whether text of the colour descriptor text (class, red, green, blue; class 255 undefined) stays visible
// over ground in one band (0 red, 1 green, 2 blue), and with what weight (-10..35). contrast is the
// line's contrast measure. weight is 0 and the answer false for a band outside 0..2 or a null descriptor.
QUINDLE_API bool fnQuindle_IsItVisibleBand(int band, unsigned char* text, unsigned char* ground,
                                           float contrast, int& weight);
// Replaces an 8- or 24-bit image by its 8-bit colour-class map (building the class table). Other depths
// and empty images are left unchanged.
QUINDLE_API void fnQuindle_DoColorMapImg(CImage& img);
// Replaces a 24-bit image by a 512 x 512 chart of the chromaticities it holds: rows red against green,
// columns blue against green; cells no pixel falls into are white. Other depths are left unchanged.
QUINDLE_API void fnQuindle_DoColorMap2DImg(CImage& img);
// Light smoothing of an 8- or 24-bit image, per byte: (the four diagonal neighbours + 2 x the four direct
// ones + 20 x the centre) / 32, rounded down. The border rows and columns are kept; images under 3 rows,
// and other depths, are left unchanged.
QUINDLE_API void SoftSmooth(CImage& img);

// ---- Reductions ---------------------------------------------------------------------------------------
// Size reductions that keep dark detail. Halving gives ((w + 1) / 2) x ((h + 1) / 2), reduction to a
// third ((w + 2) / 3) x ((h + 2) / 3); the destination is reallocated (zero-filled) and the pixels that
// no complete block feeds (the last column or row of odd sizes) stay 0. src and dst may be one image.

// Halving by the minimum of each 2 x 2 block, per byte. dst takes src's depth; only 24-bit sources are
// filled (other depths give a zero image of half size).
QUINDLE_API void ReduceMin2(CImage& src, CImage& dst);
// Halving by the mean of each 2 x 2 block, (a + b + c + d) / 4 rounded down, per byte, for 8- and 24-bit
// sources; other depths give a zero image of half size and src's depth.
QUINDLE_API void ReduceAv2(CImage& src, CImage& dst);
// 8-bit to a third: dst(k, j) = the minimum of the five pixels (3k + 1, 3j + 1), (3k + 2, 3j + 1),
// (3k, 3j + 2), (3k + 1, 3j + 2), (3k + 2, 3j + 2) (the block's top row and the left pixel of its middle
// row take no part). Other depths leave dst unchanged.
QUINDLE_API void ReduceMin3(CImage& src, CImage& dst);
// Three 8-bit band images of one size into an 8-bit dst: a pixel whose brightest band stands more than 10
// above the truncated mean of the three keeps that brightest value, others their darkest. Nothing
// happens for a null pointer or bands that are not 8-bit images of one size.
QUINDLE_API void ReduceMinBand(CImage* bands, CImage& dst);
// dst = src with every pixel off the border the minimum of itself, its right neighbour and the three
// pixels below it (8-bit; other depths leave dst unchanged).
QUINDLE_API void Min3Filter(CImage src, CImage& dst);
// A 24-bit image to the 8-bit, dark-preserving grey image of a third of its size on which the automatic
// orientation works: each band reduced by ReduceMin3, merged by ReduceMinBand, then Min3Filter. Other
// depths leave dst unchanged.
QUINDLE_API void SplitAndReduceMin3(CImage& src, CImage& dst);
// ---- Background-texture map
// map becomes an 8-bit image of src's size and resolution, 255 around the pixels (two pixels in from
// every edge) whose colour class and 5-tap gradient strength are both uncommon over the image, 0
// elsewhere; 255 everywhere when the dark and light classes are balanced. An 8-bit src without a grey
// palette is first turned into 24 bits in place. Returns 1, or 0 with map untouched when src is empty or
// neither 8- nor 24-bit. src and map may be the same image. About 6 ms for a 1011 x 638 colour card
// (BgTextureBench).
QUINDLE_API int fnQuindle_BackgroundTexture(CImage& src, CImage& map);
// Stores the colour range of the map builder, kept within 0..255 (the map rule does not read it).
QUINDLE_API void fnQuindle_BackgroundTextureSetColorRange(int lo, int hi);
// Stores the gradient range, kept within 0..765: strengths outside it count as uncommon.
QUINDLE_API void fnQuindle_BackgroundTextureSetGradientRange(int lo, int hi);
// ---- Pin dots, line-scan correction and colour blobs -----------------------------------------------------

// Finds the pin dots of dot-matrix print (GetDelimiters lists of the contour store, buffers 0 to 2 emptied
// first) and marks each with a 3 x 3 square of 255: an 8-bit image in its pixels (buffer 0); a 24-bit image
// band by band (its bands go to the identification work images), the red byte for buffer 0, green for 1,
// blue for 2. Other depths only empty the lists. Traces the time and the three candidate counts.
QUINDLE_API void fnQuindle_FindPinDots(CImage& img);
// 8-bit images: the Canny contours of the image (stretched in place first) into buffer 0 of the contour
// store with its pin dots added as small closed spots (Kind 30), all drawn over the image, whose grey
// levels are cut at 249 for the palette entries 250 to 255. Empties the candidate list of buffer 0; other
// depths change nothing else.
QUINDLE_API void fnQuindle_FindPinDotsSpots(CImage& img);
// Streak correction of one band of a line-scan image: the band is byte byteOffset of pixels step bytes
// apart (8-bit: 0, 1; band k of a 24-bit image: k, 3). A column (2 .. width - 3) that is strictly darker
// than both its horizontal neighbours in at least 80% of the rows is remapped by the least-squares line
// from its values to the mean of its flat surroundings in the same band (pixels two and three columns
// away, spread at most 8), fitted over the values seen; with fewer than 8 distinct values it is kept.
// Images up to 4 pixels wide, and a band that does not fit the pixels, are left unchanged.
// Speed: 4.7 ms for the three bands of a 24-bit 1011 x 638 scan with eight streak columns.
QUINDLE_API void DoLineScanSmooth(CImage& img, int byteOffset, int step);
// 8-bit images: the sizes of the largest 8-connected areas of pixels equal to value, of more than 50
// pixels each, in descending order (equal sizes in the order of their first pixel, top row first). count
// carries in the capacity of sizes and returns the number written: at most that capacity and at most 10.
// Returns the sum of the sizes written; 0 with count 0 for other depths, a value outside 0..255, images of
// at most 3 pixels or a null sizes.
// Speed: about 6.4 ms on a 1011 x 638 class map (OpenCV's connected components with statistics: 6.3 ms).
QUINDLE_API int FindBiggestBlobsOnColorsImg(CImage& img, int value, int* sizes, unsigned& count);

// ---- Inversion tests and thin-line filters
//
// Rectangles are inclusive; the tests widen them by one pixel on each side and clip them to the image.

// True when the area holds light text on a dark ground, judged from the traced spots (flag 0x80) of the
// selected contour buffers (bufs[k] non-zero: buffer k of mainContours, k = 0..2) that lie inside the
// widened area and are not its frame: true for the first buffer whose inner contours have more summed
// perimeter than its outer ones. False for a null bufs, no selected buffer or an area that misses the image.
QUINDLE_API bool Need_Invert(CImage& img, RECT area, unsigned char* bufs);
// The same judged from the grey levels of a 24-bit image: for each selected byte (bands[k] non-zero,
// k = 0 blue .. 2 red) the 5 % and 95 % levels of the widened area are compared with the mean of its two
// top and two bottom rows; true when the dark level lies nearer the background. Traces
// "[l:%3d t:%3d r:%3d b:%3d], low=%3d high=%3d bg=%3d\n" per band. False for another depth, a null bands
// or an area that misses the image.
QUINDLE_API bool Need_Invert_Org(CImage& img, RECT area, unsigned char* bands);
// Inverts an 8-bit field image (at least 5 x 5) when more than half of its pixels two in from the edges
// lie below the middle of its 5 % and 95 % levels, then turns the dark pixels of the two outermost
// columns on each side white (255), column by column until a column holds none. Other images are left
// unchanged.
QUINDLE_API void If_Need_Invert_Do(CImage& img);
// 8-bit images: removes one-pixel dark vertical and horizontal lines. A pixel darker by more than 40
// than both side neighbours (or both vertical neighbours) is a line pixel; one with more than 8 such
// pixels in the 3 x 10 window along the line becomes the mean of its two neighbours across the line.
// Pixels within 8 of the edges keep their values. Other depths are left unchanged. About 2.3 ms for a
// 1011 x 638 form with a line grid (ThinLineFilterBench, copy of the image included).
QUINDLE_API void Filter_HV_pixels(CImage& img);
// 8-bit images: a pixel whose second pixel below is brighter by more than 40 and whose pixel below is
// brighter by more than 10 is a line pixel; one with line pixels two to each side becomes the mean of
// the pixels two rows above and two rows below. Other depths are left unchanged. About 1.8 ms for a
// 1011 x 638 form (ThinLineFilterBench).
QUINDLE_API void Filter_H_thinLines(CImage& img);
// ---- Illumination and Laplacian maps --------------------------------------------------------------------

// Traces, per byte channel of an image of 8 bits or more, every column's bright level: four times the
// highest 64-level histogram bin (from 62 down) holding more than height / 32 pixels and at least as many
// as the bin above it (0 when none). The image is unchanged; nothing happens without a trace sink.
QUINDLE_API void fnQuindle_MapSurfaceIllumination(CImage& img);
// A 24-bit image becomes an 8-bit map of the smallest (MinV) or largest (MaxV) channel value over the
// (2r + 1)-square window around each pixel; the border of width r is 0. Other depths, and r < 0, are left
// unchanged. About 3.6 ms for a 1011 x 638 card with r = 53 (OpenCV's erode of the channel minimum:
// 1.9 ms).
QUINDLE_API void fnQuindle_RGB_MinV(CImage& img, int r);
QUINDLE_API void fnQuindle_RGB_MaxV(CImage& img, int r);
// Contrast map of an 8- or 24-bit image over the window of radius max(height / 12, 4), in 8 bits: 220 where
// the window's range is below 25 (and in the border of width r), else 0 on the darkest quarter of the
// range, 200 on the brightest quarter and the range itself in between. A 24-bit pixel is 220 when all three
// channels are flat or bright, else the largest range among its middle channels (0 when none). Writes the
// input to "\results\MinMaxSrcImg.bmp" and the result to "\results\MinMaxGrad.bmp" (other depths: the
// unchanged image to both). The int is not read. Speed on a 1011 x 638 card (IlluminationMapsBench, one
// thread, a shared machine), the two bitmap writes included: about 9 ms grey, 21 ms colour (OpenCV's
// morphological gradient of the grey card, the nearest work: 3.4 ms).
QUINDLE_API void fnQuindle_RGB_MaxV_Minus_MinV(CImage& img, int);
// An 8-bit image becomes its rounded local mean over the window 2 (height / 12) + 1 (shrinking at the
// border). Other depths are left unchanged; the int is not read.
QUINDLE_API void fnQuindle_Img_Av(CImage& img, int);
// An 8-bit image becomes a ridge map of the squared Sobel magnitude of its local mean: 200 where it is a
// strict maximum across either axis, else 0; the one-pixel border keeps its values. Other depths are left
// unchanged.
QUINDLE_API void fnQuindle_Laplasian_On_fAv(CImage& img);
// Does nothing.
QUINDLE_API void fnQuindle_Laplasian_On_Soble(CImage& img);
// fnQuindle_RGB_MaxV_Minus_MinV, then the map's hill tops along every row and every column (bottom up),
// each but the first and last of its profile, become 200 in an otherwise 0 image. Depths that give no map
// are left unchanged.
QUINDLE_API void fnQuindle_Laplasian_On_MaxMin(CImage& img);

// ---- Colour-space conversions --------------------------------------------------------------------------
// Whole-image conversions of a 24-bit image in place; every other depth and an empty image are left
// unchanged. The three bytes of a converted pixel hold (byte 2, byte 1, byte 0):
//   HSV  H, S, V          HLS  H, S, L          (all on 0..255, hue 0..255 for the full circle)
//   Lab  2.5 L, a + 127, b + 127 (rounded, clamped)     YCbCr  Y, Cb, Cr (BT.709 studio range)
// HSV, HLS and YCbCr values are truncated when stored, so a round trip may move a channel by a few levels.
// Speed on a 1011 x 638 card, one thread: HSV and HLS about 80 Mpixel/s each way, L*a*b* about 140 to it
// and 100 back, YCbCr about 250.
QUINDLE_API void Image_RGB_2_HSV(CImage& img);
QUINDLE_API void Image_HSV_2_RGB(CImage& img);
QUINDLE_API void Image_RGB_2_HLS(CImage& img);
QUINDLE_API void Image_HLS_2_RGB(CImage& img);
QUINDLE_API void image_RGB_2_Lab(CImage& img);
QUINDLE_API void image_Lab_2_RGB(CImage& img);
QUINDLE_API void image_RGB_2_YCbCr(CImage& img);
QUINDLE_API void image_YCbCr_2_RGB(CImage& img);
// Through HLS: the hue is shifted with one wrap of 255, saturation and lightness are shifted and kept in
// 0..255. 24-bit only; all shifts 0 still converts there and back.
QUINDLE_API void Image_Colors_Shift(CImage& img, int hueShift, int saturationShift, int lightnessShift);
// Image_Colors_Shift when any shift is non-zero, then, with stretch, fnQuindle_HistogramStratch with
// fraction 0.1 and level 95.
QUINDLE_API void fnSorbrelFaceCorrection(CImage& img, int hueShift, int saturationShift, int lightnessShift,
                                         bool stretch);
// 8-bit: histogram equalisation. 24-bit: equalisation of the HSV value channel only. Other depths:
// nothing.
QUINDLE_API void SorbrelPostProcess(CImage& img);
// Replaces the image by the 256 x 256 24-bit reference plane: pixel (x, y) = blue x, green 128, red y.
QUINDLE_API void fnQuindle_UVcol_Space(CImage& img);
// A 24-bit image becomes an 8-bit palette image (the library's dither palette). Other depths: nothing.
QUINDLE_API void MapBasicColors(CImage& img);
// A 24-bit image is reduced to the dither palette, an 8-bit image keeps its own; the palette is then sorted
// by ascending R^2 + G^2 + B^2 and the pixel indices rewritten so that the picture is unchanged. The result
// is kept as the filter interface's result image; traces "Time %8.3f\n". Other depths: nothing.
QUINDLE_API void Image_Clustering(CImage& img);

// ---- Colour-pixel filters ------------------------------------------------------------------------------
// Areas are passed as the Win32 rectangle record.
typedef RECT tagRECT;

// Whole-image filters of a 24-bit image: every pixel of the member's colour takes, per channel, the
// maximum over the columns x - 5 .. x + 4 of every second row from y - 4 to y + 4 (as the scan has left
// them). They return the share of replaced pixels in percent and trace it, then "Time %8.3f\n". Other
// depths and empty images: unchanged, 0.
//   Green      (G > 80 and G - R > 15 and G - B > 15) or (G - R > 30 and G - B > 30)
//   Brown      G - B > 40 and R - B > 40          DarkBrown  G - B > 25 and R - B > 25
//   Cyan       B - R > 20, G - R > 20, |G - B| <= 9
//   DarkCyan   G > B > R, G - R > 10, G > 160      Blue       B - G > 25 and B - R > 60
QUINDLE_API float Filter_Green_Pixels(CImage& img);
QUINDLE_API float Filter_Brown_Pixels(CImage& img);
QUINDLE_API float Filter_DarkBrown_Pixels(CImage& img);
QUINDLE_API float Filter_Cyan_Pixels(CImage& img);
QUINDLE_API float Filter_DarkCyan_Pixels(CImage& img);
QUINDLE_API float Filter_Blue_Pixels(CImage& img);
// Yellow pixels (G - B > 15, R - B > 15, |G - R| < 15) take the column maxima of every third row and
// second column, widened over 5 columns. 24-bit only.
QUINDLE_API void Filter_Yellow_Pixels(CImage& img);
// Area filters of a 24-bit image: the area is clipped to the image and its pixels in the rows top ..
// bottom and the columns left .. right - 1 that match the member's rule take their column's background,
// the per-channel maximum of the column (over its inner rows top + 3 .. bottom - 3 and widened over 9
// columns for Black and Red, over all rows for Green and Blue, over the inner rows of every second column
// widened over 5 for Yellow; an area under 7 rows uses all its rows). Other depths and areas without a
// replaceable pixel: unchanged.
QUINDLE_API void Filter_Black_Pixels_Aoi(CImage& img, tagRECT area);
QUINDLE_API void Filter_Red_Pixels_Aoi(CImage& img, tagRECT area);
// Red by colour class (eRED, eLIGHTRED, eDARKRED); builds the class table.
QUINDLE_API void Filter_Red_Pixels_Aoi_Tulk(CImage& img, tagRECT area);
QUINDLE_API void Filter_Green_Pixels_Aoi(CImage& img, tagRECT area);
QUINDLE_API void Filter_Blue_Pixels_Aoi(CImage& img, tagRECT area);
QUINDLE_API void Filter_Yellow_Pixels_Aoi(CImage& img, tagRECT area);
// Coloured pixels of a 24-bit image take the paper colour (per channel the brightest hill of the
// histogram, or 250 when it has fewer than two hills); greys and dark warm pixels stay.
QUINDLE_API void Filter_Colored_Pixels(CImage& img);
// Pixels of the count given classes, in the clipped area (columns left .. right - 1), take the blend of
// the nearest brighter pixels of other classes above and below in their column (searched from 3 to 42
// rows away; the nearer weighs more); a pixel with no such pixel on either side stays. 24-bit only.
QUINDLE_API void Filter_SelectedColors_Aoi(CImage& img, tagRECT area, int* classes, int count);

// ---- Colour extractors and area colour tests -----------------------------------------------------------
// Extractors turn a 24-bit image (or the area widened by 2 and clipped, without its widened bottom row and
// right column) into grey pixels in which one ink stays dark. Other depths and empty areas: unchanged.
//   Red_Tulk         G + B - R, clamped
//   Red_Scanner      red (R > 96, R > 1.5 G, R > 1.5 B) black, the rest 250; black and (60,60,60) stay
//   Red_Aoi_Scanner  red (R > 96, R > 1.25 G, R > 1.5 B) and cyan-grey (R <= 90, G, B >= 90) stay, the
//                    rest 250
//   Green, Blue      the colour black, the rest 250; black stays
//   Green/Blue_Aoi   pixels of the hue's three classes their darkest channel, the others their brightest
//   Black_Aoi        the brightest channel
QUINDLE_API void Extruct_Red_Pixels_Tulk(CImage& img);
QUINDLE_API void Extruct_Red_Pixels_Scanner(CImage& img);
QUINDLE_API void Extruct_Green_Pixels(CImage& img);
QUINDLE_API void Extruct_Blue_Pixels(CImage& img);
QUINDLE_API void Extruct_Red_Pixels_Aoi_Tulk(CImage& img, tagRECT area);
QUINDLE_API void Extruct_Red_Pixels_Aoi_Scanner(CImage& img, tagRECT area);
QUINDLE_API void Extruct_Green_Pixels_Aoi_Tulk(CImage& img, tagRECT area);
QUINDLE_API void Extruct_Green_Pixels_Aoi_Scanner(CImage& img, tagRECT area);
QUINDLE_API void Extruct_Blue_Pixels_Aoi_Tulk(CImage& img, tagRECT area);
QUINDLE_API void Extruct_Blue_Pixels_Aoi_Scanner(CImage& img, tagRECT area);
QUINDLE_API void Extruct_Black_Pixels_Aoi(CImage& img, tagRECT area);
// A 24-bit image becomes 8-bit: the brightest channel of each pixel.
QUINDLE_API void Extruct_Black_Pixels(CImage& img);
// Dark ink by its distance d from the mean colour of eBLACK: pixels of eBLACK or eDARKBLUE below the
// threshold of their 32-column strip become grey min(d / 64, 255), all others white. percent (0..50) moves
// the threshold from the far end of the strip's distances (0) to the near one (50). 24-bit only.
QUINDLE_API void Extruct_Black_Pixels_New(CImage& img, float percent);

// Share of the widened area's pixels of a yellow class (0 when none, or not 24-bit).
QUINDLE_API float Is_Aoi_Yellow(CImage& img, tagRECT area);
// True when the red classes cover more than limit of the widened area.
QUINDLE_API bool Is_Aoi_RED(CImage& img, tagRECT area, float limit);
// 2 when eDARKRED covers more than limit of the area (clipped to all but the last row and column), else 0;
// 0 for an area that misses the image.
QUINDLE_API int IsRegionDarkRed(CImage& img, tagRECT area, float limit);
// Sets yellow and cyan to 1 when a peak of the 6-bit colour histogram of a 24-bit image is of that colour,
// else 0.
QUINDLE_API void Color_Histogram(CImage& img, int& yellow, int& cyan);
// dst becomes the 8-bit class image of src (8- or 24-bit) scaled to an eighth of its size. False, with
// dst unchanged, for another depth or a source under 8 x 8 pixels.
QUINDLE_API bool CreateSmallColorsImg(CImage& src, CImage& dst);
// Ink pixels (below 128) of an 8-bit mask whose colour pixel (24-bit, or 8-bit grey) has a class outside
// the set (bit c for class c) become 250. Only the part of the mask the colour image covers is changed.
QUINDLE_API void fnQuindle_MarkColorsOnMinimaZone(CImage& colour, CImage& mask, unsigned long classes);

// ---- Line removal in areas -----------------------------------------------------------------------------
// A thin vertical line crossing a field of a 24-bit image, expected at column linePos from the left of the
// area widened by 2: it is located in the 10 rows above and below the (widened) area, and when both bands
// show it at columns at most 2 apart, its 5-pixel strip is repainted with the colour 6 pixels beside it,
// except pixels darker than the line by 20 or more in a channel (text crossing it). Traces
// "TopLinePos\t= %d [%3d,%3d,%3d] , BotLinePos = %d [%3d,%3d,%3d]\n" when a line is found. Nothing happens
// for other depths, an area without rows or columns after widening, an image too low for the bands, or a
// line nearer than 6 pixels to the image's side.
QUINDLE_API void Remove_Vertical_Line_Aoi(CImage& img, tagRECT area, int linePos);
// Measures a horizontal line of an 8-bit ink mask (ink below 128) near row: counts the ink of each of the
// 32 rows from row - 16 to row + 15 that lie in the mask and takes the largest count. No removal rule goes
// with the measure: the mask is left unchanged, for every depth.
QUINDLE_API void Remove_Horizontal_Line(CImage& mask, int row);
// ---- Watermark, path coordinates and police-image rotation

// Blends mark (8- or 24-bit) into img (8- or 24-bit) with its top-left pixel at (x, y): the image values
// under non-zero mark pixels go through a table that halves the contrast and moves the middle grey to
// (1 + k) x 127.5, k = level / 2 within -0.5..0.5 (the identity for |level| < 0.01). An 8-bit image uses
// the green level (and a 24-bit mark's green byte); a 24-bit image remaps byte 2 by red, 1 by green and 0
// by blue wherever the mark's matching byte (or an 8-bit mark's byte) is set, then softens the pixels just
// outside the mark's outline. The mark is clipped at the left and top and ends at least one column before
// the image's right edge. Other depths change nothing.
QUINDLE_API void Put_WaterMark(CImage& img, CImage& mark, int x, int y, float red, float green, float blue);
// The first traced spot of buffer buf of the contour store whose box holds (x, y) and whose path passes
// through it: xs and ys (2 half + 1 entries each) receive the rounded path coordinates from half points
// before the point to half after it, wrapping around the closed path; slopesA and slopesB (4 each) the
// point's fitted x and y coefficients, angle its path direction in degrees and tangent its tangent.
// Returns 2 half + 1, or 0 (angle and tangent 0) when no spot passes through the point, when the first spot
// whose box holds it has a path shorter than the window, or for a buffer outside 0..3, a negative half or
// a null array.
QUINDLE_API int LocateAndGetPathCoords(int buf, int x, int y, int half, int* xs, int* ys, float* slopesA,
                                       float* slopesB, float& angle, float& tangent);
// Turns the image of a police-document layout upright from the pairs of dark bars in its brightness
// profiles (bands of 4 pixels). An 8-bit image is first made 24-bit in place. code becomes -1, and 5 once
// the profiles are read. Returns the clockwise quarter turns applied (0 to 3); 0 with the image unchanged
// when no pair decides or the image is empty or of another depth.
QUINDLE_API int RotateSpainPoliceImage(CImage& img, int& code);
// ---- Hologram separation

// Removes hologram reflections from first (24-bit) with second, a registered capture of the same size
// under other lighting in which the holograms do not shine. On images reduced to a third by 3 x 3 maxima,
// pixels bright in first (240 or more) but not in second (below 231), or standing out of their
// neighbourhood in first and not in second, are marked; marks of fewer than 4 reduced pixels are dropped,
// the rest grown by 7 pixels, and each region of first is replaced by second mapped per band by the line
// fitted between the two along the region's edge. third is not read. Other depths or sizes change nothing.
QUINDLE_API void fnQuindle_HologramsSeperation(CImage& first, CImage& second, CImage& third);
// ---- Sharpening by gradients

// Steepens the grey ramps across the edges of an 8-bit image. grad is the 16-bit gradient magnitude, dir
// the 8-bit direction codes (16 sectors, halved to 8 directions from up clockwise; 16 and 17 walk only
// down, higher codes are traced and skipped) and edge the edge marks (above 100 an edge pixel; the same
// row span as img), each at least the image's size. From every edge pixel darker than 230 with a
// gradient above minGrad, the ramp is walked up to maxLen pixels with and against the gradient while it
// stays monotonic; each walk whose ends differ by more than 8 records multipliers pulling it towards
// start + factor x (end - start). The averaged, hole-filled and smoothed multipliers scale the image
// (darkened pixels lose 20 more, brightened gain 20), which is then smoothed by fnQuindle_DoGaussianSmooth.
// Ramps that start or end at black record nothing. The multipliers are written, halved to 8 bits, to
// "\results\multImg_0.bmp" (averaged), "_1" (holes filled) and "_2" (smoothed). Returns false with the
// image unchanged when the inputs do not fit (including a direction image smaller than the image).
// Speed: about 30 ms on a drawn 1011 x 638 card with soft-edged print, the three files included
// (SharpenBench; OpenCV's 5 x 5 unsharp mask, not the same work, takes 0.3 ms).
QUINDLE_API bool fnQuindle_SharppenImageByGrads(CImage& img, CImage& grad, CImage& dir, CImage& edge,
                                                int maxLen, int minGrad, float factor);
