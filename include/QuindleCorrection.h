// Exported interface of the field-text correction.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "WinTypes.h"

class CImage;

// ---- Linked-field hand-back

// Gives back the pending reading of a field once, with the parameter list of the field-correction
// dispatcher (area index, field name, text, character set, glyph records, glyph count, field rectangle,
// operation mask, option word and the area's 16 extra bytes; area, rectangle, option word and extra bytes
// are not used). The entry named fieldName (exact comparison) sets text and count, and for a count of 1 to
// 4999 its glyph records (glyphs needs room for them), and is dropped; without one, text, glyphs and
// count stay as given. On an Israeli document (group 3 or 5, state 6 to 25) the answer is that of the
// Israeli linked-field pass, which may complete the reading from the other fields (names, ID number,
// dates); otherwise false.
// The most glyph records a pending linked-field reading holds.
constexpr int kMaxLinkedFieldGlyphs = 5000;
QUINDLE_API bool fnQuindle_FixLinkedFields(int area, wchar_t* fieldName, CString& text,
                                           const wchar_t* enChars, OCR_RES* glyphs, int& count,
                                           RECT fieldRect, AOI_OperationMasks mask, unsigned short options,
                                           unsigned char* extra);
// Drops every pending reading and empties the Israeli linked-field store (ID matches, stored names and
// dates); a host calls it between documents.
QUINDLE_API void fnQuindle_ClearLinkedFields();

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
// without OCR (FieldCorrectionBench); a 16-glyph field under TOCR takes 1.2 us without a country row and
// 1.3 to 13 us with one, the Czech, Romanian and Philippine rows the slowest (CountryDispatchBench).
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

// ---- US state fixers
//
// Each works on one field read: the field image (8-bit grey, ink dark), the field name, the text and its
// glyph records (one per character; a change is made in both) and the count. A fixer whose field name or
// mask bit does not match leaves the field as it is. Records a fixer adds past the count given are copies
// of the last record given; glyphs holds 512 records.

// "Issued", "Birthdate" and "Expires": a '6' whose centre column ends its last stroke more than 4 pixels
// from the base line of the digits is a '4'.
QUINDLE_API void fnQuindle_FixUSA_Results(CImage& image, wchar_t* fieldName, CString& text, OCR_RES* glyphs,
                                          int count);
// 'U' and 'V' re-decided by the width of their bottom; '0' and '1' between capitals are O and I; in
// "Address" the words AUE and BLUD are AVE and BLVD, in "StateZip" SUNNYUALE is SUNNYVALE.
QUINDLE_API void fnQuindle_FixCalifornia_Results(CImage& image, wchar_t* fieldName, CString& text,
                                                 OCR_RES* glyphs, int count, AOI_OperationMasks mask);
// Dates lose the stray marks outside the two separator places; in "License" an 'S' or 'A' after the first
// place is '5' or '4'; elsewhere a '6' without the shape of a six is '5'; in "Address" an 'S' beside a
// digit (not before 'T') is '5'; an '8' open at the upper right is '6'.
QUINDLE_API void fnQuindle_FixFlorida_Results(CImage& image, wchar_t* fieldName, const wchar_t* charSet,
                                              CString& text, OCR_RES* glyphs, int& count,
                                              AOI_OperationMasks mask);
// '0', '1', '8' between capitals are O, I, B; "Restrictions" and "Endorsment" holding half of NONE become
// NONE (count 4); otherwise mask bit 0x8000 repairs a month/day/year date, and "Address" gets its street
// line repaired (with mask bit 0x20000 an over-wide glyph is cut and the field read again).
QUINDLE_API void fnQuindle_FixIndiana_Results(CImage& image, wchar_t* fieldName, const wchar_t* charSet,
                                              CString& text, OCR_RES* glyphs, int& count,
                                              AOI_OperationMasks mask);
// With mask bit 0x400 only: a '6' whose centre columns cross fewer than 3 strokes ending above the bottom
// is '4', a '9' with two strokes or a wide one low in its box is '8', a space first in the field over
// the ink of a G is 'G'.
QUINDLE_API void fnQuindle_FixNebraska_Results(CImage& image, wchar_t* fieldName, const wchar_t* charSet,
                                               CString& text, OCR_RES* glyphs, int& count,
                                               AOI_OperationMasks mask);
// The Australian state's fields: an 'r' and 'n' read for a touching 'm' (no gap of 3 columns right after
// the 'r') become one 'm'.
QUINDLE_API void fnQuindle_FixCT_Results(CImage& image, wchar_t* fieldName, CString& text, OCR_RES* glyphs,
                                         int& count, AOI_OperationMasks mask);

// ---- Malaysian, Singaporean, Indonesian, Maldivian, Chinese, Qatari and Moroccan fixers
//
// Each corrects one field's reading on its field image (8-bit grey, ink dark; other depths read as
// blank paper): text and glyph records (room for 512) are kept in step, every insertion or removal made
// in both. Mask bit 0x400 selects the letter and punctuation rules, 0x800 the digit rules, where a fixer
// reads the mask. Field names are compared exactly. A field without glyphs is left as it is.

// Malaysian fields: '.' becomes ',' short of the last four places when the set holds ','; two wide
// dashes at most 3 columns apart join and a dash narrower than 5 columns goes; a '1' beside a letter may
// be an 'I' and an 'O' with a tail a 'Q' (0x400). A '7' with a tall right stem is a '1', and 6, 8 and 5
// are re-decided by slanted walks and the top bar (0x800). The field name is not read; the 1-or-I test
// paints thick strokes left of a tested '1' with 253.
QUINDLE_API void fnQuindle_FixMalaysia_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                               CString& text, OCR_RES* glyphs, int& count,
                                               AOI_OperationMasks mask);
// Singaporean fields: a wide space holding a bar becomes '-', '0'/'O' with a straight stem 'D' and a
// waisted 'D' 'B', an 'I' and a space holding two tall bars one '#', a short dash joins the dash after
// it, 'O' beside digits '0', a '1' beside a letter may be an 'I' (0x400); 7, 6 and 8 as for Malaysia
// (0x800). Whatever the mask, spaces directly before or after a '-' are removed. The field name and the
// set are not read.
QUINDLE_API void fnQuindle_FixSingapore_Results(CImage& fieldImage, wchar_t* fieldName,
                                                const wchar_t* charSet, CString& text, OCR_RES* glyphs,
                                                int& count, AOI_OperationMasks mask);
// Indonesian fields by name: "License" (or any field with mask bits 0x400, 0x800 and 0x100000 together)
// gets the licence digit rules, including digits read from ink left of a leading '1', in a space or right
// of the last glyph; "POB_DOB" L/I, O/0, S/5 and X/K; "Religion" and "Name" a parted 'U' split into "LI";
// "City" a 'Q' wider than high read as "CI" (the inserted 'I' has the C's right as its right and one
// column more as its left); "Address" and "Address2" the joins "11"/"TJ" to 'U', "UC" to "LK", "U1" to
// "LA", the split of a parted 'U', S/5 before '/', X/K, and a '1' between letters to 'I' or 'L'.
QUINDLE_API void fnQuindle_FixIndonesia_Results(CImage& fieldImage, wchar_t* fieldName,
                                                const wchar_t* charSet, CString& text, OCR_RES* glyphs,
                                                int& count, AOI_OperationMasks mask);
// Maldivian fields (note the parameter order; no mask, the field name is not read): "ri" and "rn" without
// a column gap become 'n' and 'm'; i, l, t and I are decided by their top against the mean top of the
// letters and by a row gap (an i's dot); a capital after a small letter is lowered when the set holds
// the small letter.
QUINDLE_API void fnQuindle_FixMaldives_Results(CImage& fieldImage, wchar_t* fieldName, CString& text,
                                               OCR_RES* glyphs, int& count, const wchar_t* charSet);
// Chinese fields: a 't' whose densest row lies in its lowest quarter (a foot, not a crossbar) is an 'l'.
// Field name and set are not read; the caller runs it only under mask bit 0x400.
QUINDLE_API void fnQuindle_FixChina_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                            CString& text, OCR_RES* glyphs, int& count);
// Qatari fields: "Licence"/"License" (5/1 down the centre, a zero read as two glyphs joined, 3/8 from the
// rows of its second quarter, 1/4 by its densest row), "Expires" ("-3" joined to '4', an '8' after the
// dash at place 5 to '0', 1/4) and "ID_Number" (a '7' without a steep stroke is a '3'); other names are
// left as they are. Set and mask are not read.
QUINDLE_API void fnQuindle_FixQatar_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                            CString& text, OCR_RES* glyphs, int& count,
                                            AOI_OperationMasks mask);
// Moroccan fields: with mask bit 0x400 an '8' whose upper half is open on the left is a '6'. Field name
// and set are not read.
QUINDLE_API void fnQuindle_FixMorocco_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                              CString& text, OCR_RES* glyphs, int& count,
                                              AOI_OperationMasks mask);

// ---- Turkish status fields and Thai fields

// "MeritalStatus" of a Turkish or Cypriot card becomes the nearer of "EVLI" and "BEKAR" (more characters
// paired once spaces and commas are left out; a tie changes nothing): the text, the count (4 or 5) and
// the record codes, the 'I' of "EVLI" recorded as U+0130. Records beyond the ones given copy the last
// given record's box and confidence. Image, character set and mask are not read.
QUINDLE_API void fnQuindle_FixTurkey_MeritalStatus(CImage& img, wchar_t* fldName, const wchar_t* enChars,
                                                   CString& text, OCR_RES* glyphs, int& n,
                                                   AOI_OperationMasks mask);
// "C" (the sex field) becomes "M" when the field's 24-bit colour image holds no more red than blue over
// all its pixels, "F" otherwise and for an image of any other depth; count 1, record 0 takes the letter
// (its box is kept, or copied as above when no record was given).
QUINDLE_API void fnQuindle_FixTurkey_SexStatus(CImage& img, wchar_t* fldName, const wchar_t* enChars,
                                               CString& text, OCR_RES* glyphs, int& n,
                                               AOI_OperationMasks mask);
// The Latin text of a Thai-issued document's field (field image 8-bit grey, colour image 24-bit centred on
// it), with mask bit 0x400 only: letter case by glyph height among A, C, M, S, W (when the character set
// holds both cases), then "rn" to 'm', an open 'd' to "ri", i/l/t, "cl" to 'd', r to t, h to k and O to Q
// by the shape tests of CThaiFunctions. Glyphs holds 512 records; a count other than the text's length
// changes nothing. The field name is not read. About 21 us for a line of 24 letters 40 pixels high
// (ThaiFieldFixerBench).
QUINDLE_API void fnQuindle_FixThailand_Results(CImage& img, CImage& colour, wchar_t* fldName,
                                               const wchar_t* enChars, CString& text, OCR_RES* res, int& n,
                                               AOI_OperationMasks mask);

// ---- Czech, Slovak and Slovenian field fixers
//
// Each corrects one field of its country's documents on the field image (8-bit grey, ink dark; another
// depth only disables the image tests), by field name (compared exactly). Text character i and glyph
// record i describe the same glyph; the fixers change both, insert and remove glyphs (the array holds 512
// records) and update n. Insertions and removals are skipped when the text's length differs from n. Mask
// bit 0x2000 (marks above the letters were searched) enables the rules that put a mark on a letter; the
// mask is never changed. Nothing happens for a null glyph array, or for n < 1 but in the Slovenian "Sex"
// field. About 15 us (Czech, both fixers), 8 us (Slovak) and 15 us (Slovenian) for a field of 16 glyphs
// with marks (CaronFixersBench).

// Czech, before the Czech mark-to-letter pass: a 'U' inside the field whose right part stands more than 5
// empty columns off and reaches the bottom becomes "LI". Field name and mask are not read.
QUINDLE_API void fnQuindle_FixCzech_Results1(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                             AOI_OperationMasks& mask, int& n);
// Czech, after the mark-to-letter pass: the end of "Name" (d, M, S, and '2' kept as 'Z' in the text and
// U+017D in the record), the authority fields, then one pass over every glyph (splits and joins, digits
// in words, the carons and acutes found on the image, "Status" lowered). "InfoLine1" to "InfoLine3" are
// left as they are.
QUINDLE_API void fnQuindle_FixCzech_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                            AOI_OperationMasks& mask, int& n);
// Slovak, after the Slovak mark-to-letter pass: ť (its caron read as a following ',' is removed), č, š,
// ľ, Ľ, á, Š and ě from the glyph shapes, 'y' made 'v' on the base line and a joined "ci" made 'á'.
// "InfoLine1" to "InfoLine3" are left as they are.
QUINDLE_API void fnQuindle_FixSlovakia_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                               int& n, AOI_OperationMasks& mask);
// Slovenian, before the Slovenian mark-to-letter pass (country is not read): "Sex" takes Ž (an empty
// field whose image holds a letter with a mark above becomes that letter, confidence 0.5); "InfoLine1"
// repairs a 0 read as D after two '<' and stops at the first '1' between a letter and '<'; every other
// field gets its Č, Š and Ž back from gaps, spaces and other letters, split and joined pairs, digits in
// words, a left part more than 100 pixels off cut from names and addresses, and "Address1" with fewer
// than three letters emptied (n = 0).
QUINDLE_API void fnQuindle_FixSlovenia_Results(int country, CImage& img, wchar_t* fldName, CString& text,
                                               OCR_RES* glyphs, AOI_OperationMasks& mask, int& n);
// The row centres of the ink (mean column of each row's dark pixels over rows top - 1 to bottom + 1 and
// columns left - 1 to right + 1; pixels outside the image are light) vary by less than limit: an upright,
// symmetric ring such as 'O'. False for an empty box or an image that is not 8-bit.
QUINDLE_API bool CheckForO(CImage& img, OCR_RES glyph, float limit);
// The hole of a ring is less than twice as high as wide (widest gap between two runs of a row, walked
// from column left - 1, against the tallest gap between two runs of a column, walked from row top - 1):
// a letter O rather than a digit 0. False when no row shows a hole.
QUINDLE_API bool bCheck0_Is_O(CImage& img, OCR_RES glyph);

// ---- Croatian, Bosnian, German, Swiss, Austrian and Hungarian field fixers
//
// Each takes the field image (8-bit grey, ink dark), the field name (compared exactly), the text and
// its glyph records (room for 512) with the count, and changes text, records and count together; a
// field whose name or mask bit does not match is left as it is. Mask bit 0x2000 (marks above the glyphs
// searched) enables the rules that put back marked letters.

// Croatian cards (also Montenegrin, Serbian and Latvian ones of the national-ID group). "InfoLine1":
// '1' at 0 and '0' at 1 become 'I' and 'O' (more than 5 glyphs), 'O' from place 4 on '0'. "Name": a
// final 'd' or 'b' becomes 'C' in the text and U+0106 in its record, a '2' 'Z' in the text and U+017D in
// its record. Other fields change only on the older layout (a last template named with "_OLD_").
QUINDLE_API void fnQuindle_FixCroatia_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                              int& n, AOI_OperationMasks& mask);
// Bosnian documents: C with a mark, Ž and a leading Š from the field image (mask bit 0x2000), and "LI"
// read as one 'U' split again. "InfoLine1" is left as it is.
QUINDLE_API void fnQuindle_FixBosnia_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                             int& n, AOI_OperationMasks& mask);
// German documents: ß from 'S', 'G' and 'B', the umlauts of o and U, "PlaceOfBirth" letters, short 'l'
// as 'i' and the case of "fName". "InfoLine1" and "InfoLine2" are left as they are; scale is not read.
QUINDLE_API void fnQuindle_FixGermany_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                              int& n, float scale, AOI_OperationMasks& mask);
// Swiss documents, every field: é and è from 'd', 'h', 'b' and 'e', "ri" read as 'n', and 't' or 'l'
// (mask bit 0x400).
QUINDLE_API void fnQuindle_FixSwiss_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                            int& n, AOI_OperationMasks mask);
// Austrian documents: ß from 'S' after the first place; "InfoLine1" and "InfoLine2" are left as they
// are; scale is not read.
QUINDLE_API void fnQuindle_FixAustria_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                              int& n, float scale, AOI_OperationMasks& mask);
// Hungarian documents, "PlaceOfBirth" only: "IJ" of one U joined, '3' between letters 'J'.
QUINDLE_API void fnQuindle_FixHungary_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                              int& n, float scale);
// 't' or 'l' for a glyph read as 't': 't' when its row profile has a maximum (the cross bar) away from
// both ends of the glyph.
QUINDLE_API wchar_t ChooseTOrL(CImage& img, OCR_RES* glyph);

// ---- Portuguese letter fixer

// The Portuguese (and Angolan) letter fixer, run after the Portuguese mark-to-letter pass on one field
// read (area index, field image, field name, character set, text, glyph records with room for 512,
// count, operation mask). One walk over the glyphs repairs on the field image accented and cedilla
// letters read as plain ones, a missed leading É, letter pairs read as one glyph and the digits and
// letters confused in dates, addresses and names; text, records and count change together. The marks
// flags come from the area's record in the table of areas (0x2000 above, 0x4000 below); the mask
// argument is not read. A field whose text is shorter than its count is left as it is.
QUINDLE_API void fnQuindle_FixPortugal_OcrResults(int fld, CImage& img, wchar_t* fldName,
                                                  const wchar_t* enChars, CString& text, OCR_RES* glyphs,
                                                  int& n, AOI_OperationMasks mask);

// ---- French field fixer on the field image

// The French field fixer, run after the French mark-to-letter pass on one field read (field image, field
// name, text, glyph records, count; the float is not read). It puts back É, é, Ç and ç where the engine
// read a space or a plain letter (a Q or g open at the lower right keeps C or c in the text and takes the
// cedilla letter in its record only), makes an E far taller than wide an I, and mends digits and letters
// in "PlaceOfBirth", "Address1", "Address2" and "IssuedPlace" (the department number in brackets after a
// place name); an L followed by a J is merged into U. A field whose text is shorter than its count is left
// as it is.
QUINDLE_API void fnQuindle_FixFrance_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                             int& n, float unused);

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

// ---- Dutch and Nordic letter fixers
//
// Each runs on one field after its country's mark-to-letter pass, on the field image (8-bit grey, ink
// dark; pixels outside it read as paper, and an image of another depth or without pixels leaves the
// field as it is). Text character i and glyph record i describe the same glyph and receive the same
// code; a count other than the text's length changes nothing.

// Dutch fields: an 'n' parted by a column gap becomes "ri" and an "rn" without one 'm'; with mask bit
// 0x2000 (marks above) an 'O' or 'o' parted in two becomes "ij" (the j not examined again), a round 'O'
// Ü or Ö, and i, a, H, l, d are re-decided as j/é, ö, "il", i, "rl"/ć; with bit 0x4000 (marks below) y,
// s, S, g become ş, v, Ş, ç and a dropped leading Ş is inserted before the first glyph; in "LastName" an
// 'l' starting a word before a small letter is 'J'; a capital after a small letter is lowered. Splits
// and the insertion need room in glyphs (512 records); fld and enChars are not read.
QUINDLE_API void fnQuindle_FixHolland_OcrResults(int fld, CImage& img, wchar_t* fldName,
                                                 const wchar_t* enChars, CString& text, OCR_RES* glyphs,
                                                 int& n, AOI_OperationMasks mask);
// Danish (state 10) and Norwegian (state 34) fields, with mask bit 0x2000 only: a Danish K without a
// straight left stem is Æ; an I or A touching the E after it is one Æ, the later glyphs moving one place
// left and a space filling the last place (n never changes); a wide A between letters is Æ; an A or R
// with a ring read into it Å or å; a G, O or U crossed by a slash Ø. x0, y0 and scale are not read.
QUINDLE_API void fnQuindle_FixNorway_Results(CImage& img, int x0, int y0, CString& text, OCR_RES* glyphs,
                                             int n, AOI_OperationMasks& mask, float scale, int state);
// Icelandic fields, with mask bit 0x2000 only: an 'I' or 'i' rising more than 3 rows above an 'h' or 'l'
// of the field, without a row gap in its box (an acute merged with the stem), is Í. fld and fldName are
// not read.
QUINDLE_API void fnQuindle_FixIsland_OcrResults(int fld, CImage& img, wchar_t* fldName, CString& text,
                                                OCR_RES* glyphs, int& n, AOI_OperationMasks mask);

// ---- Spanish and Polish letter fixers
//
// Each runs on one field after its country's mark-to-letter pass and changes letters in place (text and
// record alike; the count never changes), on the field image as the Dutch and Nordic fixers above.

// Spanish fields: with mask bit 0x2000 an 'A' with an E's left stem is É and one under a separate mark,
// over an O's body, Ó; a 'G' closed on the right is 'Q' with bit 0x400; in a field whose name begins with
// "Add" a '6' between capitals is Ó (bit 0x2000). fld and enChars are not read.
QUINDLE_API void fnQuindle_FixSpain_OcrResults(int fld, CImage& img, wchar_t* fldName, const wchar_t* enChars,
                                               CString& text, OCR_RES* glyphs, int& n,
                                               AOI_OperationMasks mask);
// Polish fields: outside fields whose name begins with "InfoLine", an 'O' rising more than 5 rows above
// a capital beside it is Ó and an 'L' or 'C' crossed by a stroke Ł (an arched C stays); in every field a
// 'Z' under a separate dot is Ż (bit 0x2000). enChars is not read.
QUINDLE_API void fnQuindle_FixPoland_OcrResults(CImage& img, wchar_t* fldName, const wchar_t* enChars,
                                                CString& text, OCR_RES* glyphs, int& n,
                                                AOI_OperationMasks mask);

// ---- Turkish, Kosovar, Lithuanian and Romanian letter fixers
//
// Each runs on one field after its country's mark-to-letter pass, on the field image (8-bit grey, ink
// dark; another depth or an empty image changes nothing). Text character i and glyph record i describe
// the same glyph; pixels outside the image read as paper. Returns nothing, never fails.

// Turkey and Cyprus: an S, s, T or t (by the text character) taller than wide and at most 128 rows high
// with a blob under it (anything not pure white, at least 2 by 2 and no wider than half the letter,
// within 126 rows below) gets the cedilla letter Ş ş Ţ ţ; a t without a cross bar becomes l. Only the
// record codes change: the text keeps 'S', 's', 'T', 't'. Field name, character set and mask are not
// read.
QUINDLE_API void fnQuindle_FixTurkey_OcrResults(CImage& img, wchar_t* fldName, const wchar_t* enChars,
                                                CString& text, OCR_RES* glyphs, int n,
                                                AOI_OperationMasks mask);
// Kosovo, with mask bit 0x2000 only: an E (record code) with marks apart above it or two marks side by
// side over its top (from 15 rows above it to at most its first 6 rows) becomes Ë; a 'd' (text) without
// a full-height stem in its right part ë; an s rising more than 2 rows above the mean top of the small
// letters š. Text and records change, n does not. fld and fldName are not read.
QUINDLE_API void fnQuindle_FixKosovo_OcrResults(int fld, CImage& img, wchar_t* fldName, CString& text,
                                                OCR_RES* glyphs, int& n, AOI_OperationMasks mask);
// Lithuania: a U with a column gap of 3 becomes the letters L and I; an M with two column gaps becomes
// I, V, I (not in the field "Sex"). The new records start as copies of the split one (confidence, top and
// bottom included) and n grows; the array holds 512 records, and splits that do not fit, or a text whose
// length differs from n, are skipped. fld and mask are not read.
QUINDLE_API void fnQuindle_FixLithuania_OcrResults(int fld, CImage& img, wchar_t* fldName, CString& text,
                                                   OCR_RES* glyphs, int& n, AOI_OperationMasks mask);
// Romania and Moldova, after the Romanian mark-to-letter pass: one walk over the glyphs restores ă and â
// from the shape over a glyph (mask bit 0x2000), Ş ş Ţ ţ from ink below it or from glyphs read as y, p,
// g or f (bit 0x4000; a q is always ş), letters the engine dropped in a space or at either end, and the
// l/I/L, t/l, U/LI, K/il and n/ri confusions; in "POB", "Address", "Address1", "Address2" and "POI" also
// digits and letters (0/O, 1/i, 8/B, rr/nr, S/5, A/4, m/ni). Text and records change together, n grows
// with splits and shrinks with joins (the array holds 512 records). Nothing happens for a text whose
// length differs from n. The scale is not read; the mask is not changed.
QUINDLE_API void fnQuindle_FixRomania_OcrResults(CImage& img, CString& text, OCR_RES* glyphs, int& n,
                                                 AOI_OperationMasks& mask, float scale, wchar_t* fldName);
