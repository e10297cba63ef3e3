// Reading the text areas of the table of areas of interest with one OCR run per language: the field
// images of a language are pasted one under the other into a page, the page is read once, and each field
// takes the characters in its band of the page. These are the steps the run is made of.
#pragma once

#include "QuindleOcr.h"

#include <cstdint>

class CImage;

// Areas of kind 0 from index 0 up to the first area of another kind.
int MergeAreaCount();
// The size of area i's image enlarged to the largest of its later namesakes that are not done (same
// non-empty field name); those are marked done.
void FieldImageSize(int i, int& width, int& height, uint8_t* done);
// The image of area i's group (the area and its later namesakes not done, marked done): 8 bits, white,
// the largest size; black where at least k of the area's own, the first and the last namesake's images
// are dark (below 128), k = 1 for a group of fewer than 3 images, else 2.
void MergeFieldImages(int i, CImage& out, uint8_t* done);
// The first (last) column holding a black pixel (0) of an 8-bit image; 0 (width - 1) for none or
// another depth.
int FirstInkColumn(const CImage& image);
int LastInkColumn(const CImage& image);
// Copies source into the 8-bit page, row r onto page row y + r: from its first ink column on, which lands
// on page column x; or (right-aligned) up to its last ink column, which lands on page column
// width - x. Pixels outside the page are left out.
void PasteLeftAligned(CImage& page, int x, int y, const CImage& source);
void PasteRightAligned(CImage& page, int x, int y, const CImage& source);
// Appends the characters of s the list does not hold yet, while it holds fewer than 256.
void MergeUniqueChars(wchar_t* list, int& count, const wchar_t* s);
// Each character of the segment's text outside allowed takes the first allowed replacement of its row of
// the confusion table, in the text and in its record.
void ReplaceDisallowedChars(OCR_SEG_RESULTS& segment, const wchar_t* allowed);
