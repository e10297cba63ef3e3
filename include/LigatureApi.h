// The Ligature OCR library ("limngr32.dll") as the Ligature driver drives it: one 98-byte request record
// handed to every entry point, its fields per operation, and the layout of the engine's result text
// (format 1990). The library's own declarations are not used; the engine stand-in is built from this
// header too.
#pragma once

#include <cstddef>
#include <cstdint>

// Every entry takes the request record and answers non-zero on success.
typedef int32_t (*LigEntryFn)(uint8_t* request);

constexpr size_t kLigRequestBytes = 98;

enum LigEntry : int {
    kLiInitLib,
    kLiCloseLib,
    kLiSaveSingle,
    kLiGetImage,
    kLiImageView,
    kLiScanControl,
    kLiDeskewImage,
    kLiOCR,
    kLiTextView,
    kLiGetText,
    kLiGetError,
    kLigEntryCount
};

constexpr const char* kLigEntryNames[kLigEntryCount] = {
    "LiInitLib",     "LiCloseLib", "LiSaveSingle", "LiGetImage", "LiImageView", "LiScanControl",
    "LiDeskewImage", "LiOCR",      "LiTextView",   "LiGetText",  "LiGetError",
};

// Byte offsets of the request record, little-endian. Address fields are 32 bits wide: the buffers they
// point at must lie below 4 GiB.
namespace quindle::lig_request {
// Initialise ("LiInitLib") and close ("LiCloseLib").
constexpr size_t kCommand = 0;       // u16: 51 initialise, 3 close
constexpr size_t kFolder = 28;       // u32 address: the engine's folder, wide text
constexpr size_t kTempFolder = 88;   // u32 address: the folder for the engine's own files, wide text
constexpr uint16_t kInitialise = 51; // 19 with bit 0x20 set
constexpr uint16_t kClose = 3;
// Load image ("LiGetImage").
constexpr size_t kLoadMode = 26;    // u16 1
constexpr size_t kImageFile = 28;   // u32 address: the TIFF file, wide text
constexpr size_t kImageCount = 38;  // u16 1 (load and recognise)
constexpr size_t kImageHandle = 40; // u32: 0 on loading, the engine's image handle on return; recognise: it
constexpr size_t kLoadPages = 50;   // u16 1
// Recognise ("LiOCR").
constexpr size_t kRecogniseMode = 52;  // u32 0x40000
constexpr size_t kRecogniseExtra = 56; // u16 0
constexpr size_t kOptions = 74;        // u16: 4, + 0x2000 option A, + 0x8000 option B
constexpr size_t kLanguages = 76;      // u32 language bits
constexpr size_t kSecondLanguage = 84; // u16
// Get text ("LiGetText").
constexpr size_t kTextStart = 80;  // u16 0
constexpr size_t kTextFormat = 82; // u16: requested 1990; the format delivered on return
constexpr size_t kTextKind = 86;   // u16 2
constexpr size_t kTextBuffer = 88; // u32 address of the result buffer
constexpr size_t kTextRoom = 92;   // u32: room in the buffer; a plain-text result leaves its length here
// Error query ("LiGetError").
constexpr size_t kErrorText = 88; // u32 address of the buffer the engine writes its error text into
} // namespace quindle::lig_request

constexpr uint16_t kLigFormatRecords = 1990;
constexpr uint16_t kLigFormatPlain = 2000;
constexpr uint16_t kLigFormatPlain2003 = 2003;
constexpr uint16_t kLigLanguageHebrew = 32768; // right to left

// The result buffer: 51,200 bytes, of which the engine is told 51,199.
constexpr size_t kLigTextBufferBytes = 51200;
constexpr uint32_t kLigTextRoom = 51199;
constexpr size_t kLigErrorTextBytes = 256;

// Format 1990, in order: 2 bytes not used, the 32-byte signature, 80 bytes not used, n (i16), n + 1
// character bytes, n + 1 records of twelve i16 (value 1 the code-page flag, 2 to 5 the box left, top,
// right, bottom, 7 the confidence in percent), then 2 + 6 (n + 1) bytes not used.
namespace quindle::lig_result {
constexpr size_t kSignatureOffset = 2;
constexpr char kSignature[] = "LIGATURE FORMAT FILE VER 4.00.00";
constexpr size_t kSignatureBytes = sizeof(kSignature) - 1;
constexpr size_t kCountOffset = kSignatureOffset + kSignatureBytes + 80;
constexpr size_t kCharsOffset = kCountOffset + 2;
constexpr size_t kRecordValues = 12;
constexpr size_t kRecordBytes = kRecordValues * 2;
constexpr int kValueCodePage = 1, kValueLeft = 2, kValueTop = 3, kValueRight = 4, kValueBottom = 5,
              kValueConfidence = 7;
static_assert(kSignatureBytes == 32 && kCountOffset == 114);
} // namespace quindle::lig_result
