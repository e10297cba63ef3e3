// The table of areas of interest: 2048 records filled by the last pipeline run and read by the OCR front,
// the text builders, the field-text correction and the validation.
#include "identify/AoiTable.h"

#include "EntryGuard.h"
#include "InitOrder.h"
#include "WinPath.h"

#include <cstring>
#include <cwchar>

// The area table is the sixth of the identification objects (after the template matcher, banks, template
// reader, validation and UV objects).
AOI_INFO g_aoiTable[kMaxAois] QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 6);
int g_nAoiCount = 0;
wchar_t g_lastReDoName[kReDoNameChars] = {};
bool g_bTemplateProcess = false;

namespace {

bool validIndex(int i) {
    // Negative indices are refused like those past the count: they would address memory before the table.
    return i >= 0 && i < g_nAoiCount;
}

enum FieldWord { kPlanes, kF1, kF2, kF3, kF4, kF5 };

struct MaskRule {
    FieldWord word;
    int sourceBit; // bit of the flag word (plane index for kPlanes)
    AOI_OperationMasks maskBit;
};

// Which template field bit sets which area bit.
constexpr MaskRule kMaskRules[] = {
    {kPlanes, 0, kAoiOpPlane0},
    {kPlanes, 1, kAoiOpPlane1},
    {kPlanes, 2, kAoiOpPlane2},
    {kF2, 9, 0x400},
    {kF2, 10, 0x800},
    {kF2, 7, kAoiOpEnlarged},
    {kF3, 6, kAoiOpMarksAbove},
    {kF3, 7, kAoiOpMarksBelow},
    {kF1, 14, 0x8000},
    {kF1, 9, 0x10000},
    {kF1, 10, kAoiOpReDoAllowed},
    {kF4, 9, kAoiOpMinimaZones},
    {kF1, 15, 0x100000},
    {kF5, 1, kAoiOpIdentityMark},
    {kF5, 4, kAoiOpKeyword},
    {kF5, 6, 0x800000},
    {kF5, 7, 0x1000000},
    {kF5, 8, 0x2000000},
};

bool fieldBit(const FIELD_INFO& f, FieldWord word, int bit) {
    switch (word) {
    case kPlanes:
        return f.PlaneEnable[bit] != 0;
    case kF1:
        return (f.Flags1 >> bit) & 1u;
    case kF2:
        return (f.Flags2 >> bit) & 1u;
    case kF3:
        return (f.Flags3 >> bit) & 1u;
    case kF4:
        return (f.Flags4 >> bit) & 1u;
    case kF5:
        return (f.Flags5 >> bit) & 1u;
    }
    return false;
}

void copyOut(const AOI_INFO& r, CString& path, CString& fieldName, CString& charSet, int& fieldIndex,
             int& plane, RECT& rect, float& refGradient, CImage& fieldImage, AOI_OperationMasks& mask,
             unsigned short& fourthFlags, unsigned char* block16) {
    path = r.imagePath;
    fieldName = r.fieldName;
    charSet = r.charSet;
    fieldIndex = r.fieldIndex;
    plane = r.plane;
    rect = r.rect;
    refGradient = r.refGradient;
    fieldImage = r.fieldImage;
    mask = r.opMask;
    fourthFlags = r.flags4;
    if (block16)
        std::memcpy(block16, r.params, sizeof(r.params));
}

} // namespace

AOI_OperationMasks AoiOperationMaskFromField(const FIELD_INFO& field) {
    AOI_OperationMasks mask = 0;
    for (const MaskRule& rule : kMaskRules)
        if (fieldBit(field, rule.word, rule.sourceBit))
            mask |= rule.maskBit;
    return mask;
}

void fnQuindle_Init_AOIs() {
    QUINDLE_GUARDED_ENTRY_VOID("Init_AOIs", [&] {
        g_nAoiCount = 0;
        for (AOI_INFO& r : g_aoiTable)
            r.fieldImage.Reallocate(1, 1, 8);
    });
}

void fnQuindle_Add_AOI(RECT rect, int kind, AOI_OperationMasks mask, const wchar_t* path,
                       const wchar_t* fieldName, const wchar_t* charSet, int fieldIndex, int plane,
                       float refGradient, CImage& fieldImage, CImage& colourImage, float scale,
                       unsigned short fourthFlags, unsigned char* block16) {
    QUINDLE_GUARDED_ENTRY_VOID("Add_AOI", [&] {
        if (g_nAoiCount < 0 || g_nAoiCount >= kMaxAois)
            return;
        AOI_INFO& r = g_aoiTable[g_nAoiCount];
        r.imagePath = CString(path);
        r.fieldName = CString(fieldName);
        r.charSet = CString(charSet);
        r.rect = rect;
        r.opMask = mask;
        r.kind = kind;
        r.fieldIndex = fieldIndex;
        r.plane = plane;
        r.refGradient = refGradient;
        r.fieldImage = fieldImage;
        r.colourImage = colourImage;
        r.lineValue = 0;
        r.lineValue2 = 0;
        r.lineInt1 = 0;
        r.lineInt2 = 0;
        r.charHeight = 14.0f;
        r.charWidth = 14.0f;
        r.scale = scale;
        r.flags4 = fourthFlags;
        if (block16)
            std::memcpy(r.params, block16, sizeof(r.params));
        else
            std::memset(r.params, 0, sizeof(r.params));
        ++g_nAoiCount;
    });
}

int fnQuindle_GetNext_AOI(int i, CString& path, CString& fieldName, CString& charSet, int& fieldIndex,
                          int& plane, RECT& rect, float& refGradient, CImage& fieldImage,
                          AOI_OperationMasks& mask, unsigned short& fourthFlags, unsigned char* block16) {
    return QUINDLE_GUARDED_ENTRY("GetNext_AOI", -1, [&] {
        if (!validIndex(i))
            return -1;
        copyOut(g_aoiTable[i], path, fieldName, charSet, fieldIndex, plane, rect, refGradient, fieldImage,
                mask, fourthFlags, block16);
        return i;
    });
}

int fnQuindle_GetNext_AOI(int i, CString& path, CString& fieldName, CString& charSet, int& fieldIndex,
                          int& plane, RECT& rect, float& refGradient, CImage& fieldImage, CImage& colourImage,
                          AOI_OperationMasks& mask, unsigned short& fourthFlags, unsigned char* block16) {
    return QUINDLE_GUARDED_ENTRY("GetNext_AOI", -1, [&] {
        if (!validIndex(i))
            return -1;
        copyOut(g_aoiTable[i], path, fieldName, charSet, fieldIndex, plane, rect, refGradient, fieldImage,
                mask, fourthFlags, block16);
        colourImage = g_aoiTable[i].colourImage;
        return i;
    });
}

int fnQuindle_GetNext_AOIp(int i, AOI_INFO** out) {
    if (!out || !validIndex(i))
        return -1;
    *out = &g_aoiTable[i];
    return i;
}

int fnQuindle_GetNext_Medical_AOI(int i, AOI_INFO** out) {
    return fnQuindle_GetNext_AOIp(i, out);
}

void fnQuindle_SetOpMaskVal(int i, AOI_OperationMasks& mask, int& mode) {
    if (!validIndex(i))
        return;
    mask = g_aoiTable[i].opMask;
    mode = g_aoiTable[i].reDoMode;
}

int fnQuindle_SetReDo_Aoi(const wchar_t* path, int mode) {
    return QUINDLE_GUARDED_ENTRY("SetReDo_Aoi", 0, [&] {
        const wchar_t* name = path ? path : L"";
        // Longer paths than the name holds are cut, never written past its end.
        std::wcsncpy(g_lastReDoName, name, kReDoNameChars - 1);
        g_lastReDoName[kReDoNameChars - 1] = L'\0';
        if (mode < 2)
            return 0;
        for (int i = 0; i < g_nAoiCount; ++i) {
            AOI_INFO& r = g_aoiTable[i];
            if (r.imagePath.str() != name)
                continue;
            if (!(r.opMask & kAoiOpReDoAllowed))
                return 0;
            r.reDoMode = mode;
            r.opMask |= kAoiOpReDoRequested;
            return 1;
        }
        return 0;
    });
}

bool fnQuindle_IsItTemplateProcess() {
    return g_bTemplateProcess;
}

// Nothing in the library creates a CQuindle, and the table's images carry no state worth waiting on.
CQuindle::~CQuindle() = default;

CString FieldFileStem(const wchar_t* fieldName) {
    CString stem(fieldName);
    stem.Replace(L"..", L"_");
    stem.Replace(L'\\', L'_');
    stem.Replace(L'/', L'_');
    stem.Replace(L':', L'_');
    return stem;
}

int FindFieldArea(const wchar_t* fieldName) {
    const CString stem = FieldFileStem(fieldName);
    for (int i = 0; i < g_nAoiCount && i < kMaxAois; ++i)
        if (CWinPath(g_aoiTable[i].imagePath).GetBaseFileName().CompareNoCase(stem) == 0)
            return i;
    return -1;
}
