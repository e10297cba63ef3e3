// The OCR front's selection state as the settings and the field readers see it: the engine type, the two
// current OCR languages, the document language and the logical-order flag. The engines themselves and
// their selection come with the OCR front.
#pragma once

// OCR language codes 0 to 31 (0 English, 26 Hebrew); 32 stands for no language.
constexpr int kOcrLangEnglish = 0;
constexpr int kOcrLangHebrew = 26;
constexpr int kOcrLangNone = 32;

// The engine type last selected (0 none, 1 to 7 the engines); 0 at load.
extern int g_nOcrType;
// The first OCR language decides the engine of a read; 0 and 32 at load.
extern int g_nOcrLang[2];
// The document language of fnQuindle_SelectDocLanguage (26 selects the Hebrew rotation bank); 0 at load.
extern int g_nDocLanguage;
// Set by fnQuindle_SetLogicalOrder: right-to-left texts are handed back in logical order; false at load.
extern bool g_bLogicalOrder;
