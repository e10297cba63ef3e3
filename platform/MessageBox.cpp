// The message box stand-in: traced, kept, answered at once.
#include "MessageBox.h"

#include "Trace.h"

#include <mutex>

namespace {

struct LastBox {
    std::mutex mutex;
    CString text;
    CString caption;
    UINT type = 0;
    int shown = 0;
};

LastBox& lastBox() {
    static LastBox box; // built on first use: the boxes of other objects' constructors find it ready
    return box;
}

} // namespace

int MessageBoxW(HWND /*owner*/, const wchar_t* text, const wchar_t* caption, UINT type) {
    const wchar_t* t = text ? text : L"";
    const wchar_t* c = caption ? caption : L"";
    Trace(L"MessageBox [%s]: %s\n", c, t);
    LastBox& box = lastBox();
    std::lock_guard<std::mutex> lock(box.mutex);
    box.text = t;
    box.caption = c;
    box.type = type;
    ++box.shown;
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT /*helpId*/) {
    return MessageBoxW(nullptr, text, L"", type);
}

int GetLastMessageBox(CString* text, CString* caption, UINT* type) {
    LastBox& box = lastBox();
    std::lock_guard<std::mutex> lock(box.mutex);
    if (text)
        *text = box.text;
    if (caption)
        *caption = box.caption;
    if (type)
        *type = box.type;
    return box.shown;
}
