// What the command-line hosts share: the option parser with --help and --version, the exit codes, the
// checks of the input and output paths made before the work, the import of an image at the depths the
// hosts read, JSON strings, and the working folder that goes with the process however it ends.
#pragma once

#include "CImage.h"
#include "CString.h"
#include "WinPath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef QUINDLE_VERSION
#define QUINDLE_VERSION "unknown"
#endif

namespace quindle_tools {

// The exit codes of every host (the README's table).
enum HostExit : int {
    kExitRead = 0,         // the work was done: something was read, converted or written
    kExitBadInput = 1,     // an input that cannot be read or used, or an output that cannot be written
    kExitUsage = 2,        // a wrong option, value or argument count
    kExitNothingFound = 3, // the input was read but held nothing to report, or the reading was refused
};

// The options of a host, parsed once from argv. Options take their value as the next argument or after
// '='; "--" ends the options. --help prints the usage and one line per option on stdout, --version the
// version; both end the host with 0. A usage error names the option or argument at fault, prints the
// usage on stderr and ends the host with 2.
class HostCommand {
public:
    // synopsis: the usage lines, each without "usage: " (the first names the program); summary: one
    // sentence of what the host does, printed under the usage by --help.
    HostCommand(const char* program, std::vector<std::string> synopsis, const char* summary)
        : m_program(program), m_synopsis(std::move(synopsis)), m_summary(summary) {}

    void flag(const char* name, const char* help, bool& on) {
        m_options.push_back(Option{name, "", help, {}, &on});
    }
    // A text that is not empty (a file name, say).
    void text(const char* name, const char* meta, const char* help, std::string& out) {
        m_options.push_back(Option{name, meta, help, [&out](const char* v, std::string& why) {
                                       out = v;
                                       why = "an empty value";
                                       return !out.empty();
                                   }});
    }
    // A decimal integer from lo to hi, written whole ("8x", "", "0x10" and "+-1" are refused).
    void number(const char* name, const char* meta, const char* help, long lo, long hi, int& out) {
        m_options.push_back(Option{name, meta, help, [&out, lo, hi](const char* v, std::string& why) {
                                       long n = 0;
                                       if (!parseWhole(v, n)) {
                                           why = std::string("'") + v + "' is not a whole number";
                                           return false;
                                       }
                                       if (n < lo || n > hi) {
                                           why = std::string(v) + " is out of range (" + std::to_string(lo) +
                                                 " to " + std::to_string(hi) + ")";
                                           return false;
                                       }
                                       out = static_cast<int>(n);
                                       return true;
                                   }});
    }
    // One of names; out receives its index.
    void choice(const char* name, const char* help, std::vector<std::string> names, int& out) {
        std::string meta;
        for (const std::string& n : names)
            meta += (meta.empty() ? "" : "|") + n;
        m_options.push_back(Option{name, meta, help, [&out, names, meta](const char* v, std::string& why) {
                                       for (size_t i = 0; i < names.size(); ++i)
                                           if (names[i] == v) {
                                               out = static_cast<int>(i);
                                               return true;
                                           }
                                       why = std::string("'") + v + "' is not one of " + meta;
                                       return false;
                                   }});
    }

    // Parses argv into the options and the positional arguments. False when the host is to end at once
    // with exitCode(): after --help or --version (0) or a usage error, already reported (2).
    bool parse(int argc, char** argv, std::vector<std::string>& positional) {
        bool optionsEnd = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
                positional.push_back(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnd = true;
                continue;
            }
            if (arg == "--help" || arg == "-h") {
                printHelp();
                return end(kExitRead);
            }
            if (arg == "--version") {
                std::printf("%s (Quindle64) %s\n", m_program.c_str(), QUINDLE_VERSION);
                return end(kExitRead);
            }
            const size_t eq = arg.find('=');
            const std::string name = arg.substr(0, eq);
            Option* o = find(name);
            if (!o)
                return end(usageError("unknown option '%s'", name.c_str()));
            if (o->given)
                return end(usageError("option '%s' given twice", name.c_str()));
            o->given = true;
            if (!o->take) {
                if (eq != std::string::npos)
                    return end(usageError("option '%s' takes no value", name.c_str()));
                *o->on = true;
                continue;
            }
            const char* value = nullptr;
            if (eq != std::string::npos)
                value = argv[i] + eq + 1;
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return end(usageError("option '%s' needs a value %s", name.c_str(), o->meta.c_str()));
            std::string why;
            if (!o->take(value, why))
                return end(usageError("%s: %s", name.c_str(), why.c_str()));
        }
        return true;
    }

    // Checks the count of positional arguments against their names; false after a usage error.
    bool expect(const std::vector<std::string>& positional, const std::vector<const char*>& names) {
        if (positional.size() < names.size())
            return end(usageError("missing %s", names[positional.size()]));
        if (positional.size() > names.size())
            return end(usageError("unexpected argument '%s'", positional[names.size()].c_str()));
        return true;
    }

    int exitCode() const { return m_exit; }

    // "program: message" and the usage on stderr; returns kExitUsage.
    int usageError(const char* format, ...) const __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        report(format, args);
        va_end(args);
        for (size_t i = 0; i < m_synopsis.size(); ++i)
            std::fprintf(stderr, "%s %s\n", i ? "      " : "usage:", m_synopsis[i].c_str());
        std::fprintf(stderr, "Try '%s --help' for more.\n", m_program.c_str());
        return kExitUsage;
    }
    // "program: message" on stderr; returns code.
    int fail(int code, const char* format, ...) const __attribute__((format(printf, 3, 4))) {
        va_list args;
        va_start(args, format);
        report(format, args);
        va_end(args);
        return code;
    }

private:
    struct Option {
        std::string name, meta, help;
        std::function<bool(const char*, std::string&)> take; // empty for a switch
        bool* on = nullptr;
        bool given = false;
    };

    static bool parseWhole(const char* v, long& n) {
        if (!*v || std::strchr(" \t\n+", *v))
            return false;
        char* end = nullptr;
        errno = 0;
        n = std::strtol(v, &end, 10);
        return *end == 0 && errno == 0;
    }
    Option* find(const std::string& name) {
        for (Option& o : m_options)
            if (o.name == name)
                return &o;
        return nullptr;
    }
    bool end(int code) {
        m_exit = code;
        return false;
    }
    void report(const char* format, va_list args) const {
        std::fprintf(stderr, "%s: ", m_program.c_str());
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    }
    void printHelp() const {
        for (size_t i = 0; i < m_synopsis.size(); ++i)
            std::printf("%s %s\n", i ? "      " : "usage:", m_synopsis[i].c_str());
        std::printf("%s\n\noptions:\n", m_summary.c_str());
        auto line = [](const std::string& left, const std::string& help) {
            std::printf("  %-24s %s\n", left.c_str(), help.c_str());
        };
        for (const Option& o : m_options)
            line(o.meta.empty() ? o.name : o.name + " " + o.meta, o.help);
        line("--help", "print this help and exit");
        line("--version", "print the version and exit");
        std::printf(
            "\nexit codes: 0 read, 1 bad input or I/O error, 2 usage error, 3 nothing found or refused\n");
    }

    std::string m_program;
    std::vector<std::string> m_synopsis;
    std::string m_summary;
    std::vector<Option> m_options;
    int m_exit = kExitRead;
};

// ---- Paths, checked before the work

// An existing file this process may read; why receives the reason otherwise.
inline bool inputReadable(const std::string& path, std::string& why) {
    const std::string mapped = MapPath(CString(path.c_str()));
    struct stat st {};
    if (::stat(mapped.c_str(), &st) != 0 || ::access(mapped.c_str(), R_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "is a folder";
        return false;
    }
    return true;
}

// A path the host may write a file to: an existing file it may write, or a new name in a folder it may
// write into; why receives the reason otherwise.
inline bool outputWritable(const std::string& path, std::string& why) {
    const std::string mapped = MapPath(CString(path.c_str()));
    struct stat st {};
    if (::stat(mapped.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            why = "is a folder";
            return false;
        }
        if (::access(mapped.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(mapped).parent_path();
    if (folder.empty())
        folder = ".";
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "no folder " + folder.string();
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        why = std::string("cannot write into ") + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The extension of path in lower case, with its dot ("" when none).
inline std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// outputWritable for an image, whose format follows the extension.
inline bool imageOutputWritable(const std::string& path, std::string& why) {
    const std::string ext = lowerExtension(path);
    if (ext != ".bmp" && ext != ".png" && ext != ".tif" && ext != ".tiff" && ext != ".jpg" &&
        ext != ".jpeg") {
        why = "the name ends in no image format (.bmp, .png, .tif or .jpg)";
        return false;
    }
    return outputWritable(path, why);
}

// ---- Images

// Image to 8-bit grey: 1-, 4- and 8-bit palette images and 24-bit colour by luminance, 16-bit grey by
// the high byte of each value (as image converters strip 16 bits to 8). False for another depth.
inline bool toGrey8(CImage& image) {
    if (image.GetBitCount() != 16)
        return image.ColorToGray(0);
    const int w = image.GetWidth(), h = image.GetHeight();
    CImage grey(w, h, 8);
    int xDpi = 0, yDpi = 0;
    image.GetDPI(xDpi, yDpi);
    grey.SetDPI(xDpi, yDpi);
    for (int y = 0; y < h; ++y) {
        const BYTE* src = image.GetPtrXY(0, y);
        BYTE* dst = grey.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x) {
            uint16_t v;
            std::memcpy(&v, src + 2 * x, 2);
            dst[x] = static_cast<BYTE>(v >> 8);
        }
    }
    image = std::move(grey);
    return true;
}

// Reads the image file at path as the hosts read images: 8-bit and 24-bit images as they are, every
// other depth converted to 8-bit grey (unless keepDepth). bitsRead receives the depth of the file.
// False, with the reason in why, when the file cannot be read or converted.
inline bool readImage(const std::string& path, CImage& image, int& bitsRead, std::string& why,
                      bool keepDepth = false) {
    if (!inputReadable(path, why))
        return false;
    if (!image.ImportFile(CString(path.c_str()))) {
        why = "not an image this build reads (BMP, TIFF, PNG, JPEG, GIF, WebP or PNM)";
        return false;
    }
    bitsRead = image.GetBitCount();
    if (!keepDepth && bitsRead != 8 && bitsRead != 24 && !toGrey8(image)) {
        why = "cannot convert a " + std::to_string(bitsRead) + "-bit image to 8-bit grey";
        return false;
    }
    return true;
}

// ---- Output

inline std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// ---- The working folder

// A folder of the host's own under the temporary folder ($TMPDIR, else /tmp), removed when the host
// ends, whatever ends it: by the destructor on a normal end, and otherwise (SIGINT, SIGTERM, a crash,
// SIGKILL) by a watcher process that waits for the host's end on a pipe. The pipe's write end is
// closed on exec, so the engines the host starts do not keep the watcher waiting. Create it before the
// host starts threads: the watcher is forked.
class WorkFolder {
public:
    WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        if (m_dir.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        if (m_watchEnd >= 0) {
            ::close(m_watchEnd);
            int status = 0;
            while (::waitpid(m_watcher, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // Makes the folder, named prefix followed by six random characters; false when it cannot.
    bool create(const char* prefix) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        std::string name = (base / (std::string(prefix) + "_XXXXXX")).string();
        if (!::mkdtemp(name.data()))
            return false;
        m_dir = name;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return true; // the folder still goes on a normal end
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            watch(fds[0]);
        }
        ::close(fds[0]);
        if (pid < 0) {
            ::close(fds[1]);
            return true;
        }
        m_watcher = pid;
        m_watchEnd = fds[1];
        return true;
    }
    const std::filesystem::path& path() const { return m_dir; }

private:
    // The watcher: signals that end the host (a terminal's Ctrl-C reaches the whole process group) are
    // ignored, every descriptor but the pipe is let go, and the folder is removed once the pipe reads
    // its end.
    [[noreturn]] void watch(int pipeEnd) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            ::signal(sig, SIG_IGN);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            if (null >= 0)
                ::dup2(null, fd);
        const long maxFd = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = 3; fd < maxFd; ++fd)
            if (fd != pipeEnd)
                ::close(fd);
        for (char c;;) {
            const ssize_t n = ::read(pipeEnd, &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        ::_exit(0);
    }

    std::filesystem::path m_dir;
    pid_t m_watcher = -1;
    int m_watchEnd = -1;
};

} // namespace quindle_tools
