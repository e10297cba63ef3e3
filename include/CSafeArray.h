// Fixed-size array sized once by its holder with init(n); the holder reads data and count directly.
// Indices are not checked: keeping them in 0 .. count-1 is the caller's duty.
#pragma once

#include "CString.h"
#include "MfcExceptions.h"
#include "QuindleExport.h"
#include "Trace.h"

#include <cassert>
#include <new>
#include <type_traits>

// Thrown by value when CSafeArray::init cannot allocate; carries no data.
class QUINDLE_API CSafeArrayErrorT {};

template <class T> class CSafeArray;

namespace quindle::safe_array_detail {

template <class T> struct IsSafeArray : std::false_type {};
template <class U> struct IsSafeArray<CSafeArray<U>> : std::true_type {};

// Traces the allocation failure with the framework's message text; the caller then throws.
inline void traceAllocFailure(const wchar_t* message) {
    CString text;
    text.Format(L"CSafeArray::init: allocation failed. Error %s\n", message);
    Trace(L"%s", text.GetString());
}

} // namespace quindle::safe_array_detail

template <class T> class CSafeArray {
public:
    T* data = nullptr; // owned storage of max(count, 1) elements; null while the array holds none
    int count = 0;     // number of elements the holder uses

    CSafeArray() = default;
    explicit CSafeArray(int n) { init(n); }

    // Deep copy: an element that is itself a CSafeArray gets storage of its own.
    CSafeArray(const CSafeArray& source) {
        init(source.count);
        try {
            for (int i = 0; i < source.count; ++i)
                copyElement(data[i], source.data[i]);
        } catch (...) {
            release();
            throw;
        }
    }

    // Element-wise assignment of source.count elements; never resizes and never changes count, so the
    // destination must already hold at least source.count elements.
    CSafeArray& operator=(const CSafeArray& source) {
        if (this != &source)
            Copy(source.data, static_cast<unsigned int>(source.count), 0);
        return *this;
    }

    ~CSafeArray() { release(); }

    // Discards the old storage (also when n is unchanged) and makes room for max(n, 1) elements; class
    // elements are default-constructed in ascending order, plain ones are left uninitialised. A negative
    // n is a caller error and is treated as 0. Throws CSafeArrayErrorT, leaving the array empty, when the
    // storage cannot be had.
    void init(int n) {
        assert(n >= 0);
        if (n < 0)
            n = 0;
        release();
        try {
            data = new T[n > 1 ? n : 1];
        } catch (CSimpleException* e) {
            failInit(e);
        } catch (const std::bad_alloc&) {
            CMemoryException e;
            failInit(&e, false);
        }
        count = n;
    }

    void Set(const T& value) {
        for (int i = 0; i < count; ++i)
            data[i] = value;
    }

    // Element offset+i = src[i] for i in 0 .. n-1; the caller guarantees offset + n <= count.
    void Copy(const T* src, unsigned int n, unsigned int offset) {
        assert(n == 0 || (data && static_cast<long long>(offset) + n <= capacity()));
        for (unsigned int i = 0; i < n; ++i)
            data[offset + i] = src[i];
    }

private:
    long long capacity() const { return data ? (count > 1 ? count : 1) : 0; }

    void release() {
        delete[] data;
        data = nullptr;
        count = 0;
    }

    [[noreturn]] void failInit(CException* e, bool owned = true) {
        release();
        wchar_t message[500];
        message[0] = L'\0';
        e->GetErrorMessage(message, 500);
        quindle::safe_array_detail::traceAllocFailure(message);
        if (owned)
            e->Delete();
        throw CSafeArrayErrorT();
    }

    static void copyElement(T& dst, const T& src) {
        if constexpr (quindle::safe_array_detail::IsSafeArray<T>::value) {
            dst.init(src.count);
            for (int i = 0; i < src.count; ++i)
                T::copyElement(dst.data[i], src.data[i]);
        } else {
            dst = src;
        }
    }

    template <class U> friend class CSafeArray;
};
