// The barcode result store: ten slots filled by the whole-image location and walked once by the host.
#include "barcodes/BarcodeSettings.h"

#include "EntryGuard.h"
#include "InitOrder.h"
#include "Trace.h"

#include <algorithm>

// Twenty empty strings, zeroed rectangles, read index, count and auto-compute flag 0.
BARCODE_RESULTS g_BarcodeResults QUINDLE_INIT_ORDER(QUINDLE_ORDER_BARCODES) = {};

void StorePdf417Result(const wchar_t* text, int length, int kind, const RECT& rect, int rotation) {
    BARCODE_RESULTS& s = g_BarcodeResults;
    int slot = s.count;
    for (int i = 0; i < s.count; ++i)
        if (s.type[i] == CString(L"Pdf417")) {
            slot = i;
            break;
        }
    const bool held = slot < s.count;
    if (!held && slot >= kMaxBarcodeResults)
        return;
    if (held) {
        // A reading that is no better leaves the slot as it is, its orientation included.
        const int old = s.kind[slot];
        const bool better = ((kind == 1 || kind == 8) && old > 1) || (kind == 4 && (old == 40 || old == 0));
        if (!better)
            return;
    }
    s.rotation[slot] = 0;
    s.type[slot] = g_LastBarcodeType;
    if (kind != 4 && kind != 40) {
        // The newer reading replaces the text of the one it supersedes.
        CString code;
        for (int i = 0; i < length; ++i)
            if (text[i] != L'\0')
                code += CString(text[i]);
        s.code[slot] = code;
    }
    s.kind[slot] = kind == 40 ? 4 : kind;
    s.rect[slot] = CRect(rect.left, rect.top, rect.right, rect.bottom);
    if (kind > 0 && kind != 4 && kind != 40)
        s.rotation[slot] = rotation + (g_bBarcodeUpsideDown ? 2 : 0);
    if (!held)
        ++s.count;
}

void StoreLinearResult(const wchar_t* text, int length, int kind, const RECT& rect, int rotation) {
    BARCODE_RESULTS& s = g_BarcodeResults;
    if (s.count < 0 || s.count >= kMaxBarcodeResults)
        return;
    const int slot = s.count;
    s.rotation[slot] = 0;
    if (kind <= 0 || kind == 4)
        return;
    s.code[slot] = CString(text, std::max(length, 0));
    s.type[slot] = g_LastBarcodeType;
    s.kind[slot] = kind;
    s.rect[slot] = CRect(rect.left, rect.top, rect.right, rect.bottom);
    s.rotation[slot] = rotation + (g_bBarcodeUpsideDown ? 2 : 0);
    ++s.count;
}

namespace {

// Copies the slot at the read index into the outputs given (rect and rotation may be null) and advances
// the index; false, with nothing touched, when every stored result has been handed out.
bool takeNext(CString& code, CString& type, int& kind, CRect* rect, BarcodeOrientationT* rotation) {
    BARCODE_RESULTS& r = g_BarcodeResults;
    if (r.count <= 0 || r.readIndex < 0 || r.readIndex >= r.count)
        return false;
    const int i = r.readIndex;
    code = r.code[i];
    type = r.type[i];
    kind = r.kind[i];
    if (rect)
        *rect = r.rect[i];
    if (rotation)
        *rotation = static_cast<BarcodeOrientationT>(r.rotation[i]);
    ++r.readIndex;
    return true;
}

} // namespace

void ResetBarcodeResults() {
    BARCODE_RESULTS& r = g_BarcodeResults;
    for (int i = 0; i < r.count && i < kMaxBarcodeResults; ++i) {
        r.code[i].Empty();
        r.type[i].Empty();
        r.rect[i].SetRectEmpty();
        r.kind[i] = 0;
    }
    r.readIndex = 0;
    r.count = 0;
}

int fnQuindle_GetNumOfResultBarcodes() {
    return g_BarcodeResults.count;
}

CString& fnQuindle_GetLastBarcodeType() {
    return g_LastBarcodeType;
}

bool fnQuindle_GetNextBarcode(CString& code, CString& type, int& kind) {
    return QUINDLE_GUARDED_ENTRY("GetNextBarcode", false,
                                 [&] { return takeNext(code, type, kind, nullptr, nullptr); });
}

bool fnQuindle_GetNextBarcode(CString& code, CString& type, int& kind, CRect& rect) {
    return QUINDLE_GUARDED_ENTRY("GetNextBarcode", false,
                                 [&] { return takeNext(code, type, kind, &rect, nullptr); });
}

bool fnQuindle_GetNextBarcode(CString& code, CString& type, int& kind, CRect& rect,
                              BarcodeOrientationT& rotation) {
    return QUINDLE_GUARDED_ENTRY("GetNextBarcode", false, [&] {
        if (!takeNext(code, type, kind, &rect, &rotation))
            return false;
        Trace(L"Barcode type: %s, Rotation: %d\n", type.GetString(), static_cast<int>(rotation));
        return true;
    });
}
