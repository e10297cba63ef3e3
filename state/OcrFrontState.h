// The OCR front's process-wide state: the engine type of each OCR language, the current and the last
// working engine type, the two current OCR languages, the document language, the OCR folder, the engine
// objects, and the flags and measures the readers and the text builders share.
#pragma once

#include "CString.h"

class OcrDriver;

// OCR language codes 0 to 31 (0 English, 26 Hebrew); 32 stands for no language.
constexpr int kOcrLangEnglish = 0;
constexpr int kOcrLangHebrew = 26;
constexpr int kOcrLangNone = 32;
constexpr int kOcrLanguages = 32;

// The engine type of each OCR language; all 0 at load.
extern int g_ocrLangEngine[kOcrLanguages];
// The engine type last given to either form of fnQuindle_InitOcr; 0 at load.
extern int g_nOcrType;
// The last non-zero type given to the all-languages form when it changed the type; 0 at load.
extern int g_nLastWorkingOcrType;
// The first OCR language decides the engine of a read; 0 and 32 at load. Every read changes them (see
// OCR_Analyse), so a host selects the language again before each field of another language.
extern int g_nOcrLang[2];
// The document language of fnQuindle_SelectDocLanguage (26 selects the Hebrew rotation bank); 0 at load.
extern int g_nDocLanguage;
// The folder last stored by fnQuindle_InitOcr; each driver keeps its own copy.
extern CString g_ocrFolder;
// Engine objects: [1] to [7] the driver of each type, [0] the in-process TOCR driver without type
// information, which the type-1 reads try first (nothing fills it). Null or owning one object; they live
// from their creation by fnQuindle_InitOcr until it replaces them or fnQuindle_CloseOcr runs, not until
// unload.
constexpr int kOcrTypelessTocrSlot = 0;
extern OcrDriver* g_ocrEngines[8];
// Milliseconds of OCR accumulated by the business-card area text builder (fnQuindle_GetOcrTime).
extern float g_fOcrTime;
// Set by fnQuindle_SetLogicalOrder: right-to-left texts are handed back in logical order; false at load.
extern bool g_bLogicalOrder;
// Set by fnQuindle_SetLocateCurrenciesSymbols: the text builders also allow the pound and euro signs to
// ABBYY; false at load.
extern bool g_bLocateCurrencies;

// The engine type of OCR language lang, 0 for a language outside 0 to 31.
int OcrLangEngineType(int lang);
// The engine type of the first OCR language: the engine of the next read.
int CurrentReadEngineType();
// The engine object of a type 0 (the typeless TOCR slot) to 7; null outside.
OcrDriver* OcrEngine(int slot);
