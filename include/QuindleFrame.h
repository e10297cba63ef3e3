// Exported card frame detection: the frame of a card on a scanner bed, its results, and the photo box of
// identity layouts.
#pragma once

#include "QuindleExport.h"

#include "CImage.h"
#include "CRect.h"

// Finds the frame of a card lying on a scanner bed in an 8- or 24-bit image, turns the image upright by
// the card's angle and crops it in place to the frame, keeping 5 pixels around it and growing it to the
// size of an ID-1 card at the image's resolution where it is smaller. The frame rectangle (inclusive, in
// pixels of the turned image, which keeps its size), the angle of the turn (degrees, positive
// counter-clockwise on the page as CImage::Rotate takes it) and the time are kept in the result slot for
// fnQuindle_GetFrameDetectionResults and for a later re-apply.
//   debug: writes the stage images into the results folder and traces every line record.
//   detect: false re-applies the rotation and crop of an earlier detection of the slot to this image (of
//     the same card), the rectangle scaled to its size.
//   altMode: the alternative tuning of several stages.
//   device: capture device: 0 normal scanner, 1 the Sorbrel camera scanner (treated as 2 with altMode),
//     2 TulkPass, 3 Tulk72 (whose crops of landscape cards lose 10 rows at the top and more at the bottom
//     of tall crops), 4 the Tulk double scanner, 5 a mobile device (always 0), 6 a further scanner kind,
//     -1 the machine type (fnQuindle_GetMachineType).
//   slot: 1 keeps the result in the second slot, any other value in the first.
// Returns 1 when a frame was found, the crop cut at least three sides of the image and its height is
// within 20 rows of 675 (an ID-1 card at 300 DPI with its margins); otherwise 0, although the image was
// turned and cropped and the getter reports the frame. A re-apply returns 1, or 0 with the image
// unchanged when the slot holds no detection or a failed detection left nothing to apply. Returns 0, the
// image unchanged, for another bit depth, for device 5, for a tuning type outside 0 to 3, for an image
// smaller than 1050 x 650 pixels at 300 DPI (900 x 550 for device 3 without altMode; scaled by the
// resolution otherwise) and when no frame is found, the slot then reset to the whole image. Resolutions
// of 1301 DPI or more on both axes, or 0 on both, are set to 300 DPI. Devices 2 and 4 flatten uneven
// lighting of the image afterwards, whatever the result.
// Speed (FrameDetectionBench, one thread, a shared machine), on a 1200 x 822 colour scan of a card turned
// by 3 degrees: 11.6 ms in all, of which 10.5 ms the turn and crop of the full image (OpenCV's warpAffine
// and crop: 4.2 ms) and 1.1 ms finding the frame (0.5 ms the 1/8 reduction, 0.5 ms its edges and line
// records). OpenCV's document-scanner road (grey, blur, Canny, contours, minAreaRect, warpAffine, crop)
// takes 9.1 ms on the same scan.
QUINDLE_API int fnQuindle_FrameDetection(CImage& image, bool debug, bool detect, bool altMode, int device,
                                         int slot);
// The older frame detection: finds the card by the grey-level regions of a quarter-size image (the card
// brighter than a dark scanner bed, which a 40-pixel band along one image border must show for 200 rows
// or columns) and the straight runs of their spot contours, turns the image upright and crops it in place
// as fnQuindle_FrameDetection does (the same result slot, getter and re-apply; the crop grows to an ID-1
// card at the image's resolution). An image whose larger side exceeds 5.5 inches is tried once more on
// dilated regions when the first try fails (not with altMode); a 300-DPI crop 626 to 659 pixels high and
// 1101 or more wide is searched once more, its frame and angle added to the first ones (kept as they were
// should that search fail).
//   debug: writes the stage images into the results folder.
//   detect: false re-applies the rotation and crop of the last detection (1, or 0 with the image
//     unchanged when there is none).
//   altMode: regions dilated on the first try, and no retry.
// Returns 1 when the card was found, turned and cropped; 0, the image unchanged and the slot reset to the
// whole image, when no try finds it or the image is smaller than 1050 x 650 pixels at 300 DPI (both
// sides; scaled by the resolution otherwise). Resolutions of 1301 DPI or more on both axes, or 0 on both,
// are set to 300 DPI. Throws the narrow string "Must be 24-bit or 8-bit per pixel image" (const char*)
// for another bit depth, the image unchanged.
// Speed (FrameDetectionBench, one thread, a shared machine), on the 1200 x 822 scan of
// fnQuindle_FrameDetection: 11.9 ms CPU in all, of which 1.1 ms finding the frame and the rest the same
// turn and crop of the full image (fnQuindle_FrameDetection: 11.7 ms; OpenCV's document-scanner road:
// 9.6 ms, 4.6 ms of it warpAffine and crop). The search for a card outline among the lines is slowest at
// 64 lines on every side: 168 ms for the 64^4 combinations.
QUINDLE_API int fnQuindle_FrameDetection_Old(CImage& image, bool debug, bool detect, bool altMode);
// Kind 43: whether fnQuindle_FrameDetection(image, false, true, false, 3, 0) found a frame. Any other
// kind: false, the image untouched.
extern "C" QUINDLE_API bool fnQuindle_CheckCard(CImage& image, int kind);
// After a detection: the first slot's frame rectangle and angle and the time of the last detection
// (milliseconds), and 1. Otherwise (no detection yet, or a failed one) all outputs 0 and 0.
QUINDLE_API int fnQuindle_GetFrameDetectionResults(CRect& frame, float& angle, float& milliseconds);
// Resets the detector: its border lines are released, the found flag and the time cleared, and the
// result slot of the last call (the second after slot 1, else the first) becomes (0, 0, width, height)
// with angle 0.
QUINDLE_API void fnQuindle_FrameDetection_Clean(int width, int height);

// Replaces a 24-bit picture-field image by the straightened inside of its printed photo frame (the
// inner lines of a double frame). mode 3 marks the horizontal frame edges also within the first 20
// columns of the turned image; the flag is not used. When no frame of four lines per axis is found the
// image is left padded by 3 pixels on every side (the pad in the border's bright colours) and smoothed.
// Other depths are left unchanged. Speed: about 4 ms for a 300 x 380 field, a third of it the final turn of
// the cut.
QUINDLE_API void fnQuindle_PicFrameDetection_1(CImage& image, bool unused, int mode);

// Marks the border pattern of a photo box (a frame of parallel strokes) in a picture: the image (24-bit
// turned to 8-bit grey, or 8-bit) is smoothed and made black and white (0 and 240, cut midway between the
// grey levels that bound its darkest and lightest sixteenths); in the outer quarter of each side the rows
// (columns) crossing the pattern, 11 to 13 runs of which 6 dark (runs under 6 pixels are joined to their
// neighbours), are marked at the middle of up to 11 runs from the first dark one: a plus of 5 pixels, 250
// (red) on a light run and 10 (yellow) on a dark one, the line with the widest narrowest inner run, and
// every better line scanned before it. Palette entries 250 and 10 are set in any case. Other depths are
// left unchanged. The flag is not used. Speed: about 1.1 ms CPU for a 300 x 380 colour field.
QUINDLE_API void fnQuindle_PicFrameDetection_2(CImage& image, bool unused);

// Crops the scan of a single-card scanner with a bright lid to its card: the means of every second row
// and every second byte column, cut where they first and last fall below the bright ground (a tenth of
// each profile's range below its maximum, averaged); the box is at least 33 pixels each way, lying against
// the image's right (bottom) edge when it would run past it, and a uniform image keeps its last 33 columns
// and rows. Throws the narrow string "Must be 24-bit or 8-bit per pixel image" (const char*) for another
// bit depth, the image unchanged. The flag is not used. Speed: about 0.8 ms CPU for a 1200 x 800 colour
// scan.
QUINDLE_API void fnQuindle_FrameDetection4Cannon(CImage& image, bool unused);
