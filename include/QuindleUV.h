// Ultraviolet reference images and the UV banks that hold up to 100 of them for one region: built from
// the contour store by a bank-editing host, arranged, written to and read from one file per region.
#pragma once

#include "CImage.h"
#include "CRect.h"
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

class CPyramid;
class RandomGenerator;

// A registration holds at every level when its grade is at least this; authentication needs more.
constexpr float kUVMinGrade = 0.7f;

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
    // Registers the reference on the ultraviolet image whose contours (of width x height) fill buffers 0
    // to 2 of the contour store: candidate areas of the image's contour points, each registered coarse
    // to fine over four-level mask pyramids. 1 when a candidate holds with a grade of at least 0.7 at
    // every level (offset := where the reference's origin lies in the image, in pixels, grade := the
    // full-resolution grade), else 0 (offset 0, grade 0). work := the image's full-resolution mask. The
    // samples are drawn from a generator seeded with CrtTimeSeed() at each call. Traces
    // "Offset: %d %d\n" on success. About 1.1 ms on an ID-1 card's seal after its segmentation, against
    // 38 ms for OpenCV's phaseCorrelate of the two images' blue planes (UVRegistrationBench, one thread).
    int MatchFind(int offset[2], int width, int height, CImage& work, float& grade);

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

private:
    // The image's contour points at least 30 pixels inside (of the planes this reference marks, spots of
    // 21 codes or more) into xs, ys, and their cell groups; false when no group has a positive extent.
    bool PrepareData(int width, int height, std::vector<INT32>& xs, std::vector<INT32>& ys, UV_GROUP* groups,
                     int& count) const;
    // Each level L of pyr := 0, with 255 at every point divided by 2^L (rounded half away from zero).
    static void ToPyr(const std::vector<INT32>& xs, const std::vector<INT32>& ys, CPyramid& pyr);
    // The edge points of a mask level: non-zero pixels 15 or more inside with 3 to 5 zero neighbours.
    static void ChainMskLoc(const CImage& level, std::vector<CPoint>& points);
    // The share of sampled reference points whose correspondence table at the offset has a distinct
    // peak, at scale s (level images of 1 / s); 0 without points.
    float MatchGrade(CPoint offset, const CImage& imageLevel, const CImage& refLevel, int s,
                     RandomGenerator& random) const;
    // One candidate registered from the start offset (level-3 pixels): -1 when it holds at every level
    // (offset and grade set), else the level at which its grade fell below 0.7.
    int registerCandidate(float startX, float startY, CPyramid& refPyr, CPyramid& imgPyr,
                          const std::vector<CPoint> edges[4], RandomGenerator& random, int offset[2],
                          float& grade) const;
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
    // Loads the region's bank, segments the 8- or 24-bit ultraviolet image into buffers 0 to 2 of the
    // contour store and registers every reference of the state (of every state when state < 0). The
    // state of the reference with the greatest grade (the earlier one on a tie), name := its name, when
    // that grade is above 0.7; else -1 and name := "None" (also for a bank that does not load and for an
    // image of another depth, which leaves the contour store alone). About 13 ms for one reference on an
    // ID-1 card, the segmentation included.
    int AuthenticateState(CImage& uvImage, int region, int state, CString& name);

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
// CUVAuthenticate::AuthenticateState on g_UVAuthenticate; -1 and "None" on an exception too.
QUINDLE_API int fnQuindle_AuthenticateState(CImage& uvImage, int region, int state, CString& name);
// UV bank paths of regions 0 to 15 ("UsaUV.bin" to "AfricaIUV.bin" for 0 to 6, empty for the others);
// other regions are ignored.
QUINDLE_API void fnQuindle_Set_UVBank_FullName(int region, CString& path);
QUINDLE_API void fnQuindle_Get_UVBank_FullName(int region, CString& path);
