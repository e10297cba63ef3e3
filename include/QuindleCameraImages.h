// Exported camera-scanner image interface: reading scanner images at 300 DPI from their camera data,
// straightened and cropped to the card (with the crop replayed on later exposures); image quality
// (column stripes over the last three images, darkness, stripes of one image) and the fusion of three
// exposures; live frames from the USB camera driver.
//
// The crops, the stripe slots and the camera keep process-wide state between calls; one caller at a
// time, as for the whole library. No exception leaves these functions.
#pragma once

#include "CImage.h"
#include "CRect.h"
#include "QuindleExport.h"

// ---- Camera-scanner images ---------------------------------------------------------------------------

// Reads a scanner image, brings it to 300 DPI and cuts it to the card.
//   path          file read into image when importFile is set (null: nothing read)
//   image         the image, changed in place; its camera data (ConfigParams::GetCamData, attached by the
//                 capture layer or the host with SetCamData: files carry none) gives the scale factors to
//                 300 DPI, the expected card rows, the device code and the sensor type
//   scaleTo300    resample by the camera data's factors first; the crop then searches near the expected
//                 rows (device code 1) or in wide bands; without it the image keeps its size
//   top, bottom   null or the expected card rows as CropAndTiltImage4Sorbrel reports them (the camera
//                 data's rows when no crop ran)
//   detect        search the card's edges and remember the crop, or replay the remembered crop
//   unused1/2     not read
//   scannerClass  null or the scanner class of the device code (6, 7: 3; 8: 4; 1, 5: 2; 2 to 4: 1; else 0)
// -5 for an image narrower than 512 or lower than 255 pixels (outputs untouched), else 0. Without camera
// data the image stays as read and nothing is written; with an unknown card row (negative) it is neither
// scaled nor cropped. Factors that would give no usable size leave the image unscaled.
QUINDLE_API int fnQuindle_ReadSorbrelImg(wchar_t* path, CImage& image, bool importFile, bool scaleTo300,
                                         int* top, int* bottom, bool detect, bool unused1, bool unused2,
                                         int* scannerClass);

// Straightens and crops a scanner image in place, 8- or 24-bit (sensor type 4: any depth).
//   top, bottom   expected card rows, full-resolution pixels
//   mode          0 wide search bands, 1 narrow bands round the rows mirrored top to bottom (not for
//                 sensor types 3 and 4) and a crop widened by 50 rows, 2 wide bands; mode 0 with sensor
//                 type 3 does not search and finds the top by brightness
//   rect          null or a crop rectangle (right and bottom exclusive) replacing the one computed
//   outTop/Bottom null or the expected rows as used (divided by the reduction factor, 4 or 8, after a search)
//   detect        search, turn by the tilt (at most 3 degrees, none below 1.5 pixels over half the width)
//                 and crop, remembering angle and rectangle for the side; without it the side's
//                 remembered crop is replayed, scaled to the image's size (a side never searched is only
//                 turned)
//   sensorType    3 and 4 are handled apart: 4 never searches
//   side          1 has crops of its own; every other value shares those of side 0
// Always returns 0. An empty image is left alone; a reduced image of another depth or higher than 4096
// rows ends the call after remembering the size, without turning or cropping.
// About 49 ms for a 2048 x 1536 24-bit frame tilted by 1.2 degrees, 35 ms of it the turn (CImage::Rotate);
// the two 2 x 2 reductions the search starts with take 4.2 ms against 4.1 ms for OpenCV's area resize to a
// quarter, and the 300-DPI resampling 13 ms against 19 ms (CropTiltBench, one thread).
QUINDLE_API float CropAndTiltImage4Sorbrel(CImage& image, int top, int bottom, int mode, CRect* rect,
                                           int* outTop, int* outBottom, bool detect, int sensorType,
                                           int side);

// ---- Image quality -----------------------------------------------------------------------------------

// Adds one 8- or 24-bit image's column-stripe values to the next of three slots (the fourth image
// overwrites the first): per column, the rows where it is a one-pixel ridge (+1) or trough (-1) of its
// row, times 256 over the height, for the first 2048 columns. Other depths leave the slots unchanged.
// About 9 ms for a 2048 x 1536 24-bit frame (ImageQualityBench).
QUINDLE_API void fnQuindle_AnalyseImg4CalibrationQuality(CImage& image);
// Clears the three slots.
QUINDLE_API void fnQuindle_CalibrationDone();
// Stripe measure of the last three images, 0 (none) to 1: the sum over the columns of m^4, m the mean of
// the column's three slot values / 256; slots not filled since the last clearing count as 0.
QUINDLE_API float fnQuindle_RequireCalibrationQ();
// True when the 8-bit image's median, or at least two of the 24-bit image's three byte medians, over the
// central area (an eighth left off each side) lie below 155. False for other depths and whenever skip is
// non-zero; the second argument is not read.
QUINDLE_API bool fnQuindle_bCheckNeed4Smooth(CImage& image, int unused, int skip);
// True when a 24-bit image wider than high shows at least 20 column stripes (a bright or dark column
// against its neighbours over the central rows). False for other depths and for images at most as wide
// as high.
QUINDLE_API bool fnQuindle_bCheck4Stripes(CImage& image);

// ---- Exposure fusion ---------------------------------------------------------------------------------

// Three 24-bit exposures of one scene, of one size, images[2] the brightest; params[i] the exposure of
// images[i]. Mismatched or missing images leave out unchanged.
//
// Fuses the exposures into out (re-made W x H, 24 bits): the bytes of images[2] from 201 to 254 give a
// line of byte value against exposure; a pixel of images[2] with two or more bytes at 255 is rebuilt
// from images[1] (or images[0] where images[1] saturates too) at the highest exposure up to params[2]
// that keeps its bytes below 255 on that line (bytes kept to 0 .. 255); every other pixel is images[2]'s.
// About 18 ms for three 2048 x 1536 exposures; OpenCV's Mertens fusion, a heavier weighted blend, takes
// 700 ms (ImageQualityBench, one thread).
QUINDLE_API void fnQuindle_EnhanceImages_0(CImage* const images[3], float* const params, CImage& out);
// Writes the saturation map "\results\mapImg.bmp" (8 bits, 255 where images[2] is not saturated, else
// the exposure level from a table of params[0] and params[1], capped by params[2]) and re-makes out as
// W x H, 24 bits, without writing its pixels.
QUINDLE_API void fnQuindle_EnhanceImages(CImage* const images[3], float* const params, CImage& out);

// ---- Live capture ------------------------------------------------------------------------------------

// The USB camera driver "UsbCam.dll" is loaded with the library (from the host's folder or the library's
// own); without it, or without one of its entry points, the camera is not available.
//
// Starts the camera at the first call, at the resolution chosen from the requested size (2048 x 1536 from
// 1501 x 1201; 1024 x 190 below width 901; 1024 x 768 above height 600; 1024 x 190 below height 451; else
// 1024 x 510), and returns 1 once it runs. A failed step is retried at the next call; the resolution of
// the first successful start holds for every later call. 0 when the camera is not available.
QUINDLE_API int fnOVT_StartLive(int width, int height);
// Marks the capture stopped (the camera keeps running; the next start returns at once).
QUINDLE_API void fnOVT_StopLive();
// Starts the camera if needed and copies the next frame into image, re-made to the frame size at 24 bits.
// Without an available camera the image is left as it is.
QUINDLE_API void fnOVT_GetNextImage(CImage& image, int width, int height);
// The same three for a camera without a driver: never available (StartLive returns 0, the others change
// nothing).
QUINDLE_API int fnVORN_StartLive(int width, int height);
QUINDLE_API void fnVORN_StopLive();
QUINDLE_API void fnVORN_GetNextImage(CImage& image, int width, int height);
