// Fixed-width Windows integer types, colour, point, size and rectangle records and the Win32 rectangle
// functions, as the library's code and its hosts use them on Linux.
#pragma once

#include "QuindleExport.h"

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t LONG; // 32 bits, as on Windows (not the 64-bit Linux long)
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef wchar_t WCHAR;
typedef wchar_t TCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int8_t INT8;
typedef uint8_t UINT8;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPTSTR;
typedef const wchar_t* LPCTSTR;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* HKEY;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef _T
#define _T(x) L##x
#endif

// Colours: COLORREF holds red in the low byte, then green, then blue (0x00BBGGRR).
typedef DWORD COLORREF;

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// One palette entry as stored in a device-independent bitmap: blue, green, red, reserved.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows stored bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

#ifndef BI_RGB
#define BI_RGB 0
#endif

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// Left and top are inside the rectangle; right and bottom are one past it, as in Win32.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;

// Win32 rectangle functions. A rectangle is empty when right <= left or bottom <= top.
QUINDLE_API BOOL SetRect(LPRECT r, int left, int top, int right, int bottom);
QUINDLE_API BOOL SetRectEmpty(LPRECT r);
QUINDLE_API BOOL CopyRect(LPRECT dst, LPCRECT src);
QUINDLE_API BOOL InflateRect(LPRECT r, int dx, int dy);
QUINDLE_API BOOL OffsetRect(LPRECT r, int dx, int dy);
QUINDLE_API BOOL IsRectEmpty(LPCRECT r);
QUINDLE_API BOOL EqualRect(LPCRECT a, LPCRECT b);
QUINDLE_API BOOL PtInRect(LPCRECT r, POINT pt);
// Intersection of a and b into dst; an empty intersection empties dst and gives FALSE.
QUINDLE_API BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b);
// Smallest rectangle holding a and b; empty inputs are ignored; FALSE when the result is empty.
QUINDLE_API BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b);
QUINDLE_API BOOL SubtractRect(LPRECT dst, LPCRECT a, LPCRECT b);

// Movable memory blocks as Win32 hands them out; packed device-independent bitmaps made by
// CImage::CopyGlobalHandle live in one and are released with GlobalFree. New memory is zero-filled.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
QUINDLE_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
QUINDLE_API HGLOBAL GlobalFree(HGLOBAL h);
QUINDLE_API LPVOID GlobalLock(HGLOBAL h);
QUINDLE_API BOOL GlobalUnlock(HGLOBAL h);
QUINDLE_API SIZE_T GlobalSize(HGLOBAL h);
