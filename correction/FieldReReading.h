// Internal pieces of the field re-reading: the three-copy re-do image and the guarded reading of a field
// file.
#pragma once

#include "QuindleCorrection.h"

#include "CImage.h"

// The glyph records the re-reading asks the OCR front for.
constexpr int kReReadRecords = 512;

// Grey mode: target becomes an 8-bit image as wide as field and three times as high, white, holding a
// grey-level dilation by 1 of field in its top third, field itself in the middle and an erosion by 1 at
// the bottom (only the white image for a field that is not 8-bit). Colour mode: a 24-bit target (others
// are left alone) is first cut to the centred field size when larger, then becomes its three-copy colour
// image: itself on top, below it its bands dilated by 2, then by 2 once more. Traces the preparation
// time. Returns 0. Grey mode on a 400 x 60 field (FieldCorrectionBench, one thread, a shared machine):
// about 4 us, OpenCV's dilate, erode and vconcat with the same cross element about 11 us.
int BuildReDoImage(const CImage& field, CImage& target, bool colour);

// Reads file with the OCR front (allowed characters enChars, image as the field image, not from the image,
// kReReadRecords records, single block, no second image). A result of 0 or more replaces text, the first
// records of glyphs and count and is returned; a negative result leaves the three as they were and is
// returned. glyphs must hold kReReadRecords records.
int ReadFieldFile(const wchar_t* file, const wchar_t* enChars, CString& text, OCR_RES* glyphs, int& count,
                  CImage& image);
