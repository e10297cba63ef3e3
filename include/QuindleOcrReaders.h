// The built-in template readers of the library: the magnetic-ink (E-13B) line of bank checks and the
// numbers and names of medical insurance cards, with the builders, loaders and version readers of their
// database files.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "QuindleOcr.h"
#include "WinTypes.h"

class CImage;

// ---- Magnetic-ink line (E-13B)
//
// Classes "0123456789:;<=": the ten digits, then the transit, amount, on-us and dash symbols. The
// database path is the checks-bank path (fnQuindle_Set_ChecksBank_FullName; "\MyBin\ChecksDB.bin" at
// load).

// Loads the checks database from the checks-bank path into the reader (traced; nothing is returned).
QUINDLE_API void fnOCR_Load_MicrOcr_DataBase();
// Builds the 14 templates from the sheet "\fonts\E13B_FullSet_Smooth.bmp" (8-bit, at least 504 x 44:
// glyph k in columns 8 + 36k to 8 + 36k + 27 and rows 8 to 43), keeps them in the reader and writes the
// database to outPath with the given version ("1, 2, 3, 4": four numbers separated by ','). Failures are
// shown in message boxes captioned "MicR Creation" ("File version error", "Failed to read image file %s"
// for a sheet that cannot be read, is not 8-bit or is too small, "Failed to open data file %s").
QUINDLE_API void fnOCR_Create_MicrOcr_DataBase(CString outPath, CString& version);
// The version of the file at the checks-bank path: 1 with "%d, %d, %d, %d" ("1, 0, 0, 0" for the older
// format without a version), 0 when it cannot be opened or is no checks database.
QUINDLE_API int ReadChecksFileVersion(CString& version);
// Reads one candidate band of img (8- or 24-bit). rc is given at half the resolution of img; the band
// read is its double, 90 pixels wider on each side and 10 taller, widened to a multiple of 16 columns
// and shifted (or clipped) to lie inside the image. rotated reads the band turned by half a turn. Writes
// at most maxChars characters and a terminating 0 (text holds maxChars + 1), a space for a gap of more
// than 28 pixels; answers the number written, 0 when the line fails the quality checks (text is then
// left as it was) or when the image is not 8- or 24-bit. On a 24-bit image the cells read are framed
// in the band's colour channel.
QUINDLE_API int fnOCR_Read_Micr(CImage& img, RECT rc, int rotated, wchar_t* text, int maxChars);
// Frames every area (and the rectangle one pixel larger) in 0xff4000 and every segment flagged as a
// magnetic-ink candidate, enlarged by 3 and by 4 pixels, in 0xf0f010.
QUINDLE_API void fnOCR_Draw_ChecksResults(CImage& img, OCR_SEG_RESULTS* segs, int nSegs, RECT_AOI* areas,
                                          int nAreas);

// ---- Medical-card numbers and names
//
// Classes "0123456789ABCDEGHIJKLNORSTUVWXYZ": digits (61 x 101 templates) and 22 capital letters
// (36 x 62), cut at 565 x 570 DPI and scaled to the resolution of the last template location run. The
// database path is the medical database path ("\MyBin\MedDB.bin" at load).

// Reads a field image (8- or 24-bit): a field named exactly "Name" with the letters, any other with the
// digits. The characters, spaces included, are written over text from position 0 (what lies after the
// last written one is kept) and into res (code and box; the confidence is not written), at most maxRes;
// answers their number. 0 when no resolution was measured, the image is of another depth or no cell
// matched well enough.
QUINDLE_API int fnOCR_ReadForMedical(CImage& field, CString& text, OCR_RES* res, int maxRes,
                                     const wchar_t* fieldName);
// Builds the templates from "\fonts\numbers_smooth.bmp" (8-bit, at least 798 x 109: digit d in columns
// 8 + 81d to 8 + 81d + 60, rows 8 to 108) and "\fonts\letters_smooth.bmp" (at least 1220 x 70: letter k
// of "ABCDEGHIJKLNORSTUVWXYZ" in columns 8 + 56k to 8 + 56k + 35, rows 8 to 69), keeps them in the
// reader and writes the database to outPath. Failures are shown in message boxes.
QUINDLE_API void fnOCR_Create_MedOcr_DataBase(CString outPath, CString& version);
// The version of the file at the medical database path, as ReadChecksFileVersion.
QUINDLE_API int ReadMedFileVersion(CString& version);
