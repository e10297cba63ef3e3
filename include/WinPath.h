// Windows-style paths on Linux. Every file name the library opens goes through MapPath: backslashes
// become separators, and a path rooted at the current drive ("\results\tImg1.bmp", "C:\MyBin\x.bin")
// resolves against one configurable base folder, so that no write lands at the file-system root.
// POSIX absolute paths ("/tmp/x.png") and relative paths are kept as they are.
#pragma once

#include "CString.h"
#include "QuindleExport.h"

#include <string>

// The folder that drive-rooted paths resolve against; empty (the default) means the current directory.
QUINDLE_API void SetPathBase(const wchar_t* folder);
QUINDLE_API CString GetPathBase();

// The path as the file system takes it, in UTF-8.
QUINDLE_API std::string MapPath(const wchar_t* path);

// Parts of a path, with either separator: drive ("C:" or empty), folder (with its trailing separator),
// base file name (no folder, no extension) and extension (with its dot, or empty).
class QUINDLE_API CWinPath {
public:
    explicit CWinPath(const wchar_t* path);
    CString GetDrive() const { return m_drive; }
    CString GetDir() const { return m_dir; }
    CString GetBaseFileName() const { return m_base; }
    CString GetExt() const { return m_ext; }
    CString GetFileName() const { return m_base + m_ext; }

private:
    CString m_drive, m_dir, m_base, m_ext;
};
