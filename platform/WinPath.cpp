// Mapping of Windows-style paths onto the Linux file system, and the path splitter.
#include "WinPath.h"

#include "TextCodec.h"

namespace quindle::detail {

// The folder that drive-rooted paths resolve against. A function-local object, so that global
// objects of other files may map paths while they are built.
CString& pathBase() {
    static CString base;
    return base;
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// "C:" and the like: an ASCII letter and a colon.
bool hasDriveLetter(const std::wstring& p) {
    return p.size() >= 2 && p[1] == L':' &&
           ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

void toForwardSlashes(std::wstring& p) {
    for (wchar_t& c : p)
        if (c == L'\\')
            c = L'/';
}

} // namespace quindle::detail

void SetPathBase(const wchar_t* folder) {
    quindle::detail::pathBase() = folder ? folder : L"";
}

CString GetPathBase() {
    return quindle::detail::pathBase();
}

// A path rooted at the current drive ("\x", "C:\x", "C:/x") takes the base folder in place of the
// drive's root; with no base folder it becomes relative to the current directory. A drive-relative
// path ("C:x") loses its drive and stays relative. A path beginning with a forward slash is a POSIX
// absolute path and is kept, as are relative paths; backslashes become forward slashes throughout.
std::string MapPath(const wchar_t* path) {
    using namespace quindle::detail;
    if (!path)
        return {};
    std::wstring p(path);
    bool rooted = false;
    size_t start = 0;
    if (hasDriveLetter(p)) {
        start = 2;
        rooted = p.size() > 2 && isSeparator(p[2]);
    } else {
        rooted = !p.empty() && p[0] == L'\\';
    }
    std::wstring rest = p.substr(start);
    toForwardSlashes(rest);
    if (!rooted)
        return WideToUtf8(rest);

    const size_t firstNonSep = rest.find_first_not_of(L'/');
    rest.erase(0, firstNonSep == std::wstring::npos ? rest.size() : firstNonSep);
    std::wstring base = pathBase().str();
    toForwardSlashes(base);
    if (base.empty())
        return WideToUtf8(rest.empty() ? std::wstring(L".") : rest);
    if (base.back() != L'/' && !rest.empty())
        base.push_back(L'/');
    return WideToUtf8(base + rest);
}

// Splits like the run-time's path splitter: the extension runs from the last dot of the file name,
// so ".profile" is an extension with an empty base name.
CWinPath::CWinPath(const wchar_t* path) {
    using namespace quindle::detail;
    const std::wstring p = path ? path : L"";
    size_t pos = 0;
    if (hasDriveLetter(p)) {
        m_drive = CString(p.substr(0, 2));
        pos = 2;
    }
    const size_t lastSep = p.find_last_of(L"\\/");
    std::wstring name;
    if (lastSep != std::wstring::npos && lastSep >= pos) {
        m_dir = CString(p.substr(pos, lastSep + 1 - pos));
        name = p.substr(lastSep + 1);
    } else {
        name = p.substr(pos);
    }
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        m_base = CString(name);
    } else {
        m_base = CString(name.substr(0, dot));
        m_ext = CString(name.substr(dot));
    }
}
