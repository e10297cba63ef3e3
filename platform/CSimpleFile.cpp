// A binary file over a C stream.
#include "CSimpleFile.h"

#include "WinPath.h"

#include <string>
#include <sys/stat.h>

namespace {

// "r", "w" or "a", then nothing, "+", "b", "+b" or "b+".
bool isValidMode(const char* mode) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
        return false;
    const std::string rest(mode + 1);
    return rest.empty() || rest == "+" || rest == "b" || rest == "+b" || rest == "b+";
}

} // namespace

CSimpleFile::CSimpleFile(const wchar_t* path, const char* mode) {
    Open(path, mode);
}

CSimpleFile::CSimpleFile(const wchar_t* path, const wchar_t* mode) {
    // Modes are ASCII; anything else is no mode.
    std::string narrow;
    for (const wchar_t* m = mode; m && *m; ++m)
        narrow.push_back(*m > 0 && *m < 0x80 ? static_cast<char>(*m) : '?');
    Open(path, mode ? narrow.c_str() : nullptr);
}

CSimpleFile::~CSimpleFile() {
    Close();
}

bool CSimpleFile::Open(const wchar_t* path, const char* mode) {
    Close();
    if (!path || !*path || !isValidMode(mode))
        return false;
    const std::string mapped = MapPath(path);
    if (mapped.empty())
        return false;
    FILE* f = std::fopen(mapped.c_str(), mode);
    if (!f)
        return false;
    // Reading mode opens a folder without complaint on Linux; a folder is not a file.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    m_file = f;
    m_last = LastOp::None;
    return true;
}

void CSimpleFile::switchTo(LastOp op) {
    // The C library asks for a flush or seek between output and input on one stream; a seek to the
    // current position does both.
    if (m_last != LastOp::None && m_last != op)
        fseeko(m_file, 0, SEEK_CUR);
    m_last = op;
}

size_t CSimpleFile::Read(void* buffer, size_t bytes) {
    if (!m_file || !buffer || bytes == 0)
        return 0;
    switchTo(LastOp::Read);
    return std::fread(buffer, 1, bytes, m_file);
}

size_t CSimpleFile::Write(const void* buffer, size_t bytes) {
    if (!m_file || !buffer || bytes == 0)
        return 0;
    switchTo(LastOp::Write);
    return std::fwrite(buffer, 1, bytes, m_file);
}

bool CSimpleFile::Seek(long long offset, int origin) {
    if (!m_file || (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END))
        return false;
    if (fseeko(m_file, static_cast<off_t>(offset), origin) != 0)
        return false;
    m_last = LastOp::None;
    return true;
}

long long CSimpleFile::Tell() const {
    return m_file ? static_cast<long long>(ftello(m_file)) : -1;
}

long long CSimpleFile::GetLength() const {
    if (!m_file)
        return -1;
    const off_t pos = ftello(m_file);
    if (pos < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(m_file);
    fseeko(m_file, pos, SEEK_SET);
    return static_cast<long long>(end);
}

bool CSimpleFile::Close() {
    if (!m_file)
        return true;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    m_last = LastOp::None;
    return ok;
}
