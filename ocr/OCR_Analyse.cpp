// The OCR dispatcher: the engine type of the first OCR language picks the driver object, and the type's
// rules pick the languages it is given, the read it gets and the fields refused before any read.
#include "ocr/OCR_Analyse.h"

#include "ocr/ABBYY_Analyse.h"
#include "ocr/OcrDriver.h"
#include "state/OcrFrontState.h"

#include "CImage.h"
#include "Trace.h"

#include <cfenv>

namespace {

// The TOCR driver of a type-1 read: the typeless in-process slot when it holds one, else the driver of
// the 32-bit OCR server.
OcrDriver* tocrServerDriver() {
    OcrDriver* d = OcrEngine(kOcrTypelessTocrSlot);
    return d ? d : OcrEngine(kOcrTocrServer);
}

// The drivers' image argument of a file read.
CImage placeholderImage() {
    return CImage(1, 1, 24);
}

OcrRead fileRead(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, int capacity,
                 CImage* image, OcrReadForm form) {
    OcrRead r;
    r.file = file ? file : L"";
    r.allowed = allowed ? allowed : L"";
    r.text = &text;
    r.records = records;
    r.capacity = capacity;
    r.image = image;
    r.form = form;
    return r;
}

OcrRead imageRead(CImage& image, const wchar_t* allowed, CString& text, OCR_RES* records, int capacity,
                  CImage* secondImage, OcrReadForm form) {
    OcrRead r = fileRead(L"", allowed, text, records, capacity, &image, form);
    r.fromImage = true;
    r.secondImage = secondImage;
    return r;
}

// A driver that takes one language gets the first; ABBYY gets both.
int readWith(OcrDriver* d, OcrRead& r, bool option) {
    if (!d)
        return 0;
    d->SetLanguages(g_nOcrLang[0], g_nOcrLang[1]);
    r.option = option;
    return d->ReadFile(r);
}

// Image reads of the TOCR drivers (both forms) and of the VORN library; the other types have none.
int dispatchImage(int type, OcrRead& r) {
    switch (type) {
    case kOcrTocrServer:
    case kOcrTocr: {
        OcrDriver* d = type == kOcrTocrServer ? tocrServerDriver() : OcrEngine(kOcrTocr);
        return d ? d->ReadImage(r) : 0;
    }
    case kOcrVorn: {
        OcrDriver* d = OcrEngine(kOcrVorn);
        if (!d)
            return 0;
        d->SetLanguages(g_nOcrLang[0], g_nOcrLang[1]);
        return d->ReadImage(r);
    }
    default:
        return 0;
    }
}

bool allowsAccentedOrHebrew(const wchar_t* allowed) {
    for (const wchar_t* p = allowed; p && *p; ++p)
        if ((*p >= 0x00E0 && *p <= 0x00FA) || (*p >= 0x05D0 && *p <= 0x05EA))
            return true;
    return false;
}

} // namespace

int OCR_Analyse::Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                         int capacity, bool singleBlock, const wchar_t* secondFile) {
    const int type = CurrentReadEngineType();
    g_nOcrLang[1] = kOcrLangNone;
    CImage placeholder = placeholderImage();
    OcrRead r = fileRead(file, allowed, text, records, capacity, &placeholder, OcrReadForm::Glyphs);
    try {
        switch (type) {
        case kOcrTocrServer:
        case kOcrTocr: {
            OcrDriver* d = type == kOcrTocrServer ? tocrServerDriver() : OcrEngine(kOcrTocr);
            return d ? d->ReadFile(r) : 0;
        }
        case kOcrAbbyy:
            g_nOcrLang[1] = kOcrLangHebrew;
            return readWith(OcrEngine(kOcrAbbyy), r, singleBlock);
        case kOcrRtk:
            return readWith(OcrEngine(kOcrRtk), r, true);
        case kOcrLigature:
            // Without a Ligature object the field goes to Tesseract.
            if (OcrEngine(kOcrLigature))
                return readWith(OcrEngine(kOcrLigature), r, false);
            return readWith(OcrEngine(kOcrTesseract), r, true);
        case kOcrTesseract:
            return readWith(OcrEngine(kOcrTesseract), r, true);
        case kOcrVorn:
            r.secondFile = secondFile ? secondFile : L"";
            return readWith(OcrEngine(kOcrVorn), r, false);
        default:
            return 0;
        }
    } catch (...) {
        Trace("Exception On OCR calling %1d\n", type);
        std::feclearexcept(FE_ALL_EXCEPT);
        return 0;
    }
}

int OCR_Analyse::AnalyseImage(CImage& image, const wchar_t* allowed, CString& text, OCR_RES* records,
                              int capacity, bool /*unused*/, CImage* secondImage) {
    OcrRead r = imageRead(image, allowed, text, records, capacity, secondImage, OcrReadForm::Glyphs);
    return dispatchImage(CurrentReadEngineType(), r);
}

int OCR_Analyse::Analyse_File(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                              int capacity, bool singleBlock) {
    const int type = CurrentReadEngineType();
    g_nOcrLang[0] = kOcrLangEnglish;
    g_nOcrLang[1] = kOcrLangNone;
    Trace(">>>>>>>OCR_Analyse::Analyse_File: OcrType:%2d (nOcrLang[0]=%2d) pVornOcr=%8x\n", type, 0,
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(OcrEngine(kOcrVorn))));
    CImage placeholder = placeholderImage();
    OcrRead r = fileRead(file, allowed, text, records, capacity, &placeholder, OcrReadForm::Text);
    switch (type) {
    case kOcrTocrServer:
    case kOcrTocr: {
        // TOCR reads neither accented Latin nor Hebrew letters: such a field is refused unread.
        if (type == kOcrTocrServer && allowsAccentedOrHebrew(r.allowed))
            return 0;
        OcrDriver* d = type == kOcrTocrServer ? tocrServerDriver() : OcrEngine(kOcrTocr);
        return d ? d->ReadFile(r) : 0;
    }
    case kOcrAbbyy: {
        const bool latin = ABBYY_Analyse::HasLatinLetter(r.allowed);
        const bool hebrew = ABBYY_Analyse::HasHebrewLetter(r.allowed);
        if (latin || !hebrew) {
            g_nOcrLang[0] = kOcrLangEnglish;
            if (hebrew)
                g_nOcrLang[1] = kOcrLangHebrew;
        } else {
            g_nOcrLang[0] = kOcrLangHebrew;
        }
        return readWith(OcrEngine(kOcrAbbyy), r, singleBlock);
    }
    case kOcrRtk:
        return readWith(OcrEngine(kOcrRtk), r, false);
    case kOcrLigature:
        return readWith(OcrEngine(kOcrLigature), r, false);
    case kOcrTesseract:
        return readWith(OcrEngine(kOcrTesseract), r, true);
    case kOcrVorn: {
        OcrDriver* d = OcrEngine(kOcrVorn);
        return d ? d->ReadFile(r) : 0;
    }
    default:
        return 0;
    }
}

int OCR_Analyse::Analyse_FileImage(CImage& image, const wchar_t* allowed, CString& text, OCR_RES* records,
                                   int capacity, bool singleBlock, CImage* secondImage) {
    OcrRead r = imageRead(image, allowed, text, records, capacity, secondImage, OcrReadForm::Text);
    r.option = singleBlock;
    return dispatchImage(CurrentReadEngineType(), r);
}

void OCR_Analyse::InitStatistics() {
    if (CurrentReadEngineType() == kOcrAbbyy && OcrEngine(kOcrAbbyy))
        OcrEngine(kOcrAbbyy)->ResetStatistics();
}
