// The OCR front's process-wide state. Plain data, constant-initialised: engine objects are raw pointers
// because they outlive nothing but their own selection (unload does not destroy them).
#include "state/OcrFrontState.h"

#include "ocr/OcrDriver.h"

int g_ocrLangEngine[kOcrLanguages] = {};
int g_nOcrType = 0;
int g_nLastWorkingOcrType = 0;
int g_nOcrLang[2] = {kOcrLangEnglish, kOcrLangNone};
int g_nDocLanguage = kOcrLangEnglish;
CString g_ocrFolder;
OcrDriver* g_ocrEngines[8] = {};
float g_fOcrTime = 0.0f;
bool g_bLogicalOrder = false;
bool g_bLocateCurrencies = false;

int OcrLangEngineType(int lang) {
    return static_cast<unsigned>(lang) < static_cast<unsigned>(kOcrLanguages) ? g_ocrLangEngine[lang] : 0;
}

int CurrentReadEngineType() {
    return OcrLangEngineType(g_nOcrLang[0]);
}

OcrDriver* OcrEngine(int slot) {
    return slot >= 0 && slot <= kOcrMaxType ? g_ocrEngines[slot] : nullptr;
}
