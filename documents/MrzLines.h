// The machine-readable-zone lines of a page: the line table built from the chains of the three colour
// planes and the issuing state named by the lines read.
#pragma once

#include "documents/MrzGlyphMatch.h"
#include "identify/DocumentTemplates.h"

#include "QuindleOcr.h"
#include "WinTypes.h"

#include <vector>

// One MRZ line: its chain in each colour plane (-1 where the plane has none), centre y and height.
struct MRZ_LINE {
    int chain[3];
    int centreY;
    int height;
};

// Three planes of six candidates form 18 lines at most; the table holds them all.
constexpr int kMaxMRZLines = 18;
extern MRZ_LINE g_MRZLines[kMaxMRZLines];

// One candidate chain of an MRZ line in a colour plane.
struct MRZ_CANDIDATE {
    int chain;
    int width;
    int height; // character height
    int left;
    int right;
    int centreY;
    int spots;
    float score; // lower is better
    int used;
    int spare;
};

constexpr int kMaxMRZCandidates = 6;
// Per colour plane: the candidates of the last search (sorted by centre y before filtering) and their
// count.
extern MRZ_CANDIDATE g_MRZCandidates[3][kMaxMRZCandidates];
extern int g_MRZCandidateCount[3];

// Thins the candidate lists of a page of height pageHeight towards maxLines lines: in a plane holding
// more than maxLines, drops those taller than twice the mean height, then prunes by score (0.25); in
// every plane, drops the candidates above the first neighbouring pair that lies within a line gap.
void FilterLineCandidates(int pageHeight, int maxLines);
// Groups the candidates of the three planes into lines (each candidate joins the first line whose
// candidate it overlaps enough, across and down), sorted top first; returns and sets g_MRZLineCount.
int GroupMRZLines();

// Drops the first k lines: the line records and texts move up by k and the line count shrinks by k.
void DropLeadingMRZLines(int k);
// The passport state that the lines read (g_MRZTexts, g_MRZLineCount) name, matched against the MRZ
// state names shorter than six characters: the owner state of a name met exactly or, failing that, of the
// best near name whose issuing code the next line repeats; -2 for a visa (the lines above it are
// dropped), -1 when none. g_StateCode becomes three spaces and then the code of the name taken.
// Characters are read only within each line.
int FindMRZStateCode();

struct MATCHED_FIELD_STATS;

// The document angle in degrees that the page searches set before the lines are read.
extern float g_PassportAngle;
// Glyph records of each line read and the OCR front's answer for it.
constexpr int kMRZLineGlyphs = 128;
extern OCR_RES g_MRZGlyphs[kMaxMRZTexts][kMRZLineGlyphs];
extern int g_MRZGlyphCount[kMaxMRZTexts];

// The characters an MRZ line is read with: the zone's alphabet (names hold the letter O as often as
// numbers the digit 0; the zone's structure tells them apart) and the marks an engine reads for specks.
extern const wchar_t kMRZLineChars[];

// Builds the candidate lists of the three colour planes from the selected, valid chains of buffers 0 to 2
// of the contour store (their width near 0.86 of the page width, or 1000 to 1430 pixels on a 300-DPI page),
// filters them towards maxLines lines and groups them into the line table; returns g_MRZLineCount.
int FindMRZLineCandidates(int width, int height, int reserved, int maxLines, bool dpiWas300);
// Joins to chain `chain` of buffer p every selected, valid chain of the plane that starts left of it, has
// a gradient of the same order and overlaps the chain's first band enough: the spots are linked in front
// of the chain's own and its edges widened. True when anything was joined.
bool JoinLeftNeighbourChains(int p, int chain);

// The built-in state "MRZ_Template" with its one template of four fields (InfoLine1 to 3 and Picture),
// made on first use and kept until unload.
STATES_LIST_ITEM* GetMRZTemplateState();
// Fits the line table to the InfoLine fields of tmpl: each field takes the extent of its line's chains,
// their centre, height and level; "Picture" is placed above InfoLine1. With check, the fit fails before
// anything changes when no line of the last read is longer than 30 (shortLines) or 39 characters. On
// success the template becomes the matcher's working template at offset (0, 0); 0, or -1.
int SetMRZTemplatLines(STATE_INFO* tmpl, int lineCount, bool reserved, bool shortLines, bool check);

// Cuts every line of the table out of the page (turned by the document angle and the line's own slope),
// cleans and reads it into g_MRZTexts; returns the passport state the lines name (FindMRZStateCode).
int ReadMRZLines(CImage& page, float reserved, int reserved2);
// The reading of one cut line (24 bits): scaled by 1.5, stretched, written as
// "MRZ_InfoLine<k+1>_color.bmp", binarised and cleaned into "MRZ_InfoLine<k+1>.bmp" in the results folder,
// read with chars; '.' and spaces are dropped from the text and the glyph records. Returns the count.
int ReadMRZLineCut(CImage& cut24, int k, const wchar_t* chars, CString& text, OCR_RES* glyphs, int maxGlyphs);
// What the alignment found of each cell: whether its reading is in doubt (in the stretch of glyph cells
// around a place where the reading and the cells disagreed, or a look-alike its height changed, and not
// settled by like cells) and its height class (0 not telling or a filler, 1 a capital's, 2 a digit's,
// which 'J' and 'Q' share).
struct MRZ_CELL_NOTE {
    bool doubtful = false;
    int kind = 0;
    bool filler = false; // the cell holds a filler, told by its shape or by the group of like cells
};
// Aligns the reading of an MRZ line (text and its records) to the character cells of its glyph image
// (8-bit): one character per cell of the line's fixed pitch, '<' in the cells of the low, centred filler
// glyphs, the reading's letters and digits in the others. Cells of near-identical ink (one character
// printed twice) form groups; a group most of whose cells read one character gives it to all of them,
// steers a second alignment and, when that character is '<', makes its cells fillers. The new count; the
// reading as it was when the image shows no line of cells (notes then empty). A glyph cell the reading
// gave no letter or digit for has confidence 0. notes, when given, takes one note per cell.
int AlignMRZLineToCells(CImage& glyphImage, CString& text, OCR_RES* glyphs, int count, int maxGlyphs,
                        std::vector<MRZ_CELL_NOTE>* notes = nullptr);
// The reading of an MRZ line settled on its glyph image (8-bit; a grey or colour one is binarised first):
// the engine's reading aligned to the line's character cells (AlignMRZLineToCells) and settled by the
// zone's structure. Where the aligned reading leaves a cell unread or in doubt, or a check digit of the
// line fails, the glyph cells (the fillers left out) are read once more, set side by side at an even
// pitch on clean paper as "MRZ_InfoLine<k+1>_cells.bmp" in the results folder, with the letters and digits
// of chars (kMRZLineChars when null): that reading, aligned to the same cells and settled by the
// structure with the first one as its second reading, is the line's. A line whose cells and checks agree
// with its reading is read once. The new count.
int ReadMRZLineCells(CImage& glyphImage, int k, const wchar_t* chars, CString& text, OCR_RES* glyphs,
                     int count, int maxGlyphs);
// The glyph cells of an aligned line (records and notes of AlignMRZLineToCells) set side by side, the
// fillers left out: on white paper of half a cap height round the line, each cell's ink (below 128) in a
// slot of the widest cells' width, a sixth of a cap height apart, its rows those of the capitals round it
// (the median top of its three neighbours on each side: a tilted or wavy line comes out straight) and a
// quarter cap height above and below; capitals far from 36 pixels are brought to that height. False,
// with out untouched, when the line has no glyph cell.
bool ComposeMRZGlyphCells(const CImage& lineImage, const OCR_RES* cells,
                          const std::vector<MRZ_CELL_NOTE>& notes, CImage& out);
// Whether no check digit of the line fails: every one of a line of a zone format holds (a names line and
// a line of no zone format, a part of a line, have none).
bool MRZLineChecksHold(const CString& text);
// Settles a read MRZ line by the structure of its zone format (known by its length and the places of its
// dates): digits where only digits stand (dates, check digits), letters where only letters and fillers
// (names, issuing state, nationality; a letter alone among the fillers after the names is a filler), and
// in a document or personal number the change that makes its check digit hold, of letters to the digits
// they are taken for (all of them in a number mostly of digits when that holds, else the cheapest) and of
// characters to those of second (another reading of the line aligned to the same cells, when given and as
// long); on a numbers line with a composite check, the set of such changes that makes that hold too. The
// glyph records follow the text. A line of no zone format is left as it is.
void FixMRZLineByStructure(CString& text, OCR_RES* glyphs, int count, const CString* second = nullptr);
// Where a date's check digit of a line of a zone format fails, the one digit of the date or of its check
// whose change makes it hold and costs its cell's glyph likeness least (likeness: each place's match, as
// long as the line; a place without a best glyph is left), when that cost is at most maxLoss.
void MendMRZDigitChecksByGlyphs(CString& text, const std::vector<MRZGlyphMatch>& likeness, float maxLoss);
// The places of a line of a zone format where only digits stand (dates, check digits) and that hold
// neither a digit nor a filler, in order; none for a line of no zone format. Asked of a line settled by
// FixMRZLineByStructure, they are those its twins did not reach.
std::vector<int> MRZDigitPlacesReadOtherwise(const CString& text);
// What each place of a line of a zone format holds besides fillers: 'D' digits (dates, check digits),
// 'L' letters (names, the document code, states, the sex), 'A' either (document numbers, optional data);
// empty for a line of no zone format.
CString MRZPlaceKinds(const CString& text);
// Clean-up of one field's black-and-white glyph image by the field's flag words.
void CleanFieldGlyphImage(int plane, int fieldIndex, RECT* fieldRect, CImage& glyphs, CImage& source,
                          FIELD_INFO* field, MATCHED_FIELD_STATS* stats, bool tagsAbove, bool tagsBelow);
