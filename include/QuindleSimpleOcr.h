// The simple font reader of printed Latin glyphs and its database, the tags bank of reference diacritic
// marks, and the analysis of a sheet of accented letters.
#pragma once

#include "CString.h"
#include "QuindleExport.h"

class CImage;

// ---- Simple font reader
//
// Characters "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+/*<>" in eight fonts at
// five sizes. The database path is "\MyBin\EngOcrDB.bin" at load.

// Sets the database path the reader loads before each run.
QUINDLE_API void fnQuindle_Set_OcrDB_FullName(CString path);
// Reads the glyphs of img: loads the database (once per path), straightens img by its tilt in place,
// and for an 8-bit image finds its edge contours into buffer 0 of the contour store and writes, into
// the spot record of every glyph recognised, the character (OcrChar) and its similarity (OcrScore, above
// 0.7, above 0.85 for the smallest glyphs); a spot that matched nothing gets a score of 0. byChains reads
// only the spots of the text lines found; keepChains skips the joining of lines. draw paints the
// contours into img (palette entries 251 to 255). Other depths are only straightened. img is kept as
// the result image. No text is returned.
// The shared page phototest.tif in 8 bits (640 x 480, 219 glyphs recognised): about 62 ms a run, 0.28 ms a
// glyph (SimpleOcrBench, one thread, a loaded machine); Tesseract in process on the same page, 2 ms a
// character.
QUINDLE_API void fnQuindle_Do_Simple_Ocr(CImage& img, bool draw, bool byChains, bool keepChains);
// Builds the database from the eight sheets "\fonts\BasicEng_*.bmp" (8-bit, the 68 glyphs in one row
// apart from each other) and writes it to outPath.
QUINDLE_API void fnOCR_Create_SimpleOcr_DataBase(CString outPath);

// ---- Tags bank

// Stores the tags-bank path setting ("\MyBin\TagsDB.bin" at load), which the loader does not read.
QUINDLE_API void fnQuindle_Set_TagsBank_FullName(CString& path);
// Loads the tags bank from path, or from "TagsDB.bin" in the directory current when the library was
// loaded when path is empty or cannot be opened. Once a bank is loaded, later calls return at once.
QUINDLE_API void fnQuindle_Load_Tags_Bank(const wchar_t* path);
// Builds the bank from the marks of "\Fonts\LatinTags.bmp" (at most 22, named "A" to "V" from left to
// right) and writes it to "\MyBin\TagsDB.bin"; version is four numbers separated by ','. Answers 1 when
// written, 0 on failure (shown in a message box captioned "Create Tags Bank").
QUINDLE_API int fnQuindle_Create_Tags_Bank(CString& version);

// ---- Tag sheet

// Finds the grid of an 8-bit sheet of accented letters (two groups of four columns, up to ten rows),
// selects the mark over each letter (and a second dot level with it), and draws the grid and the
// selected contours into the sheet. A sheet of another depth, or with fewer than eight ink columns
// bands, is refused after the column bounds found are stored.
QUINDLE_API void fnOCR_Create_SimpleOcr_TagsDataBase(CImage& sheet);
