// Single-byte code page conversion. The system converter (iconv) is asked once per code page for the
// character of each of the 256 bytes; conversions then run on that table and its inverse.
#include "AnsiCodePage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <mutex>

namespace {

constexpr unsigned kFirstCodePage = 1250;
constexpr unsigned kLastCodePage = 1258;
constexpr unsigned kDefaultCodePage = 1252;

struct CodePageTable {
    bool ready = false;
    bool available = false;
    std::array<wchar_t, 256> decode{};
    // (character, byte) pairs of the bytes 0x80 to 0xFF, sorted by character; the bytes below 0x80 are
    // ASCII in every code page of the range.
    std::array<std::pair<wchar_t, unsigned char>, 128> encode{};
};

std::array<CodePageTable, kLastCodePage - kFirstCodePage + 1> g_tables;
std::mutex g_tableMutex;
std::atomic<unsigned> g_codePage{kDefaultCodePage};

// The character of one byte, or -1 when the converter has none. The converter is flushed after each byte:
// the Hebrew code page holds back a letter that a following point might combine with.
long decodeByte(iconv_t cd, unsigned char byte) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(byte)};
    char* inPtr = in;
    size_t inLeft = 1;
    uint32_t out[4] = {};
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof(out);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return -1;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    if (outLeft != sizeof(out) - sizeof(uint32_t))
        return -1; // no character, or more than one
    return static_cast<long>(out[0]);
}

const CodePageTable& tableFor(unsigned codePage) {
    CodePageTable& t = g_tables[codePage - kFirstCodePage];
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (t.ready)
        return t;
    t.ready = true;
    char name[16];
    std::snprintf(name, sizeof(name), "CP%u", codePage);
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return t;
    for (int b = 0; b < 256; ++b) {
        const long c = decodeByte(cd, static_cast<unsigned char>(b));
        t.decode[b] = static_cast<wchar_t>(c < 0 ? b : c);
    }
    iconv_close(cd);
    for (int b = 0; b < 128; ++b)
        t.encode[b] = {t.decode[b + 128], static_cast<unsigned char>(b + 128)};
    std::sort(t.encode.begin(), t.encode.end());
    t.available = true;
    return t;
}

} // namespace

bool SetAnsiCodePage(unsigned codePage) {
    if (codePage < kFirstCodePage || codePage > kLastCodePage)
        return false;
    if (!tableFor(codePage).available)
        return false;
    g_codePage = codePage;
    return true;
}

unsigned GetAnsiCodePage() {
    return g_codePage;
}

std::string WideToAnsi(const wchar_t* text, size_t length) {
    std::string out;
    if (!text)
        return out;
    const CodePageTable& t = tableFor(g_codePage);
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c >= 0 && c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (!t.available) { // no converter: Latin-1
            out.push_back(c >= 0 && c < 0x100 ? static_cast<char>(c) : '?');
            continue;
        }
        const auto it =
            std::lower_bound(t.encode.begin(), t.encode.end(), std::make_pair(c, (unsigned char)0));
        out.push_back(it != t.encode.end() && it->first == c ? static_cast<char>(it->second) : '?');
    }
    return out;
}

std::wstring AnsiToWide(const char* bytes, size_t length) {
    std::wstring out;
    if (!bytes)
        return out;
    const CodePageTable& t = tableFor(g_codePage);
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        out.push_back(t.available ? t.decode[b] : static_cast<wchar_t>(b));
    }
    return out;
}
