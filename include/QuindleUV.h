// Ultraviolet reference images and the UV banks that hold up to 100 of them for one region: built from
// the contour store by a bank-editing host, arranged, written to and read from one file per region.
#pragma once

#include "CImage.h"
#include "CString.h"
#include "MfcCollections.h"
#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdio>
#include <vector>

constexpr int kUVMaxImages = 100;
constexpr int kUVMaxNameUnits = 511;
constexpr int kUVMaxGroups = 50;
constexpr int kUVCellShift = 5; // 32-pixel cells of the grouping grid
constexpr UINT16 kUVBankKind = 38058;

// Status word of a UV bank: the last failure (a success does not reset it).
constexpr int kUVStatusOpen = 1;
constexpr int kUVStatusName = 2;
constexpr int kUVStatusWrite = 3;
constexpr int kUVStatusRead = 4;

// One group of occupied 32-pixel cells: its centre and rectangle in pixels.
struct UV_GROUP {
    float cx, cy;
    RECT rect;
};

class QUINDLE_API CUVImage {
public:
    CUVImage();
    CUVImage(const CUVImage& other);
    CUVImage& operator=(const CUVImage& other);
    ~CUVImage();

    // 0 when width or height is below 2; else the colour image drawn from the selected contours of
    // buffers 0 to 2 (planes not flagged empty) and 1.
    int ImportContours();
    // 0 when the colour image is smaller than 2 x 2; else out := a copy of it and 1.
    int ExportToImage(CImage& out);
    int Authenticate(CImage& image);
    // 1 on success, 0 on a null file, a short write or read, or a record the format does not allow.
    int ToFile(std::FILE* file);
    int FromFile(std::FILE* file);
    // Groups the occupied cells of a cellsX x cellsY grid (row by row, non-zero = occupied) into
    // 8-connected groups (at most 50 written to groups, count set); the index of the group of the
    // largest extent, -1 when none has a positive one.
    static int MapSegmentation(const std::vector<int>& cells, int cellsX, int cellsY, UV_GROUP* groups,
                               int& count);

    CString m_name;
    INT32 m_region;
    INT32 m_state;
    BYTE m_bEmpty[3]; // plane 0 red, 1 green, 2 blue holds no mark
    INT32 m_width, m_height;
    CImage m_colour; // 24-bit, black except for the marks
    CImage m_mask;   // 8-bit, the largest byte of each colour pixel
    INT32 m_refX, m_refY;
    RECT m_refRect;
    std::vector<INT32> m_xs, m_ys;
};

class QUINDLE_API CUVAuthenticate : public CArray<CUVImage*, CUVImage*> {
public:
    CUVAuthenticate();
    ~CUVAuthenticate() override;
    CUVAuthenticate(const CUVAuthenticate&) = delete;
    CUVAuthenticate& operator=(const CUVAuthenticate&) = delete;

    int CreateBank(int region);
    int LoadBank(int region);
    int BankUpdate(int region, int index);
    int CreateNewUVBank(int region);
    CUVImage* AddNew();
    CUVImage* InsertNewAt(int index);
    CUVImage* Paste(CUVImage* image);
    int DeleteItem(CUVImage* image);
    int MoveUp(CUVImage* image);
    int MoveDn(CUVImage* image);
    void DeleteAll();
    static int ConvertVersion(CString& text, UINT16 out[4]);

    INT32 m_loadedRegion;
    UINT16 m_kind;
    UINT16 m_version[4];
    INT32 m_status;

private:
    int find(const CUVImage* image) const;
};

QUINDLE_API extern CUVAuthenticate g_UVAuthenticate;

QUINDLE_API int fnQuindle_Create_UVBank(int region);
QUINDLE_API int fnQuindle_Load_UVBank(int region);
QUINDLE_API int fnQuindle_Update_UVBank(int region, int index);
// UV bank paths of regions 0 to 15 ("UsaUV.bin" to "AfricaIUV.bin" for 0 to 6, empty for the others);
// other regions are ignored.
QUINDLE_API void fnQuindle_Set_UVBank_FullName(int region, CString& path);
QUINDLE_API void fnQuindle_Get_UVBank_FullName(int region, CString& path);
