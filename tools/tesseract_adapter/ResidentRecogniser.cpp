// The resident recogniser: its private socket folder and name, the request and answer bytes, the
// program's side (connect, send, read back) and the recogniser's (detach, listen, one copy per request,
// end when idle).
#include "ResidentRecogniser.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quindle::engines {

namespace {

// Changes whenever the bytes of a request or an answer change.
constexpr uint32_t kProtocol = 0x51545231; // "QTR1"
// A request carries one image; a field is a few tens of kilobytes, a page a few megabytes.
constexpr uint32_t kMaxAnswerBytes = 1u << 24;
// A program waits this long for its reading.
constexpr int kAnswerWaitSeconds = 30;

// Builds the bytes of one message in memory: numbers are four bytes each, lowest byte first,
// whatever the byte order of the machine. Reader takes them back with methods of the same names,
// so a change to one class needs the same change in the other.
class Writer {
public:
    // 0x01020304 goes out as 04 03 02 01.
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k)
            m_bytes.push_back(static_cast<unsigned char>(v >> (8 * k)));
    }
    void i32(int v) { u32(static_cast<uint32_t>(v)); }
    // The float travels as its bit pattern, so the reader gets exactly the same value: 1.0f is
    // 0x3F800000, sent as 00 00 80 3F.
    void f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    // The byte count goes first, so a text may hold zero bytes and an empty one costs four bytes.
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    }
    void box(const Box& b) {
        i32(b.left);
        i32(b.top);
        i32(b.right);
        i32(b.bottom);
    }
    // No length is written here: the receiving side must know the size from fields sent earlier.
    void raw(const std::vector<uint8_t>& v) { m_bytes.insert(m_bytes.end(), v.begin(), v.end()); }
    // Moves the bytes out, so this is the last call on a Writer.
    std::vector<unsigned char> take() { return std::move(m_bytes); }

private:
    std::vector<unsigned char> m_bytes;
};

// Walks a received message from front to back. Each read checks the bytes left first and returns
// false when they are too few, so m_at never passes the end and left() cannot wrap around. After a
// false the position may lie in the middle of a field, so the caller has to give up the whole
// message. Only a reference to the bytes is kept; they must outlive the Reader.
class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    bool u32(uint32_t& v) {
        if (left() < 4)
            return false;
        v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<uint32_t>(m_bytes[m_at + k]) << (8 * k);
        m_at += 4;
        return true;
    }
    bool i32(int& v) {
        uint32_t u = 0;
        if (!u32(u))
            return false;
        v = static_cast<int>(u);
        return true;
    }
    bool f32(float& v) {
        uint32_t u = 0;
        if (!u32(u))
            return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool text(std::string& s) {
        uint32_t n = 0;
        // The length is compared with what is left after its own four bytes, before anything is
        // copied.
        if (!u32(n) || n > left())
            return false;
        s.assign(reinterpret_cast<const char*>(m_bytes.data() + m_at), n);
        m_at += n;
        return true;
    }
    // The sides are read in the order in which Writer::box puts them.
    bool box(Box& b) { return i32(b.left) && i32(b.top) && i32(b.right) && i32(b.bottom); }
    // A count of records of at least minBytes each that the bytes left can hold.
    bool count(uint32_t& n, size_t minBytes) { return u32(n) && n <= left() / minBytes; }
    bool raw(std::vector<uint8_t>& v, size_t n) {
        if (n > left())
            return false;
        v.assign(m_bytes.begin() + static_cast<ptrdiff_t>(m_at),
                 m_bytes.begin() + static_cast<ptrdiff_t>(m_at + n));
        m_at += n;
        return true;
    }
    // True only when every byte has been consumed; the decoders use it to refuse a message with
    // bytes to spare.
    bool done() const { return m_at == m_bytes.size(); }

private:
    size_t left() const { return m_bytes.size() - m_at; }
    const std::vector<unsigned char>& m_bytes;
    size_t m_at = 0;
};

// Takes the hash so far as h, so several fields can be chained into one value.
uint64_t fnv1a(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Without the terminator "ab" followed by "c" would hash the same as "a" followed by "bc".
uint64_t fnv1a(uint64_t h, const std::string& s) {
    return fnv1a(h, s.data(), s.size() + 1); // the terminator separates the fields
}

// A folder of the user's own: a directory owned by the user that no one else may enter.
bool privateFolder(const std::string& dir) {
    // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. The mask 077
    // covers all rights of group and others: mode 0700 passes, 0750 does not.
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// Falls back to /tmp when XDG_RUNTIME_DIR is unset, relative or not private; user 1000 then gets
// /tmp/quindle-tesseract-1000. An existing folder is accepted by mkdir's EEXIST, so owner and mode
// are checked afterwards in either case. Empty when there is no such folder.
std::string socketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime && runtime[0] == '/' && privateFolder(runtime) ? runtime : "/tmp";
    const std::string dir = base + "/quindle-tesseract-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return privateFolder(dir) ? dir : std::string();
}

} // namespace

namespace resident_socket {

bool fillAddress(const std::string& path, sockaddr_un& a) {
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    // The length must stay below the size of sun_path to leave room for the terminating zero.
    if (path.empty() || path.size() >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The limit holds for each blocking send or recv, not for a whole message. A call that runs out of
// time returns -1 with an errno other than EINTR, which sendAll and receiveAll take as failure.
void setTimeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Gives -1 both for a path that does not fit and for a failed socket call. SOCK_CLOEXEC keeps the
// descriptor out of programs started by exec.
int socketFor(const std::string& path, sockaddr_un& address) {
    return fillAddress(path, address) ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
}

// The caller owns the returned descriptor and closes it; on failure nothing stays open.
int connectTo(const std::string& path) {
    sockaddr_un a;
    const int fd = socketFor(path, a);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

namespace {

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return, where SIGPIPE would by default end the process.
bool sendAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool receiveAll(int fd, unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before all n bytes came, so a cut-off message counts as
        // failed.
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

} // namespace

// A stream socket keeps no message borders, so the length goes ahead in four bytes: 300 bytes are
// announced as 2C 01 00 00.
bool sendMessage(int fd, const std::vector<unsigned char>& bytes) {
    Writer w;
    w.u32(static_cast<uint32_t>(bytes.size()));
    const std::vector<unsigned char> head = w.take();
    return sendAll(fd, head.data(), head.size()) && sendAll(fd, bytes.data(), bytes.size());
}

bool receiveMessage(int fd, uint32_t maxBytes, std::vector<unsigned char>& bytes) {
    unsigned char head[4];
    if (!receiveAll(fd, head, 4))
        return false;
    // The top byte is cast before the shift because 128 or more shifted by 24 does not fit a
    // signed int.
    const uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
    // Checked before the resize, so an announced length above the limit allocates nothing.
    if (n > maxBytes)
        return false;
    bytes.resize(n);
    return receiveAll(fd, bytes.data(), n);
}

} // namespace resident_socket

using namespace resident_socket;

// Processes running the same program file with the same settings arrive at the same path, which is
// how they find each other. An empty result means no resident recogniser; ReadWithResident answers
// Unavailable for it.
std::string ResidentSocketPath() {
    const char* off = std::getenv("QUINDLE_TESSERACT_RESIDENT");
    if (off && std::strcmp(off, "0") == 0)
        return {};
    const std::string dir = socketFolder();
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    struct stat st {};
    if (dir.empty() || n <= 0)
        return {};
    // readlink writes no terminator; the size passed to it left one byte free for this one.
    exe[n] = 0;
    if (stat(exe, &st) != 0)
        return {};
    // A rebuilt program, another data folder or another thread limit has a recogniser of its own.
    uint64_t h = 1469598103934665603ull;
    h = fnv1a(h, &kProtocol, sizeof kProtocol);
    h = fnv1a(h, std::string(exe));
    h = fnv1a(h, &st.st_mtim, sizeof st.st_mtim);
    h = fnv1a(h, &st.st_size, sizeof st.st_size);
    h = fnv1a(h, &st.st_ino, sizeof st.st_ino);
    for (const char* var : {"TESSDATA_PREFIX", "OMP_THREAD_LIMIT"}) {
        // An unset variable is hashed as the byte 1, so it differs from one set to the empty
        // string.
        const char* v = std::getenv(var);
        h = fnv1a(h, std::string(v ? v : "\x01"));
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.sock", static_cast<unsigned long long>(h));
    const std::string path = dir + name;
    return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : std::string();
}

// Cuts the five characters of ".sock", so it expects a path that ends with them.
std::string ResidentPidPath(const std::string& socketPath) {
    return socketPath.substr(0, socketPath.size() - 5) + ".pid";
}

// Any failure, from connecting to a malformed answer, gives Unavailable with lines empty. NoModel
// means the recogniser did answer, but without a model.
ResidentAnswer ReadWithResident(const std::string& socketPath, const GreyImage& image, const Options& options,
                                std::vector<Line>& lines) {
    lines.clear();
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return ResidentAnswer::Unavailable;
    setTimeouts(fd, kAnswerWaitSeconds);
    std::vector<unsigned char> answer;
    bool haveModel = false;
    const bool ok = sendMessage(fd, EncodeRequest(image, options)) &&
                    receiveMessage(fd, kMaxAnswerBytes, answer) && DecodeAnswer(answer, haveModel, lines);
    close(fd);
    if (!ok) {
        // DecodeAnswer may have filled some lines before it failed.
        lines.clear();
        return ResidentAnswer::Unavailable;
    }
    return haveModel ? ResidentAnswer::Read : ResidentAnswer::NoModel;
}

// The order of the fields is the format: DecodeRequest reads them in the same order.
std::vector<unsigned char> EncodeRequest(const GreyImage& image, const Options& options) {
    Writer w;
    w.u32(kProtocol);
    w.i32(image.width);
    w.i32(image.height);
    w.i32(image.dpi);
    w.text(options.language);
    w.i32(options.pageSegMode);
    w.u32((options.useWhitelist ? 1u : 0u) | (options.alternatives ? 2u : 0u) |
          (options.readingOrderInWords ? 4u : 0u));
    w.text(EncodeUtf8(options.whitelist));
    w.u32(static_cast<uint32_t>(options.variables.size()));
    for (const auto& [name, value] : options.variables) {
        w.text(name);
        w.text(value);
    }
    // The pixels come last without a length; the decoder expects exactly width * height bytes.
    w.raw(image.pixels);
    return w.take();
}

// On false, image and options may be partly overwritten and must not be used.
bool DecodeRequest(const std::vector<unsigned char>& bytes, GreyImage& image, Options& options) {
    Reader r(bytes);
    uint32_t protocol = 0, flags = 0, variables = 0;
    std::string whitelist;
    if (!r.u32(protocol) || protocol != kProtocol || !r.i32(image.width) || !r.i32(image.height) ||
        !r.i32(image.dpi) || !r.text(options.language) || !r.i32(options.pageSegMode) || !r.u32(flags) ||
        !r.text(whitelist) || !r.count(variables, 8))
        return false;
    options.useWhitelist = flags & 1u;
    options.alternatives = flags & 2u;
    options.readingOrderInWords = flags & 4u;
    options.whitelist = DecodeUtf8(whitelist);
    options.variables.clear();
    for (uint32_t i = 0; i < variables; ++i) {
        std::string name, value;
        if (!r.text(name) || !r.text(value))
            return false;
        options.variables.emplace_back(std::move(name), std::move(value));
    }
    // Negative sides are refused before the casts, and the product is formed in 64 bits: 65536 x
    // 65536 would be 0 in 32.
    if (image.width < 0 || image.height < 0 ||
        static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) > kMaxRequestBytes)
        return false;
    return r.raw(image.pixels, static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) &&
           r.done();
}

// Every list is preceded by its count, level by level, so that DecodeAnswer can size it before
// reading its records.
std::vector<unsigned char> EncodeAnswer(bool haveModel, const std::vector<Line>& lines) {
    Writer w;
    w.u32(kProtocol);
    w.u32(haveModel ? 1u : 0u);
    w.u32(static_cast<uint32_t>(lines.size()));
    for (const Line& line : lines) {
        w.box(line.box);
        w.u32(static_cast<uint32_t>(line.words.size()));
        for (const Word& word : line.words) {
            w.box(word.box);
            w.u32(static_cast<uint32_t>(word.symbols.size()));
            for (const Symbol& s : word.symbols) {
                w.text(EncodeUtf8(s.text));
                w.box(s.box);
                w.f32(s.confidence);
                w.u32(static_cast<uint32_t>(s.alternatives.size()));
                for (const std::wstring& a : s.alternatives)
                    w.text(EncodeUtf8(a));
            }
        }
    }
    return w.take();
}

bool DecodeAnswer(const std::vector<unsigned char>& bytes, bool& haveModel, std::vector<Line>& lines) {
    Reader r(bytes);
    uint32_t protocol = 0, model = 0, nLines = 0;
    lines.clear();
    // The smallest line, word and symbol: a box and a count; a box, a count; an empty text, a box, a
    // confidence and a count.
    if (!r.u32(protocol) || protocol != kProtocol || !r.u32(model) || !r.count(nLines, 20))
        return false;
    haveModel = model != 0;
    // The count was checked against the bytes left, so 100 remaining bytes allow at most 5 lines
    // and a false count cannot cause a huge allocation. The inner lists are bounded likewise.
    lines.resize(nLines);
    for (Line& line : lines) {
        uint32_t nWords = 0;
        if (!r.box(line.box) || !r.count(nWords, 20))
            return false;
        line.words.resize(nWords);
        for (Word& word : line.words) {
            uint32_t nSymbols = 0;
            if (!r.box(word.box) || !r.count(nSymbols, 28))
                return false;
            word.symbols.resize(nSymbols);
            for (Symbol& s : word.symbols) {
                std::string text;
                uint32_t nAlternatives = 0;
                if (!r.text(text) || !r.box(s.box) || !r.f32(s.confidence) || !r.count(nAlternatives, 4))
                    return false;
                s.text = DecodeUtf8(text);
                s.alternatives.resize(nAlternatives);
                for (std::wstring& a : s.alternatives) {
                    std::string alt;
                    if (!r.text(alt))
                        return false;
                    a = DecodeUtf8(alt);
                }
            }
        }
    }
    return r.done();
}

} // namespace quindle::engines
