// Engine selection: the engine type of every OCR language or of one, the driver objects each type
// owns, the language selectors and the getters of the OCR front.
#include "state/OcrFrontState.h"

#include "QuindleOcr.h"
#include "ocr/OCR_Analyse.h"
#include "ocr/OcrDriver.h"

#include "Trace.h"

namespace {

void destroyEngine(int slot) {
    delete g_ocrEngines[slot];
    g_ocrEngines[slot] = nullptr;
}

// Makes the driver of type (1 to 7) for the folder into its slot, releasing an object the slot still
// held; true when the object exists and, for ABBYY, its engine loaded.
bool createEngine(int type, const CString& folder) {
    std::unique_ptr<OcrDriver> made = MakeOcrDriver(type, folder);
    destroyEngine(type);
    g_ocrEngines[type] = made.release();
    if (!g_ocrEngines[type])
        return false;
    return type != kOcrAbbyy || g_ocrEngines[type]->EngineLoaded();
}

bool isDriverType(int type) {
    return type >= 1 && type <= kOcrMaxType;
}

} // namespace

bool fnQuindle_InitOcr(int type, CString folder) {
    Trace(L">>>>fnQuindle_InitOcr: Type:%2d - Folder:%s\n", type, folder.GetString());
    for (int& entry : g_ocrLangEngine)
        entry = type;
    if (type == g_nOcrType)
        return true;
    if (type != 0)
        g_nLastWorkingOcrType = type;
    // The typeless TOCR slot has no type of its own, so it never matches.
    destroyEngine(kOcrTypelessTocrSlot);
    for (int t = 1; t <= kOcrMaxType; ++t)
        if (t != type)
            destroyEngine(t);
    g_ocrFolder = folder;
    g_nOcrType = type;
    return isDriverType(type) && createEngine(type, folder);
}

bool fnQuindle_InitOcr(int type, CString folder, int lang) {
    Trace(L">>>>fnQuindle_InitOcr: Type:%2d - Folder:%s - Lang:%2d\n", type, folder.GetString(), lang);
    if (type == 0 || static_cast<unsigned>(lang) >= static_cast<unsigned>(kOcrLanguages))
        return false;
    g_ocrLangEngine[lang] = type;
    g_ocrFolder = folder;
    g_nOcrType = type;
    if (!isDriverType(type))
        return false;
    if (g_ocrEngines[type])
        return true;
    return createEngine(type, folder);
}

bool fnQuindle_CloseOcr() {
    Trace(">>>>fnQuindle_CloseOcr\n");
    return fnQuindle_InitOcr(0, CString(L""));
}

int fnQuindle_GetOcrType() {
    return g_nOcrType;
}

int fnQuindle_GetLastWorkingOcrType() {
    return g_nLastWorkingOcrType;
}

int fnQuindle_GetLangOcrType(int lang) {
    return OcrLangEngineType(lang);
}

void fnQuindle_SelectOcrLanguage(int lang) {
    Trace(">>>>fnQuindle_SelectOcrLanguage:  Lang:%2d\n", lang);
    g_nOcrLang[0] = lang;
}

void fnQuindle_SelectOcrLanguage(int lang, int index) {
    Trace(">>>>fnQuindle_SelectOcrLanguage: Lang:%2d - Index:%2d\n", lang, index);
    if (index == 0 || index == 1)
        g_nOcrLang[index] = lang;
}

void fnQuindle_SelectDocLanguage(int lang) {
    Trace(">>>>fnQuindle_SelectDocLanguage: Lang:%2d\n", lang);
    g_nDocLanguage = lang;
}

void fnQuindle_GetOcr_RotAndSkewAngs(int& rotation, float& skew) {
    rotation = 0;
    skew = 0.0f;
    int r = 0;
    float s = 0.0f;
    if (g_nOcrType == kOcrAbbyy && g_ocrEngines[kOcrAbbyy] && g_ocrEngines[kOcrAbbyy]->PageRotation(r, s)) {
        rotation = r;
        skew = s;
    }
}

void fnQuindle_SetLocateCurrenciesSymbols(bool on) {
    g_bLocateCurrencies = on;
}

float fnQuindle_GetOcrTime() {
    return g_fOcrTime;
}

void fnQuindle_InitOcrStatistics() {
    OCR_Analyse().InitStatistics();
}
