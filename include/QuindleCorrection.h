// Exported interface of the field-text correction.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "WinTypes.h"

class CImage;

// The linked-field pass over one area's reading, with the parameter list of the field-correction
// dispatcher: area index, field name, text, character set, glyph records, glyph count, field rectangle,
// operation mask, option word and the area's 16 extra bytes. Answers whether the pass changed the
// reading. Text, glyphs and count are the caller's reading and are kept as given.
QUINDLE_API bool fnQuindle_FixLinkedFields(int area, wchar_t* fieldName, CString& text,
                                           const wchar_t* enChars, OCR_RES* glyphs, int& count,
                                           RECT fieldRect, AOI_OperationMasks mask, unsigned short options,
                                           unsigned char* extra);

// How much of a text line its reading leaves uncovered, in characters: the spots of chain `chain` of
// contour-store buffer `buffer` (the contour store's spot list is refilled with them) are compared with
// the non-space glyphs; a spot that no glyph overlaps counts with its whole extent, one covered over less
// than three quarters of its extent with the part left over. The sum is divided by the chain's average
// character width (its width over its character count, rounded). 0 for a chain without spots, a width
// below 1, or a buffer or chain outside the store.
QUINDLE_API float fnQuindle_fNeedReDoOcr(OCR_RES* glyphs, int count, int buffer, int chain);

// The correction of one field's reading right after the OCR front read it (area index, field name, text,
// character set, glyph records with room for 512, count, field rectangle, the area's operation mask,
// option word and 16 extra bytes). In order: under ABBYY or Tesseract the area's stored mask is taken and
// a requested re-reading runs (an Israeli "Nationality" left empty becomes eight asterisks instead); the
// two-dot marks over two glyphs are split; with a non-zero option word the generic fixes run (the
// machine-readable-line fixes for "InfoLine1" and "InfoLine2"); option bit 0x4000 reads the field again
// from its colour image with the medical reader; the country rows of the engine, group and state run; the
// final reading is recorded as the field's pending linked field. A re-reading keeps the reading the field
// had when its OCR call fails, and leaves the stacked-copies count at 1 and the template-process flag set,
// also when the call throws; without one the flag is left as it is. About 2 us for a 24-character field
// without OCR (FieldCorrectionBench).
QUINDLE_API void fnQuindle_FixFldText_AddDiacritics(int area, wchar_t* fieldName, CString& text,
                                                    const wchar_t* enChars, OCR_RES* glyphs, int& count,
                                                    RECT fieldRect, AOI_OperationMasks mask,
                                                    unsigned short options, unsigned char* extra);

// ---- Israeli fields

// The Israeli field fixer on one field read (area index, field image, field name, character set, text,
// glyph records with room for 512, count, operation mask; index, image, character set and mask are not
// used). The text is rebuilt from the glyph codes and ends in a carriage return. "Nationality",
// "Restrictions"/"Restriction", "PlaceOfBirth", "Sex" and "IssuedPlace" take the nearest entry of their
// Hebrew list; "Address"/"Address2" are rebuilt from the city and street list "libdr5.lib" (copied from
// the registered "CityStreetsFname"); "ID_Number"/"IdNum"/"IDnum" are cleaned, checked and looked up in
// "libdr6.lib" (built from the registered "IDDBName"); names and dates are kept for the linked-field pass.
// False when the text was replaced by a list entry, an address or the starred nationality. About 140 us
// for an address against 1,000 cities of 50 streets, 160 us for a misread ID number with its 27 valid
// candidates looked up in 10,000 records (IsraeliFixerBench).
QUINDLE_API bool fnQuindle_FixIsrael_Results(int fld, CImage& image, const wchar_t* fldName,
                                             const wchar_t* enChars, CString& text, OCR_RES* res, int& n,
                                             AOI_OperationMasks mask);
// Aligns b with a (b first) and gives the characters paired, b's left over and a's left over.
QUINDLE_API void DoCompareCStrings1(CString& a, CString& b, int& hits, int& misses, int& extras);

// Sets the current document group (when group is 0 or more) and state index (when state is 0 or more)
// that the field correction dispatches by; a negative argument leaves its value as it is.
QUINDLE_API void fnQuindle_SetGroupNo_stateNum(int group, int state);

// ---- Generic text fixes
//
// Each works on a field's text and its glyph records (one per character, text character i and record i
// describing the same glyph) with the count by reference and maxRes, the records the array holds; a fix
// that inserts, removes or changes a character does the same to its record. A fix whose option or mask
// bit is missing, whose gap byte is 0 or whose field is too short leaves the field as it is, and so does
// a count that differs from the text's length where a fix would insert or remove.

// Space adjustment. Option bit 0x1: gap g = extra[0], two digits are kept together (a space between two
// digits goes when their boxes are less than 2g apart, none is inserted between digits); otherwise option
// bit 0x8000: g = extra[15], digits are treated like letters. The spaces between two glyphs less than g
// apart are removed; a space is inserted between two glyphs g or more apart while the count is below
// maxRes - 1 (the new record spans the gap, with the top, bottom and confidence of the glyph after it).
QUINDLE_API void fnQuindle_AdjustSpace_Results(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                               unsigned short options, unsigned char* extra);
// With option bit 0x800 and gap g = extra[11] not 0: a Latin field is cut after the last glyph before
// its first gap wider than g; a field holding a Hebrew letter keeps what follows its last gap wider than g
// (glyphs one pixel wide or less are not looked at).
QUINDLE_API void fnQuindle_RemoveCharsAfterSpace(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                                 unsigned short options, unsigned char* extra);
// A final nun (U+05DF) or final mem (U+05DD) after a character other than a space or '-' becomes vav
// (U+05D5) or samekh (U+05E1); one at the start of the field or of a word stays.
QUINDLE_API void fnQuindle_FixHebChars(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                       unsigned short options, unsigned char* extra);
// With mask bit 0x400: 'Z', 'J', '1' and '3' re-decided as '1', 'J', 'Z' or '3' by their shape, '1' and
// '7' by the slope of their right edge, on the field image (8-bit grey, ink dark).
QUINDLE_API void fnQuindle_FixTocrChars(CString& text, OCR_RES* glyphs, int& count, int maxRes, CImage& image,
                                        AOI_OperationMasks* mask, unsigned short options,
                                        unsigned char* extra);
// With mask bit 0x400: each 'O' becomes '0' unless it stands at 1 .. length - 3 beside an upper-case
// Latin letter other than 'O' (positions taken in increasing order).
QUINDLE_API void fnQuindle_Fix_0_O_Problem(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                           CImage& image, AOI_OperationMasks* mask, unsigned short options,
                                           unsigned char* extra);
// Puts back the filler characters '<' that the reading of a machine-readable line dropped: an inked run
// of columns wider than a third of the character pitch that no glyph overlaps becomes a '<' after the
// nearest glyph to its left when that glyph is a '<'. Only for an 8-bit field image and a count other
// than 44; it stops when the count reaches 44.
QUINDLE_API void fnQuindle_Fix_Arrows_Problem(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                              CImage& image, AOI_OperationMasks* mask, unsigned short options,
                                              unsigned char* extra);
// The nationality code of a machine-readable second line (16 characters or more): the three characters
// at 8 .. 12 that best agree with the issuing-state code of fnQuindle_GetStateCodeP are found; with two of
// three agreeing, a '5' for 'S', '1' for 'I', '0' for 'O' or 'C' for '<' is repaired; with two or three,
// an 'O' just before or after the code becomes '0'.
QUINDLE_API void fnQuindle_FixStateCode(CString& text, OCR_RES* glyphs, int& count, int maxRes, CImage& image,
                                        AOI_OperationMasks* mask, unsigned short options,
                                        unsigned char* extra);
// With mask bit 0x400: a 'G' whose upper half is closed on the right is a 'Q'.
QUINDLE_API void fnQuindle_Fix_G_Q_Problem(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                           CImage& image, AOI_OperationMasks* mask, unsigned short options,
                                           unsigned char* extra);

// ---- Field re-reading

// Whitens the columns of a two-level field image (ink 0) that hold only a rule along the top or bottom
// of the text, and, when any changed, writes the image over "<results folder><fieldName>.bmp" and reads
// it again into text, glyphs and count (512 records at most). A read that fails (negative code) keeps the
// reading the field had. Without a top or bottom edge, or without a changed column, nothing is written
// or read.
QUINDLE_API void fnQuindle_SplitTopBot(CImage& image, wchar_t* fieldName, const wchar_t* enChars,
                                       CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask);
// Writes the image to "<results folder><fieldName>_ReDoFld.bmp" and reads it into text, glyphs and count
// (512 records at most); a failed read keeps the reading given.
QUINDLE_API void ReDo_Ocr_For_GliphPart(CImage& image, wchar_t* fieldName, const wchar_t* enChars,
                                        CString& text, OCR_RES* glyphs, int& count);

// ---- Philippine fixers

// The number of a Philippine driving licence (a letter, two digits, a dash, two digits, a dash and six
// digits) repaired on a grid of 13 equal cells over the ink of the field image (8-bit grey): dashes read
// joined to a digit are cut free in the image (columns painted white) and the field is read again through
// ReDo_Ocr_For_GliphPart and merged by overlap; a dash and a one in one cell become a four; each place
// gets its letter or digit rules. fieldName and enChars go to the re-read; the mask is not read. A field
// without glyphs is left as it is, image included. glyphs holds 512 records.
QUINDLE_API void fnQuindle_Fix_DL_Philippines_Results(CImage& fieldImage, wchar_t* fieldName,
                                                      const wchar_t* enChars, CString& text, OCR_RES* glyphs,
                                                      int& count, AOI_OperationMasks mask);
// The other Philippine fields: letters and punctuation by shape (mask bit 0x400), digits by shape and from
// ink left without a glyph (0x800; 0x2000 turns a gapped 'R' into U+00D1), splits of glyphs read for two
// letters, dashes dropped from the dates "Expires" and "Birthdate" (a narrow '-' becomes '.' elsewhere),
// and specks too small for a character removed. Reads the field image only; glyphs holds 512 records.
QUINDLE_API void fnQuindle_FixPhilippines_Results(CImage& fieldImage, wchar_t* fieldName,
                                                  const wchar_t* enChars, CString& text, OCR_RES* glyphs,
                                                  int& count, AOI_OperationMasks mask);

// ---- Western European and American field fixers
//
// Each corrects one field's reading in place: text character i and glyph record i (box in field-image
// pixels, inclusive) describe the same glyph, and every change, insertion and removal is made in both;
// records hold room for 512 glyphs. The field image is 8-bit grey with dark ink; an image of another
// depth leaves the image rules without effect. Field names are compared exactly. Mask bits: 0x400 letter
// shapes, 0x800 digit shapes, 0x2000 marks above searched, 0x4000 marks below searched.

// English fields: a 'U' with two or more empty inner columns becomes 'L' and 'I'; an 'O' or '0' with a
// heavy lower-right corner becomes 'Q' (not in "Issued"); an '8' beside a capital becomes 'B' (not in
// "License", "Address", "Address2"); a "License" '6' not crossed three times at its centre becomes 'A';
// with 0x400 (not in "Issued", "InfoLine1", "InfoLine2") 'A' to 'R', 'C' to 'E', 'O' or '0' to 'Q' and
// 'G' to 'C' by shape. An "Issued" field of 21 glyphs or more whose first glyph starts beyond a twelfth
// of the image width gets "4a " before it (three records of confidence 1.0 in the space left of it). The
// scale is not read.
QUINDLE_API void fnQuindle_FixEngland_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                              int& n, float scale, AOI_OperationMasks& mask);
// Belgian fields: with 0x2000 'd', 'b', 'h' to 'é', 'i' to 'ê' and 'e' to 'è' by the marks over them; then
// in "fName" and "Name" an 'L' after a letter becomes 'l', in "Address" and "StateZip" a '1' between
// small letters becomes 'l' (not at the first or last glyph).
QUINDLE_API void fnQuindle_FixBelgic_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                             int n, AOI_OperationMasks& mask);
// French "Address1", "Address2" and "IssuedPlace" without an image: a '0', '5' or '8' beside a Latin
// letter becomes 'O', 'S' or 'B', in passes repeated until one changes nothing.
QUINDLE_API void fnQuindle_FixFrance_Results(wchar_t* fldName, CString& text, OCR_RES* glyphs, int n);
// Italian "License" and "Birthdate": 'S' to '5' or '6' (0x400), '8' to '6' and '6' to '5' (0x800), 'O' to
// '0' and '7' to '1' (0x400), by shape. Other fields are left as they are; the country is not read.
QUINDLE_API void fnQuindle_FixItaly_OcrResults(int country, CImage& img, wchar_t* fldName, CString& text,
                                               OCR_RES* glyphs, int& n, AOI_OperationMasks mask);
// Swedish and Finnish fields, with 0x2000: 'A', 'R' or 'Ä' with a ring over it to 'Å', a wide 'i' with a
// gap under its top to 'ä'.
QUINDLE_API void fnQuindle_FixSweden_OcrResults(CImage& img, CString& text, OCR_RES* glyphs, int n,
                                                AOI_OperationMasks& mask);
// Albanian fields, with 0x2000 or 0x4000: an unread C left of the first glyph is inserted (a space record,
// 'Ç' when a cedilla hangs under it), a 'C' with a cedilla becomes 'Ç' (a ',' read for the cedilla after it
// is removed), 'g' becomes 'ç' and 'd' 'ë' by shape.
QUINDLE_API void fnQuindle_FixAlbania_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                              int& n, AOI_OperationMasks& mask);
// Latvian passports, with 0x2000 or 0x4000: an 'E' with ink in the 10 rows above, apart from it, becomes
// 'Ē'.
QUINDLE_API void fnQuindle_FixLatvia_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                             AOI_OperationMasks& mask, int& n);

// Mexican fields: per glyph, the digit rules (0x800, fnQuindle_FixMexico_Digits), 'R' with a row gap to
// 'Ñ' (0x2000), and a '0' between capitals to 'O'. A digit appended after the last glyph is visited too.
QUINDLE_API void fnQuindle_FixMexico_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                             CString& text, OCR_RES* glyphs, int& count,
                                             AOI_OperationMasks mask);
// The digit rules of the Mexican fixer on the glyph at place (with 0x800 only): '9', '1' (ink left of a
// leading '1' inserts a digit), a space (its digit and box from the ink up to the next glyph), the last
// glyph (a digit from the ink right of it is appended), '8', '0' and '5'. The first rule that changes the
// glyph ends the call.
QUINDLE_API void fnQuindle_FixMexico_Digits(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                            CString& text, OCR_RES* glyphs, int& count,
                                            AOI_OperationMasks mask, int place);
// Puerto Rican fields: a 'U' with a column gap of 3 or more becomes 'L' (right at the end of its first
// inked run) and an 'I' that starts 3 columns further. Field name and mask are not read.
QUINDLE_API void fnQuindle_FixPuertoRico_Results(CImage& fieldImage, wchar_t* fieldName,
                                                 const wchar_t* charSet, CString& text, OCR_RES* glyphs,
                                                 int& count, AOI_OperationMasks mask);
// Dominican fields, with 0x400 or 0x800: an 'E' (0x400) or '4' (0x800) after a space that stands at most
// 80 % as tall as the field's tallest capital becomes '#' (one per field, none when there is one); an 'I'
// (0x400) leaning over 60 degrees becomes '/'.
QUINDLE_API void fnQuindle_FixDominican_Results(CImage& fieldImage, wchar_t* fieldName,
                                                const wchar_t* charSet, CString& text, OCR_RES* glyphs,
                                                int& count, AOI_OperationMasks mask);
