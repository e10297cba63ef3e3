// The adders of the document pipelines to the table of areas of interest, the marking of enclosed short
// lines, the drawing of the found chains and the reading-order sort of bank checks.
#include "documents/AoiAdders.h"

#include "CContours.h"
#include "QuindleDocuments.h"
#include "identify/AoiTable.h"

#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// The chain at chainIndex of the buffer, when the buffer is one of the store's and the chain lies inside
// it; null otherwise (also for -1).
const CHAIN_INFO* chainAt(int buffer, int chainIndex) {
    // The buffer number is checked before it indexes the store's arrays. The adders pass their
    // arguments on unchecked and rely on the null answer.
    if (buffer < 0 || buffer >= CContours::kBuffers || chainIndex < 0 || !mainContours.pChains[buffer] ||
        chainIndex >= mainContours.nChains[buffer])
        return nullptr;
    return &mainContours.pChains[buffer][chainIndex];
}

float atLeastZero(float v) {
    // The comparison is false for NaN as well, so NaN also becomes 0.
    return v > 0.0f ? v : 0.0f;
}

// The chain values the check adder keeps too: gradient, heights, offsets, count, width and left edge.
void writeShapeValues(AOI_INFO& r, const CHAIN_INFO& c) {
    r.refGradient = c.GradAv;
    r.charHeight = static_cast<float>(c.avBotY - c.avTopY);
    // Despite its name charWidth receives a vertical extent, from LineTop to LineBottom. The
    // offsets below are cut at 0: a LineTop of 98 with a TopYAtCenter of 100.5 gives -2.5, which
    // is stored as 0.
    r.charWidth = static_cast<float>(c.LineBottom - c.LineTop);
    r.topOffset = atLeastZero(static_cast<float>(c.LineTop) - c.TopYAtCenter);
    r.bottomOffset = atLeastZero(static_cast<float>(c.avBotY) - c.TopYAtCenter);
    // reDoMode carries the number of characters of the chain; MarkEnclosedShortLines reads it as
    // such.
    r.reDoMode = c.nChars;
    r.lineSize = static_cast<float>(c.AvWidth);
    r.lineInt2 = c.Left;
}

void writeAllValues(AOI_INFO& r, const CHAIN_INFO& c) {
    writeShapeValues(r, c);
    std::memcpy(r.colourTag, c.ColorA, sizeof(r.colourTag));
    std::memcpy(r.colourTag2, c.ColorB, sizeof(r.colourTag2));
    r.consistency = c.ColorScore;
    // The slope is kept as its bit pattern in an integer field, not rounded: 1.0 is stored as
    // 0x3F800000. A reader must cast the bits back.
    r.lineInt1 = std::bit_cast<INT32>(c.Slope);
}

// The slot of the next record, or null when the table is full.
AOI_INFO* nextSlot() {
    // The slot is handed out without being counted. The adders raise g_nAoiCount as their last
    // step, so a record that fails half-way stays outside the table and its slot is used again.
    if (g_nAoiCount < 0 || g_nAoiCount >= kMaxAois)
        return nullptr;
    return &g_aoiTable[g_nAoiCount];
}

void traceMissing(const RECT& second) {
    Trace("Missing segments: [%4d,%4d - %4d,%4d]\n", static_cast<int>(second.left),
          static_cast<int>(second.top), static_cast<int>(second.right), static_cast<int>(second.bottom));
}

// The fields every chain adder writes; returns the chain when it is valid.
const CHAIN_INFO* writeLineRecord(AOI_INFO& r, RECT area, RECT second, int kind, const wchar_t* name,
                                  const wchar_t* charSet, int fieldNumber, int buffer, int chainIndex,
                                  CImage& field) {
    r.rect = area;
    r.lineRect = second;
    r.imagePath = CString(name);
    r.fieldName = CString();
    r.charSet = CString(charSet);
    r.opMask = 0;
    r.kind = kind;
    r.fieldIndex = fieldNumber;
    r.plane = buffer;
    r.chainIndex = chainIndex;
    r.fieldImage = field;
    const CHAIN_INFO* c = chainAt(buffer, chainIndex);
    // With no valid chain the record is still added, but lineValue, lineValue2 and the chain's
    // shape values keep whatever the slot held before.
    if (c) {
        r.lineValue = fieldNumber;
        r.lineValue2 = 0;
    }
    return c;
}

void addBusiness(RECT area, RECT second, int kind, const wchar_t* name, const wchar_t* charSet,
                 int fieldNumber, int buffer, int chainIndex, CImage& field, const wchar_t* secondString,
                 CImage* colourImage, bool withSecondString) {
    AOI_INFO* r = nextSlot();
    // A full table drops the line and leaves a trace of its second rectangle. The other adders
    // return without a word.
    if (!r) {
        traceMissing(second);
        return;
    }
    if (const CHAIN_INFO* c =
            writeLineRecord(*r, area, second, kind, name, charSet, fieldNumber, buffer, chainIndex, field))
        writeAllValues(*r, *c);
    // Without the flag lineText is not touched, so it keeps the slot's earlier text rather than
    // becoming empty.
    if (withSecondString)
        r->lineText = CString(secondString);
    if (colourImage)
        r->colourImage = *colourImage;
    ++g_nAoiCount;
}

CString widened(const char* text) {
    CString s;
    if (!text)
        return s;
    const size_t n = std::strlen(text);
    std::wstring w(n, L'\0');
    // Each byte becomes one character of the same value, with no code page applied. The step
    // through unsigned char matters where char is signed: byte 0xE9 gives 0x00E9 and not a
    // sign-extended value.
    for (size_t i = 0; i < n; ++i)
        w[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    return CString(w.c_str());
}

void addNarrow(RECT area, RECT second, int kind, const char* name, const char* charSet, int fieldNumber,
               int buffer, void* values, CImage& field) {
    AOI_INFO* r = nextSlot();
    if (!r)
        return;
    r->rect = area;
    r->lineRect = second;
    r->imagePath = widened(name);
    r->fieldName = CString();
    r->charSet = widened(charSet);
    r->opMask = 0;
    r->kind = kind;
    r->fieldIndex = fieldNumber;
    r->plane = buffer;
    // values must hold at least 21 words (84 bytes), and up to word 24 + buffer when buffer is 0
    // to 2, which is 108 bytes for buffer 2. A null pointer leaves the fields set here as the slot
    // had them.
    if (values) {
        // The caller's record is read word by word: it need not be aligned for 32-bit loads.
        const auto word = [values](int i) {
            uint32_t w;
            std::memcpy(&w, static_cast<const BYTE*>(values) + 4 * i, sizeof(w));
            return w;
        };
        r->lineValue = static_cast<INT32>(word(0));
        r->lineValue2 = static_cast<INT32>(word(1));
        r->charHeight = std::bit_cast<float>(word(19));
        r->charWidth = std::bit_cast<float>(word(20));
        r->lineInt2 = static_cast<INT32>(word(5));
        // Words 24 to 26 hold one gradient per colour band; another buffer reads none.
        if (buffer >= 0 && buffer <= 2)
            r->refGradient = std::bit_cast<float>(word(24 + buffer));
    }
    r->fieldImage = field;
    ++g_nAoiCount;
}

// Shared edges count as inside, so two equal rectangles enclose each other.
bool inside(const RECT& a, const RECT& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

} // namespace

void MarkEnclosedShortLines() {
    const int n = std::clamp(g_nAoiCount, 0, kMaxAois);
    for (int i = 0; i < n; ++i) {
        AOI_INFO& a = g_aoiTable[i];
        if (a.reDoMode >= 3)
            continue;
        for (int j = 0; j < n; ++j) {
            // The enclosing line must come from the same plane, and it may be short or already
            // marked itself. Only kind is changed, which this test does not read, so the result
            // does not depend on the order of the records. Of two equal short lines both are
            // marked.
            if (j == i || g_aoiTable[j].plane != a.plane || !inside(a.rect, g_aoiTable[j].rect))
                continue;
            a.kind = kAoiEnclosedLine;
            break;
        }
    }
}

void CapLineAois() {
    // Only the count is lowered. The records past it stay in the table until later adders
    // overwrite them.
    g_nAoiCount = std::min(g_nAoiCount, kMaxLineAois);
}

void fnQuindle_Add_Business_AOI(RECT area, RECT second, int kind, const wchar_t* name, const wchar_t* charSet,
                                int fieldNumber, int buffer, int chainIndex, CImage& field,
                                const wchar_t* secondString, CImage* colourImage) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_Business_AOI", [&] {
        addBusiness(area, second, kind, name, charSet, fieldNumber, buffer, chainIndex, field, secondString,
                    colourImage, true);
    });
}

void fnQuindle_Add_Ship_AOI(RECT area, RECT second, int kind, const wchar_t* name, const wchar_t* charSet,
                            int fieldNumber, int buffer, int chainIndex, CImage& field) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_Ship_AOI", [&] {
        addBusiness(area, second, kind, name, charSet, fieldNumber, buffer, chainIndex, field, nullptr,
                    nullptr, false);
    });
}

void fnQuindle_Add_ChecksOnce_AOI(RECT area, RECT second, int kind, const wchar_t* name,
                                  const wchar_t* charSet, int fieldNumber, int buffer, int chainIndex,
                                  int checkFieldKind, CImage& field) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_ChecksOnce_AOI", [&] {
        AOI_INFO* r = nextSlot();
        if (!r)
            return;
        if (const CHAIN_INFO* c = writeLineRecord(*r, area, second, kind, name, charSet, fieldNumber, buffer,
                                                  chainIndex, field))
            writeShapeValues(*r, *c);
        // The field kind is stored whether or not the chain was valid. Of the chain itself a check
        // record takes the shape values but neither colours nor slope.
        r->layoutValue = checkFieldKind;
        ++g_nAoiCount;
    });
}

void fnQuindle_Add_AOI_4SegChecks(RECT area, int kind, AOI_OperationMasks mask, const wchar_t* name,
                                  const wchar_t* templateString, const wchar_t* charSet, int fieldNumber,
                                  int buffer, int checkFieldKind, float value, CImage& field) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_AOI_4SegChecks", [&] {
        AOI_INFO* r = nextSlot();
        if (!r)
            return;
        r->rect = r->lineRect = area;
        r->imagePath = CString(name);
        r->fieldName = CString(templateString);
        r->charSet = CString(charSet);
        r->opMask = mask;
        r->kind = kind;
        r->layoutValue = checkFieldKind;
        r->fieldIndex = r->lineValue = r->lineValue2 = fieldNumber;
        r->plane = buffer;
        // This record has no chain to measure, so both sizes get a fixed 14 and the area serves as
        // line rectangle too. chainIndex and reDoMode are not written and keep the slot's old
        // values.
        r->charHeight = r->charWidth = 14.0f;
        r->lineInt2 = 0;
        r->refGradient = value;
        r->fieldImage = field;
        ++g_nAoiCount;
    });
}

void fnQuindle_Add_Medical_AOI(RECT area, RECT second, int kind, const char* name, const char* charSet,
                               int fieldNumber, int buffer, void* values, CImage& field) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_Medical_AOI", [&] {
        addNarrow(area, second, kind, name, charSet, fieldNumber, buffer, values, field);
    });
}

void fnQuindle_Add_Receipt_AOI(RECT area, RECT second, int kind, const char* name, const char* charSet,
                               int fieldNumber, int buffer, void* values, CImage& field) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_Receipt_AOI", [&] {
        addNarrow(area, second, kind, name, charSet, fieldNumber, buffer, values, field);
    });
}

void fnQuindle_Add_Ship_AOI_0(RECT area, RECT second, int kind, const char* name, const char* charSet,
                              int fieldNumber, int buffer, void* values, CImage& field) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_Ship_AOI_0", [&] {
        addNarrow(area, second, kind, name, charSet, fieldNumber, buffer, values, field);
    });
}

void fnQuindle_DrawBusinessCardsResults(CImage& img, int buffer) {
    QUINDLE_GUARDED_ENTRY_VOID("DrawBusinessCardsResults", [&] {
        // The range check also keeps the shift below in bounds. Buffers 0, 1 and 2 give the
        // colours 0xFF0000, 0x00FF00 and 0x0000FF.
        if (buffer < 0 || buffer > 2)
            return;
        mainContours.Draw_Characters_Chain_Enhanced(buffer, img, 0xFF0000u >> (8 * buffer), 0xC0C000, 4096);
    });
}

namespace {

int centreOf(const RECT& r) {
    return (r.top + r.bottom) / 2;
}

// The fields the reading-order sort moves with a record; the others stay with their slot.
struct MovedFields {
    RECT rect, lineRect;
    CString imagePath, fieldName, charSet;
    AOI_OperationMasks opMask;
    INT32 reDoMode, kind, fieldIndex, plane, lineValue, lineValue2;
    float charHeight, charWidth, lineSize, topOffset, bottomOffset, refGradient;
    INT32 lineInt2;
    CImage fieldImage;
};

MovedFields takeMoved(AOI_INFO& a) {
    // The values are matched to the struct by position, so their order must follow the
    // declaration. The 1 by 1 image only fills the last place until the real one is assigned.
    MovedFields m{a.rect,      a.lineRect,     a.imagePath,   a.fieldName,  a.charSet,
                  a.opMask,    a.reDoMode,     a.kind,        a.fieldIndex, a.plane,
                  a.lineValue, a.lineValue2,   a.charHeight,  a.charWidth,  a.lineSize,
                  a.topOffset, a.bottomOffset, a.refGradient, a.lineInt2,   CImage(1, 1, 24)};
    m.fieldImage = a.fieldImage;
    return m;
}

void putMoved(AOI_INFO& a, const MovedFields& m) {
    a.rect = m.rect;
    a.lineRect = m.lineRect;
    a.imagePath = m.imagePath;
    a.fieldName = m.fieldName;
    a.charSet = m.charSet;
    a.opMask = m.opMask;
    a.reDoMode = m.reDoMode;
    a.kind = m.kind;
    a.fieldIndex = m.fieldIndex;
    a.plane = m.plane;
    a.lineValue = m.lineValue;
    a.lineValue2 = m.lineValue2;
    a.charHeight = m.charHeight;
    a.charWidth = m.charWidth;
    a.lineSize = m.lineSize;
    a.topOffset = m.topOffset;
    a.bottomOffset = m.bottomOffset;
    a.refGradient = m.refGradient;
    a.lineInt2 = m.lineInt2;
    a.fieldImage = m.fieldImage;
}

// The reading order of the table's records as a list of their indices.
std::vector<int> readingOrder(int n) {
    // Both passes rearrange this list alone. The table is not changed here, so references to its
    // rectangles stay valid while indices are swapped or rotated.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const auto rect = [&](int pos) -> const RECT& {
        return g_aoiTable[order[static_cast<size_t>(pos)]].rect;
    };
    // Top-down: a higher record moves up unless it stands on the same line, right of the current one.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const RECT& a = rect(i);
            const RECT& b = rect(j);
            if (centreOf(b) >= centreOf(a))
                continue;
            // One shared row is enough for the same line. A record at rows 8..28 starting at
            // column 210 has a higher centre than one at rows 10..30 ending at column 200, yet it
            // stays behind it, so the line reads from left to right.
            const bool sameLine = std::min(a.bottom, b.bottom) >= std::max(a.top, b.top);
            if (sameLine && b.left >= a.right)
                continue;
            std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
        }
    // Columns: the first later record below the previous one in its column comes next.
    for (int i = 1; i < n; ++i) {
        const RECT& p = rect(i - 1);
        for (int k = i; k < n; ++k) {
            const RECT& c = rect(k);
            const bool overlaps = std::min(p.right, c.right) > std::max(p.left, c.left);
            // The gap may be at most the height of the taller of the two. After a record at rows
            // 100..120, one at rows 135..160 follows: the gap is 15 and the reach 25. One starting
            // at row 150 would be too far.
            const LONG reach = std::max(p.bottom - p.top, c.bottom - c.top);
            if (!overlaps || c.top < p.bottom || c.top - p.bottom > reach)
                continue;
            // The record found moves to position i and those it passes shift back by one in
            // unchanged order. The next turn starts from it, so a column is followed downwards
            // until nothing close enough remains.
            std::rotate(order.begin() + i, order.begin() + k, order.begin() + k + 1);
            break;
        }
    }
    return order;
}

} // namespace

void fnQuindle_Sort_AOIs_4Checks() {
    QUINDLE_GUARDED_ENTRY_VOID("Sort_AOIs_4Checks", [&] {
        const int n = std::clamp(g_nAoiCount, 0, kMaxAois);
        if (n == 0)
            return;
        const std::vector<int> order = readingOrder(n);
        std::vector<MovedFields> moved;
        moved.reserve(static_cast<size_t>(n));
        // The records are lifted out completely before the first is written back, because a slot
        // written early may be the source of a later position. order[i] names the old slot whose
        // record goes to position i.
        for (int i = 0; i < n; ++i)
            moved.push_back(takeMoved(g_aoiTable[order[static_cast<size_t>(i)]]));
        for (int i = 0; i < n; ++i)
            putMoved(g_aoiTable[i], moved[static_cast<size_t>(i)]);
    });
}
