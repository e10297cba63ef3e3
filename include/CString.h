// A wide-character string with the members of the framework string the library and its hosts use.
// Text is wchar_t in memory; conversions to UTF-8 and UTF-16LE happen only at file and trace boundaries.
#pragma once

#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdarg>
#include <string>

// A CString passed straight to Format or Trace (a habit the framework allows) would hand the formatter the
// address of a temporary object instead of its text; make that an error in every file using these
// formats. Pass GetString() or a (const wchar_t*) cast instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic error "-Wconditionally-supported"
#endif

class QUINDLE_API CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    ~CString() = default;

    CString(const wchar_t* text); // null gives an empty string
    CString(const wchar_t* text, int length);
    CString(const char* text); // UTF-8 (plain ASCII in practice)
    CString(wchar_t ch, int repeat = 1);
    explicit CString(const std::wstring& text) : m_s(text) {}

    CString& operator=(const wchar_t* text);
    CString& operator=(const char* text);
    CString& operator=(wchar_t ch);

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // Out-of-range indices give 0 (GetAt) or are ignored (SetAt).
    wchar_t GetAt(int index) const;
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }
    operator const wchar_t*() const { return m_s.c_str(); }
    const wchar_t* GetString() const { return m_s.c_str(); }

    CString& operator+=(const CString& s);
    CString& operator+=(const wchar_t* s);
    CString& operator+=(const char* s);
    CString& operator+=(wchar_t ch);
    CString& operator+=(char ch);
    CString& Append(const wchar_t* s, int length);
    void AppendChar(wchar_t ch) { m_s.push_back(ch); }

    int Compare(const wchar_t* s) const; // <0, 0, >0 like wcscmp
    int CompareNoCase(const wchar_t* s) const;
    int Collate(const wchar_t* s) const { return Compare(s); }

    // Substrings; counts and positions are clamped to the string.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const wchar_t* chars) const;
    CString SpanExcluding(const wchar_t* chars) const;

    // Searches give the index found or -1.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* chars) const;

    // Edits return the number of replacements, removals, or the new length.
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* chars);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* chars);
    // Successive tokens separated by any of the characters; start is advanced, and set to -1 at the end.
    CString Tokenize(const wchar_t* separators, int& start) const;

    // printf-style formatting with the framework's conventions for wide strings: %s and %c take wide
    // arguments, %S and %C narrow ones (UTF-8); the ls/hs/ws forms and I64 are accepted too, %n writes
    // nothing, and the text has no length limit (the full list is in TextFormat.h).
    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormat(const wchar_t* format, ...);

    // Raw buffer access: GetBuffer gives room for at least minLength characters; ReleaseBuffer(-1) takes
    // the length from the terminating zero.
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    const std::wstring& str() const { return m_s; }
    std::wstring& str() { return m_s; }
    // The text as UTF-8, for narrow file-system and trace calls.
    std::string ToUtf8() const;

private:
    std::wstring m_s;
};

QUINDLE_API CString operator+(const CString& a, const CString& b);
QUINDLE_API CString operator+(const CString& a, const wchar_t* b);
QUINDLE_API CString operator+(const wchar_t* a, const CString& b);
QUINDLE_API CString operator+(const CString& a, wchar_t b);
QUINDLE_API CString operator+(wchar_t a, const CString& b);
QUINDLE_API bool operator==(const CString& a, const CString& b);
QUINDLE_API bool operator==(const CString& a, const wchar_t* b);
QUINDLE_API bool operator==(const wchar_t* a, const CString& b);
QUINDLE_API bool operator!=(const CString& a, const CString& b);
QUINDLE_API bool operator!=(const CString& a, const wchar_t* b);
QUINDLE_API bool operator!=(const wchar_t* a, const CString& b);
QUINDLE_API bool operator<(const CString& a, const CString& b);
QUINDLE_API bool operator>(const CString& a, const CString& b);
QUINDLE_API bool operator<=(const CString& a, const CString& b);
QUINDLE_API bool operator>=(const CString& a, const CString& b);

// Rewrites a format in the framework's wide conventions (%s wide) into the C library's (%ls wide).
QUINDLE_API std::wstring TranslateWideFormat(const wchar_t* format);
// Formats like CString::Format into a std::wstring.
QUINDLE_API std::wstring FormatWideV(const wchar_t* format, va_list args);
