// The word-array wide string of the fuzzy matcher.
#include "CWString.h"

#include <algorithm>

CWString::CWString() {
    terminate();
}

CWString::CWString(CString text) {
    for (int i = 0; i < text.GetLength(); ++i)
        Add(static_cast<WORD>(text[i]));
    terminate();
}

CWString::CWString(const wchar_t* text) {
    for (const wchar_t* p = text; p && *p; ++p)
        Add(static_cast<WORD>(*p));
    terminate();
}

CWString CWString::RemoveChars(CWString set) const {
    CWString out;
    out.RemoveAll();
    const int n = set.GetLength();
    for (int i = 0; i < GetLength(); ++i) {
        const WORD c = GetAt(i);
        bool inSet = false;
        for (int k = 0; k < n && !inSet; ++k)
            inSet = set.GetAt(k) == c;
        if (!inSet)
            out.Add(c);
    }
    out.terminate();
    return out;
}

CWString CWString::Mid(int start, int n) const {
    const int len = GetLength();
    start = std::clamp(start, 0, len);
    const int end = start + std::clamp(n, 0, len - start);
    CWString out;
    out.RemoveAll();
    for (int i = start; i < end; ++i)
        out.Add(GetAt(i));
    out.terminate();
    return out;
}

CWString CWString::Left(int n) const {
    return Mid(0, n);
}

CWString CWString::Right(int n) const {
    const int len = GetLength();
    const int k = std::clamp(n, 0, len);
    return Mid(len - k, k);
}
