// The bank object of the automatic detection: ID signature banks (the character contours of sample
// images of the documents of one group) and rotation banks (one reference contour per character of an
// alphabet, for the text-orientation vote), with their builders, readers and exported entry points.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdint>
#include <vector>

class CContours;
class CSort2D;

// ---- ID signature banks

constexpr int kIdBankGroups = 16;
constexpr int kIdBankCapacity = 500; // entries per group; a bank holds fewer
// Records 0 to 499 hold bank ids, 500 to 503 the signatures of contour-store buffers 0 to 3.
constexpr int kIdSignRecords = 504;
constexpr int kImageSignRecord = 500;
constexpr UINT16 kIdBankKind = 38331;
constexpr UINT16 kIdBankKindOld = 38075;
// The builder's chain block; a bank whose chain codes pass it is refused.
constexpr int kIdChainBlockBytes = 2 * 1024 * 1024;

// One id of a group as its bank file lists it (52 bytes in the file).
struct ID_BANK_ENTRY {
    char name[32]; // sample image file name, ANSI code page, byte 31 always 0
    UINT16 state;
    UINT16 flags; // bits 0-1 rotation, bit 2 pass, bits 3-4 auxiliary code, bits 8-9 colour/IR bypass
    float minEdge;
    float minGrade;
    UINT16 one1, one2;
    UINT16 refWidth; // 0 means 1009
    UINT16 refHeight;
};

// The id list of one group: entries of the loaded bank, or of the last build.
struct ID_BANK_GROUP {
    INT32 count = 0;
    INT32 capacity = kIdBankCapacity;
    std::vector<ID_BANK_ENTRY> entries;
};

// One corner record of a symbol (32 bytes, in files and in memory): the contour store's min/max point.
struct ID_CORNER_INFO {
    float x, y;
    INT16 spot;
    UINT16 index;
    UINT16 dirCode; // low 9 bits kept
    UINT16 w14;
    UINT16 w16[5];
    UINT16 reserved; // written as 0
    float distance;  // 100000.0 when built
};
static_assert(sizeof(ID_CORNER_INFO) == 32, "corner records are 32 bytes in bank files");

// One symbol (a character contour) of an id.
struct ID_SYMBOL_INFO {
    UINT16 left, right, top, bottom;
    UINT16 startX, startY;
    UINT16 width, height;
    INT16 perimeter;
    UINT16 sourceSpot;
    INT32 area;
    float cx, cy;
    float edgeSum;
    INT16 firstCorner;
    UINT16 flags; // bit 0 closed, bit 1 open chain, bit 2 outer, bit 3 inner
    INT32 nCorners;
    INT32 chainOffset;
};

// One id of a bank, or the signature of one image buffer.
struct ID_SIGN_INFO {
    wchar_t name[242];
    INT32 mark;
    float minEdge;
    INT32 group;
    INT32 state;
    float minGrade;
    INT32 minX, maxX, minY, maxY;
    INT32 nSymbols;
    INT32 nCorners;
    UINT16 rotation;
    UINT16 refWidth; // 0 means 1009
    UINT16 refHeight;
    UINT16 bypass;
    UINT16 pass;
    UINT16 auxCode;
    std::vector<ID_SYMBOL_INFO> symbols;
    std::vector<ID_CORNER_INFO> corners; // one spare record beyond nCorners
};

// One entry of the best matches of a contour-store buffer (40 bytes): the bank object keeps 10 per
// buffer, sorted by falling grade; an ID index below 0 ends a buffer's list.
struct BEST_MATCH_INFO {
    INT32 id; // index in the loaded bank, -1 empty; the state number once listed for a host
    float grade;
    INT32 left, right, top, bottom; // where the ID was found
    UINT16 rotation;
    UINT16 refWidth, refHeight;
    UINT16 bypass; // colour/IR bypass
    UINT16 pass;
    UINT16 auxCode;
    BYTE unused[4];
};
static_assert(sizeof(BEST_MATCH_INFO) == 40, "best-match records are 40 bytes");
constexpr int kBestMatches = 10;

// One symbol pair of a placement: bank symbol, image symbol and the offset from the one to the other.
struct ID_MATCH_PAIR {
    INT32 bankSymbol;
    INT32 imageSymbol;
    float dx, dy;
};

// The offsets of the image symbols against the bank symbols as lines of the bank symbol's centre x
// (alongX) or y; slopes 0 for a constant offset.
struct ID_OFFSET_MODEL {
    float slopeX = 0, interceptX = 0;
    float slopeY = 0, interceptY = 0;
    bool alongX = true;
};

// ---- Rotation banks

constexpr int kRotMaxSymbols = 100;
constexpr int kRotMaxContours = 10;
constexpr UINT16 kRotBankKind = 6587;
constexpr UINT16 kRotBankKindOld = 6586; // no version
constexpr int kRotAlphabetSize = 63;
constexpr int kRotLanguageHebrew = 26;

// One contour of a rotation symbol (1080 bytes, in files and in memory).
struct ROT_FEATURE_BLOCK {
    INT32 left, right, top, bottom;
    float cx, cy;
    BYTE reserved1[8];
    INT32 area;
    INT32 perimeter;
    BYTE reserved2[16];
    float dir[4][64]; // direction function as found and after one, two and three quarter turns
};
static_assert(sizeof(ROT_FEATURE_BLOCK) == 1080, "feature blocks are 1080 bytes in rotation banks");

// One character of a rotation bank: the outer contour first, then the holes it encloses.
struct ROT_SYMBOL_INFO {
    char text[5];
    INT32 zero;
    INT32 index;
    INT32 left, right, top, bottom;
    INT32 nContours;
    std::vector<ROT_FEATURE_BLOCK> blocks;
};

// One row of an orientation table: which bank symbols match, vote, vote twice, and how much.
struct ORIENT_CHAR_INFO {
    unsigned char label;
    BYTE compare;
    BYTE vote;
    BYTE symmetric;
    INT32 turnOffset; // second turn = (turn + offset) mod 4
    float weight;
};

// ---- The bank object

class QUINDLE_API CCompareIDs {
public:
    explicit CCompareIDs(CContours* contours);
    virtual ~CCompareIDs();
    CCompareIDs(const CCompareIDs&) = delete;
    CCompareIDs& operator=(const CCompareIDs&) = delete;

    // ID banks. 0 loaded (or already loaded), -10 the file cannot be opened, -11 wrong kind or group
    // word, -12 too many entries, or counts, offsets and lengths that do not fit the file or the chain
    // block.
    int LoadIDsBank(int group);
    // 0 written, -1 the file cannot be created (with a message box).
    int WriteIDsBank(int group, int oldLayout);
    // The signature of contour-store buffer buf into record (0 to 503); returns the symbol count.
    int BuildSignature(int record, const wchar_t* name, int group, int state, int rotation, int bypass,
                       int pass, int auxCode, int refWidth, int refHeight, float minGrade, float minEdge,
                       int buf);
    int BuildScaledSignature(int record, const wchar_t* name, int group, int state, int rotation, int bypass,
                             int pass, int auxCode, int refWidth, int refHeight, float minGrade,
                             float minEdge, int buf);
    // The scaled record set for an image whose larger side is size.
    void ScaleBank(int size);
    // Releases the signatures of every record (names and attributes stay).
    void FreeSignatures();

    // Rotation banks. 0 loaded or already loaded, -1 cannot open, -2 not a rotation bank (or counts past
    // the bank object or the file).
    int LoadRotationBank(const wchar_t* path, int language);
    int LoadConfiguredRotationBank();
    // 0 written, -1 the file cannot be created.
    int WriteRotationBank(const wchar_t* path);
    void ReleaseRotationBank();
    // Adds the symbol of spot `spot` of buffer buf and the contours listed (spot itself first).
    void AddRotationSymbol(int buf, const char* text, int index, const int* contours, int nContours);
    // The quarter turn (0 to 3) that makes the text of buffers 0 to planes - 1 upright.
    int FindTextOrientation(int planes, const int allowedTurns[4], int language, float* spread);

    // ---- ID comparison (CCompareIDs_Compare.cpp)
    // Grades every enabled ID of pass `pass` against the symbols of contour-store buffer buf (image size
    // m_imgWidth x m_imgHeight) and keeps the ten best in m_bestMatch[buf]. Returns the best ID index,
    // -1 when none, or -10 when every ID considered has pass 0, none was found and the device is not
    // the mobile one (a dynamic pass would compare nothing). rect := left, top, right, bottom of the
    // best; rotation := its rotation.
    int CompareBuffer(int buf, int draw, int rect[4], int* rotation, int minMatched, int pass);
    // CompareBuffer, after rescaling the bank to the image on the mobile device.
    int CompareDriver(int buf, int draw, int rect[4], int* rotation, int minMatched, int pass);
    // Corner match of bank symbol bankSym of ID id with image symbol imageSym of the image record;
    // on success m_matchScore and m_matchOffX/Y hold the score and the offset.
    bool MatchSymbolShape(const ID_SIGN_INFO& id, int bankSym, const ID_SIGN_INFO& image, int imageSym,
                          float meanArea);
    // m_offsetModel from the first nPairs records of m_pairs.
    void FitOffsetModel(int nPairs, const ID_SIGN_INFO& id);
    // The grade of ID id under m_offsetModel against the corners of buffer m_curBuffer, into
    // m_matchScore (0 when a predicted corner leaves the image).
    void RefineGrade(const ID_SIGN_INFO& id, int anchorSymbol);
    // The state number of the best first entry over buffers first to last (-1 none); the marks for the
    // next location run are recorded. name := "%3d) %-35s  G: %7.3f    ".
    int GetBestMatch(int first, int last, CString& name, int* rotation, int* bypass, int* buffer, int* aux);
    // The state number of the loaded bank's ID id (-1 outside the bank).
    int StateOfId(int id) const;

    // ---- Data (the order of the bank object's members)
    wchar_t m_appDir[250];
    INT32 m_loadedGroup;
    INT32 m_rotLanguage;
    UINT16 m_kind;
    UINT16 m_version[4];
    std::vector<BYTE> m_chainBlock; // the bank's chain codes; its size is the chain-code length
    INT32 m_nIds;
    ID_SIGN_INFO* m_ids;    // kIdSignRecords
    ID_SIGN_INFO* m_scaled; // kIdSignRecords
    INT32 m_lastScaleSize;
    bool m_scaledFromLoad; // no scaling since the last load
    bool m_bChainOverflow; // a build's chain codes passed the chain block
    CContours* m_pContours;
    bool m_bOldGroupWord;
    bool m_bCurrentGroupWord;
    bool m_bBankLoaded;
    ROT_SYMBOL_INFO* m_rot; // kRotMaxSymbols
    INT32 m_nRot;
    INT32 m_minPerimeter; // exclusive
    INT32 m_maxPerimeter; // inclusive
    INT32 m_imgWidth, m_imgHeight;
    BYTE m_bMobile;
    // The comparison state: the best matches per buffer, the buffer being compared, the last shape
    // match's score and offset, the pairs of the current placement and its offset model.
    BEST_MATCH_INFO m_bestMatch[4][kBestMatches];
    INT32 m_curBuffer;
    float m_matchScore;
    float m_matchOffX, m_matchOffY;
    std::vector<ID_MATCH_PAIR> m_pairs;
    ID_OFFSET_MODEL m_offsetModel;
    CSort2D* m_cornerGrid; // the image's corners, cells of 8 pixels

private:
    int buildInto(ID_SIGN_INFO* records, int record, const wchar_t* name, int group, int state, int rotation,
                  int bypass, int pass, int auxCode, int refWidth, int refHeight, float minGrade,
                  float minEdge, int buf);

public:
    // The turn from the four per-turn sums (normalised in place) and vote counts: the allowed turn of the
    // greatest share, 0 with fewer than 5 votes; the spread as FindTextOrientation computes it.
    static int orientationResult(float sums[4], const int counts[4], const int allowedTurns[4], float* spread,
                                 double elapsedMs);
};

QUINDLE_API extern CCompareIDs CompareIDs;
// The id list per group (count, capacity 500, entries); the paths are the settings' bank tables.
QUINDLE_API extern ID_BANK_GROUP g_idBankGroups[kIdBankGroups];

// The four numbers of a version text, separated by ',' or '.': 1 on success, 0 otherwise.
QUINDLE_API int ParseVersionText(CString& text, UINT16 out[4]);

// Rebuilds the signatures of the loaded bank of group from their sample images in the group's folder and
// writes the bank file (kind 38075 and the older header with oldLayout). 0, or -1 with a message box.
QUINDLE_API int fnQuindle_Create_Bank(int group, CString& version, int oldLayout);
QUINDLE_API int fnQuindle_LoadAutoDetect_Bank(int group);
// 1 and out := "%d, %d, %d, %d" when the group's bank opens with kind 38331; 0 otherwise.
QUINDLE_API int ReadIdsFileVersion(int group, CString& out);

// Builds the rotation bank of language (26 Hebrew, else Latin) from its glyph sheet "\Fonts\..." and
// writes it to "\MyBin\EngRotDB.bin" or "\MyBin\HebRotDB.bin"; failures by message box.
QUINDLE_API void fnQuindle_Create_Rotation_Bank(CString& version, int language);
QUINDLE_API void fnQuindle_LoadEng_Rotation_Bank(const wchar_t* path);
QUINDLE_API void fnQuindle_Load_Rotation_Bank(const wchar_t* path, int language);
// 1 and out := the version of the default bank of language ("1, 0, 0, 0" for the older kind); else 0.
QUINDLE_API int ReadRotFileVersion(int language, CString& out);

// ---- Automatic detection (identify/AutoDetect.cpp, identify/FindID.cpp)

class CImage;

// Which document state of group's template list the 8- or 24-bit image shows. rotation on entry non-zero
// asks for the text-orientation analysis; on return the quarter turns applied to the image. draw frames
// the found rectangles into the image (red, green, blue per plane) and traces the candidate lists; tilt
// asks for tilt correction (as the device allows it). name := "%3d) %-35s  G: %7.3f    " of the chosen ID
// then "Time = %8.1f" (milliseconds); aux := the chosen ID's auxiliary code. The image is changed in place
// (straightened, turned, framed). Returns the state number, -1 when nothing is found or for another
// depth (image untouched), or the bank reader's -10, -11, -12 (image untouched).
QUINDLE_API int fnQuindle_AutoDetectIDState(CImage& image, int group, int& rotation, int draw, int tilt,
                                            CString& name, int& aux);
// The detection on an image in memory: empties the table of areas of interest and detects with tilt
// correction when the device code is 0. Exceptions are logged ("FindID_Mem") and answered with -1.
QUINDLE_API int fnQuindle_FindID_Mem(CImage& image, int group, int unused, int& rotation, CString& name,
                                     int& aux);
// fnQuindle_FindID that keeps the detected image for fnQuindle_Europe_DL with an empty path.
QUINDLE_API int fnQuindle_FindID_KeepImg(wchar_t* path, int group, int unused, int& rotation, CString& name);
// out := the 10 best matches of contour-store buffer buf (0 to 3) of the last comparison, with each valid
// entry's ID index replaced by its state number (once). Returns the number of valid entries, -1 when no
// bank is loaded or buf is out of range (out := null).
QUINDLE_API int fnQuindle_GetBestMatchIDonBuf(int buf, BEST_MATCH_INFO** out);
// The colour/IR bypass of ID id of the loaded bank; 65535 when id is outside the bank.
QUINDLE_API unsigned short fnQuindle_GetLastColorIRBypass(int id);
