// Exported interface of barcode reading.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"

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
QUINDLE_API bool fnQuindle_Locat2DBarCode(CImage& image, wchar_t* out, int& length, int& flags, bool direct);
// Switches the compact-PDF417 mode of the PDF417 reader on or off.
QUINDLE_API void fnQuindle_EnableCompactPdf417(bool on);
