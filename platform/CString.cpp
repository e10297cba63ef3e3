// The wide-character string and its printf-style formatting.
#include "CString.h"

#include "TextCodec.h"
#include "TextFormat.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

bool isIn(wchar_t c, const wchar_t* set) {
    return set && std::wcschr(set, c) != nullptr && c != L'\0';
}

} // namespace

CString::CString(const wchar_t* text) {
    if (text)
        m_s = text;
}

CString::CString(const wchar_t* text, int length) {
    if (text && length > 0)
        m_s.assign(text, static_cast<size_t>(length));
}

CString::CString(const char* text) {
    if (text)
        m_s = Utf8ToWide(text, std::strlen(text));
}

CString::CString(wchar_t ch, int repeat) {
    if (repeat > 0)
        m_s.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const wchar_t* text) {
    if (text)
        m_s = text;
    else
        m_s.clear();
    return *this;
}

CString& CString::operator=(const char* text) {
    m_s = text ? Utf8ToWide(text, std::strlen(text)) : std::wstring();
    return *this;
}

CString& CString::operator=(wchar_t ch) {
    m_s.assign(1, ch);
    return *this;
}

wchar_t CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength())
        return L'\0';
    return m_s[static_cast<size_t>(index)];
}

void CString::SetAt(int index, wchar_t ch) {
    if (index >= 0 && index < GetLength())
        m_s[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& s) {
    m_s += s.m_s;
    return *this;
}

CString& CString::operator+=(const wchar_t* s) {
    if (s)
        m_s += s;
    return *this;
}

CString& CString::operator+=(const char* s) {
    if (s)
        m_s += Utf8ToWide(s, std::strlen(s));
    return *this;
}

CString& CString::operator+=(wchar_t ch) {
    m_s.push_back(ch);
    return *this;
}

CString& CString::operator+=(char ch) {
    m_s.push_back(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
    return *this;
}

CString& CString::Append(const wchar_t* s, int length) {
    if (s && length > 0)
        m_s.append(s, static_cast<size_t>(length));
    return *this;
}

int CString::Compare(const wchar_t* s) const {
    return std::wcscmp(m_s.c_str(), s ? s : L"");
}

int CString::CompareNoCase(const wchar_t* s) const {
    const wchar_t* a = m_s.c_str();
    const wchar_t* b = s ? s : L"";
    for (;; ++a, ++b) {
        const wint_t ca = std::towlower(static_cast<wint_t>(*a));
        const wint_t cb = std::towlower(static_cast<wint_t>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const wchar_t* chars) const {
    size_t n = 0;
    while (n < m_s.size() && isIn(m_s[n], chars))
        ++n;
    return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(const wchar_t* chars) const {
    size_t n = 0;
    while (n < m_s.size() && !isIn(m_s[n], chars))
        ++n;
    return CString(m_s.substr(0, n));
}

int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const {
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
    const size_t p = m_s.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* chars) const {
    if (!chars || !*chars)
        return -1;
    const size_t p = m_s.find_first_of(chars);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(wchar_t oldCh, wchar_t newCh) {
    if (oldCh == newCh)
        return 0; // nothing changes, as the framework counts it
    int n = 0;
    for (wchar_t& c : m_s)
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    return n;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
    if (!oldText || !*oldText)
        return 0;
    const std::wstring from(oldText), to(newText ? newText : L"");
    std::wstring out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        const size_t hit = m_s.find(from, pos);
        if (hit == std::wstring::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::wstring::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch) {
    const size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch) {
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text) {
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_s.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0)
        index = 0;
    if (index < GetLength() && count > 0)
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
    return GetLength();
}

CString& CString::MakeUpper() {
    for (wchar_t& c : m_s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (wchar_t& c : m_s)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_s.size() && std::iswspace(static_cast<wint_t>(m_s[n])))
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(wchar_t ch) {
    size_t n = 0;
    while (n < m_s.size() && m_s[n] == ch)
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const wchar_t* chars) {
    size_t n = 0;
    while (n < m_s.size() && isIn(m_s[n], chars))
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimRight() {
    while (!m_s.empty() && std::iswspace(static_cast<wint_t>(m_s.back())))
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(wchar_t ch) {
    while (!m_s.empty() && m_s.back() == ch)
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars) {
    while (!m_s.empty() && isIn(m_s.back(), chars))
        m_s.pop_back();
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}
CString& CString::Trim(wchar_t ch) {
    return TrimRight(ch).TrimLeft(ch);
}
CString& CString::Trim(const wchar_t* chars) {
    return TrimRight(chars).TrimLeft(chars);
}

CString CString::Tokenize(const wchar_t* separators, int& start) const {
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    size_t from = static_cast<size_t>(start);
    while (from < m_s.size() && isIn(m_s[from], separators))
        ++from;
    if (from >= m_s.size()) {
        start = -1;
        return CString();
    }
    size_t to = from;
    while (to < m_s.size() && !isIn(m_s[to], separators))
        ++to;
    start = static_cast<int>(to < m_s.size() ? to + 1 : to);
    return CString(m_s.substr(from, to - from));
}

std::wstring TranslateWideFormat(const wchar_t* format) {
    std::wstring out;
    if (!format)
        return out;
    for (const wchar_t* p = format; *p; ++p) {
        out.push_back(*p);
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%') {
            out.push_back(L'%');
            continue;
        }
        // Flags, width, precision.
        while (*p && std::wcschr(L"-+ #0123456789.*", *p))
            out.push_back(*p++);
        // Length modifiers; h, and l or w, before s and c say narrow and wide explicitly.
        bool narrow = false, wide = false;
        std::wstring length;
        while (*p && std::wcschr(L"hlLqjztIw", *p)) {
            if (*p == L'I') {
                // I64 / I32 / I of the Windows run-time.
                if (p[1] == L'6' && p[2] == L'4') {
                    length += L"ll";
                    p += 3;
                } else if (p[1] == L'3' && p[2] == L'2') {
                    p += 3;
                } else {
                    length += L"z";
                    ++p;
                }
                continue;
            }
            length.push_back(*p++);
        }
        if (!*p)
            break;
        const wchar_t conv = *p;
        if (conv == L's' || conv == L'c' || conv == L'S' || conv == L'C') {
            if (length == L"h")
                narrow = true;
            else if (length == L"l" || length == L"w")
                wide = true;
            else
                (conv == L'S' || conv == L'C') ? narrow = true : wide = true;
            if (!narrow && !wide)
                wide = true;
            out += wide ? L"l" : L"";
            out.push_back(conv == L'S' ? L's' : conv == L'C' ? L'c' : conv);
        } else {
            // w means wide text only; the C library knows no such modifier for numbers.
            length.erase(std::remove(length.begin(), length.end(), L'w'), length.end());
            out += length;
            out.push_back(conv);
        }
    }
    return out;
}

std::wstring FormatWideV(const wchar_t* format, va_list args) {
    return quindle::detail::formatText(format, args);
}

void CString::FormatV(const wchar_t* format, va_list args) {
    m_s = FormatWideV(format, args);
}

void CString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    m_s = FormatWideV(format, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    m_s += FormatWideV(format, args);
    va_end(args);
}

wchar_t* CString::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
    m_s.resize(static_cast<size_t>(std::max(length, 0)));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        newLength = static_cast<int>(std::wcslen(m_s.c_str()));
    m_s.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

std::string CString::ToUtf8() const {
    return WideToUtf8(m_s);
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const wchar_t* b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const wchar_t* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, wchar_t b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(wchar_t a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
bool operator==(const CString& a, const CString& b) {
    return a.str() == b.str();
}
bool operator==(const CString& a, const wchar_t* b) {
    return a.Compare(b) == 0;
}
bool operator==(const wchar_t* a, const CString& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
bool operator!=(const CString& a, const wchar_t* b) {
    return !(a == b);
}
bool operator!=(const wchar_t* a, const CString& b) {
    return !(a == b);
}
bool operator<(const CString& a, const CString& b) {
    return a.str() < b.str();
}
bool operator>(const CString& a, const CString& b) {
    return a.str() > b.str();
}
bool operator<=(const CString& a, const CString& b) {
    return a.str() <= b.str();
}
bool operator>=(const CString& a, const CString& b) {
    return a.str() >= b.str();
}
