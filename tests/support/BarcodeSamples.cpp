// The real barcode images of the shared data folder and the comparison rules of their texts.
#include "support/BarcodeSamples.h"

#include "barcodes/Pdf417Compaction.h"

#include "CString.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace barcode_samples {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and zero bytes as stored. A file that cannot be opened gives an
// empty string, not an error.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isImage(const fs::path& p) {
    std::string ext = p.extension().string();
    // Lower-casing lets ".PNG" count as well. The parameter is unsigned char because tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".webp" || ext == ".jpg" || ext == ".jpeg" || ext == ".tif" ||
           ext == ".bmp";
}

// Strips blanks, tabs and line ends from both ends. The a < b tests stop the two scans from
// crossing, so a text of blanks alone becomes empty.
std::wstring trimmed(const std::wstring& s) {
    const auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    size_t a = 0, b = s.size();
    while (a < b && space(s[a]))
        ++a;
    while (b > a && space(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Codabar start and stop characters have several spellings; t, n, *, e and the small letters a to
// d all become A to D. Other characters pass unchanged.
wchar_t codabarEnd(wchar_t c) {
    switch (c) {
    case L't':
        return L'A';
    case L'n':
        return L'B';
    case L'*':
        return L'C';
    case L'e':
        return L'D';
    default:
        return c >= L'a' && c <= L'd' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
}

// The expected text as this library gives PDF417 bytes: code page 437, NUL as LF.
std::wstring asPdf417Bytes(const std::wstring& text) {
    // The table is consulted just for U+0080 to U+00FF, with the character value as index;
    // characters above that range pass through.
    std::wstring out;
    for (wchar_t c : text)
        out += c == 0 ? L'\n' : (c >= 0x80 && c < 0x100 ? g_Cp437ToUnicode[c] : c);
    return out;
}

} // namespace

// Returns an empty string when the folder is absent, so callers find no images instead of failing.
// Kind "ean13" leads to barcodes/ean13-1.
std::string folder(const std::string& kind) {
    const fs::path dir = fs::path(QUINDLE_SHARED_DATA_DIR) / "barcodes" / (kind + "-1");
    std::error_code ec;
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

// Lists images with or without an expected text, unlike samples().
std::vector<std::string> imageFiles(const std::string& kind) {
    std::vector<std::string> out;
    const std::string dir = folder(kind);
    std::error_code ec;
    if (!dir.empty())
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file() && isImage(entry.path()))
                out.push_back(entry.path().string());
    // Directory order is unspecified, so sorting keeps runs comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// Pairs each image with the .txt or .bin file of the same stem; when both exist the .txt is used.
std::vector<Sample> samples(const std::string& kind) {
    std::vector<Sample> out;
    const std::string dir = folder(kind);
    if (dir.empty())
        return out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const fs::path& p = entry.path();
        if (!entry.is_regular_file() || !isImage(p))
            continue;
        const fs::path txt = p.parent_path() / (p.stem().string() + ".txt");
        const fs::path bin = p.parent_path() / (p.stem().string() + ".bin");
        Sample s{p.string(), p.filename().string(), {}};
        if (fs::exists(txt)) {
            // Passing c_str() ends the text at its first zero byte, which the .bin branch below
            // does not do.
            s.text = CString(readAll(txt).c_str()).str();
        } else if (fs::exists(bin)) {
            // Each byte becomes the character of the same value, 0 to 255, without decoding. The
            // loop variable is unsigned so that bytes from 0x80 up do not turn negative.
            const std::string bytes = readAll(bin);
            for (unsigned char c : bytes)
                s.text += static_cast<wchar_t>(c);
        } else {
            // Without an expected text there is nothing to compare, so the image is left out.
            continue;
        }
        out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](const Sample& a, const Sample& b) { return a.name < b.name; });
    return out;
}

// Brings a text to the form in which two spellings of the same code are equal. It is applied to
// the expected and the read text alike, so neither side needs a fixed spelling.
std::wstring normalised(const std::string& kind, const std::wstring& text) {
    std::wstring t = trimmed(text);
    if (kind == "ean13" || kind == "upca") {
        // A 12-digit UPC-A number is the EAN-13 number without its leading zero: "123456789012"
        // becomes "0123456789012".
        if (t.size() == 12)
            t = L"0" + t;
    } else if (kind == "codabar") {
        // front() and back() are undefined on an empty text. With a single character both lines
        // change the same one, which is harmless as A to D map to themselves.
        if (!t.empty()) {
            t.front() = codabarEnd(t.front());
            t.back() = codabarEnd(t.back());
        }
    } else if (kind == "code128") {
        // Control characters are compared as the character 64 higher, so a carriage return (13)
        // equals 'M' (77). Trimming ran first, so tabs and line ends at either end are already
        // gone.
        for (wchar_t& c : t)
            if (c < 32)
                c = static_cast<wchar_t>(c + 64);
    }
    return t;
}

bool sameText(const std::string& kind, const std::wstring& expected, const std::wstring& read) {
    return normalised(kind, expected) == normalised(kind, read);
}

// One matching text is enough; further wrong texts do not count against the image. For PDF417 the
// expected text may match either as it stands or in its code page 437 form.
bool anyRight(const std::string& kind, const std::wstring& expected, const std::vector<std::wstring>& read) {
    for (const std::wstring& r : read)
        if (sameText(kind, expected, r) || (kind == "pdf417" && sameText(kind, asPdf417Bytes(expected), r)))
            return true;
    return false;
}

// Splits the samples by a 32-bit FNV-1a hash of the file name, so a file stays in its part when
// others are added, on every platform. The multiplication wraps modulo 2^32 by design. For "a"
// (97) the odd start value xor 97 is even and stays even after the odd factor, so the result is
// true; an empty name gives false.
bool tuningPart(const std::string& fileName) {
    uint32_t h = 2166136261u;
    for (unsigned char c : fileName)
        h = (h ^ c) * 16777619u;
    return h % 2 == 0;
}

} // namespace barcode_samples
