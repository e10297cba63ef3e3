// Exported binarisation, morphology and ridge tools: local-minima zones, thinning, widening, erosion
// and dilation, dirt removal, ridge amplification, and the strip stretch of wide colour images.
// Every operation works in place or into a caller's image and reports nothing; a depth it does not take
// or an empty image leaves the images as they were unless stated otherwise.
#pragma once

#include "CHills_Detection.h"
#include "CImage.h"
#include "QuindleExport.h"
#include "WinTypes.h"

template <class T> class CVector;

// ---- Local-minima zones

// Ink mask of an 8-bit grey image from the shape of the grey profile along eight rays of five pixels
// around each pixel, with ink, background and threshold levels estimated per strip of 32 columns.
//   src    8-bit, read only (src and dst may be the same image)
//   dst    reallocated to 8 bits of the source size: 0 and 1 ink, 2 ink added by growth, 248 local
//          maximum, 250 flat, 251 strip without contrast, 255 background, margin or undecided; all 255
//          when src is not 8-bit
//   mode   below 64: first classifier and finishing step; 64 and up: the second; mode & 63 is the
//          growth tolerance in grey levels
//   level  per cent of the mean strong contrast for the threshold (255: one eighth), and grey levels
//          below the strip background for the growth limit (251..255 count as -5..-1 there)
// Speed: about 20 Mpixel/s (25 to 35 ms for a 1000 x 631 card band) with either classifier.
QUINDLE_API void fnQuindle_LocateMinimasZones(CImage& src, CImage& dst, int mode, int level);
// The same on the selected bands of a 24-bit image (bands[0] blue, [1] green, [2] red), joined by a vote:
// dst (8-bit) is 0 where at least two selected bands (one, when one band is selected) found ink, else 255.
// dst is not touched when src is not 24-bit; no selected band, or a null bands, gives all 255.
QUINDLE_API void fnQuindle_LocateMinimasZonesCol(CImage& src, CImage& dst, bool* const bands, int mode,
                                                 int level);

// ---- Morphology of 8-bit ink images (ink dark, below 128; background above 128)
//
// Structuring elements by size (the centre never included) with the frame the operation keeps from
// the image edges: 1 the four axis neighbours (frame 1); 2 the eight neighbours (1); 3 the eight and
// the pixels two steps along each axis (2); 4 the 5 x 5 square without centre and corners (2); any other
// size as 1. Every pass judges all pixels on the image as it was before the pass.
// Speed on a 1000 x 631 card band, element 2: grey-level 2.8 to 3.6 Gpixel/s (OpenCV's erode and
// dilate with the same element: 6.6 to 8.9), two-level 1.8 Gpixel/s; dirt removal 1.4 ms; eight
// thinning passes 8 ms.

// Thinning to one-pixel strokes in up to maxPasses passes (fewer when a pass removes nothing); removed
// pixels become 250. Traces "Total Iterations = %d\n" when maxPasses is above 8.
QUINDLE_API void ImageThinning(CImage& img, int maxPasses);
// A simpler thinning: every contour pixel (2..6 ink neighbours, one run of them) is removed per pass.
QUINDLE_API void ImageThinning0(CImage& img, int maxPasses);
// Ink pixels with a background pixel among their four axis neighbours become 250.
QUINDLE_API void ImageErosion(CImage& img);
// Two-level images: background pixels touching ink within the element become 10 (the ink grows). Images
// of more than two grey levels: the minimum over the element (ImageErosionGrayLevel).
QUINDLE_API void ImageErosion(CImage& img, int size);
// Two-level images: ink pixels touching background within the element become 250 (the ink shrinks).
// Images of more than two grey levels: the maximum over the element (ImageDilationGrayLevel).
QUINDLE_API void ImageDilation(CImage& img, int size);
// Each pixel inside the frame becomes the minimum (maximum) of its element; the last argument is unused.
QUINDLE_API void ImageErosionGrayLevel(CImage& img, int size, int);
QUINDLE_API void ImageDilationGrayLevel(CImage& img, int size, int);
// The four axis neighbours of every ink pixel (inside the one-pixel frame) become 0.
QUINDLE_API void ImageWidenning(CImage& img);
// The same for the ink pixels with left <= x < right and top <= y < bottom, the rectangle clipped to
// keep one pixel from every image edge.
QUINDLE_API void ImageWidenning_AOI(CImage& img, RECT& rect);
// Widens strokes across their direction: the side neighbours of a vertical stroke when no other stroke
// lies two and three pixels away, the pixels above and below a horizontal one.
QUINDLE_API void ImageWidenningSpacial(CImage& img);
// Removes dark blobs (pixels below 32, 8-connected when height <= 0, else 4-connected): a blob of fewer
// than minSize pixels, or with height > 0 one spanning fewer than height - 6 rows, becomes 250. Blobs
// end at the image edges.
QUINDLE_API void ImageClrDirth(CImage& img, int minSize, int height);

// ---- Ridge amplification
//
// Rectangles are inclusive (right and bottom belong to them).

// 24-bit images: short bright humps between two dark dips (dips at 160 or below, the hump at least 8
// above both, the dips under 10 samples apart) in the row profiles of each channel are marked; marks
// of fewer than three pixels are dropped, and every channel of a marked pixel is multiplied by 1.4
// (at most 255). The rectangle is clipped to the image; other depths are left unchanged. The last
// argument is unused. Speed: about 25 ms for a whole 1000 x 631 card, either direction.
QUINDLE_API void fnQuindle_Amplify_Vertical_Ridges(CImage& img, RECT rect, int);
// The same on the column profiles of the rectangle.
QUINDLE_API void fnQuindle_Amplify_Horizontal_Ridges(CImage& img, RECT rect, int);
// 8-bit images: pixels brighter than those one (by 6) and two (by more than 15) rows above and below
// are marked 255 in mark (reallocated to 8 bits of the image size when it is not), and a marked pixel
// with marked neighbours on both sides is raised to the brighter of the pixels five columns left and
// right of it. The rectangle is kept five pixels from every edge. Other depths change nothing.
// Speed: about 2 ms for a 1000 x 631 card band (13 ms for the colour form on all three channels).
QUINDLE_API void fnQuindle_AmplifyRidges(CImage& img, CImage& mark, RECT rect);
// The same per selected channel of a 24-bit image (bands[0..2] for bytes 0..2) with a stricter ridge
// test (above its neighbours at distance 1, by more than 15 at 2 and by more than 20 at 3).
QUINDLE_API void fnQuindle_AmplifyRidges_4Color(CImage& img, RECT rect, bool* const bands);

// ---- Strip stretch of wide colour images

// 24-bit images at least five times as wide as high: each strip of the image's height in width is
// stretched by the brightness histogram of itself and its neighbours (frac cut at each end, a span of at
// least 255 - level), then the image is smoothed by the 5 x 5 Gaussian. Narrower 24-bit images get
// fnQuindle_HistogramStratch(img, frac, level). Other depths are left unchanged.
QUINDLE_API void ImageHistogramStratch_ByStrips_Color(CImage& img, float frac, int level);

// ---- Shape tests of small contours (delimiter search)
//
// A direction curve holds 64 samples of a contour's direction in degrees (0..360) at equal steps around
// it. Curves of fewer than 64 samples fail every test.

// True when the summed curve a + b - 360 has two to four sharp turns (each more than 30 above or below
// its neighbouring turns) and b never rises by more than 10 between two of its samples 0..32.
QUINDLE_API bool bCheckCurveForComma(CVector<float>& a, CVector<float>& b);
// True when b has the shape of the direction curve of a minus sign (a bar: straight sides falling
// through two half turns); a is not read.
QUINDLE_API bool bCheckCurveForMinus(CVector<float>& a, CVector<float>& b);
// Pixel test of a dot candidate centred on (x, y) with box sides sizeA and sizeB: false when img is not
// 8-bit or a side is 500 or more, true otherwise.
QUINDLE_API bool bCheckPixelsForDot(CImage& img, int x, int y, int sizeA, int sizeB);

// ---- Uneven illumination, colour sharpening and signature extraction

// Flattens uneven lighting of an 8- or 24-bit image in place. The central 80 % of the image (its green
// band for 24 bits) is measured: when the brightest 5 % of its left and right halves, and of its upper and
// lower halves, differ by more than 20 and less than 90 levels, all four lie below 200 and one below 100,
// every band is histogram-equalised and, when the bright level of the whole centre is above 140, also
// stretched by 16 tiles (2 % dark and 50 % light cut). Otherwise, and for other depths, nothing changes.
// Speed (IlluminationBench, one thread, a shared machine): about 24 ms for an unevenly lit 1011 x 638
// colour card (OpenCV's equalisation and CLAHE of the three bands: 14 ms).
QUINDLE_API void AdjustNonHomogenousImage(CImage& img);
// Replaces a 24-bit image by an 8-bit one: green x (red / its local mean) x (blue / its local mean),
// capped at 255, the means over a window of two thirds of the height less a margin (10 to 60 pixels).
// Where a local mean is 0 the band counts as equal to it. The resolution is kept. Other depths are left
// unchanged. Traces "Sharppen By Color Time  = %8.3f\n" (milliseconds). About 15 ms for a 1011 x 638
// card (OpenCV's box filters and float products for the same weighting: 21 ms).
QUINDLE_API void fnQuindle_SharpImageByColors(CImage& img);
// Replaces the image of a signature field, 8- or 24-bit (the red plane is read) at 290 to 310 DPI, by an
// 8-bit black-on-white signature: 0 ink, 255 background, 250 removed specks. The field is binarised by a
// threshold surface along its Canny contours, the ink box is grown to the field's proportions and scaled
// to about half the field's size, a white border of 2 pixels (3 on the right and bottom) is added and the
// result binarised once more; the resolution scales with the width. Leaves g_Canny's spot limit at 4000
// and the contour store sized for 4000 spots and 1024 chains. Another resolution or depth, an empty
// image or one whose ink box cannot be formed is left unchanged. Traces "Total Time %8.3f\n".
// About 2.5 ms for a 600 x 200 field (SignatureBench).
QUINDLE_API void fnOCR_Extruct_Signature(CImage& img);
// ---- Input tests and the min-max gradient

// True when fewer than limit pixels of an 8-bit image are ink (below 128); always true for other depths
// (an 8-bit image without pixels: true when limit is positive).
QUINDLE_API bool isImageEmpty(CImage& img, int limit);
// -1, flags untouched, for an image that is neither 8- nor 24-bit. Otherwise 0 with sizeFlag set for a
// small image (long side above 1400 and short side under 700, or long side under 1400 and short side
// under 450; a long side of exactly 1400 never) and greyFlag for an 8-bit image with a grey palette;
// an 8-bit image is turned into 24 bits through its palette.
QUINDLE_API int AnalyseImageType(CImage& img, bool& sizeFlag, bool& greyFlag);
// 8-bit images: every pixel at least b from the edges becomes the maximum minus the minimum of its
// neighbourhood (the pixel itself left out). kind 2: the 8 neighbours (b 1); 3: those and the 4 pixels
// two steps along the axes (b 2); 4: the 5 x 5 square without centre and corners (b 2); any other kind:
// the 4 axis neighbours (b 1). The border keeps its values; other depths are left unchanged.
// Speed on a 1011 x 638 card, one thread: 0.09 ms (kind 1), 0.14 ms (2), 0.26 ms (4); OpenCV's
// morphological gradient with the same neighbourhood 0.19, 0.27 and 0.42 ms.
QUINDLE_API void MinMaxGradient(CImage& img, int kind);

// ---- Magnetic-stripe test

// 1 when an 8- or 24-bit card image shows a horizontal magnetic stripe: a band of dark rows (mean below
// 60; in 24-bit images over the neutral pixels only, rows with 10% or more coloured pixels never dark)
// of more than a tenth and at most 35% of the height, with a sharp edge above and below it (mean vertical
// difference above 25, straight over more than half the width) and not touching the top or bottom. Dark
// rows must make up 10% to 32% of the height. Other depths give 0. narrow: no smoothing of the row means
// and edges searched within a twelfth of the band (else 5 rows of smoothing and a quarter of the band).
// With draw, a found stripe's first and last rows are drawn across img (LineRGB, 0xFF0000).
// Speed: about 0.26 ms on an 8-bit 1011 x 638 card with a stripe.
QUINDLE_API int fnQuindle_IsHMagneticStrip(CImage& img, bool draw, bool narrow);

// ---- Frames, envelopes and region expansion

// 8-bit field images: finds the frame lines around the content from the peaks of the dark-pixel (below
// 128) counts per column and per row, against thresholds set by margin, and erases each line with every
// dark pixel 4-connected to it (to 255). Two column (row) peaks yield at most one line, the greater
// one: as left (top) line when it comes first, as right (bottom) line otherwise, so two equal peaks give
// only the right (bottom) line. Other depths are left unchanged.
QUINDLE_API void fnQuindle_Remove_Frames(CImage& img, int margin);
// Every pixel off the image border that differs from value and has a 4-neighbour equal to value (in the
// image as it was) takes value. One byte per pixel is read and written; images under 8 bits and values
// outside 0..255 change nothing.
QUINDLE_API void fnQuindle_ClearImgEnvalope(CImage& img, int value);
// For every pixel at least r from the edges that was dark (below 128), the diagonal of 2r + 1 pixels from
// its lower left to its upper right becomes 0. One byte per pixel; a negative r changes nothing.
QUINDLE_API void fnQuindle_WideImg(CImage& img, int r);
// 24-bit images, byte plane 0..2 of the inclusive rectangle (kept 2 pixels inside the image): its two top
// and two bottom rows become 0; then up to passes passes (at least one): passes 0 to 2 set every non-zero
// pixel with a zero 4-neighbour to 0, later passes give every zero pixel of the inner rows with a non-zero
// 4-neighbour the largest of its 8 neighbours. A pass that changes nothing ends it. Other depths and planes
// change nothing.
QUINDLE_API void fnQuindle_Expand_Timg(RECT rect, CImage& img, int plane, int passes);

// ---- Separation of touching characters and middle bars
//
// Repairs of an 8-bit one-line glyph image (dark ink on light paper) before recognition. Cut pixels
// become 255. Images of another depth, or under 5 rows or 11 columns, are left unchanged. The text band
// is by default rows (H - 28) / 3 + 14 to H - floor((H - 28) / 4).
// On a 1000 x 48 text line (TouchingCharsBench, one thread): DisconnectChars with a measured band about
// 0.14 ms, DelMidBars 0.06 ms, DelMidBars_New 0.05 ms.

// Cuts thin horizontal strokes (no taller than maxStroke rows) that join neighbouring characters, where
// the column ink profile shows a character boundary. relaxed: strokes of 3 columns or more qualify (else
// 6) and the cuts reach at least 10 rows each side (else 5); measureBand measures the text band from the
// image instead of the default.
QUINDLE_API void DisconnectChars(CImage& img, int maxStroke, bool relaxed, bool measureBand);
// Detaches horizontal bars (no taller than maxBar rows, more than 6 columns long) crossing the text band
// by whitening short vertical cuts at both of their ends. tallCut: the cuts reach at least 10 rows each
// side of the bar (else 5); measureBand measures the band, narrowed towards its middle.
QUINDLE_API void DelMidBars(CImage& img, int maxBar, bool tallCut, bool measureBand);
// A variant that finds the text band from the row darkness; large lowers the band's bottom by 4 rows
// instead of 2 and makes the cuts 8 rows each side (else 5). The last argument has no effect. Images under
// 21 rows are left unchanged. Every candidate column is traced.
QUINDLE_API void DelMidBars_New(CImage& img, int maxBar, bool large, bool unused);

// ---- Fill, connect and scan tools of 8-bit ink images (ink below 128)
//
// Fills and walks stop at the image edges: a step off the left or right edge does not continue on the
// neighbouring row.

struct SPOT_INFO;

// One entry of the fill queue of FillSpotArea2: the pixel and its offset in the pixel memory.
struct xyOff {
    UINT16 x;
    UINT16 y;
    INT32 offset;
};

// Removes single dark pixels (ImageClrDirth(img, 2, 0)) and bridges gaps of one or two pixels between
// stroke ends: a stroke pixel (three in from the edges) with no ink in the three pixels ahead in one of
// the eight directions, but ink two or three steps ahead, gets its neighbour in that direction set to 0.
// About 2 ms for a 1011 x 638 mask of broken strokes (ConnectBench).
QUINDLE_API void ImageConnect(CImage& img);
// Every 8-connected group of fewer than size dark pixels (below 128) becomes 250. The walk runs over the
// pixel memory, bottom row first; the fill of a group stops once it holds size pixels (up to size + 7),
// and the walk skips the rest of the dark run it started on. Pixels of a large blob that a stopped fill
// did not reach start fills of their own: such a remainder of fewer than size pixels goes as well.
// About 3.4 ms for a 1011 x 638 mask.
QUINDLE_API void ClearDotsLine(CImage& img, int size);
// Flood fill with the fill value from the seed (x, row), the row counted from the bottom row, over the
// four axis neighbours that do not already hold it. With reach >= 0 a step is refused when one of the
// reach + 1 pixels in its direction holds the stop value; with a negative reach nothing blocks. A seed
// outside the image fills nothing.
QUINDLE_API void FillImage(CImage& img, int x, int row, int fill, int stop, int reach);
// Fills from the spot's start point over the four axis neighbours inside its box (clipped to the image)
// whose value is below fill; works on a copy unless inPlace. queue (at least one entry per pixel of the
// box; null for one of its own) is scratch. Returns the number of pixels filled (0 for another depth or a
// start point outside the image).
QUINDLE_API int FillSpotArea(CImage& img, SPOT_INFO* spot, int fill, int* queue, bool inPlace);
// Walks the contours of the Level spots linked from spots[first] (through EndLink), giving the fill value
// to the axis neighbours of value match and counting those of value border. When the border count is at
// least half the contour length L, fills on from them over pixels of value match and returns L;
// otherwise restores them and returns 0. queue holds one entry per pixel that can be filled. 0 for
// another depth, a null argument or match == fill.
QUINDLE_API int FillSpotArea2(CImage& img, SPOT_INFO* spots, int first, int match, int fill, int border,
                              xyOff* queue);
// Rebuilds filled glyph shapes from the closed chains (kind 13) of a buffer of mainContours: contours 247,
// glyph bodies 0, their holes and the outside 249. Traces "Fill Time = %8.3f\n". 8-bit images only.
QUINDLE_API void ImageFillCountorsBlobs(CImage& img, int buffer);
// Follows dark pixels from (x, y) with start direction startDir (0 up, 1 up-right, 2 right ... 7
// up-left), searching from three steps before the current direction onward, and records each position
// and direction in xs, ys, dirs until maxSteps points are recorded or the direction becomes stopDir.
// Steps that would leave the image are not taken. Returns the number of points recorded (0 for another
// depth, a start outside the image, a start direction outside 0..7 or a null output).
QUINDLE_API int fnQuindle_SimpleScanCont(CImage& img, int x, int y, int* xs, int* ys, int* dirs, int maxSteps,
                                         int startDir, int stopDir);
// A 24-bit src and an 8-bit dst: dst receives byte band (0 blue, 1 green, 2 red) of the centred part of
// src of its own size; a dst wider or higher than src becomes a copy of src (24-bit). Nothing for other
// depths or a band outside 0..2.
QUINDLE_API void fnQuindle_GetMidData(CImage& src, CImage& dst, int band);
// Diagnosis of a date field: writes the 8-bit image to "\results\CalDOB.bmp" and traces its row and
// column darkness profiles; the image is not changed.
QUINDLE_API void Clean_California_DOB(CImage& img);

// ---- Dirt removal of glyph-line images (8-bit, ink below 128)
//
// The tracers follow the outline of every dark shape that starts in the top rows 0..N (bottom rows
// height - 1 - N .. height - 1) and erase the outline (top 251, bottom 250) when the shape stays within a
// band along that edge and extends to the right of its start; shapes inside the band are peeled layer by
// layer. N is clipped to the image; the result is true when a shape was erased in the last row scanned.
// False, with nothing changed, for another depth or a negative N.

// Band down to N + (height - N) / 4; outlines of at most 512 positions.
QUINDLE_API bool fnQuindle_Remove_Top_Dirth(CImage& img, int N);
// Band down to row L (clipped to 1 .. height - 1); the erased shapes are also cleared inside by region
// growing, except those starting on row 0.
QUINDLE_API bool fnQuindle_Remove_Top_Dirth_New(CImage& img, int N, int L);
// Band up to height - N - (height - N) / 4.
QUINDLE_API bool fnQuindle_Remove_Bot_Dirth(CImage& img, int N);
// Band up to row L (a row index from the top, clipped to 1 .. height - 1), with region growing.
QUINDLE_API bool fnQuindle_Remove_Bot_Dirth_New(CImage& img, int N, int L);
// Clears (254) the rows at the top and bottom whose smoothed ink count is below a quarter of the
// largest; row 0 is never cleared from the bottom. Images of height 4 or less are left unchanged.
QUINDLE_API void fnQuindle_RemoveTopBotDirth_ByHisto(CImage& img, bool top, bool bottom);
// The histogram cut, then everything above the first ink-free row found going up from the middle row
// (and from the first ink-free row found going down from it, or the last row when there is none) becomes
// 250.
QUINDLE_API void fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(CImage& img, bool top, bool bottom);

// ---- Dot and line removal of field images (8-bit, ink below 128)

// Finds a dotted guide line (at least 10 dots of similar size, 4-connected blobs of fewer than maxSize
// pixels, on a line sloped by less than 10 degrees and longer than a quarter of the width) and erases
// its dots (253); dark pixels where a dot is missing between two found ones are erased only on the side
// that faces the background (the dot then stays inside a character). Marks the median dot's centre 201.
// Traces "dostAvRadius = %6.1f\n". Other depths, or no such line, change nothing.
QUINDLE_API void ClearLinearDots(CImage& img, int maxSize);
// Erases (250) the short separators of a comb field in its bottom third, at the periodic boundaries of
// its character cells, up to the first column with ink above. Other depths change nothing.
QUINDLE_API void fnQuindle_ClearBotLine(CImage& img);
// Erases (250) the rightmost mark of exactly black pixels (0) at least 6 columns wide across all rows.
// Other depths change nothing.
QUINDLE_API void fnQuindle_RemoveAsterix(CImage& img);
// Replaces each pixel off the border that is darker than all eight neighbours by the mean of its four
// axis neighbours, in raster order in place. Other depths change nothing.
QUINDLE_API void fnQuindle_RemoveBlackDots(CImage& img);
// ---- Dot-matrix dot detection

// Finds the printed dots of a dot-matrix print in an 8-bit image, or in each plane of a 24-bit image:
// pixels that are minima along their row, column and diagonals, at least 30 levels below the mean of the
// four pixels three steps away, and whose blob over rising levels (up to 40 % of the way to the paper
// level) has 3 to 15 pixels within 26 pixels of them. Seeds within 8 pixels of the border give no dots.
// With draw each plane comes back with its own levels capped at 253, the dot pixels in palette entry 254
// and the centres in 255 (colour values 0x00FF00 and 0xFF0000); without it the image is unchanged. Other
// depths return at once.
QUINDLE_API void fnQuindle_DotMatrix(CImage& img, bool draw);

// ---- Field image extraction by operation mask

// Cuts every area of the table of areas of interest out of img, shifted by (dx, dy) (truncated) and
// clipped to the image, and writes it to the area's image path. Areas with operation mask 0 are copied
// as they are (left .. right - 1, top .. bottom - 1, at img's depth). Other masks need a 24-bit img
// (areas with them are skipped otherwise): the area widened by 3 gets the ring-filter threshold
// (offset ringOffset) of the bands 0x4 (blue), 0x2 (green), 0x1 (red), with 0x100 only the one of them
// of highest contrast, merged into an 8-bit mask (255 where all agree); 0x10 inverts it when light on
// dark, 0x40 detaches middle bars. 0x80 erodes the field image in either case. An area that lies wholly
// outside the image writes no file. keep non-zero: img afterwards holds img with the prepared fields
// pasted in; keep 0: img is left as it came.
// Eight 560 x 30 fields of a 1011 x 638 card (FieldExtractionBench, one thread, files included): about
// 7 ms with the best-band threshold and middle bars, 2 ms as plain copies; the three whole-card copies the
// operation makes (paste image, work image, result) take a good part of it.
QUINDLE_API void Extruct_AOIs_from_image_New(CImage& img, float dx, float dy, int ringOffset, int keep);
// ---- Dot-printer stroke repair

// Joins the separate dots of dot-printer text into continuous strokes: dots are grey minima of at most 140
// with no darker pixel and fewer than four equal ones among the sixteen pixels one and two steps away in
// the eight directions; the dot spacing S is the most common nearest-neighbour distance, and each dot is
// joined by lines of 0 to its nearest neighbours that lie within 3 S of S (of its second and third ones,
// only the one whose line crosses fewer pixels above 180 when either line crosses 3 or more). 8-bit
// images directly, 24-bit images band by band; other depths are left unchanged. With draw, palette
// entries 254 and 255 are reserved (pixels at 254 or above become 253) and every dot is set to 254.
QUINDLE_API void fnQuindle_DotPrinter(CImage& img, bool draw);
