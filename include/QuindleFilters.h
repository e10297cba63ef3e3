// Exported image-filter interface: card tilt and rotation, the timed single-image filters with the kept
// images, the colour layers, the SUSAN operators and the profile plot.
//
// Filters take the image by reference and change it in place. A depth a filter does not handle leaves the
// images unchanged (the timed filters still trace their time and keep their result). "Kept" means the
// named image is copied into the kept result image, which fnQuindle_img_ResLay hands back.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"

#include <cstdint>

// ---- Tilt and rotation -------------------------------------------------------------------------------

// Tilt of a card image in degrees from its straight top and bottom edges (a bright card on a darker
// background): positive when the edges descend to the right, so rotating by the result straightens it.
//   image      8- or 24-bit; other depths give 0
//   minStrips  least number of the 16 strips that must meet an edge for that edge to count (as a rule 3)
// 0 when nothing is measurable: too few strips with an edge, a card running out of the image on two
// strips or more, no consistent slope, or a mean above 30 degrees.
// About 0.15 ms on a 24-bit card of 1011 x 638 (TiltRotateBench, one thread): it reads only the borders.
QUINDLE_API float Find_Image_Tilt(CImage& image, int minStrips);

// Cuts a turned rectangle out of src into dst, straightened: dst's centre samples the source point
// (srcX, srcY) and dst's rows run along angleDeg through the source (positive: along lines descending to
// the right, the sign of Find_Image_Tilt). Bilinear; dst pixels whose source lies outside (or on the
// source's first or last row or last column) become 250.
//   src       8- or 24-bit, not changed
//   dst       the caller's size and depth, which must equal src's; every pixel is written
// Nothing is written when the depths differ or are neither 8 nor 24.
// A card of 1011 x 638 turned by 2 degrees (TiltRotateBench, one thread, a shared machine): 2.3 to 4 ms
// for 8 bits, about 7 ms for 24; OpenCV's bilinear warpAffine: 2.1 and 3.8 ms.
QUINDLE_API void RotateImage2Image(CImage& src, float srcX, float srcY, CImage& dst, float angleDeg);

// ---- Timed filters ------------------------------------------------------------------------------------

// 5 x 5 Gaussian of the gradient object: 8 and 16 bits directly, 24 bits band by band.
QUINDLE_API void fnQuindle_DoGaussianSmooth(CImage& img);
// The gradient object's 5 x 5 gradient smoothing (8-bit).
QUINDLE_API void fnQuindle_DoGradientSmooth(CImage& img);
// Edge marking of the gradient object with threshold 10.
QUINDLE_API void fnQuindle_MarkEdges(CImage& img);
// Rotates img by the tilt measured on the kept input image (not on img); kept: img. Returns 0.
QUINDLE_API int fnQuindle_img_Rotate(CImage& img);
// The gradient object's running gradient; kept: img.
QUINDLE_API void fnQuindle_RuningGrad_Img(CImage& img, int param);
// The gradient image of the given type (0 to 11, 20 to 25, 32 to 38; others do nothing); kept: mag.
QUINDLE_API void fnQuindle_Grad_Img(CImage& src, CImage& mag, CImage& dir, int type);
// 3 x 3 Laplacian of the image into itself.
QUINDLE_API void fnQuindle_Laplacian_Img(CImage& img);
// 7 x 7 Laplacian of Gaussian of the image into itself.
QUINDLE_API void fnQuindle_LaplacianOfGaussian_Img(CImage& img);
// SUSAN operators on an 8-bit image; kept: out.
//   mode 1  structure-preserving smoothing of img (t 20, distance 1.4); out = the smoothed img
//   mode 2  USAN response over a circular mask of radius 2 into out (t 10)
//   mode 3  SUSAN edges: out the edge response / 11, img white with the edges black (t 10)
//   mode 4  the directional Canny of 8 sectors: gradient into out, edges into aux, img = aux; table
//           receives the magnitude histogram
// Other modes do nothing.
QUINDLE_API void fnQuindle_SUSAN_Edges(CImage& img, CImage& out, CImage& aux, int* table, int mode);
// Non-maximum suppression of the Canny detector into out: an 8-bit mag with its 8-bit direction image by
// the 8-sector suppression; a 16-bit mag with its 16-sector direction image by the ring suppression, then
// thinned (both stages are written to "\results\VornOcr_nmsImg.bmp" and "..._filt.bmp"). Other depths:
// nothing.
QUINDLE_API void fnQuindle_DoNMS(CImage& mag, CImage& dir, CImage& out, int param);
// JPEG round trip at quality 75 in place; the image library's result (0 on failure).
QUINDLE_API int fnQuindle_DoJpgSmooth(CImage& img);

// ---- Colour layers and kept images -------------------------------------------------------------------

// A 24-bit img becomes its red (green, blue) band and the current layer 0 (1, 2); other depths change
// nothing, the current layer included.
QUINDLE_API void fnQuindle_img_REDLay(CImage& img);
QUINDLE_API void fnQuindle_img_GREENLay(CImage& img);
QUINDLE_API void fnQuindle_img_BLUELay(CImage& img);
// Copies img into the kept input image (Keep) or the kept result image (KeepResImg).
QUINDLE_API void fnQuindle_KeepImg(CImage& img);
QUINDLE_API void fnQuindle_KeepResImg(CImage& img);
// img becomes a copy of the kept input, the kept result, or the second result image (always 1 x 1, 24-bit).
QUINDLE_API void fnQuindle_img_OrgLay(CImage& img);
QUINDLE_API void fnQuindle_img_ResLay(CImage& img);
QUINDLE_API void fnQuindle_img_ResLay2(CImage& img);

// ---- Canny edges --------------------------------------------------------------------------------------

// Parameters of fnQuindle_CannyEdges_P; only the histogram is used by fnQuindle_CannyEdges.
struct CANNY_PARAMS {
    int32_t threshold;       // low threshold of the non-maximum suppression
    int32_t size;            // upper bound of the automatic edge threshold; 0 for none
    int32_t smooth;          // non-zero: 5 x 5 Gaussian of the source first
    int32_t stretch;         // non-zero (either sign): histogram stretch of an 8-bit source with level 95
    int32_t reserved1;       // not read
    int32_t postProcess;     // non-zero: gap closing, closed spots, vertical lines and features of the spots
    int32_t gradientKind;    // gradient kind 0 to 8 of the Canny detector
    int32_t reserved2;       // not read
    uint32_t histogram[256]; // output: smoothed magnitude histogram of the edge candidates (zeroed first)
};

// Runs edge recipe `mode` (1 to 14) of the library's Canny detector on source, the edges going to buffer 0
// of the contour store (recipes 1, 2, 3 and 10 leave its spots as they were, 5 empties it), draws the
// spots of buffer 0 over source and keeps the gradient image (except recipe 7). source (8- or 24-bit) may
// be changed: stretched, smoothed, turned grey, replaced by the edges (recipes 3, 5, 10) or the magnitude
// (2), and it gets the contour overlay. Spot limits and table-line settings a recipe sets stay in force.
// params may be null; otherwise its histogram is zeroed and filled by the recipes that follow edges.
// Returns the detector's automatic edge threshold of the last run that set it (0 after load; recipes 1,
// 2, 3 and 5 do not set it); -2 after an internal failure.
QUINDLE_API int fnQuindle_CannyEdges(CImage& source, CImage& gradient, CImage& edges, int mode,
                                     CANNY_PARAMS* params);
// The Canny run into buffer 0 with the parameters of params (4000 spots, no table lines), then the overlay
// and the kept gradient as above. Returns the edge threshold; a null params runs nothing.
QUINDLE_API int fnQuindle_CannyEdges_P(CImage& source, CImage& gradient, CImage& edges, CANNY_PARAMS* params);

// ---- Feature matching ---------------------------------------------------------------------------------

// A matched feature: the centre of the matched points in the first image, then in the second.
struct SFeature {
    float ax, ay;
    float bx, by;
};

// Runs the Canny detector on both images (into buffers 0 and 1 of the contour store; 8-bit sources are
// stretched in place) and pairs the small spots of the first with overlapping spots of the second of like
// size and kind, within margin pixels. Records go to out[firstIndex], ... while the index is below count,
// the capacity on entry; on return count = firstIndex + the number written. Spots carry no feature-point
// lists, so no pair scores and count returns as firstIndex.
QUINDLE_API void fnQuindle_LocateMatchFeatures(CImage& first, CImage& second, int margin, SFeature* out,
                                               int& count, int firstIndex);

// ---- Contours -----------------------------------------------------------------------------------------

// Makes every spot path of buffer bufN (0 to 3; others do nothing) of the contour store 8-connected and
// draws on the 8-bit img the feature points of all spots (251 to 253), the closed Canny chains (kind 13)
// in 255 and the line and box spots in 254, with those palette entries set.
QUINDLE_API void fnQuindle_SmoothContours(int bufN, CImage& img);

// Segments img into the contour store at threshold (its low byte) and replaces img by a picture of buffer
// band. 8-bit img: the contours of img into buffer 0 (spots of more than 7 pixels), drawn over img with its
// grey levels cut at 249; callers pass band 0. 24-bit img: byte band of every pixel (0 blue, 1 green,
// 2 red) becomes an 8-bit image whose contours go into buffer band with its character chains; img becomes
// that band image with the contours drawn over it. Paths of holes are drawn in 254, others in 255, with
// the palette set. A band outside 0..2 is refused: nothing changes. Other depths only get the drawing of
// the chain boxes.
QUINDLE_API void fnQuindle_Contour(CImage& img, int threshold, int band);

// Turns buffer bufN (0 to 3) of the contour store by turns clockwise quarter turns (see
// CContours::Rotate_Spots90ClockWise) from the size the store records; after an odd number of turns the
// recorded width and height are exchanged. img becomes a black 8-bit image of the recorded size with the
// contours of buffer 0 drawn over it (Draw_Contours_Overlay). A buffer index outside 0..3 or a count of
// turns that is not positive turns nothing.
QUINDLE_API void fnQuindle_RotateSpots90ClockWise(CImage& img, int bufN, int turns);

// ---- Drawings -----------------------------------------------------------------------------------------

// Plots the blue, green and red profiles of image row `row` into the bottom 256 rows of a 24-bit image
// (value 0 on the last row, 255 on row height - 256), after filling those rows white. The second argument
// has no effect. False, drawing nothing, when row is negative or below height - 256 (so always for images
// lower than 256 rows) or when the image is not 24-bit.
QUINDLE_API bool fnQuindle_DrawCurves(CImage& img, int unused, int row);

// ---- Region copies ------------------------------------------------------------------------------------

// Copies the source pixels with left <= x < right and top <= y < bottom into dst so that source pixel
// (left, top) lands on destination pixel (dx, dy); rows and columns outside either image are skipped, so
// any part of the rectangle that fits is copied. Nothing is copied unless both images have the same depth
// and the rectangle is not empty.
//   1 and 4 bits       an exact copy of every bit or nibble; the other pixels of a touched byte stay
//   8, 16, 24, 32 bits each byte becomes the smaller of itself and the source byte, so dark ink pasted on
//                      a white ground, or two overlapping cut-outs, never lighten each other
// src may be dst itself: the source is then read as it was before the paste.
// A 995 x 622 paste (RegionCopyBench, one thread, a shared machine): about 0.03 ms for 8 bits and 0.09 ms
// for 24, OpenCV's cv::min over the same regions 0.02 and 0.08 ms.
QUINDLE_API void fnQuindle_CopyImg2Img(CImage& dst, int dx, int dy, CImage& src, int left, int top, int right,
                                       int bottom);
// The same rectangle copy between two 8-bit images, each destination pixel taking the source value.
// Other depths copy nothing.
QUINDLE_API void fnQuindle_CopyBwImg2BwImg(CImage& dst, int dx, int dy, CImage& src, int left, int top,
                                           int right, int bottom);

// ---- Conversions and histograms -----------------------------------------------------------------------

// Keeps img as the kept input image, then makes it 8-bit grey: a 24- (or 32-) bit image the mean of its
// blue, green and red bytes; an 8-bit palette image the brightness ranks of its palette colours, with a
// grey-ramp palette (so a grey-ramp image keeps its values). Each palette entry is traced as
// "Col:%3d [%3d,%3d,%3d],%3d - %5d\n" (index, red, green, blue, brightness, pixel count). Other depths are
// only kept.
QUINDLE_API void fnQuindle_img_RGB2BW(CImage& img);
// A 24-bit img becomes 16-bit, each pixel (red² + green² + blue²) / 3 (at most 65,025). Other depths are
// left unchanged. Traces "Col2 -> BW16 time = %5.1f\n" with its milliseconds, whatever the depth.
QUINDLE_API void fnQuindle_img_Col2_to_Bw(CImage& img);
// A 24-bit img becomes the 256 x 256 8-bit histogram of its colour ratios: pixel (x, y) counts (at most
// 255) the pixels with x = 128 + 128 ln(red / green) and y = 128 + 128 ln(blue / green), truncated and
// clamped to 0..255 (green taken as at least 1; a zero red or blue counts in 0). Grey pixels land on
// (128, 128). Other depths are left unchanged.
QUINDLE_API void fnQuindle_img_UVhisto_Ref(CImage& img);
// Marks the skeleton of the ink (values below 128) of an 8-bit img in palette entry 16 (red 240, green 64,
// blue 0) over the grey image, from a copy thinned by ImageThinning in up to 10 passes. An image already
// marked (entry 16 of that colour) is first turned back into its ink mask: 16 becomes ink 0, all else 250,
// so calling it again marks the skeleton of the same ink. Traces "Time %8.3f\n". Other depths: nothing.
QUINDLE_API void fnQuindle_img_Erosion(CImage& img);
// Reads the file name + ".bmp" and writes it as name + ".jpg", whatever the length of name. Nothing is
// written when the bitmap cannot be read, nor for a null name.
QUINDLE_API void fnQuindle_img2jpg(wchar_t* name);
// ---- Band masks of an area ----------------------------------------------------------------------------

// out becomes the 8-bit mask of the inclusive aoi (clipped to mask) of a 24-bit band mask: 255 where every
// selected byte (bands[0] blue, [1] green, [2] red) is non-zero, or with anyMode where any selected byte is,
// else 0; the last column of out is always 255. A mask that is not 24-bit, a null band set or an aoi
// that misses the mask leave out unchanged.
QUINDLE_API void fnQuindle_Collect_Dynamic_AOI_Data(CImage& mask, CImage& out, RECT aoi, bool bands[3],
                                                    bool anyMode);

// ---- Line-scan correction -----------------------------------------------------------------------------

// Streak correction of a line-scan image (DoLineScanSmooth): an 8-bit image as one band, a 24-bit image
// band by band (tracing "Correct Color %d" for bytes 0, 1, 2). Other depths are left unchanged. Traces the
// time.
QUINDLE_API void fnQuindle_LineScanCorrection(CImage& img);

// ---- Text-location trials ---------------------------------------------------------------------------
// The location pipelines use the current colour layer (fnQuindle_img_REDLay and its siblings: 0, 1, 2)
// as the contour-store buffer they fill and draw, and the kept input image for the tilt.

// Ink 0, background 250 against the bright envelope of each band (envelope floor param). An 8-bit img is
// thresholded with offset levels[0]; a 24-bit img band by band, levels and bands in pixel byte order
// (0 blue, 1 green, 2 red): a selected band with its own offset, an unselected band all background.
// Nothing is kept or traced. Other depths, a null levels (or a null bands for a 24-bit img) change nothing.
// About 7 ms for the three bands of a 1011 x 638 card (TextLocationBench, one thread, a shared machine).
QUINDLE_API void fnQuindle_img_OCR(CImage& img, int levels[3], bool bands[3], int param);
// Binarisation of an 8-bit img along its Canny contours (into the current layer's buffer, 4000 spots):
// a level map painted from the contours at the grey threshold of the histogram hills, smoothed; a pixel
// below its level + 15 becomes 0, others 255 (with no hill the level is 0 everywhere). Every depth is
// traced ("Total Time") and kept; other depths are not changed. About 45 ms on the green band of a card.
QUINDLE_API void fnQuindle_img_OCR_ViaGrad(CImage& img);
// The grey-level map of the closed Canny contours of an 8-bit img (buffer 0, 5000 spots, no stretch),
// smoothed, becomes the kept result; img keeps what the edge run leaves. Traces the Canny, map and total
// times. Other depths: nothing.
QUINDLE_API void fnQuindle_img_OCR_ViaGrad_New(CImage& img);
// 24-bit img: each band becomes its ring-filter mask (offset 50) over the image less 4 pixels a side;
// nothing kept. 8-bit img: turned by the kept input's tilt, thresholded against its envelope (floor 100,
// offset 70), segmented into character chains of the current layer's buffer, kept, then the chains drawn
// over it. Other depths: nothing. About 25 ms for a 24-bit card, 3.5 ms for its green band.
QUINDLE_API void fnQuindle_LocateChars(CImage& img);
// img (any depth) is turned by the kept input's tilt; an 8-bit img then gets the short Canny road into the
// current layer's buffer, its character chains and their drawing. Kept: grad. The last argument is not
// read.
QUINDLE_API void fnQuindle_LocateCharsViaGrad(CImage& img, CImage& grad, CImage& edges, int* unused);
// Images higher than 500 rows are turned by the kept input's tilt when it moves the rows by more than 1.5
// pixels across half the width. An 8-bit img then gets the Canny contours of the current layer's buffer
// (4000 spots); above 250 rows the full chain grouping (joins of pieces of one line unless noConnect,
// cancelling of small, low-contrast and sloppy chains; counts, may be null, receives the 190 values of
// the contrast histogram), and the tag candidates of the store (in rows height / 10 to height - height /
// 10 for low images). With draw, chains and marked spots are drawn over img. Kept: grad. About 25 ms on
// the green band of a card.
QUINDLE_API void fnQuindle_LocateCharsViaGradOptimized(CImage& img, CImage& grad, CImage& edges, int* counts,
                                                       bool draw, bool noConnect);
// The character chains of an 8-bit img in the current layer's buffer and the small-symbol search; with
// draw, img is given back as it came and the chains drawn over it (palette entries 249 to 255 set). Kept:
// img, whatever its depth (other depths are not changed).
QUINDLE_API void fnQuindle_LocateStrudels(CImage& img, bool draw);

// ---- Glyph generation -------------------------------------------------------------------------------

// A 24-bit field img becomes its per-band binarisation (CNormalIDhandling::BinarizeByBands: levels[0]
// red, [1] green, [2] blue margins; bands[0] blue, [1] green, [2] red selected; the others 255), and out
// the 8-bit glyph mask: 255 where every selected band is background, 0 where one is ink. params is a
// template field record (FIELD_INFO) asking for the round-spot marking, or null for none. Other depths,
// or a null bands or levels, change nothing. About 5.5 ms for three bands of a 400 x 64 field.
QUINDLE_API void fnQuindle_GenerateGlyphNormal(CImage& img, CImage& out, bool bands[3], int levels[3],
                                               void* params);
// The older preparation: the ring-filter threshold (offset levels[0]) of the selected bands of a 24-bit
// img over the whole image, merged into the 8-bit mask out (255 where every selected band is background).
// img is not changed. Other depths, or a null bands or levels, leave out unchanged. About 1.2 ms for three
// bands of a 400 x 64 field.
QUINDLE_API void fnQuindle_GenerateGlyphOld(CImage& img, CImage& out, bool bands[3], int levels[]);

// ---- Ultraviolet ink histogram ----------------------------------------------------------------------

// A 24-bit img becomes 8-bit: 255 - d, with d the summed darkness of red, green and blue below their
// bright envelopes (floor 100) clamped to 0..255, so ink darker than its background shows dark. Traces
// "Trheshold = %d\nTime = %8.3f\n" with the level above which 15 % of the pixels lie. Leaves the band
// images of the identification pipeline and the plane images of the vehicle-document pipeline holding the
// bands and their envelopes. Other depths change nothing. About 8 ms for a 24-bit card.
QUINDLE_API void fnQuindle_img_UVhisto_Full(CImage& img);

// The document readers' first stage: keeps the image as the original (g_orgImg), runs the whole-image
// barcode location first when readBarcodes is set, sets a resolution off 300 DPI by 11 or more on either
// axis to 300 x 300, and for each band (the 8-bit image, or red, green and blue of a 24-bit one) runs the
// Canny contours into contour-store buffer 0, 1 or 2 and locates its character chains (chainParam is the
// locator's slope-gradient floor), joining chains of one line up to four times. tableLines is the Canny
// table-line switch for the runs. Other depths are taken as one band, which the Canny run leaves empty.
QUINDLE_API void fnQuindle_CommonStage1(CImage& image, bool readBarcodes, bool tableLines, float chainParam);
