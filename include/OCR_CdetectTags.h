// The diacritic tag store: the marks ("tags") found above and below the characters of the last located
// document, and the geometric queries by which the national letter passes ask whether a mark of a given
// kind lies over (or under) a character box; beside them the grid of the tag-sheet analysis.
#pragma once

#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdint>

class CImage;
struct OCR_RES;
struct SPOT_INFO;

// One row of the grid of a tag sheet (two groups of four columns of accented letters): the extent of the
// row in each group and, per column, the distances above the row's bottom and the spot numbers of the
// best and the second mark (-1 none).
struct SHEET_ROW {
    RECT a; // group A: left X0, right X1, and this row's top and bottom (the first row after it)
    RECT b; // group B: left X2, right X3
    int32_t distA[4][2];
    int32_t spotA[4][2];
    int32_t distB[4][2];
    int32_t spotB[4][2];
};

// Mark kinds of TAG_INFO::kind.
enum TagKind : uint8_t {
    kTagNone = 0,
    kTagGrave = 1,
    kTagAcute = 2,
    kTagCaron = 3,     // caron or breve
    kTagHat = 4,       // hat of undecided direction
    kTagDiaeresis = 5, // two dots
    kTagRing = 6,
    kTagDot = 7,
    kTagSetAside = 8, // the tag finder's marks below the base line
    kTagCircumflex = 9,
};

// One mark, in the coordinates of the image in which it was found (right and bottom inclusive).
struct TAG_INFO {
    RECT box;
    uint8_t kind;
    uint8_t active; // 0: kept but ignored by the queries above the letters (the mark-above flag)
    uint8_t flag;   // the mark-below flag of the tag finder and the tall-character cutter
    uint8_t bufN;   // contour buffer holding the mark's spot
    uint16_t fieldId;
    int16_t spot;  // -1 none
    int16_t spot2; // second dot of a two-dot mark; -1 none
};

class QUINDLE_API OCR_CdetectTags {
public:
    static constexpr int kGrowth = 128;
    // Members gathered by one group of the majority pass (the record itself and 127 more).
    static constexpr int kMaxGroup = 128;

    OCR_CdetectTags() = default;
    OCR_CdetectTags(const OCR_CdetectTags&) = delete;
    OCR_CdetectTags& operator=(const OCR_CdetectTags&) = delete;
    virtual ~OCR_CdetectTags();

    void ClearTags();
    // Appends one record; the capacity grows by 128 records when full. Throws std::bad_alloc when the
    // larger array cannot be had (the list is then unchanged).
    void AddTag(uint16_t fieldId, const RECT* box, uint8_t active, uint8_t flag, uint8_t kind, uint8_t bufN,
                int16_t spot, int16_t spot2);
    // Splits two-dot marks whose dots lie over two different glyphs of the field into two single dots.
    void SplitDoubleDotTags(int fieldId, const RECT* field, const OCR_RES* glyphs, int n, float scale);

    bool HasMarkSpanningChar(const RECT* ch) const;
    bool HasHatMark(const RECT* ch, int kind) const;
    bool HasMarkAtCharTop(const RECT* ch, bool skipDots) const;
    bool HasGraveMark(const RECT* ch, uint16_t letter) const;
    bool HasAcuteMark(const RECT* ch, bool loose, float refGrad) const;
    // Marks below the letter: the active tags and the tags stored with the mark-below flag.
    bool HasMarkBelow(const RECT* ch, float refGrad, bool relaxed) const;
    bool HasAnyMark(const RECT* ch) const;
    bool HasDiaeresisMark(const RECT* ch) const;
    bool TouchesDiaeresisMark(const RECT* ch) const;
    bool HasRingMark(const RECT* ch) const;
    bool HasDotOrRingMark(const RECT* ch) const;
    bool FindFieldDotMark(uint16_t fieldId, const RECT* ch, int* kind) const;

    // Gives every group of overlapping marks its most frequent kind (see the source for the rules).
    void SelectMajorityTags();

    // ---- Tag sheet grid (OCR_CdetectTags_Sheet.cpp)
    static constexpr int kSheetRows = 10;
    // Column bounds from the ink bands of the column means (below 254), written into the first nine row
    // records as far as bands were found, then the rows of each group (runs of more than 20 rows). False
    // for a sheet that is not 8-bit or has fewer than eight bands.
    bool LocateSheetGrid(CImage& sheet);
    void ResetSheetGrid();
    // Offers a spot (its group's box) to the cell under its centre: the highest mark above the cell's
    // bottom is the best, one within an eighth of the row height of it the second.
    void AssignSpotToSheetCell(int spot, int left, int top, int right, int bottom);
    // Selection 17 for every best and second spot of the rows below the row count.
    void MarkSheetCellSpots(SPOT_INFO* spots);
    // Frames both groups of the first nine rows in paletteIndex, then gives that entry colour.
    void DrawSheetGrid(CImage& img, int paletteIndex, COLORREF colour);

    SHEET_ROW m_sheetRows[kSheetRows] = {};
    int32_t m_sheetX[4] = {}; // X0, X1, X2, X3
    int32_t m_sheetRowCount = 0;

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    const TAG_INFO* GetTags() const { return m_tags; }
    TAG_INFO* GetTags() { return m_tags; }

private:
    bool hasMarkOverlapping(const RECT* ch, bool (*kindOk)(uint8_t)) const;

    TAG_INFO* m_tags = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};

// The library's one tag store, filled by the contour code and queried by the letter passes.
QUINDLE_API extern OCR_CdetectTags g_detectTags;
