// OLE Automation strings (BSTR), status codes, reference-counted interfaces and the thread's error
// information, as the library and the outside engines it loads exchange them.
//
// A BSTR is a string of 16-bit code units with its length in bytes stored in the 32-bit word before its
// first unit and a terminating 0 unit after its last (which may also hold 0 units). The string functions
// are inline and allocate with the C library's malloc, so a string made by one module (the library, an
// engine) is freed by any other one in the process. The error information is one slot per thread; its two
// functions are exported by the library, where the engines find them.
#pragma once

#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdlib>
#include <cstring>
#include <string>

typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef int32_t HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// A string of length units, copied from text when text is not null (else left zero); null when the
// memory cannot be had or length is above what the length word holds.
inline BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > (0xFFFFFFFFu - sizeof(uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    void* block = std::calloc(1, sizeof(uint32_t) + bytes + sizeof(OLECHAR));
    if (!block)
        return nullptr;
    const uint32_t stored = static_cast<uint32_t>(bytes);
    std::memcpy(block, &stored, sizeof stored);
    BSTR s = reinterpret_cast<BSTR>(static_cast<char*>(block) + sizeof(uint32_t));
    if (text)
        std::memcpy(s, text, bytes);
    return s;
}

// A copy of the zero-terminated text; null for null text.
inline BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

// Frees a string of SysAllocString or SysAllocStringLen; null is accepted.
inline void SysFreeString(BSTR s) {
    if (s)
        std::free(reinterpret_cast<char*>(s) - sizeof(uint32_t));
}

// The length in units (embedded zeros included); 0 for null.
inline UINT SysStringLen(const OLECHAR* s) {
    if (!s)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(s) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

// The base of every engine object: its reference count. A new object is handed out with one reference;
// Release frees it when the count falls to 0. Both answer the new count.
struct IUnknown {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The error information an engine leaves on the thread when a call fails.
struct IErrorInfo : IUnknown {
    // The description, a new string the caller frees.
    virtual HRESULT GetDescription(BSTR* description) = 0;

protected:
    ~IErrorInfo() = default;
};

// Sets the thread's error information (taking a reference; null clears it) and releases the one it held.
// reserved must be 0.
extern "C" QUINDLE_API HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// Hands the thread's error information to the caller, who releases it, and clears the slot: S_OK, or
// S_FALSE with null when the thread holds none.
extern "C" QUINDLE_API HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);

// Conversions of the library's wide strings. BstrFromWide gives a string of length units (code points
// above U+FFFF as surrogate pairs, each counting one unit more); text past its terminator is not read,
// units beyond the text stay 0. BstrFromAnsi converts an 8-bit string through the ANSI code page (as
// MultiByteToWideChar with CP_ACP); AnsiFromBstr the other way (WideCharToMultiByte), "" for null.
BSTR BstrFromWide(const wchar_t* text, size_t length);
BSTR BstrFromAnsi(const char* text);
std::string AnsiFromBstr(const OLECHAR* s);

// The code units of s up to its first zero unit (or its length), as a wide string, surrogate pairs
// joined; "" for null.
inline std::wstring WideFromBstr(const OLECHAR* s) {
    std::wstring out;
    const UINT n = SysStringLen(s);
    for (UINT i = 0; i < n && s[i]; ++i) {
        const char32_t u = s[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}

// Holds one reference to an engine object and releases it at the end of its scope.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { Reset(); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // The slot an engine call fills; what was held is released first.
    T** Out() {
        Reset();
        return &m_p;
    }
    void Reset() {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

// Owns one BSTR.
class BStr {
public:
    BStr() = default;
    explicit BStr(BSTR s) : m_s(s) {}
    BStr(const BStr&) = delete;
    BStr& operator=(const BStr&) = delete;
    ~BStr() { SysFreeString(m_s); }

    BSTR Get() const { return m_s; }
    BSTR* Out() {
        SysFreeString(m_s);
        m_s = nullptr;
        return &m_s;
    }

private:
    BSTR m_s = nullptr;
};
