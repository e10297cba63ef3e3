// Exported interface of the national letters: the mark-to-letter passes that put the national letters of
// a country back into a field's reading from the diacritic marks of the tag store.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "WinTypes.h"

// ---- Mark-to-letter passes
//
// Every pass walks the glyphs of one field from left to right, asks the tag store (marks found above and
// below the characters while the field was cut, in document coordinates) whether a mark of a given kind
// lies over or under each glyph, and replaces the base letter the engine returned by the national letter,
// in the glyph record's code and, in most passes, in the text. Common parameters:
//   fld        index of the field's area in the table of areas; its reference size (the area's reference
//              gradient) is handed to the acute and below questions that ask for it. An index outside
//              the table asks without a size limit.
//   fieldRect  the field rectangle in document coordinates; only its left and top (the field origin) are
//              read.
//   text       the field text, character i belonging to glyph i.
//   glyphs, n  the glyph records (boxes on the field image); only their codes are written. Glyph count,
//              order and boxes never change. A null array or n <= 0 leaves the field as it is; glyphs
//              past the end of the text have no letter and are left alone.
//   mask       the area's operation mask: 0x2000 the letters may carry marks above, 0x4000 marks below;
//              0x1000 (read at a scale) and 0x40000 (wide border) place the glyph boxes among the tags.
//   scale      the scale at which the field image was read (with mask bit 0x1000).
//   enChars    the field's allowed characters, where a pass uses them (null or empty: none allowed).
// A pass gated on "marks above" returns at once without bit 0x2000; one gated on "either" without both
// 0x2000 and 0x4000; the others test their bits rule by rule. About 2 us for a field of 20 glyphs under
// 40 tags (MarkPassBench).

// France: À Â È É Ê Ë Î Ï Ô and their small letters (Ï and ï in the glyph only). Gate: above.
QUINDLE_API void fnQuindle_AddFranceTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// Belgium: as France, but an i under a spanning mark becomes î only under a circumflex as well, and the
// E's acute is asked with the area's reference size. Gate: above.
QUINDLE_API void fnQuindle_AddBelgicTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// Italy: grave and acute vowels. Gate: above.
QUINDLE_API void fnQuindle_AddItalyTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                  int n, AOI_OperationMasks& mask, float scale);
// Spain: Ñ ñ É é Ó ó Á á Ú È è. Gate: above.
QUINDLE_API void fnQuindle_AddSpainTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                  int n, AOI_OperationMasks& mask, float scale);
// Sweden and Finland: Ä Å Ë É Ö Ü and their small letters, also from the heights of the capitals. No gate.
QUINDLE_API void fnQuindle_AddSwidenTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// Estonia: Š š Ž ž Õ õ Ä ä Ö ö Ü ü, in the glyph only. Gate: above.
QUINDLE_API void fnQuindle_AddEstoniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, float scale);
// Latvia: Č Š Ž Ā Ē Ī Ū with bit 0x2000, Ģ Ķ Ļ Ņ with bit 0x4000.
QUINDLE_API void fnQuindle_AddLatviaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// Lithuania: Č Š Ž Ė Ū with bit 0x2000, Ą Ę Į Ų with bit 0x4000.
QUINDLE_API void fnQuindle_AddLithuaniaTags_2_Results(int fld, RECT& fieldRect, CString& text,
                                                      OCR_RES* glyphs, int n, AOI_OperationMasks& mask,
                                                      float scale);
// Kosovo: Š š Ë ë Ć with bit 0x2000, Ç with bit 0x4000, in the glyph only.
QUINDLE_API void fnQuindle_AddKosovoTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// Turkey and Cyprus: Ğ ğ Ş ş Ç ç İ in the glyph only (a dotted T or t also becomes I in the text), Ö Ü ö ü
// in both. No gate.
QUINDLE_API void fnQuindle_AddTurkeyTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// A general European card: Ô Č Ú Ö ö Ä ä with bit 0x2000, Ç with bit 0x4000. Gate: either.
QUINDLE_API void fnQuindle_AddGeneralTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, float scale);
// The operator card: Č, else Ć from a mark at the top of a C. Gate: above.
QUINDLE_API void fnQuindle_AddT_Mobile_Tags_2_Results(int fld, RECT& fieldRect, CString& text,
                                                      OCR_RES* glyphs, int n, AOI_OperationMasks& mask,
                                                      float scale);
// Mexico: Ñ ñ from any mark over an N or n. Gate: above.
QUINDLE_API void fnQuindle_AddMexicoTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// The Philippines: as Mexico, the box of a capital N moved 3 pixels right first. Gate: above.
QUINDLE_API void fnQuindle_AddPhilippinesTags_2_Results(int fld, RECT& fieldRect, CString& text,
                                                        OCR_RES* glyphs, int n, AOI_OperationMasks& mask,
                                                        float scale);

// Albania: Ë ë from two dots, Ç ç from a mark below. Gate: either.
QUINDLE_API void fnQuindle_AddAlbaniaChars_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                     int n, CString enChars, AOI_OperationMasks& mask,
                                                     float scale);
// Norway and Denmark: Å å Ö ö; when enChars is one of the capital sets "0ABC...XYZ ", "&0ABC...XYZ " or
// "&0ABC...XYZ- ", every 0 of the field becomes Ø first. No gate.
QUINDLE_API void fnQuindle_AddNorwayChars_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, CString enChars, AOI_OperationMasks& mask,
                                                    float scale);

// Poland: Ą ą Ä ä Ę ę Ó ó Ö ö Ń ń Ś ś Š Ż ż Ź Ć ć, and Q for an O with a mark below. Gate: either
// (enChars is not used).
QUINDLE_API void fnQuindle_AddPolandTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, const wchar_t* enChars,
                                                   float scale);
// Portugal and Angola: short capitals lowered first (by enChars); l and 0 made I and O beside capitals;
// Á á Ã ã É é Ê ê Ú ú Ó ó Õ Í with bit 0x2000, Ç ç with bit 0x4000, and Q for an O with a mark below.
QUINDLE_API void fnQuindle_AddPortugalTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                     int n, AOI_OperationMasks& mask, const wchar_t* enChars,
                                                     float scale);
// Romania and Moldova: short capitals lowered first; a tall narrow L made l when enChars allows it;
// Ă ă Â â Î î in both, Ş ş Ţ ţ in the glyph only. No gate.
QUINDLE_API void fnQuindle_AddRomaniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, const wchar_t* enChars,
                                                    float scale);

// Hungary: Á á É é Ó ó Ú ú Ö. Gate: above (enChars is not used).
QUINDLE_API void fnQuindle_AddHungaryTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, float scale,
                                                    const wchar_t* enChars);
// Iceland: Á É Í Ó Ö Ú Ý and their small letters. Gate: above (enChars is not used).
QUINDLE_API void fnQuindle_AddIslandTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale,
                                                   const wchar_t* enChars);
// The Netherlands: capitals lowered within words first (by enChars); Ë Ö Ü ë ö ü in both and É é Č č in
// the glyph with bit 0x2000, Ş ş Ç ç in the glyph with bit 0x4000. Gate: either.
QUINDLE_API void fnQuindle_AddHollandTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, float scale,
                                                    const wchar_t* enChars);

// Switzerland: È è É é Ä Ö Ü ä ö ü. Gate: above (enChars and fldName are not used).
QUINDLE_API void fnQuindle_AddSwissTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                  int n, AOI_OperationMasks& mask, float scale,
                                                  const wchar_t* enChars, wchar_t* fldName);
// Austria: capitals lowered within words first (by enChars) unless fldName is "Autority1" or
// "Authority"; then Ä Ö Ü ä ö ü. Gate: above.
QUINDLE_API void fnQuindle_AddAustriaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, float scale,
                                                    const wchar_t* enChars, wchar_t* fldName);
// Germany: as Austria, a dot or ring also counting as two dots, and Ó for an O or o under an acute.
QUINDLE_API void fnQuindle_AddGETags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                               int n, AOI_OperationMasks& mask, float scale,
                                               const wchar_t* enChars, wchar_t* fldName);

// ---- The caron languages (Bosnian, Croatian with Montenegrin and Serbian, Czech, Slovenian, Slovak)
//
// These passes also probe the glyph's pixels on the field image of area fld (the image the glyph boxes
// refer to) where the tags cannot decide; without a usable 8-bit field image the probe rules are skipped.
// Gate: above, apart from the capital lowering (by enChars) that opens the Czech, Slovenian and Slovak
// passes.

// Bosnia: Č Ć Š Ž in the glyph (Ć also in the text), č ć š ž, and Đ from a crossbar probe.
QUINDLE_API void fnQuindle_AddBosniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
// Croatia, Montenegro and Serbia: Č Ć Š Ž Đ in the glyph only, from the tags and the probes.
QUINDLE_API void fnQuindle_AddCroatiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, float scale);
// Czech Republic: the carons, acutes and Ů in both; a 5 beside a capital may be Š, an l or i I.
QUINDLE_API void fnQuindle_AddCzechTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                  int n, CString enChars, AOI_OperationMasks& mask,
                                                  float scale);
// Slovenia: Č Š Ž Ć č š ž ć in both, Đ đ in the glyph only.
QUINDLE_API void fnQuindle_AddSloveniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                     int n, AOI_OperationMasks& mask, const wchar_t* enChars,
                                                     float scale);
// Slovakia: an L after a small letter made l in both; the carons and acutes in the glyph only.
QUINDLE_API void fnQuindle_AddSlovakiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                     int n, AOI_OperationMasks& mask, const wchar_t* enChars,
                                                     float scale);

// Kept for hosts that call them: both return at once and change nothing.
QUINDLE_API void fnQuindle_SetFranceNames(int fld, wchar_t* fldName, CString& text, OCR_RES* glyphs, int n);
QUINDLE_API void fnQuindle_AddFld_Diacritics(int fld, int group, int state, RECT fieldRect, CString& text,
                                             OCR_RES* glyphs, int n, CString enChars,
                                             AOI_OperationMasks mask);
