// Exported interface of barcode reading.
#pragma once

#include "CImage.h"
#include "CRect.h"
#include "CString.h"
#include "QuindleExport.h"

#include <cstdint>

class CStringArray;

struct BarcodeRect;

// How the linear readers treat check characters.
enum BARCODE_CHECKSUM_STATUS : int32_t {
    // Also verify the optional check character of Code 39 (the last character before the stop).
    BARCODE_CHECKSUM_VERIFY_OPTIONAL = 0,
    // A Code 128 symbol whose check value fails is still a clean reading.
    BARCODE_CHECKSUM_IGNORE = 1,
    // Verify the checks a symbology requires (Code 128, EAN-13 and UPC-A); the default.
    BARCODE_CHECKSUM_REQUIRED = 2,
};

// How a stored barcode was found.
enum BarcodeOrientationT : int32_t {
    BarcodeAsFound = 0,
    BarcodeTurnedQuarter = 1, // read after a quarter turn clockwise: the bars ran horizontally
    BarcodeUpsideDown = 2,
    BarcodeTurnedAndUpsideDown = 3,
};

// Reads one linear barcode from an image cut to it. length is the room of out on entry (3 or more, else
// "fnQuindle_LocatBarCode1D - MaxLen too short" is traced and the answer is false) and the code's length
// on return; kind receives the reading's kind (1 a clean reading). The first length characters of out
// are zeroed first. Images wider and higher than 4000 pixels, and depths other than 8 and 24 bits, are
// not read. mode, smoothing and flag select the reader's variants.
QUINDLE_API bool fnQuindle_LocatBarCode1D(CImage& image, wchar_t* out, int& length, int mode, int& kind,
                                          int smoothing, bool flag);
// The same read without the start/stop check: the check is off for the call and on after it, whatever it
// was before.
QUINDLE_API bool fnQuindle_LocatBarCode1D_NoStartStop(CImage& image, wchar_t* out, int& length, int mode,
                                                      int& kind);
// Reads one PDF417 symbol. length is the room of out on entry (5 or more, else "fnQuindle_Locat2DBarCode:
// MaxLen too short\n" is traced and the answer is false) and the number of decoded characters on return
// (no terminator is added); flags receives the reading's flag (0 nothing found, 1 a clean reading). An
// 8-bit colour image is turned into 24 bits in place; other depths but 8-bit grey and 24 bits are not
// read.
// direct false reads through the whole-image location (mode 2) and copies the first PDF417 result of
// the store that fits. direct true reads through the contour store plane by plane (red, green, blue; one
// plane with the red-only setting): flags is the best reading, 1 clean, 8 or 4 partial (a partial one is
// retried on the plane turned upside down and the next planes follow), 40 no symbol area (no find). A
// 300-DPI image is doubled in place to 600 DPI; a 2048 x 1536 image is read as machine type 1 and the
// machine type restored. With the rotate setting and nothing found the image is turned a quarter turn
// and searched again: it stays turned (and replaced by the plane read) when that finds the symbol, and
// is turned back otherwise. Compact symbols are read when enabled.
QUINDLE_API bool fnQuindle_Locat2DBarCode(CImage& image, wchar_t* out, int& length, int& flags, bool direct);
// The image file read (false and length 0 when it cannot be imported), then fnQuindle_Locat2DBarCode
// with direct false.
QUINDLE_API bool fnQuindle_Locat2DBarCode_File(const wchar_t* path, wchar_t* out, int& length, int& flags);
// fnQuindle_Locat2DBarCode with the diagnostic lines of the reading appended to lines for the call.
QUINDLE_API bool fnQuindle_Locat2DBarCodeDebug(CImage& image, wchar_t* out, int& length, int& flags,
                                               CStringArray& lines, bool direct);
// Reads one PDF417 symbol with the scan-line reader. direct: each plane of the image (8-bit grey, or the
// red, green and blue of 24 bits; an 8-bit colour image becomes 24 bits in place, other depths give
// false) is decoded in turn at the crop detection's candidate index (rect's 2D number when it has one,
// rect's origin giving the geometry's offset); flags 1 a verified text, 8 a text that failed the check
// (its length is reported, the text not copied, and the next plane tried), 4 no structure. At most the
// capacity is copied and reported. Not direct: as fnQuindle_Locat2DBarCode. length below 5 traces
// "fnQuindle_Locat2DBarCode: MaxLen too short\n" and gives false.
QUINDLE_API bool fnQuindle_Locat2DBarCode2(CImage& image, wchar_t* out, int& length, int& flags, int index,
                                           bool direct, const BarcodeRect* rect);
// Presence test of a linear barcode: kind becomes the reader's kind; true when bars are seen.
QUINDLE_API bool fnQuindle_LocatBarCode1D_Possible(CImage& image, int& kind);
// Whether the whole-image linear detection finds a linear barcode, retried on the image turned a quarter
// when rotate is set. 24-bit images are searched on their green band, 8-bit ones directly; other depths
// give false.
QUINDLE_API bool fnQuindle_IsBarCode1D_Exist(CImage& image, bool rotate);

// Reduces an 8-bit image for the barcode detectors: each block of rows becomes one row holding the mean
// (sum >> 2) of the block's first four rows, and every first or second column is kept. Blocks are 4 rows
// with every column, or 8 rows with every second column when the source has more than 450 DPI in both
// directions or is at least 1451 x 851 pixels. The result is (w / factor) x (h / block); vertical gives
// the transposed form (h / factor) x (w / block), averaging four columns of each block of columns. The
// target takes the result and the source's resolution (an empty image when a side would be 0). Sources
// of other depths leave the target unchanged. The 1024 x 800 eurotext page takes 38 us flat and 0.18 ms
// transposed (BarcodeDetectBench, one thread).
QUINDLE_API void fnQuindle_Smooth4BarCodes(CImage& source, CImage& target, bool vertical);

// Barcode options. Each stores its argument for the readings that follow and does nothing else; the
// defaults are those at load.
//
// Check characters of linear readings (BARCODE_CHECKSUM_REQUIRED at load).
QUINDLE_API void CheckSumForBarCode1D(BARCODE_CHECKSUM_STATUS status);
// Retry a failed reading on the image turned a quarter (on at load).
QUINDLE_API void fnQuindle_RotateBarcode(bool on);
// Read colour images on their red plane only instead of red, green and blue (off at load).
QUINDLE_API void fnQuindle_UseRedOnlyForBarcode(bool on);
// Kept for hosts that set it; no reading depends on it (off at load).
QUINDLE_API void fnQuindle_SetA4BarcodeMode(bool on);
// Arms the whole-image barcode location of the next document call, which reads its sections into the
// result store only while armed and disarms it after a full pass (off at load).
QUINDLE_API void fnQuindle_SetAutoComputeBarcodes(bool on);

// Finds and decodes the barcodes of a whole image into the barcode result store: candidate sections of a
// reduced grey copy (the green band of a 24-bit image, an 8-bit colour image first becoming 24 bits in
// place, a 1- or 4-bit image read as grey; other depths read nothing) are searched for barcode
// rectangles, and each is read, linear ones as fnQuindle_LocatBarCode1D does, PDF417 ones with
// fnQuindle_Locat2DBarCode2. An image under 640 px that shows a section, and one under 64 px on a side,
// is its own section; a section whose rectangles give no reading is read whole by the linear reader and
// again enlarged (a small one) or with light margins (ink at its border), and an image with no reading at
// all is read whole. mode 0 reads both, 1 linear only, 2 PDF417 only; edgesReady tells the segmentation
// that the contour store already holds the image's edges. The store is emptied when sections exist and
// filled only while auto-compute is armed (and not ignored); up to ten results are stored. Auto-compute is
// disarmed after a full pass. On the zxing-cpp sample images (one thread, loaded machine) 2 to 20 ms an
// image of a few hundred pixels, 40 ms a 640 x 480 photograph without a symbol: 10 to 20 times the time of
// ZXing::ReadBarcodes with try-harder (bench/barcodes/BarcodeSamplesBench.cpp).
QUINDLE_API void fnQuindle_LocatBarCodes(CImage& image, int mode, bool flag);
// Lets the PDF417 reader accept compact PDF417 symbols (off at load).
QUINDLE_API void fnQuindle_EnableCompactPdf417(bool on);
// Whole-image barcode location reads nothing from now on; nothing undoes it.
QUINDLE_API void fnQuindle_BarcodesIgnore();
// Linear decoder preferences: symbology 0 runs every decoder, 1 to 5 (Code 128, Interleaved 2 of 5,
// Code 39, EAN-13/UPC-A, Codabar) limits the forward decoding pass to that one (the pass over the
// reversed bars still runs all five). The two flags (digits only, no digits) are stored unless both are
// true, which keeps the flags already set.
QUINDLE_API void fnQuindle_SetBarcode1DPref(int symbology, bool digitsOnly, bool noDigits);
// The character written in place of a zero byte in decoded PDF417 text (10, a line feed, at load).
QUINDLE_API void fnQuindle_BarcodeNullReplace(char c);

// The barcode result store: up to ten results of the last whole-image location, walked once.
//
// Number of results stored.
QUINDLE_API int fnQuindle_GetNumOfResultBarcodes();
// The symbology name of the last reading ("Code 128", "EAN13", "Pdf417", ...): always the same object,
// whose text each reading changes.
QUINDLE_API CString& fnQuindle_GetLastBarcodeType();
// The next stored result: its text, symbology name and kind (1 read, 8 read with a failed check, 4 found
// but not read), in the longer forms its rectangle in the section image it was read from and how it was
// turned. False, with the outputs untouched, when every stored result has been handed out.
QUINDLE_API bool fnQuindle_GetNextBarcode(CString& code, CString& type, int& kind);
QUINDLE_API bool fnQuindle_GetNextBarcode(CString& code, CString& type, int& kind, CRect& rect);
QUINDLE_API bool fnQuindle_GetNextBarcode(CString& code, CString& type, int& kind, CRect& rect,
                                          BarcodeOrientationT& rotation);
