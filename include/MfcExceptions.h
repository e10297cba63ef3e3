// The framework's exceptions as the library uses them: thrown as pointers, caught by pointer, their
// text read with GetErrorMessage and the object released with Delete.
#pragma once

#include "QuindleExport.h"
#include "WinTypes.h"

class QUINDLE_API CException {
public:
    virtual ~CException() = default;
    // Copies the message into buffer (at most maxChars characters with the terminating zero).
    virtual BOOL GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext = nullptr) const;
    void Delete() { delete this; }

protected:
    virtual const wchar_t* message() const { return L"Unknown exception"; }
};

class QUINDLE_API CSimpleException : public CException {};

class QUINDLE_API CMemoryException : public CSimpleException {
protected:
    const wchar_t* message() const override { return L"Out of memory."; }
};

// An argument out of its range, such as an array index past the end.
class QUINDLE_API CInvalidArgException : public CSimpleException {
protected:
    const wchar_t* message() const override { return L"Encountered an improper argument."; }
};

class QUINDLE_API CFileException : public CException {
protected:
    const wchar_t* message() const override { return L"A file error has occurred."; }
};

// Throws a new CMemoryException, as the framework's allocation failure does.
[[noreturn]] QUINDLE_API void AfxThrowMemoryException();
// Throws a new CInvalidArgException, as the framework's containers do on an index out of range.
[[noreturn]] QUINDLE_API void AfxThrowInvalidArgException();
