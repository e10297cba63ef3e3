// The common head of the built-in readers' database files and the file access of their loaders.
#include "ocr/OcrDbFile.h"

#include "identify/DbVersion.h"

#include "CSimpleFile.h"
#include "FileReplace.h"
#include "Trace.h"
#include "WinPath.h"

#include <algorithm>

namespace quindle::ocrdb {

// Converts between the little-endian head of a database file and its fields, and gives loaders and
// writers their file access. A load runs from LoadDbFile through ReadFilePrefix into the caller's
// parse function, while ParseOneFontDb builds on ParseDbHeader. Nothing is kept between calls:
// results travel in return codes and output parameters.
uint32_t ReadU32(const uint8_t* p) {
    // The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as an int,
    // would reach the sign bit. Bytes 55 53 00 00 give 0x5355.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int ParseDbHeader(const uint8_t* data, size_t size, DbHeader& header) {
    if (!data || size < 4)
        return kDbBadMagic;
    DbHeader h;
    h.magic = ReadU32(data);
    size_t at = 4;
    if (h.magic == kMagic) {
        if (size < kHeaderBytes)
            return kDbWrongLayout;
        for (int i = 0; i < 4; ++i)
            h.version[i] = static_cast<UINT16>(data[4 + 2 * i] | data[5 + 2 * i] << 8);
        // The counts follow four magic bytes and eight version bytes here. In the older format
        // they follow the magic at once, so at stays 4 and the head ends at 12 instead of 20.
        at = 12;
    } else if (h.magic == kOldMagic) {
        if (size < kOldHeaderBytes)
            return kDbWrongLayout;
        h.version[0] = 1;
    } else {
        return kDbBadMagic;
    }
    h.fonts = ReadU32(data + at);
    h.classes = ReadU32(data + at + 4);
    h.bytes = at + 8;
    header = h;
    return kDbOk;
}

int ParseOneFontDb(const uint8_t* data, size_t size, uint32_t classes, size_t bodyBytes, uint32_t& magic,
                   UINT16 version[4], const uint8_t*& body) {
    DbHeader header;
    const int head = ParseDbHeader(data, size, header);
    if (head != kDbOk)
        return head;
    // The subtraction cannot wrap, since ParseDbHeader has already made sure that size covers the
    // head. Bytes beyond bodyBytes are accepted.
    if (header.fonts != 1 || header.classes != classes || size - header.bytes < bodyBytes)
        return kDbWrongLayout;
    magic = header.magic;
    std::copy(std::begin(header.version), std::end(header.version), version);
    // Points into data without copying, so body is valid only as long as the caller's buffer.
    body = data + header.bytes;
    return kDbOk;
}

void AppendDbHeader(std::vector<uint8_t>& out, const UINT16 version[4], uint32_t classes) {
    AppendU32(out, kMagic);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(version[i] & 0xFF));
        out.push_back(static_cast<uint8_t>(version[i] >> 8));
    }
    AppendU32(out, 1);
    AppendU32(out, classes);
}

bool ReadFilePrefix(const wchar_t* path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    CSimpleFile file(path, "rb");
    if (!file.IsOpen())
        return false;
    // No more room than the file can fill: the larger databases allow tens of megabytes.
    const long long length = file.GetLength();
    const size_t room = length >= 0 ? std::min(maxBytes, static_cast<size_t>(length)) : maxBytes;
    bytes.resize(room);
    // Cut down to what was really read, so a short read leaves no zero bytes that would pass for
    // records. An empty file gives an empty vector and still counts as opened.
    bytes.resize(room ? file.Read(bytes.data(), room) : 0);
    return true;
}

bool WriteWholeFile(const wchar_t* path, const std::vector<uint8_t>& bytes) {
    return path && *path && quindle::ReplaceFile(MapPath(path), bytes.data(), bytes.size());
}

int LoadDbFile(const wchar_t* path, size_t maxBytes, const DbLoadTraces& traces,
               const std::function<int(const std::vector<uint8_t>&)>& parse) {
    std::vector<uint8_t> bytes;
    if (!ReadFilePrefix(path, maxBytes, bytes)) {
        Trace(traces.cannotOpen, path ? path : L"");
        return -1;
    }
    Trace(traces.loading, path);
    const int result = parse(bytes);
    if (result == kDbBadMagic)
        Trace(traces.notDatabase, path);
    else if (result != kDbOk)
        Trace(traces.wrongVersion);
    return result;
}

int ReadDbFileVersion(const wchar_t* path, CString& version) {
    std::vector<uint8_t> head;
    // Twelve bytes hold the magic and the four version numbers. The counts are not looked at, so a
    // file the loaders refuse can still answer its version.
    if (!ReadFilePrefix(path, 12, head) || head.size() < 4)
        return 0;
    const uint32_t magic = ReadU32(head.data());
    UINT16 numbers[4] = {1, 0, 0, 0};
    if (magic == kMagic) {
        if (head.size() < 12)
            return 0;
        for (int i = 0; i < 4; ++i)
            numbers[i] = static_cast<UINT16>(head[4 + 2 * i] | head[5 + 2 * i] << 8);
    } else if (magic != kOldMagic) {
        return 0;
    }
    version = FormatDbVersion(numbers);
    return 1;
}

} // namespace quindle::ocrdb
