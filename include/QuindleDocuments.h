// Exported interface of the page-layout and other-document readers.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "QuindleIdentify.h"

struct OCR_RES;
class CImage;

// ---- Passports

// The issuing-state code of the last machine-readable zone read: three wide letters and a terminating 0
// (all zero until the first read, three spaces while a code is searched). The buffer lives as long as
// the library.
QUINDLE_API wchar_t* fnQuindle_GetStateCodeP();

struct STATES_LIST_ITEM;
// Prepares the passport templates that the region loader read: empties the table of areas of interest,
// builds the list of MRZ state names (once per passport load) and normalises the templates once per
// load. Always 0.
QUINDLE_API int fnQuindle_Init_PassPorts();
// Empties the table of areas of interest and normalises the MRZ-line templates once per load. Always 0.
QUINDLE_API int fnQuindle_Init_MRZlines();
// Forgets the MRZ state names, releases every list the template reader holds and leaves no passport list.
QUINDLE_API void fnQuindle_ResetPassportTemplates();
// The passport list and its count (null and 0 when none is loaded).
QUINDLE_API void fnQuindle_GetPassportTemplates(STATES_LIST_ITEM** list, int& count);
// The accent class of a passport text: the first of "BELGIUM", "ENGLAND", "FRANCE", "GERMANY", "NORWAY",
// "ROMANIA", "SPAIN", "SWISS" that the text holds with at least one character after it, else
// "NO_ACCENTS".
QUINDLE_API void fnQuindle_GetPassportState(CString& text, CString& out);
// The card kind of an MRZ-only read, guessed from the first eight characters of "InfoLine1" against the
// zone starts of the known cards and passports: the name of the last-template record becomes the kind,
// or "UNKNOWN_CARD". Nothing for another field or for the visa state; text and glyphs are not changed.
QUINDLE_API void fnQuindle_FixMRZ_Results(wchar_t* field, CString& text, OCR_RES* glyphs, int count);
// The MRZ-only locator: the machine-readable lines of a 24-bit page (another depth is left untouched) are
// found among the text chains of its three planes, fitted to the built-in template "MRZ_Template"
// (InfoLine1 to 3 and Picture) and cut with the page's other fields into the table of areas of interest
// ("InfoLine1.bmp" and so on in the results folder). No lines, or no fit: "MRZ Not Found" traced and the
// table left empty. states' first state becomes the matcher's list before the search. orient non-zero
// asks for the text orientation first: the default rotation bank votes between upright and upside down
// on the character spots of the planes, a page found upside down is turned back in place, and orient
// receives the quarter turns found (0 or 2); orient 0 reads the page as it stands. draw frames the
// template and the chains on the page.
// The passport template search on a 24-bit page (another depth is left untouched): the text chains of
// the three planes, the page straightened by their mean slope (from 0.25 degrees, ir and uv with it), the
// machine-readable lines read and the issuing state they name; that state's templates (the "NonMRZ"
// state 0 for a page without lines) fitted in colour, or, for two MRZ lines that no template fits or
// agrees with, the built-in MRZ template; the chosen template's fields cut into the table of areas of
// interest. Nothing found: "Template Not Found" traced, the table left empty. The reserved arguments are
// not used.
QUINDLE_API void DoLocateTemplate4Pasport(CImage& page, STATES_LIST_ITEM* states, int draw, int reserved,
                                          int reserved2, CImage* ir, CImage* uv);
// The same with the matcher's scales at 1.0, on a copy of the first state when the device properties ask
// for an in-memory copy, and the chosen template validated afterwards (unknown without a state).
QUINDLE_API void fnQuindle_LocateTemplate4Pasport(CImage& page, STATES_LIST_ITEM* states, int draw,
                                                  int reserved, int reserved2, CImage* ir, CImage* uv);
// The passport entries (document group 10): the page's passport template found and its fields cut into
// the table of areas of interest. _Mem takes an 8- or 24-bit image (dithered to 24 bits and set to 300 DPI
// in place) and answers the current state after the run (-1 when no template was found); the file form
// looks for "<name>_IR" and "<name>_UV" beside the file and answers 0. -9 when the passport list is
// missing or its first state has no template, -10 for another depth (the file form also for a negative
// state count), -1 when the file import throws, -2 for any exception after that (no log line).
QUINDLE_API int fnQuindle_PassPorts_Mem(CImage& img, int draw, int reserved, CImage* ir, CImage* uv);
QUINDLE_API int fnQuindle_PassPorts(wchar_t* path, int draw);
// The MRZ-only entries (document group 11, state g_LastPassportState): only the MRZ lines are cut (see
// fnQuindle_LocateMRZline); the image form first crops the page to the document by the frame detection,
// the file form does not. 0, or -9, -1, -2 as above.
QUINDLE_API int fnQuindle_FindMRZlines_Mem(CImage& img, int draw, int& orient);
QUINDLE_API int fnQuindle_FindMRZline(wchar_t* path, int draw, int& orient);
QUINDLE_API void fnQuindle_LocateMRZline(CImage& page, STATES_LIST_ITEM* states, int draw, int& orient,
                                         int reserved);

// Levels the glyphs of a wavy 8-bit text line (0 ink): the glyph boxes of the most common heights are
// moved up or down to their mean top and bottom, the others by the shift of their in-range neighbours;
// all else becomes 255. Other depths, and lines without a clear glyph height, are left unchanged. With
// debug, the height histogram is traced and every box framed in palette entry 254 (made orange).
QUINDLE_API void fnQuindle_CentarlizeNonLinearLines(CImage& img8, int debug);

// ---- One-band processing
// Sets the process-wide one-band switch (false at load; it stays as set until the next call). With it
// on, the receipt search reads a single grey band, and the vertical-line cleaning of the contour store
// cleans buffer 0 only. Does nothing else.
QUINDLE_API void fnQuindle_SetProcessOneBandOnly(bool on);

// ---- Vehicle documents

// Puts back the German umlauts of one field read by the multi-line text builder: each A, E, O or U (either
// case) of the text whose glyph has a dot mark of field `field` above it in the diacritic tag store
// becomes Ä (two dots only), Ë, Ö or Ü (lower case for a lower-case letter), in the text and in the
// glyph's code alike. Positions beyond the shorter of the text and the n glyphs are left.
QUINDLE_API void fnQuindle_Add_GE_DVLA_Tags_2_Results(int field, CString& text, OCR_RES* glyphs, int n);

// ---- Vehicle documents: UK and German field fixers

class OCR_SEG_RESULTS;
// The UK V5 fixer over the n field records the multi-line text builder filled: the printed labels
// ("C.1.2", "C.1.1", "C.1.3", or what the engine read of them) in front of "Address1" to "Address3" are
// removed with the spaces after them, and the text rebuilt from the glyphs. Other fields are left.
QUINDLE_API void fnQuindle_FixUKV5(int n, OCR_SEG_RESULTS* records);
// The German V5 fixer over n records; pitch is the page's box pitch in pixels (29 at 300 DPI): spaces
// narrower than four fifths of a box and "f3" narrower than a ß are joined, values printed one per box are
// kept to one glyph per box, digits beside lower-case letters become letters, and the fields "RegNo",
// "EnginePower", "Fld1_Ln2", "Address1".."Address3", "Key3", "ChassisNoCtrl", "CarHolder", "CarHolder2"
// and the four tyre sizes get the rules of their content. Texts are rebuilt from the glyph codes, codes
// above 255 kept as they are.
QUINDLE_API void fnQuindle_FixGermanV5(int n, OCR_SEG_RESULTS* records, int pitch);

// ---- Vehicle documents: areas of interest and joined fields

struct FIELD_INFO;
struct CHAIN_INFO;

// Appends one vehicle-document record to the table of areas of interest (nothing when it holds 2048):
// rect as both rectangles, kind, name (the glyph file's path) and the field's name and character set
// (null taken as empty), the operation mask from the field's flag words (0x200 F3 bit 6, 0x400 F2 bit 9,
// 0x800 F2 bit 10, 0x1000 F2 bit 7, 0x100000 F1 bit 15, no other bit), field index, plane, scale 1.0, a
// copy of image, the field's fourth flag word and 16 parameter bytes (0 and zeros for a null field).
// With a chain also its gradient, character height (average bottom less average top), line height, the
// line top and average bottom over the line offset (at least 0), left edge and ratio as the scale, and
// the field index copy (its neighbour 0). The record's other fields keep what the slot held.
QUINDLE_API void fnQuindle_Add_DVLA_AOI(RECT rect, int kind, const wchar_t* name, FIELD_INFO* field,
                                        int fieldIndex, int plane, CHAIN_INFO* chain, CImage& image);
// out := the address of record index and returns index; -1, out untouched, for an index outside
// 0 .. count - 1. For the host after a run; the library does not call it.
QUINDLE_API int fnQuindle_GetNext_DVLA_AOI(int index, AOI_INFO*& out);
// Joins the values of the UK V5 page printed in two template fields side by side: for the field pairs
// (0, 1), (2, 3), (4, 5), (6, 7), (8, 9), per plane, the first record of the first field and the first
// later record of the second (both among the first 30 records) become one record: the second value,
// trimmed to its text band, 20 white pixels right of the first, both centred; the joined image replaces
// the first record's image and file, and the second record is removed.
QUINDLE_API void fnQuindle_Connect_DVLA_Fields();

// Cuts the fields of the matcher's result list (left by the vehicle-document template search) out of
// page (24 bits, scale times the size the search worked on), each straightened by the page's text slope
// and cleaned by the steps its flag words ask for, binarises it per enabled plane (by edges, or by the
// ring filter) into 8-bit images of ink 0 on 250 at 300 DPI, writes them to "<results><field>_<plane>.bmp"
// and appends one area record each; the table and the tag list are emptied first. With draw the chains of
// buffers 0 to 2 are drawn on page. stretch and smooth go to the edge detector. Always 0.
QUINDLE_API int fnQuindle_ExtractGliphs4DVLACards(CImage& page, int draw, int stretch, bool smooth,
                                                  int scale);

// ---- Vehicle documents: ruling lines and slashes of the field images
//
// All three take 8-bit images only; any other image is left unchanged (the line search still empties
// its list).

class CPoint;
template <class T> class CVector;

// Finds the nearly horizontal ruling lines of a grey field image: a Hough vote of the vertical edge
// extrema of every column over 14 angles from -0.35 to +0.30 degrees. lines is emptied and receives one
// band per line (x its top row, y its bottom row, both at the centre column; the band is tilted by the
// angle about the image centre) and angle the line angle in degrees (the negated best vote angle; 0 when
// nothing voted). Bands that are the top and bottom edges of a text line (weak, paper above them) are
// dropped. lineWidth 2 or more narrows a wider band to lineWidth / 2 rows on either side of its middle,
// below 2 to the rows of its strong edges. With draw, the image is limited to levels 0 .. 252 and each
// band's top row is drawn in palette entry 254 (made 0x00FFFF) and its bottom row in 253 (0x00C010).
// Measured (VehicleLinesBench, one thread, a loaded shared machine): a drawn ruled field of 600 x 80 in
// 0.48 ms and of 1200 x 120 in 1.6 ms; OpenCV's horizontal open of the Otsu-binarised field 0.29 and
// 1.0 ms, its Canny and HoughLinesP (1-degree steps) 1.9 and 3.9 ms.
QUINDLE_API void fnQuindle_LocateHLines(CImage& img, int lineWidth, CVector<CPoint>& lines, float& angle,
                                        bool draw);
// Paints the bands of lines (as fnQuindle_LocateHLines gives them, with its angle) out of a binary glyph
// image of ink 0 with background 250. Ink meeting the line from one side keeps the line's half on that
// side; a stroke crossing the line keeps the line pixels.
QUINDLE_API void fnQuindle_RemoveHLines(CImage& img, CVector<CPoint>& lines, float angle);
// Cuts the ends of slanted strokes ('/' between digits, taller than three quarters of the text) free from
// the glyphs they touch: where the neighbourhood beyond an end is more than 30 percent dark, a light gap
// is painted (only inside the image). Images narrower than 5 pixels are left.
QUINDLE_API void fnQuindle_SeparateSlash(CImage& img);

// ---- Vehicle documents: entry points
//
// Each entry reads one vehicle-document kind (0 UK V5, 1 UK SORN, 2 UK de-registration, 3 German V5,
// 4 Israeli VE, 5 USA Georgia) from a 24-bit page: the kind's template found (with orient, the page
// turned upright by quarter turns first), every matched field cut into one glyph image per enabled
// plane, all fields read at once, the UK V5 and German V5 texts corrected. results (the caller's, room
// for 2048 records) receives one record per area read. The result is the number of records, or -2 (an
// exception, the floating-point status cleared), -3 (no template fits), -9 (the state has no
// templates), -10 (no state for the kind) or -100 (not 24 bits). The page is changed: turned and
// straightened, and (all kinds but the German) replaced by the work image the search ran on (half size
// for the UK kinds), with the template drawn on it when draw is set. The _File forms import the file
// first: -1 when it cannot be read, 0 when an exception reaches them.
QUINDLE_API int fnQuindle_DVLA_UK_V5_Mem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_UK_SORN_Mem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_UK_DeReg_Mem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_GE_V5_Mem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_ISRAEL_VE_Mem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_USA_GEORGIA_Mem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_UK_V5_File(wchar_t* path, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_UK_SORN_File(wchar_t* path, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_UK_DeReg_File(wchar_t* path, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_GE_V5_File(wchar_t* path, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_ISRAEL_VE_File(wchar_t* path, int draw, int orient, OCR_SEG_RESULTS* results);
QUINDLE_API int fnQuindle_DVLA_USA_GEORGIA_File(wchar_t* path, int draw, int orient,
                                                OCR_SEG_RESULTS* results);
// The entries by kind number with draw 0 and orient 1 (another kind reads nothing: 0). templateIndex
// receives the template chosen by the last run; a record's text becomes its field name padded to 15
// columns, ": " and the text.
QUINDLE_API int fnQuindle_DoDVLAdocs_Mem(CImage& image, int kind, OCR_SEG_RESULTS* results,
                                         int& templateIndex);
QUINDLE_API int fnQuindle_DoDVLAdocs_Analysis(wchar_t* path, int kind, OCR_SEG_RESULTS* results,
                                              int& templateIndex);
// One kind against a state the host supplies (its templates used as they are); kind 5 always searches
// the orientation. Another kind reads nothing: 0.
QUINDLE_API int fnQuindle_DVLATemplate(CImage& image, STATES_LIST_ITEM* state, int kind, int draw, int orient,
                                       OCR_SEG_RESULTS* results);
// Normalises the templates of the vehicle-document list once after each load. Always 0.
QUINDLE_API int fnQuindle_Init_DVLA_Docs();
// The German page's colour clean-up: green, blue, cyan (when little green) and brown print, then dark
// cyan and dark brown while less than 2 percent was cleaned.
QUINDLE_API void fnQuindle_DVLA_GE_ColorsFilter_Mem(CImage& image);
// With draw, the selected template in 0xC020C0 (base field marked) and the segmentation on image.
QUINDLE_API void DrawDVLATemplate(CImage& image, int draw);

// ---- Business cards and medical cards

class ANALYSE_PARAMS;
class CImage;

// Locates the text lines of a business card (24 bits per pixel; changed in place: resolution, smoothing
// for the ABBYY engine, quarter turns, the final rotation) and fills the table of areas of interest with
// one record per line (an 8-bit field image of 250 paper and 0 ink at 600 DPI, at most 2045 records)
// followed by one record per band image (kind 2). Answers 0, or -100 for an image that is not 24 bits
// per pixel (nothing else done). options may be null (all flags off, option word 0). Traces
// "Average Slope = %5.3f\n" and "Locate Line 4 BusinessCards Time = %8.1f\n". Measured (one thread, a
// loaded shared machine): a drawn 1000 x 630 card of three lines in 52 ms of CPU time.
QUINDLE_API int fnQuindle_LocateLines4BusinessCards(CImage& image, ANALYSE_PARAMS* options);
// The same search for medical and insurance cards: small cards are doubled first, the card deskewed with
// the rotate-output flag, and a line dropped when a record of its field more than ten times its area
// stands already. Any depth is taken (8 bits become 24; other depths are searched as one band). options
// may be null.
QUINDLE_API void fnQuindle_LocateLines4Medical(CImage& image, ANALYSE_PARAMS* options);
// True when the last medical-card search doubled a small image before locating its lines.
QUINDLE_API bool IsMedicalImageZoomed();
// Binarises an 8-bit card image in place (0 ink, 255 paper) against a level map drawn along its edge
// contours; other depths are left unchanged. Traces "Total Time %8.3f\n" and keeps the image as the last
// result image either way.
QUINDLE_API void fnQuindle_img_OCR_ViaGrad_Medical(CImage& img);
// Locates the text lines of a till receipt or invoice (any depth; a 24-bit image is searched on its three
// colour planes, or on one grey band under the one-band switch; other depths as one band) and fills the
// table of areas of interest with one record per line (8-bit field images of 250 paper and 0 ink at 600
// DPI, the character set of printable ASCII without '`' and '~', at most 2045 records) followed by one
// record per searched band (kind 2). A receipt whose text slopes by more than 0.0087 is rotated once by
// its average angle and searched again; the image is left turned and deskewed, and the output angle
// (value3) holds the sum of the angles of both passes. Stored vertical rules are painted out of each band
// before its lines are cut. options may be null (all flags off, receipt factors 1.5).
QUINDLE_API void fnQuindle_LocateLines4Receipt(CImage& image, ANALYSE_PARAMS* options);
// Softens a 24-bit address label printed in a fine dot texture (erosion and 5 x 5 smoothing per band)
// when more than 50 sampled columns or rows show a regular dot pitch; other images are left unchanged.
QUINDLE_API void fnQuindle_PrepareImage4AddressLabels(CImage& img);

// ---- Bank checks
//
// Both read a 24-bit check scan (other depths: -100 after the card frame detection has run, nothing
// else done). The preparation crops the check to its frame, turns a portrait scan a quarter clockwise
// (orientation result 1), keeps the full-resolution copy, halves the search image, corrects a tilt of
// 0.5 degrees or more on both, with the automatic-orientation flag decides between upright and upside
// down (the turn added to the orientation result), locates the chains of the three bands and pairs them
// into check fields; the rotate-output flag is cleared. Trace "Checks Analysis Time = %8.1f\n" on
// success. options may be null.

// Cuts every small line (average character height at most 50 and spread at most 75 on the half-size
// image) at full resolution into an 8-bit field image of 250 paper and 0 ink at 300 DPI, records at most
// 2044 of them and then one record per band image ("all_col%d.bmp", always written). image ends as the
// half-size search image, full as the full-resolution copy. 0 or -100.
QUINDLE_API int fnQuindle_ChecksAnalyse(CImage& image, CImage& full, ANALYSE_PARAMS* options);
// The same on an image file (a file that cannot be read answers -100).
QUINDLE_API int fnQuindle_ChecksAnalyse_File(wchar_t* path, CImage& full, ANALYSE_PARAMS* options);
// Cuts every check field the template matcher paired, in colour, binarises the bands of its lines and
// merges them into one mask written as "<results folder><field name>.bmp" (the field names already end
// in ".bmp") unless the no-band-images flag is set; records them and sorts the table into reading order.
// 0 or -100.
QUINDLE_API int fnQuindle_ChecksAnalyse_BySegments(CImage& image, ANALYSE_PARAMS* options);

// ---- Shipping labels

// Locates the text lines of a shipping label as the receipt locator does, with the automatic-orientation
// flag first bringing the label upright from its anchor (the group-13 signatures read from bankPath; when
// they cannot be loaded nothing is done) and with a line cut of its own: field contours that are mostly
// open are binarised by local minima, and every line image is lightly cleaned. Line records go through
// fnQuindle_Add_Ship_AOI, then one band record per searched band. options may be null.
QUINDLE_API void fnQuindle_LocateLines4Ship(CImage& image, ANALYSE_PARAMS* options, CString& bankPath);
// Walks the chains of contour buffer buffer (0 to 3) that the slope filter cancelled as too sloped and
// that have at least minChars characters and an average gradient of at least minGradient: from = 0
// starts at the buffer's first new chain. Answers from and fills box (the chain's left, top, right,
// bottom) and angle (atan of its slope, degrees) for the next such chain; -1 when none is left or the
// buffer is out of range (box and angle then unchanged).
QUINDLE_API int fnQuindle_GetNextSloppyChain(int from, int buffer, int minChars, float minGradient, RECT& box,
                                             float& angle);

// Brings a shipping label upright from a known anchor: the label signatures of group 13 of the ID bank
// are matched per colour band; around the best match a thick dark bar, or failing that a group of many
// equal straight lines, tells on which side of the anchor the label's foot lies and its fine slope; with
// no anchor the text-orientation analysis (with the automatic-orientation flag) decides. Answers the
// quarter turn found (1 to 3: the label lay turned clockwise by that many quarters and the image has been
// turned back by 4 minus that many; 0 upright; -1 undecided) or the bank loader's negative code (image
// unchanged). A fine angle above 0.0087 degrees is applied and stored as the output angle (value3, 0
// otherwise). options may be null.
QUINDLE_API int fnQuindle_ShipAutoRotation(CImage& image, ANALYSE_PARAMS* options);
// Self-test of the orientation stage on the image's four quarter turns: (mask << 16) + count, bit k of the
// mask set when the stage answered k on the image turned clockwise by k. The image is left as the last
// round leaves it.
QUINDLE_API int fnQuindle_ShipCheckOrientation(CImage& image);

// ---- Car plates
//
// A handle-based reader of the digits of car number plates. Diagnostic images are written on every run to
// "\Results\croppedRotated%d.jpg", "\Results\contours%d.bmp", "\Results\tmpGroups.bmp" and
// "\Results\glyph%d.bmp" (drive-rooted paths, through the path mapping). Calls on any handle use the
// global contour store and OCR state and must not overlap.

// Allocates a handle keeping folder as its OCR folder: 1, or 0 when the allocation failed.
QUINDLE_API int fnQuindle_CarPlatesHandleNew(void*& handle, CString& folder);
// Frees the handle and sets it to null: 1, or 0 for a null handle.
QUINDLE_API int fnQuindle_CarPlatesHandleDelete(void*& handle);
// Locates the plates of an 8- or 24-bit image (24 bits: its green plane; other depths: nothing located).
// mode 0: locate only, and with draw the image becomes the 8-bit working image with the plate boxes in
// palette entry 253 and the fitted top and bottom lines in 254. mode 1: locate, make one glyph image per
// plate and read the digits through the OCR front with engine type 1 (characters "123456789-", then a
// check of 0, 4, 6 and 9 by the holes of the glyphs). Other modes and a null handle: nothing.
QUINDLE_API void fnQuindle_LocateCarPlatesDetect(CImage& img, int unused, int draw, int mode, void*& handle);
// The number of plates found, -1 for a null handle.
QUINDLE_API int fnQuindle_CarPlatesNum(void*& handle);
// The text of plate index; null for a null handle, an index at or past the plate count or the texts of
// the last reading, or a plate that gave no text. The text lives until the next reading or the delete.
QUINDLE_API const wchar_t* fnQuindle_CarPlatesGet(void*& handle, unsigned short index);

// ---- Areas of interest of the document pipelines
//
// Each adder appends one record to the table of areas of interest and nothing when it holds 2048
// already. Chain values are read from chain chainIndex of contour buffer buffer (0 to 3) of the global
// contour store, and only for a chain inside that buffer; otherwise the chain fields keep what the slot
// held. Null texts are taken as empty.

// Area, second rectangle, kind, name, second string, character set, field number, buffer, chain index,
// field image and (when given) colour image; template string empty, operation mask 0; with a chain: the
// field number copy, reserved word 0 and all the chain's values. A full table traces
// "Missing segments: [%4d,%4d - %4d,%4d]\n" with the second rectangle.
QUINDLE_API void fnQuindle_Add_Business_AOI(RECT area, RECT second, int kind, const wchar_t* name,
                                            const wchar_t* charSet, int fieldNumber, int buffer,
                                            int chainIndex, CImage& field, const wchar_t* secondString,
                                            CImage* colourImage);
// The same without second string (kept) and colour image.
QUINDLE_API void fnQuindle_Add_Ship_AOI(RECT area, RECT second, int kind, const wchar_t* name,
                                        const wchar_t* charSet, int fieldNumber, int buffer, int chainIndex,
                                        CImage& field);
// As the business-card adder, storing of the chain only gradient, heights, offsets, character count,
// width and left edge, and the check-field kind besides. Silent when full.
QUINDLE_API void fnQuindle_Add_ChecksOnce_AOI(RECT area, RECT second, int kind, const wchar_t* name,
                                              const wchar_t* charSet, int fieldNumber, int buffer,
                                              int chainIndex, int checkFieldKind, CImage& field);
// A record without chain: both rectangles the area, the whole mask, field number in the field number, its
// copy and the reserved word, heights 14.0, left edge 0, value as the average gradient. Silent when full.
QUINDLE_API void fnQuindle_Add_AOI_4SegChecks(RECT area, int kind, AOI_OperationMasks mask,
                                              const wchar_t* name, const wchar_t* templateString,
                                              const wchar_t* charSet, int fieldNumber, int buffer,
                                              int checkFieldKind, float value, CImage& field);
// One behaviour under three names, for hosts that cut their own lines: the narrow name and character set
// stored one wide character per byte; values (when not null) a record of 32-bit words of which word 0
// becomes the field number copy, word 1 the reserved word, words 19 and 20 the character and core height,
// word 5 the left edge and word 24 + buffer the average gradient (the float words as their bits). The
// chain index is not written. Silent when full.
QUINDLE_API void fnQuindle_Add_Medical_AOI(RECT area, RECT second, int kind, const char* name,
                                           const char* charSet, int fieldNumber, int buffer, void* values,
                                           CImage& field);
QUINDLE_API void fnQuindle_Add_Receipt_AOI(RECT area, RECT second, int kind, const char* name,
                                           const char* charSet, int fieldNumber, int buffer, void* values,
                                           CImage& field);
QUINDLE_API void fnQuindle_Add_Ship_AOI_0(RECT area, RECT second, int kind, const char* name,
                                          const char* charSet, int fieldNumber, int buffer, void* values,
                                          CImage& field);
// Draws the valid chains of contour buffer 0, 1 or 2 onto the image in red, green or blue (other buffers:
// nothing).
QUINDLE_API void fnQuindle_DrawBusinessCardsResults(CImage& img, int buffer);
// Reorders the table into reading order: top-down, with fields on one line kept left to right, then each
// field followed by the next one below it in its column.
QUINDLE_API void fnQuindle_Sort_AOIs_4Checks();

// ---- Tables, frames and check boxes

// Prepares a form page for the table finder: a 24-bit page becomes 8-bit grey in place, pixels above 249
// become 249, the page's grey levels are measured per 256 x 256 block and its type decided (scanned:
// dense grey histogram; two-level: practically two grey values). A two-level page narrower than 2200
// pixels is then scaled to 2550 x 4200 and made grey again; a scanned one is histogram-stretched
// (fraction 0.02, level 255); any other has its levels clamped (above the mid level 249, below the black
// level 10). A page wider or taller than 8192 pixels is only made grey: its levels and type keep their
// values. Other depths are left as they are. Traces "Tables Color 2 Gray Time = ...".
QUINDLE_API void fnOCR_TablesCol2Gray(CImage& img);
// The image-type flags decided by the last fnOCR_TablesCol2Gray (both false before any).
QUINDLE_API void fnOCR_GetTableImgType(bool& scanned, bool& twoLevel);
// Arranges the boxes of the last location run into tables of rowsPerTable rows by columnsPerTable columns
// (each 1 to 32, else nothing is added) and traces the answer of every row under the name
// (">>>QResults: name:   " then one answer per row, the rightmost column counting 1).
QUINDLE_API void fnOCR_LocateCBTablesStructure(CString& name, CImage& img, int rowsPerTable,
                                               int columnsPerTable);
// The box of the last location run that overlaps rect the most replaces rect; answers its checked flag
// (0 or 1), or -1 with rect unchanged when no box overlaps it.
QUINDLE_API int fnOCR_ValidateBestMatchCheckBox(RECT& rect);
// Narrows rect to the vertical lines of the last location run nearest its centre on either side; 0
// (rect unchanged) when no run left its lines, else 1.
QUINDLE_API int fnOCR_CropRectByVerticalLines(RECT& rect);
struct HV_LINE;
// Locates the ruled structure of an 8-bit form page (at most 8192 x 8192 pixels): edges into contour
// buffer 0 (grad and edges receive the edge detector's gradient and edge images, hist its histogram of
// 256 entries, may be null), rules cut, joined and framed, one retry on a scanned page tilted by more
// than 0.4 degrees (angle receives the rotation applied, else 0); img is handed back black (10) and white
// (248) with the rules painted out, dark cells inverted and the outside of the frame blanked. Answers
// whether a frame was found; any other page is left alone and the previous answer returned. Traces
// "Locate Tables Time = ...". Measured (TableLocateBench, one thread, a shared machine): a drawn form of
// 2550 x 3300 with 18 x 5 cells 170 ms clean and 450 ms scanned and tilted by 1.5 degrees (two passes);
// OpenCV's HoughLinesP over its Canny edges 750 ms and its line segment detector 650 ms on that page.
QUINDLE_API bool fnOCR_LocateTablesStructure(CImage& img, CImage& grad, CImage& edges, int* hist,
                                             float& angle);
// The same run looking for a row of at least 11 evenly spaced boxes; a page where one is found is cropped
// to the row.
QUINDLE_API bool fnOCR_LocateBoxesStructure(CImage& img, CImage& grad, CImage& edges, int* hist,
                                            float& angle);
// Copies the table frame of the last run; answers 1.
QUINDLE_API int fnOCR_GetTableImgFrame(RECT& frame);
// Draws the last run's results: edge paths of kind 13 (contours), final lines, ticked boxes and box
// tables (lines) onto img and the segments onto img2, with their palette entries; traces the counts.
QUINDLE_API void fnOCR_DrawTablesStructure(CImage& img, CImage& img2, bool contours, bool lines,
                                           bool segments);
// Empty the stores of the last run (both the same).
QUINDLE_API void fnOCR_ClearTablesLines();
QUINDLE_API void fnOCR_ClearTablesStructure();
// Empties the segment store; the arguments are not read and nothing is copied.
QUINDLE_API void fnOCR_CopyHVLines(HV_LINE* lines, int count);
// Does nothing.
QUINDLE_API void fnOCR_ExtructTablesGlyph(CImage& img, int value);
