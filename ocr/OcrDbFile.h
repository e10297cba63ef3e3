// The common head of the built-in readers' database files (the magnetic-ink and the medical-card
// databases): magic, version (current format only), font count and class count, little-endian; and the
// file access the loaders, writers and version readers share.
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quindle::ocrdb {

constexpr uint32_t kMagic = 0x5355;    // current format, with a version
constexpr uint32_t kOldMagic = 0x5354; // older format, without one
constexpr size_t kHeaderBytes = 20;
constexpr size_t kOldHeaderBytes = 12;

struct DbHeader {
    uint32_t magic = 0;
    UINT16 version[4] = {}; // "1, 0, 0, 0" for the older format
    uint32_t fonts = 0;
    uint32_t classes = 0;
    size_t bytes = 0; // where the records begin
};

// Outcomes of ParseDbHeader, as the loaders answer them.
constexpr int kDbOk = 0;
constexpr int kDbBadMagic = -2;
constexpr int kDbWrongLayout = -3; // counts other than the format's, or a file that ends early

// Reads the head of size bytes: kDbBadMagic for a magic that is neither format's (or fewer than four
// bytes), kDbWrongLayout when the head itself is cut short, else kDbOk with header filled. The counts
// are not judged here.
int ParseDbHeader(const uint8_t* data, size_t size, DbHeader& header);
// Judges a database of one font and `classes` classes whose records take bodyBytes after the head:
// kDbOk with magic, version and body (the first byte of the records) set, else what ParseDbHeader answers,
// or kDbWrongLayout for another font or class count or fewer than bodyBytes bytes after the head, with
// the outputs untouched.
int ParseOneFontDb(const uint8_t* data, size_t size, uint32_t classes, size_t bodyBytes, uint32_t& magic,
                   UINT16 version[4], const uint8_t*& body);
// The head of the current format: magic 0x5355, version, one font and the class count.
void AppendDbHeader(std::vector<uint8_t>& out, const UINT16 version[4], uint32_t classes);
void AppendU32(std::vector<uint8_t>& out, uint32_t v);
uint32_t ReadU32(const uint8_t* p);

// Reads at most maxBytes from the start of the file into bytes; false when it cannot be opened.
bool ReadFilePrefix(const wchar_t* path, size_t maxBytes, std::vector<uint8_t>& bytes);
// Writes the whole file through a temporary one beside it (FileReplace.h): false, with the file that
// was there kept, when it cannot be created or written.
bool WriteWholeFile(const wchar_t* path, const std::vector<uint8_t>& bytes);

// The texts a database loader traces, each with the path for %s where it has one.
struct DbLoadTraces {
    const wchar_t* cannotOpen;   // the file cannot be opened
    const wchar_t* loading;      // it is opened
    const wchar_t* notDatabase;  // its magic is neither format's
    const wchar_t* wrongVersion; // its counts or its length do not fit the format
};
// The common steps of the loaders: reads at most maxBytes of the file and hands them to parse, which
// answers kDbOk, kDbBadMagic or kDbWrongLayout and takes the contents only on kDbOk; traces each outcome.
// Answers -1 when the file cannot be opened, else what parse answered.
int LoadDbFile(const wchar_t* path, size_t maxBytes, const DbLoadTraces& traces,
               const std::function<int(const std::vector<uint8_t>&)>& parse);

// The version of a database file: "1, 0, 0, 0" for magic 0x5354, the stored numbers as "%d, %d, %d, %d"
// for 0x5355, and 1; 0 with version untouched when the file cannot be opened, its magic is neither or
// its version is cut short.
int ReadDbFileVersion(const wchar_t* path, CString& version);

} // namespace quindle::ocrdb
