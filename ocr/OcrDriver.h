// The interface between the OCR dispatcher and the engine drivers, and the per-engine-type factories
// through which the engine selection makes driver objects.
//
// How a driver plugs in: derive from OcrDriver, implement SetLanguages and ReadFile (and ReadImage when
// the engine reads images held in memory), and register a factory for the driver's engine type in the
// driver's own source file:
//
//     namespace {
//     std::unique_ptr<OcrDriver> makeTesseract(const CString& folder, void*) {
//         return std::make_unique<TESS_Analyse>(folder);
//     }
//     } // namespace
//     QUINDLE_OCR_DRIVER(kOcrTesseract, makeTesseract);
//
// Nothing else changes: fnQuindle_InitOcr asks the registry for the type's factory, and the dispatcher
// (OCR_Analyse) reaches the object only through this interface. The dispatcher keeps the rules that
// belong to the engine type rather than to the driver (which languages it is given, which reads it gets,
// when a field is refused before any read); a driver only answers the calls below. A type without a
// registered factory makes no object, and its selection reports false.
#pragma once

#include "CString.h"

#include <memory>

class CImage;
struct OCR_RES;

// OCR engine types, one per OCR language slot. Values above 7 are refused.
constexpr int kOcrNone = 0;
constexpr int kOcrTocrServer = 1; // TOCR hosted by the 32-bit OCR server
constexpr int kOcrTocr = 2;       // TOCR in process
constexpr int kOcrAbbyy = 3;
constexpr int kOcrRtk = 4;
constexpr int kOcrLigature = 5;
constexpr int kOcrTesseract = 6;
constexpr int kOcrVorn = 7; // the VORN OCR library
constexpr int kOcrMaxType = 7;

// Which of its two reads a TOCR driver runs: the text read of single fields (fnQuindle_Analyse_File) or
// the glyph read of the multi-line text builders. They differ in the confidence threshold and in how bad
// boxes are treated; the other drivers have one read and ignore the form.
enum class OcrReadForm { Text, Glyphs };

// One read. Strings are never null ("" when absent); text and records are the caller's.
struct OcrRead {
    const wchar_t* file = L"";    // field image path; "" for an image read
    const wchar_t* allowed = L""; // the characters the field may hold
    CString* text = nullptr;      // receives the text
    OCR_RES* records = nullptr;   // receives at most capacity records
    int capacity = 0;
    // File reads: an image object the driver may load the field image into (the dispatcher hands a 1 x 1
    // placeholder). Image reads: the field image itself.
    CImage* image = nullptr;
    bool fromImage = false; // the from-image flag of the drivers' file read
    // The driver's own last argument: ABBYY's single-block flag (the whole image is one text block, no
    // layout analysis); the flag RTK, Ligature and Tesseract are called with.
    bool option = false;
    const wchar_t* secondFile = L""; // VORN: path of a second image of the same field, "" for none
    CImage* secondImage = nullptr;   // VORN: a second image of the same field, null for none
    OcrReadForm form = OcrReadForm::Text;
};

class OcrDriver {
public:
    OcrDriver() = default;
    OcrDriver(const OcrDriver&) = delete;
    OcrDriver& operator=(const OcrDriver&) = delete;
    virtual ~OcrDriver() = default;

    // Called before reads with the two current OCR languages (0 to 31, 32 none). ABBYY uses both; the
    // drivers that take one language use the first.
    virtual void SetLanguages(int first, int second) = 0;
    // Reads the field image at r.file. Returns the number of records written (0 or more, at most
    // r.capacity) or the driver's negative failure code, which the dispatcher passes through unchanged.
    // May throw; the dispatcher's builder read turns an exception into 0, its field reads let it pass.
    virtual int ReadFile(const OcrRead& r) = 0;
    // Reads the field image r.image held in memory; engines without such a read answer 0.
    virtual int ReadImage(const OcrRead& r) {
        (void)r;
        return 0;
    }

    // ABBYY: whether the constructor loaded the engine. The selection of type 3 reports false while it
    // is not (the object stays in its slot); for the other types the factory answers null instead.
    virtual bool EngineLoaded() const { return true; }
    // ABBYY: the page rotation code and skew angle of the last page analysed; false for other drivers.
    virtual bool PageRotation(int& rotation, float& skew) const {
        (void)rotation;
        (void)skew;
        return false;
    }
    // ABBYY: resets the run statistics (fnQuindle_InitOcrStatistics).
    virtual void ResetStatistics() {}
};

// Makes a driver object for the OCR folder, or null when it cannot be made. context is the pointer given
// at registration.
typedef std::unique_ptr<OcrDriver> (*OcrDriverFactory)(const CString& folder, void* context);

struct OcrDriverRegistration {
    OcrDriverFactory factory = nullptr;
    void* context = nullptr;
};

// Sets the factory of an engine type (1 to 7) and returns the one it replaces; another type changes
// nothing and returns an empty registration. A null factory removes the type's driver.
OcrDriverRegistration RegisterOcrDriver(int type, OcrDriverFactory factory, void* context = nullptr);
// The registration of a type (empty for a type outside 1 to 7 or without a driver).
OcrDriverRegistration GetOcrDriverRegistration(int type);
// A new driver of the type for the folder; null when the type has no factory or the factory made none.
std::unique_ptr<OcrDriver> MakeOcrDriver(int type, const CString& folder);

namespace quindle {
// Registers a factory during the library's load (see QUINDLE_OCR_DRIVER).
struct OcrDriverRegistrar {
    OcrDriverRegistrar(int type, OcrDriverFactory factory) { RegisterOcrDriver(type, factory); }
};
} // namespace quindle

#define QUINDLE_OCR_DRIVER_CAT2(a, b) a##b
#define QUINDLE_OCR_DRIVER_CAT(a, b) QUINDLE_OCR_DRIVER_CAT2(a, b)
// Registers factory for engine type at load. The registry itself is constant-initialised, so the order
// of the library's global constructors does not matter.
#define QUINDLE_OCR_DRIVER(type, factory)                                                                    \
    static ::quindle::OcrDriverRegistrar QUINDLE_OCR_DRIVER_CAT(s_ocrDriverRegistrar_, __LINE__)(type,       \
                                                                                                 factory)
