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
