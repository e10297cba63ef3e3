// Whole-file writes through a temporary file beside the target and a rename over it.
#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace quindle {
namespace {

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeInPlace(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, data, size);
    return ::close(fd) == 0 && written;
}

// The file a link at path leads to; path itself when it is no link. Empty for a link that leads
// nowhere that exists (the write then makes the file the link names, as fopen would).
std::string resolved(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// A new file beside target, open for writing; its path in temporary. -1 when the folder takes none.
int makeTemporary(const std::string& target, std::string& temporary) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'a');
        for (char& c : suffix)
            c = kLetters[random() % (sizeof kLetters - 1)];
        temporary = folder + "." + name + "." + suffix;
        // The umask applies to the mode, as it does to a file made in place.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return -1;
}

} // namespace

bool ReplaceFile(const std::string& path, const uint8_t* data, size_t size,
                 const std::function<bool(const std::string& temporary)>& check) {
    if (path.empty() || (size > 0 && !data))
        return false;
    std::string target = resolved(path);
    if (target.empty())
        target = path;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return false;
    if (exists && !S_ISREG(st.st_mode))
        return writeInPlace(target, data, size) && (!check || check(target));
    // A file the process may not write is not replaced either.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return false;

    std::string temporary;
    const int fd = makeTemporary(target, temporary);
    if (fd < 0) {
        // No new file can be made beside it: a file that is there and writable is written in place.
        return exists && writeInPlace(target, data, size) && (!check || check(target));
    }
    // The replacement keeps the mode (and, written by root, the owner) of the file it replaces.
    bool ok = !exists || fchmod(fd, st.st_mode & 07777) == 0;
    if (ok && exists && geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0)
        ok = false;
    ok = ok && writeAll(fd, data, size);
    ok = ::close(fd) == 0 && ok;
    ok = ok && (!check || check(temporary)) && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace quindle
