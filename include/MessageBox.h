// The message box of the bank, database and template-file code. A library serving a host without a
// desktop cannot stop for a dialog: the box is traced (caption and text), kept as the last one shown,
// and answered at once with the button a user would press to acknowledge it.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "WinTypes.h"

typedef void* HWND;

// Buttons and icons of the type word (the Windows values), and the answers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;

// Traces "MessageBox [caption]: text\n", keeps text, caption and type as the last box and answers IDOK
// (IDYES for a yes/no box). Null texts count as empty. Never blocks.
QUINDLE_API int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
// The same with an empty caption.
QUINDLE_API int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);

// The last box shown (each output may be null) and the number of boxes shown since load; text and
// caption are empty and type 0 before the first box.
QUINDLE_API int GetLastMessageBox(CString* text, CString* caption, UINT* type);
