// The field-correction dispatcher through which every field an OCR engine has read passes: engine flags,
// the glyph scale, a requested re-reading from the three-copy image, the split of two-dot marks, the
// generic fixes, the medical colour read, the country rows and the record in the pending linked-field
// list.
#include "correction/FieldTextCorrection.h"

#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"
#include "QuindleOcrReaders.h"
#include "correction/CountryDispatch.h"
#include "correction/FieldReReading.h"
#include "correction/GenericTextFixes.h"
#include "correction/LinkedFieldList.h"
#include "documents/MrzLines.h"
#include "documents/PassportGlobals.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/StackedCopies.h"

#include "EntryGuard.h"
#include "HeapCheck.h"
#include "Trace.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr unsigned short kOptScaleFromExtra = 0x80;
constexpr unsigned short kOptMedicalColour = 0x4000;
constexpr unsigned short kOptMrzLine = 0x8000;
constexpr int kFieldRecords = 512;
constexpr int kMedicalRecords = 255;
constexpr int kGroupPassports = 10;
constexpr int kGroupMrzLines = 11;
// Re-do modes of an Israeli "Nationality" field that stand for a field left empty on the card.
constexpr int kReDoStarsFirst = 8, kReDoStarsLast = 9;
// Above this re-do mode a reading of nothing from the grey copies is tried again from the colour image.
constexpr int kReDoColourAfter = 2;
constexpr int kStackedCopies = 3;
constexpr int kOcrTesseract = 6;

struct CountryName {
    const wchar_t* name;
    int index;
};
// The left column of the European state list, then the right one, in the order they are tested.
constexpr CountryName kEuropeNames[] = {
    {L"ALBENIA", 0},     {L"AUSTRIA", 2},  {L"BELGIUM", 4},        {L"BOSNIA", 5},     {L"BULGARIA", 6},
    {L"CROATIA", 7},     {L"CYPRUS", 8},   {L"CZECH", 9},          {L"DENMARK", 10},   {L"DENEMARK", 10},
    {L"ENGLAND", 11},    {L"ESTONIA", 12}, {L"FINLAND", 13},       {L"FRANCE", 14},    {L"GERMANY", 15},
    {L"HOLAND", 18},     {L"HUNGARY", 19}, {L"IRELAND", 20},       {L"ISRAEL", 23},    {L"ITALY", 24},
    {L"KOSOVO", 25},     {L"LATVIA", 26},  {L"LIECHTENSTEIN", 27}, {L"LITHUANIA", 28}, {L"LUXEMBOURG", 29},
    {L"MONTENEGRO", 33}, {L"MOLDOVA", 32}, {L"NORWAY", 34},        {L"POLAND", 35},    {L"PORTUGAL", 36},
    {L"ANGOLA", 36},     {L"ROMANIA", 37}, {L"RUSSIA", 38},        {L"SERBIA", 39},    {L"SLOVAKIA", 40},
    {L"SLOVANIA", 41},   {L"SPAIN", 42},   {L"SWEEDEN", 43},       {L"SWISS", 44},     {L"TURKEY", 45},
};

void heapCheck(const char* format, const wchar_t* fieldName) {
    if (_heapchk() != _HEAPOK)
        Trace(format, CString(fieldName).ToUtf8().c_str());
}

// The two globals of the OCR front that a re-reading changes, set for its duration and put to their
// after-values on every way out, an exception included.
class ReReadScope {
public:
    ReReadScope() {
        g_bTemplateProcess = false;
        g_nStackedCopies = kStackedCopies;
    }
    ~ReReadScope() {
        g_nStackedCopies = 1;
        g_bTemplateProcess = true;
    }
    ReReadScope(const ReReadScope&) = delete;
    ReReadScope& operator=(const ReReadScope&) = delete;
};

// Reads one stacked re-do image. The ABBYY driver merges the bands itself; the Tesseract driver reads
// the image as it is, so its bands are merged here the same way.
void readStacked(const CString& file, FieldUnderCorrection& f, int stackedHeight) {
    CImage readImage(f.field);
    if (ReadFieldFile(file, f.enChars, f.text, f.glyphs, f.count, readImage) <= 0)
        return;
    if (fnQuindle_GetOcrType() != kOcrTesseract)
        return;
    f.count = MergeStackedCopies(f.glyphs, f.count, kFieldRecords, stackedHeight, kStackedCopies);
    f.text.Empty();
    for (int i = 0; i < f.count; ++i)
        f.text.AppendChar(static_cast<wchar_t>(f.glyphs[i].code));
}

// An Israeli "Nationality" field left empty on the card: eight asterisks. The records added beyond the
// count take the box of the last record read, or the whole field image when none was.
void fillStars(FieldUnderCorrection& f) {
    constexpr int kStars = 8;
    OCR_RES filler{};
    if (f.count >= 1) {
        filler = f.glyphs[std::min(f.count, kStars) - 1];
    } else {
        filler.left = 0;
        filler.top = 0;
        filler.right = static_cast<int16_t>(std::max(f.field.GetWidth() - 1, 0));
        filler.bottom = static_cast<int16_t>(std::max(f.field.GetHeight() - 1, 0));
    }
    for (int i = std::max(f.count, 0); i < kStars; ++i)
        f.glyphs[i] = filler;
    for (int i = 0; i < kStars; ++i)
        f.glyphs[i].code = '*';
    f.text = L"********";
    f.count = kStars;
}

void reReadField(FieldUnderCorrection& f, int reDoMode) {
    const CString name(g_lastReDoName);
    const int dot = name.ReverseFind(L'.');
    const CString base = dot >= 0 ? name.Left(dot) : CString();
    const CString ext = dot >= 0 ? name.Mid(dot + 1) : CString();
    CImage work;
    BuildReDoImage(f.field, work, false);
    const CString greyFile = base + CString(L"_ReDoAll.") + ext;
    work.ExportFile(greyFile);
    {
        const ReReadScope scope;
        readStacked(greyFile, f, work.GetHeight());
        if (reDoMode > kReDoColourAfter && f.count == 0) {
            CImage colour;
            if (colour.ImportFile(base + CString(L"_ReDo.") + ext) && colour.GetBitCount() == 24) {
                BuildReDoImage(f.field, colour, true);
                work = std::move(colour);
            }
            const CString colourFile = base + CString(L"_ReDoAllCol.") + ext;
            work.ExportFile(colourFile);
            readStacked(colourFile, f, work.GetHeight());
        }
    }
    Trace(L"ReDo Results = \n%ls\n", f.text.GetString());
}

void runGenericFixes(FieldUnderCorrection& f, bool infoLine1, bool infoLine2) {
    fnQuindle_AdjustSpace_Results(f.text, f.glyphs, f.count, kFieldRecords, f.options, f.extra);
    fnQuindle_RemoveCharsAfterSpace(f.text, f.glyphs, f.count, kFieldRecords, f.options, f.extra);
    fnQuindle_FixHebChars(f.text, f.glyphs, f.count, kFieldRecords, f.options, f.extra);
    fnQuindle_FixTocrChars(f.text, f.glyphs, f.count, kFieldRecords, f.field, &f.mask, f.options, f.extra);
    if (infoLine2) {
        fnQuindle_Fix_0_O_Problem(f.text, f.glyphs, f.count, kFieldRecords, f.field, &f.mask, f.options,
                                  f.extra);
        if (bContainsWStr(g_lastPassportTemplateName, L"CANADA") ||
            bContainsWStr(g_lastPassportTemplateName, L"QATAR"))
            fnQuindle_Fix_G_Q_Problem(f.text, f.glyphs, f.count, kFieldRecords, f.field, &f.mask, f.options,
                                      f.extra);
        fnQuindle_FixStateCode(f.text, f.glyphs, f.count, kFieldRecords, f.field, &f.mask, f.options,
                               f.extra);
    }
    if (infoLine1 || infoLine2)
        fnQuindle_Fix_Arrows_Problem(f.text, f.glyphs, f.count, kFieldRecords, f.field, &f.mask, f.options,
                                     f.extra);
}

bool rowMatches(const CountryDispatchRow& row, const EngineFlags& flags, const FieldUnderCorrection& f) {
    const bool engine = row.engine == DispatchEngine::Tocr ? flags.tocr : flags.abbyyOrTesseract;
    if (!engine || !row.run)
        return false;
    if (std::find(row.groups.begin(), row.groups.end(), f.group) == row.groups.end())
        return false;
    if (!row.states.empty() && std::find(row.states.begin(), row.states.end(), f.state) == row.states.end())
        return false;
    return !row.condition || row.condition(f);
}

void correctField(int area, wchar_t* fieldName, CString& text, const wchar_t* enChars, OCR_RES* glyphs,
                  int& count, RECT fieldRect, AOI_OperationMasks mask, unsigned short options,
                  unsigned char* extra) {
    static const wchar_t kNoName[] = L"";
    wchar_t* name = fieldName ? fieldName : const_cast<wchar_t*>(kNoName);
    heapCheck("Heap ChkErr -> Before fnQuindle_FixFldText_AddDiacritics  - field=%s\n", name);
    if (!glyphs)
        return;
    unsigned char noExtra[16] = {};
    if (!extra)
        extra = noExtra;
    const unsigned short optionsIn = options;

    const EngineFlags flags = DispatchEngineFlags(fnQuindle_GetOcrType(), fnQuindle_GetLastWorkingOcrType());
    const bool israeli = (g_docGroup == 3 || g_docGroup == 5) && g_docState >= 6 && g_docState <= 25;
    const float scale = FieldMarkScale(mask, options, extra);

    CImage none;
    CImage& field = area >= 0 && area < g_nAoiCount && area < kMaxAois ? g_aoiTable[area].fieldImage : none;
    FieldUnderCorrection f{area, name,    text,  enChars, glyphs, count,      fieldRect,
                           mask, options, extra, scale,   field,  g_docGroup, g_docState};

    if (flags.abbyyOrTesseract) {
        int reDoMode = 0;
        fnQuindle_SetOpMaskVal(area, f.mask, reDoMode);
        if (f.mask & kAoiOpReDoRequested) {
            if (israeli && std::wcscmp(name, L"Nationality") == 0 && f.count <= 1 &&
                (reDoMode == kReDoStarsFirst || reDoMode == kReDoStarsLast))
                fillStars(f);
            else
                reReadField(f, reDoMode);
        }
    }

    const bool infoLine1 = std::wcscmp(name, L"InfoLine1") == 0;
    const bool infoLine2 = std::wcscmp(name, L"InfoLine2") == 0;
    // A machine-readable line of a passport or MRZ-only read: the reading is aligned to the glyph cells
    // of its field image (one character a cell, the fillers counted from the image) and the cells it
    // leaves in doubt are read alone.
    const bool infoLine3 = std::wcscmp(name, L"InfoLine3") == 0;
    if ((f.group == kGroupPassports || f.group == kGroupMrzLines) && (infoLine1 || infoLine2 || infoLine3))
        f.count = ReadMRZLineCells(f.field,
                                   infoLine1   ? 0
                                   : infoLine2 ? 1
                                               : 2,
                                   enChars, f.text, f.glyphs, f.count, kFieldRecords);
    if (f.group == kGroupPassports) {
        f.state = GetEuropeCountryIndex(g_lastPassportTemplateName);
        if (infoLine1)
            f.options |= kOptMrzLine;
        if (infoLine2) {
            f.options |= kOptMrzLine;
            f.mask |= kAoiOpShapeFixes;
        }
    }

    g_detectTags.SplitDoubleDotTags(area, &f.fieldRect, f.glyphs, f.count, f.scale);

    if (f.options != 0)
        runGenericFixes(f, infoLine1, infoLine2);

    if (optionsIn & kOptMedicalColour) {
        CString path = g_resultsFolder;
        path += FieldFileStem(name);
        path += L"_color.bmp";
        CImage colour;
        colour.ImportFile(path);
        const int n = fnOCR_ReadForMedical(colour, f.text, f.glyphs, kMedicalRecords, name);
        if (n >= 0)
            f.count = n;
    }

    int israeliResult = -1;
    for (const CountryDispatchRow& row : CountryDispatchRows())
        if (rowMatches(row, flags, f)) {
            const int r = row.run(f);
            if (r >= 0)
                israeliResult = r;
        }

    if (f.options != 0 && flags.abbyyOrTesseract && israeliResult != 0) {
        NoteCountryDispatchCall("fnQuindle_AdjustSpace_Results");
        fnQuindle_AdjustSpace_Results(f.text, f.glyphs, f.count, kFieldRecords, f.options, f.extra);
    }

    RecordLinkedField(name, f.text, f.glyphs, f.count);
    heapCheck("Heap ChkErr -> After fnQuindle_FixFldText_AddDiacritics  - field=%s\n", name);
}

} // namespace

bool bContainsWStr(const wchar_t* haystack, const wchar_t* needle) {
    if (!haystack || !needle)
        return false;
    const size_t h = std::wcslen(haystack), n = std::wcslen(needle);
    if (n >= h)
        return false;
    for (size_t p = 0; p < h - n; ++p)
        if (std::wcsncmp(haystack + p, needle, n) == 0)
            return true;
    return false;
}

int GetEuropeCountryIndex(const wchar_t* templateName) {
    for (const CountryName& c : kEuropeNames)
        if (bContainsWStr(templateName, c.name))
            return c.index;
    return -1;
}

EngineFlags DispatchEngineFlags(int type, int lastWorkingType) {
    EngineFlags flags;
    flags.tocr = type == 1 || (type == 0 && lastWorkingType == 1);
    flags.abbyyOrTesseract = type == 3 || type == kOcrTesseract || (type == 0 && lastWorkingType == 3);
    return flags;
}

float FieldMarkScale(AOI_OperationMasks& mask, unsigned short options, const unsigned char* extra) {
    float scale = (mask & kAoiOpEnlarged) ? 2.0f : 1.0f;
    if ((options & kOptScaleFromExtra) && extra) {
        mask |= kAoiOpEnlarged;
        scale = extra[7] * 0.0625f;
    }
    return scale;
}

void fnQuindle_SetGroupNo_stateNum(int group, int state) {
    if (group >= 0)
        g_docGroup = group;
    if (state >= 0)
        g_docState = state;
}

void fnQuindle_FixFldText_AddDiacritics(int area, wchar_t* fieldName, CString& text, const wchar_t* enChars,
                                        OCR_RES* glyphs, int& count, RECT fieldRect, AOI_OperationMasks mask,
                                        unsigned short options, unsigned char* extra) {
    QUINDLE_GUARDED_ENTRY_VOID("FixFldText_AddDiacritics", [&] {
        correctField(area, fieldName, text, enChars, glyphs, count, fieldRect, mask, options, extra);
    });
}
