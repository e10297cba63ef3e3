// The framework's base object and growable arrays (CArray and its typed relatives), over std::vector.
// As in the framework, an index or count out of range throws CInvalidArgException (by pointer) instead of
// reaching outside the storage.
#pragma once

#include "CString.h"
#include "MfcExceptions.h"
#include "WinTypes.h"

#include <utility>
#include <vector>

class CObject {
public:
    virtual ~CObject() = default;
};

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_v.empty(); }
    // growBy is accepted for compatibility; growth is the vector's own.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        (void)growBy;
        if (newSize < 0)
            AfxThrowInvalidArgException();
        m_v.resize(static_cast<size_t>(newSize));
    }
    void RemoveAll() { m_v.clear(); }
    void FreeExtra() { m_v.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR i) const {
        check(i);
        return m_v[static_cast<size_t>(i)];
    }
    TYPE& GetAt(INT_PTR i) {
        check(i);
        return m_v[static_cast<size_t>(i)];
    }
    void SetAt(INT_PTR i, ARG_TYPE e) { GetAt(i) = e; }
    TYPE& ElementAt(INT_PTR i) { return GetAt(i); }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return GetAt(i); }
    const TYPE* GetData() const { return m_v.data(); }
    TYPE* GetData() { return m_v.data(); }

    // Writes element i, growing the array when i lies past its end.
    void SetAtGrow(INT_PTR i, ARG_TYPE e) {
        if (i < 0)
            AfxThrowInvalidArgException();
        if (i >= GetSize()) {
            TYPE copy(e); // e may refer into the array, which the growth moves
            m_v.resize(static_cast<size_t>(i) + 1);
            m_v[static_cast<size_t>(i)] = std::move(copy);
            return;
        }
        m_v[static_cast<size_t>(i)] = e;
    }
    INT_PTR Add(ARG_TYPE e) {
        m_v.push_back(e);
        return GetSize() - 1;
    }
    // Appends the elements of src (the array itself included) and gives the index of the first one.
    INT_PTR Append(const CArray& src) {
        const INT_PTR old = GetSize();
        if (this == &src) {
            const std::vector<TYPE> copy(m_v);
            m_v.insert(m_v.end(), copy.begin(), copy.end());
        } else {
            m_v.insert(m_v.end(), src.m_v.begin(), src.m_v.end());
        }
        return old;
    }
    void Copy(const CArray& src) {
        if (this != &src)
            m_v = src.m_v;
    }
    // Inserts count copies of e before index i; an index past the end first grows the array to i.
    void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR count = 1) {
        if (i < 0 || count <= 0)
            AfxThrowInvalidArgException();
        const TYPE copy(e); // e may refer into the array
        if (i > GetSize())
            m_v.resize(static_cast<size_t>(i));
        m_v.insert(m_v.begin() + i, static_cast<size_t>(count), copy);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count < 0 || count > GetSize() - i)
            AfxThrowInvalidArgException();
        m_v.erase(m_v.begin() + i, m_v.begin() + i + count);
    }

private:
    void check(INT_PTR i) const {
        if (i < 0 || i >= GetSize())
            AfxThrowInvalidArgException();
    }

    std::vector<TYPE> m_v;
};

class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray<CString, const CString&>::Add;
    INT_PTR Add(const wchar_t* s) { return CArray<CString, const CString&>::Add(CString(s)); }
};

class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CPtrArray : public CArray<void*, void*> {};
