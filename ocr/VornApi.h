// The five operations of the VORN OCR library ("VORNOcr64.dll") that its driver calls, by their export
// names. The library takes the library's own image and string objects, as the maker's code shares them.
#pragma once

#include "CString.h"

class CImage;
struct OCR_RES;

typedef void (*VornSetBinFolderFn)(CString folder);                      // fnVornOCR_Db_SetBinFolder
typedef void (*VornDisableAllCharsFn)();                                 // fnVornOCR_DisableAllChars
typedef void (*VornSetEnCharactersFn)(const wchar_t* chars, int option); // fnVornOCR_SetEnCharacters
// The image, the second image of the same field or null, then two integers (0, 0).
typedef int (*VornProcessImageFn)(CImage* image, CImage* second, int, int); // fnVornOCR_Ocr_ProcessImage
// Records and text of the last recognition; at most capacity records; the number written.
typedef int (*VornGetOcrResultsFn)(OCR_RES* records, CString& text,
                                   int capacity); // fnVornOCR_Ocr_GetOcrResults

constexpr const char* kVornSetBinFolder = "fnVornOCR_Db_SetBinFolder";
constexpr const char* kVornDisableAllChars = "fnVornOCR_DisableAllChars";
constexpr const char* kVornSetEnCharacters = "fnVornOCR_SetEnCharacters";
constexpr const char* kVornProcessImage = "fnVornOCR_Ocr_ProcessImage";
constexpr const char* kVornGetOcrResults = "fnVornOCR_Ocr_GetOcrResults";
