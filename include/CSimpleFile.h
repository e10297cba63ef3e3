// A binary file over a C stream, opened by a wide Windows-style path (mapped by MapPath) and closed by its
// destructor.
#pragma once

#include "QuindleExport.h"

#include <cstddef>
#include <cstdio>

class QUINDLE_API CSimpleFile {
public:
    CSimpleFile() = default;
    // Opens at once; IsOpen tells whether it worked. Modes are those of the C library without text
    // translation: "r", "w" or "a", optionally followed by "+" and "b" in either order ("rb", "wb", "ab",
    // "r+b", "rb+", ...). Any other mode, a null or empty path, a missing folder or a path naming a folder
    // fails. No folder is created.
    CSimpleFile(const wchar_t* path, const char* mode);
    CSimpleFile(const wchar_t* path, const wchar_t* mode);
    CSimpleFile(const CSimpleFile&) = delete;
    CSimpleFile& operator=(const CSimpleFile&) = delete;
    ~CSimpleFile();

    // Closes any open file first; true when the new one is open.
    bool Open(const wchar_t* path, const char* mode);
    bool IsOpen() const { return m_file != nullptr; }
    // Bytes actually read or written; 0 when the file is not open or the buffer is null. Reads and
    // writes may follow each other freely on an update mode ("r+b"): the stream is repositioned between
    // them as the C library requires.
    size_t Read(void* buffer, size_t bytes);
    size_t Write(const void* buffer, size_t bytes);
    // origin is SEEK_SET, SEEK_CUR or SEEK_END; false when not open or the position would be negative.
    bool Seek(long long offset, int origin = SEEK_SET);
    // Current position, or -1 when not open.
    long long Tell() const;
    // Length of the file in bytes (written data included), or -1 when not open. The position is kept.
    long long GetLength() const;
    // False when data still buffered could not be written. Closing a closed file does nothing.
    bool Close();
    // The stream itself, for code that reads or writes it through the C library (the data-file
    // scrambler); null when not open. Mixing such calls with Read and Write needs a Seek between them.
    FILE* GetStream() const { return m_file; }

private:
    enum class LastOp { None, Read, Write };
    void switchTo(LastOp op);

    FILE* m_file = nullptr;
    LastOp m_last = LastOp::None;
};
