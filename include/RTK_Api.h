// The calls of the RTK OCR engine ("RTK.dll") as the RTK driver makes them, and the byte layout of the
// engine's page result as the driver reads it. The engine's own declarations are not used: these are
// the calls, arguments and record fields the driver relies on, and the engine stand-in is built from the
// same header.
#pragma once

#include <cstddef>
#include <cstdint>

typedef void* HRTKCLIENT;
typedef void* HRTKPAGE;
typedef void* HRTKIMAGE;

// The engine's 57 exports, resolved by name after loading, in this order.
enum RtkEntry : int {
    kRTKInit,
    kRTKTerm,
    kRTKClientCreate,
    kRTKClientDestroy,
    kRTKClientPageInsert,
    kRTKClientPageDelete,
    kRTKClientLanguageGet,
    kRTKClientLanguageSet,
    kRTKClientCodePageGet,
    kRTKClientCodePageSet,
    kRTKClientProcessSmallRegion,
    kRTKClientRecognizeMethodSet,
    kRTKClientFileOpen,
    kRTKClientLocateMethodSet,
    kRTKClientPageNLock,
    kRTKClientPageNUnlock,
    kRTKClientPageTotalGet,
    kRTKClientLocatePicturesSet,
    kRTKClientInverseDetectionSet,
    kRTKImageBWImageGet,
    kRTKImageBWImageSet,
    kRTKImageSizeGet,
    kRTKImageSizeSet,
    kRTKPageBWImageConvertCancel,
    kRTKPageBWImageConvert,
    kRTKPageBWImageConvertStatusGet,
    kRTKImageDiscard,
    kRTKImageFileRead,
    kRTKImageLock,
    kRTKImageUnlock,
    kRTKPageLocate,
    kRTKPageImageGet,
    kRTKPageProgressGet,
    kRTKPageRecognize,
    kRTKPageRgnNGet,
    kRTKPageRgnTotalGet,
    kRTKPageRgnCharsetSet,
    kRTKPageSizeGet,
    kRTKPageTextRgnDelete,
    kRTKPageTextRgnInsert,
    kRTKPageTextRgnModify,
    kRTKPageTextRgnNGet,
    kRTKPageStyleGet,
    kRTKPageStyleSet,
    kRTKPageInfoExportInit,
    kRTKPageInfoExport,
    kRTKPageRecognizeStatusGet,
    kRTKPageTextRgnStyleGet,
    kRTKPageTextRgnStyleSet,
    kRTKPageTextRgnTotalGet,
    kRTKPageTextRgnPixelFlavorGet,
    kRTKPageTextRgnPixelFlavorSet,
    kRTKPageLocateStatusGet,
    kRTKPageREPageRgnInsert,
    kRTKPageREGenerate,
    kRTKPageREPageReset,
    kRTKPageREPageGet,
    kRtkEntryCount
};
static_assert(kRtkEntryCount == 57);

constexpr const char* kRtkEntryNames[kRtkEntryCount] = {
    "RTKInit",
    "RTKTerm",
    "RTKClientCreate",
    "RTKClientDestroy",
    "RTKClientPageInsert",
    "RTKClientPageDelete",
    "RTKClientLanguageGet",
    "RTKClientLanguageSet",
    "RTKClientCodePageGet",
    "RTKClientCodePageSet",
    "RTKClientProcessSmallRegion",
    "RTKClientRecognizeMethodSet",
    "RTKClientFileOpen",
    "RTKClientLocateMethodSet",
    "RTKClientPageNLock",
    "RTKClientPageNUnlock",
    "RTKClientPageTotalGet",
    "RTKClientLocatePicturesSet",
    "RTKClientInverseDetectionSet",
    "RTKImageBWImageGet",
    "RTKImageBWImageSet",
    "RTKImageSizeGet",
    "RTKImageSizeSet",
    "RTKPageBWImageConvertCancel",
    "RTKPageBWImageConvert",
    "RTKPageBWImageConvertStatusGet",
    "RTKImageDiscard",
    "RTKImageFileRead",
    "RTKImageLock",
    "RTKImageUnlock",
    "RTKPageLocate",
    "RTKPageImageGet",
    "RTKPageProgressGet",
    "RTKPageRecognize",
    "RTKPageRgnNGet",
    "RTKPageRgnTotalGet",
    "RTKPageRgnCharsetSet",
    "RTKPageSizeGet",
    "RTKPageTextRgnDelete",
    "RTKPageTextRgnInsert",
    "RTKPageTextRgnModify",
    "RTKPageTextRgnNGet",
    "RTKPageStyleGet",
    "RTKPageStyleSet",
    "RTKPageInfoExportInit",
    "RTKPageInfoExport",
    "RTKPageRecognizeStatusGet",
    "RTKPageTextRgnStyleGet",
    "RTKPageTextRgnStyleSet",
    "RTKPageTextRgnTotalGet",
    "RTKPageTextRgnPixelFlavorGet",
    "RTKPageTextRgnPixelFlavorSet",
    "RTKPageLocateStatusGet",
    "RTKPageREPageRgnInsert",
    "RTKPageREGenerate",
    "RTKPageREPageReset",
    "RTKPageREPageGet",
};

// Every engine call answers a 16-bit status: 0 success for the set-up calls, a completion code for the
// page steps (0 while a step is still busy).
typedef uint16_t (*RtkClientCreateFn)(HRTKCLIENT* client);
typedef uint16_t (*RtkClientFn)(HRTKCLIENT client); // RTKClientDestroy, RTKClientPageTotalGet
typedef uint16_t (*RtkClientLanguageSetFn)(HRTKCLIENT client, uint32_t language, uint32_t secondLanguage);
typedef uint16_t (*RtkClientIndexFn)(HRTKCLIENT client, uint16_t page); // PageInsert, PageNUnlock, PageDelete
typedef uint16_t (*RtkClientPageNLockFn)(HRTKCLIENT client, uint16_t page, HRTKPAGE* locked);
typedef uint16_t (*RtkClientValueFn)(HRTKCLIENT client, uint16_t value); // the method and option setters
typedef HRTKIMAGE (*RtkPageImageGetFn)(HRTKPAGE page);
typedef uint16_t (*RtkImageFileReadFn)(HRTKIMAGE image, const wchar_t* path, uint32_t flags, uint32_t index);
// Six values: x and y resolution, bits per pixel, planes, width and height.
typedef uint16_t (*RtkImageSizeGetFn)(HRTKIMAGE image, uint16_t* xDpi, uint16_t* yDpi, uint16_t* bits,
                                      uint16_t* planes, uint16_t* width, uint16_t* height);
typedef uint16_t (*RtkPageStepFn)(HRTKPAGE page, HRTKCLIENT client); // BWImageConvert, Locate, Recognize
typedef uint16_t (*RtkPageValueFn)(HRTKPAGE page, uint16_t value);   // RTKPageStyleSet
typedef uint16_t (*RtkPageFn)(HRTKPAGE page);                        // LocateStatusGet, RgnTotalGet
typedef uint16_t (*RtkNoArgFn)();                                    // RTKPageInfoExportInit
typedef const void* (*RtkPageResultGetFn)(HRTKPAGE page);            // RTKPageREPageGet

// Completion codes of the page steps.
constexpr uint16_t kRtkConvertDone = 0xF042;
constexpr uint16_t kRtkLocateDone = 0xF017;
constexpr uint16_t kRtkRecognizeDone = 0xF01C;

// Byte offsets in the engine's page result records (64-bit layout). Pointers may lie unaligned (the
// substitute table's at 22), so every field is read and written with memcpy.
namespace quindle::rtk_layout {
constexpr size_t kPageFirstBlock = 0, kPageBlockCount = 8, kPageSubstitutes = 22, kPageBytes = 30;
constexpr size_t kBlockNext = 0, kBlockFirstLine = 16, kBlockLineCount = 24, kBlockBytes = 26;
constexpr size_t kLineNext = 0, kLineFirstWord = 16, kLineWordCount = 24, kLineBytes = 26;
constexpr size_t kWordNext = 0, kWordLeft = 8, kWordTop = 10, kWordRight = 12, kWordBottom = 14,
                 kWordFirstChar = 16, kWordCharCount = 24, kWordSpaces = 29, kWordBytes = 30;
constexpr size_t kCharNext = 0, kCharLeft = 16, kCharTop = 18, kCharRight = 20, kCharBottom = 22,
                 kCharCode = 24, kCharRating = 26, kCharSubstitutes = 36, kCharBytes = 38;
static_assert(kWordTop == kWordLeft + 2 && kWordRight == kWordLeft + 4 && kWordBottom == kWordLeft + 6 &&
                  kCharTop == kCharLeft + 2 && kCharRight == kCharLeft + 4 && kCharBottom == kCharLeft + 6,
              "boxes are four consecutive i16");
// A character's substitutes: a NUL-terminated run of at most this many bytes in the substitute table.
constexpr size_t kMaxSubstitutes = 20;
} // namespace quindle::rtk_layout
