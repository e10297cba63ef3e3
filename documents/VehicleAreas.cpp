// The vehicle-document writer and reader of the table of areas of interest, and the join of the UK V5
// values printed in two template fields side by side into one glyph image that the OCR front reads as
// one line.
#include "documents/VehicleAreas.h"

#include "ContourRecords.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "identify/AoiTable.h"

#include "EntryGuard.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstring>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// Only the first records of the table take part in the joins: the UK V5 fields that come in pairs are
// among its first template fields.
constexpr int kJoinReach = 30;
// The pairs are template fields (id, id + 1) for these ids.
constexpr int kJoinFirstFields[] = {0, 2, 4, 6, 8};
// White columns between the two joined values.
constexpr int kJoinGap = 20;

bool validIndex(int i) {
    return i >= 0 && i < std::min(g_nAoiCount, kMaxAois);
}

float atLeastZero(float v) {
    return v > 0.0f ? v : 0.0f;
}

// An 8-bit copy of a glyph image (24 bits become grey); an image without pixels or of another depth
// gives an empty one.
CImage eightBit(const CImage& img) {
    if (hasPixels(img, 8))
        return img;
    CImage grey;
    if (hasPixels(img, 24)) {
        grey = img;
        grey.ColorToGray();
    }
    return grey;
}

void writeChainValues(AOI_INFO& r, const CHAIN_INFO& c, int fieldIndex) {
    r.refGradient = c.GradAv;
    r.lineValue = fieldIndex;
    r.lineValue2 = 0;
    r.charHeight = static_cast<float>(c.avBotY - c.avTopY);
    r.charWidth = static_cast<float>(c.LineBottom - c.LineTop);
    r.topOffset = atLeastZero(static_cast<float>(c.LineTop) - c.TopYAtCenter);
    r.bottomOffset = atLeastZero(static_cast<float>(c.avBotY) - c.TopYAtCenter);
    r.lineInt2 = c.Left;
    r.scale = c.HeightWidthRatio;
}

void addDvlaArea(RECT rect, int kind, const wchar_t* name, const FIELD_INFO* field, int fieldIndex, int plane,
                 const CHAIN_INFO* chain, const CImage& image) {
    if (g_nAoiCount < 0 || g_nAoiCount >= kMaxAois)
        return;
    AOI_INFO& r = g_aoiTable[g_nAoiCount];
    r.rect = rect;
    r.lineRect = rect;
    r.imagePath = CString(name);
    r.fieldName = CString(field ? field->Name : nullptr);
    r.charSet = CString(field ? field->CharSet : nullptr);
    r.opMask = field ? DvlaOperationMask(field->Flags1, field->Flags2, field->Flags3) : 0;
    r.kind = kind;
    r.fieldIndex = fieldIndex;
    r.plane = plane;
    r.scale = 1.0f;
    r.fieldImage = image;
    r.flags4 = field ? field->Flags4 : 0;
    if (field)
        std::memcpy(r.params, field->Params, sizeof(r.params));
    else
        std::memset(r.params, 0, sizeof(r.params));
    if (chain)
        writeChainValues(r, *chain, fieldIndex);
    ++g_nAoiCount;
}

// The first record below reach of the field and plane, from index from on; -1 when none.
int findArea(int from, int reach, int fieldIndex, int plane) {
    for (int i = std::max(from, 0); i < reach; ++i)
        if (g_aoiTable[i].fieldIndex == fieldIndex && g_aoiTable[i].plane == plane)
            return i;
    return -1;
}

void connectFields() {
    for (const int id : kJoinFirstFields)
        for (int plane = 0; plane < 3; ++plane) {
            // The count falls with every join, so the reach is taken afresh for each pair.
            const int reach = std::min({g_nAoiCount, kJoinReach, kMaxAois});
            const int i = findArea(0, reach, id, plane);
            if (i < 0)
                continue;
            const int j = findArea(i + 1, reach, id + 1, plane);
            if (j < 0)
                continue;
            JoinDVLAFieldImages(i, j);
            RemoveDVLAArea(j);
        }
}

} // namespace

UINT32 DvlaOperationMask(UINT16 flags1, UINT16 flags2, UINT16 flags3) {
    UINT32 mask = 0;
    if (flags3 & (1u << 6))
        mask |= 0x200;
    if (flags2 & (1u << 9))
        mask |= 0x400;
    if (flags2 & (1u << 10))
        mask |= 0x800;
    if (flags2 & (1u << 7))
        mask |= kAoiOpEnlarged;
    if (flags1 & (1u << 15))
        mask |= 0x100000;
    return mask;
}

void TrimToTextBand(CImage& img) {
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const RowTable<const BYTE> rows(static_cast<const CImage&>(img));
    std::vector<int> dark(static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = rows[y];
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += row[x] < 128;
        dark[y] = n;
    }
    const auto blank = [&](int y) { return dark[y] == 0; };
    int top = 0, bottom = h - 1;
    for (int r = h / 2; r >= 4; --r)
        if (blank(r) && blank(r - 1) && blank(r - 2)) {
            top = r;
            break;
        }
    for (int r = h / 2; r < h - 3; ++r)
        if (blank(r) && blank(r + 1) && blank(r + 2)) {
            bottom = r;
            break;
        }
    if (bottom - top > h / 8)
        img.Crop(RECT{0, top, w - 1, bottom}, 255);
}

void JoinDVLAFieldImages(int first, int second) {
    if (!validIndex(first) || !validIndex(second) || first == second)
        return;
    AOI_INFO& a = g_aoiTable[first];
    AOI_INFO& b = g_aoiTable[second];
    CImage left = eightBit(a.fieldImage);
    CImage right = eightBit(b.fieldImage);
    TrimToTextBand(right);
    const int wl = left.GetWidth(), hl = left.GetHeight();
    const int wr = right.GetWidth(), hr = right.GetHeight();
    const int height = std::max({hl, hr, 1});
    CImage joined(wl + wr + kJoinGap, height, 8);
    joined.Set(255);
    if (hasPixels(left))
        Copy_Img_2_Img(left, joined, 0, (height - hl) / 2);
    if (hasPixels(right))
        Copy_Img_2_Img(right, joined, wl + kJoinGap, (height - hr) / 2);
    if (!a.imagePath.IsEmpty())
        joined.ExportFile(a.imagePath);
    a.fieldImage = std::move(joined);
}

int RemoveDVLAArea(int index) {
    const int n = std::clamp(g_nAoiCount, 0, kMaxAois);
    if (index < 0 || n == 0)
        return n;
    // The removed record goes to the end, out of the count, so no record is left half moved.
    if (index < n - 1)
        std::rotate(g_aoiTable + index, g_aoiTable + index + 1, g_aoiTable + n);
    g_nAoiCount = n - 1;
    return g_nAoiCount;
}

void fnQuindle_Add_DVLA_AOI(RECT rect, int kind, const wchar_t* name, FIELD_INFO* field, int fieldIndex,
                            int plane, CHAIN_INFO* chain, CImage& image) {
    QUINDLE_GUARDED_ENTRY_VOID(
        "Add_DVLA_AOI", [&] { addDvlaArea(rect, kind, name, field, fieldIndex, plane, chain, image); });
}

int fnQuindle_GetNext_DVLA_AOI(int index, AOI_INFO*& out) {
    if (!validIndex(index))
        return -1;
    out = &g_aoiTable[index];
    return index;
}

void fnQuindle_Connect_DVLA_Fields() {
    QUINDLE_GUARDED_ENTRY_VOID("Connect_DVLA_Fields", [&] { connectFields(); });
}
