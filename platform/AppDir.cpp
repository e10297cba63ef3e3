// The folder of the host executable, read from the process's own link to it.
#include "AppDir.h"

#include <string>
#include <unistd.h>

CString GetApplicationDir() {
    // readlink does not say whether the name was cut, so grow the buffer until it is not full.
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return CString();
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            break;
        }
        if (buf.size() >= (size_t(1) << 16))
            return CString();
        buf.resize(buf.size() * 2);
    }
    const size_t slash = buf.rfind('/');
    if (slash == std::string::npos)
        return CString();
    buf.resize(slash + 1);
    return CString(buf.c_str());
}
