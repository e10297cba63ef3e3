// The OCR front's engine type and language selection.
#include "ocr/OcrFrontState.h"

#include "QuindleOcr.h"

#include "Trace.h"

int g_nOcrType = 0;
int g_nOcrLang[2] = {kOcrLangEnglish, kOcrLangNone};
int g_nDocLanguage = kOcrLangEnglish;
bool g_bLogicalOrder = false;

int fnQuindle_GetOcrType() {
    return g_nOcrType;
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
