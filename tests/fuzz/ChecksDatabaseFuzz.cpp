// Fuzz target of the magnetic-ink reader's database loader and of the database version reader, through a
// file as the host's checks-bank path names it. Whatever the bytes: the loader answers 0, -2 or -3; it
// accepts only a file holding all 14 records after its head, and what it took is exactly what the file
// holds (written back, the records are the same bytes); a refused file leaves the templates held before.
// The version reader answers 1 only for a magic of either format, with a text that parses back.
//
// Seeds (seeds/ChecksDatabase/, written by quindle_fuzz_seeds with the database builder from a drawn
// sheet): the current and the older format, and hostile ones (cut short by one byte, cut inside the
// records, cut in the head, 13 classes, no font, another magic).
#include "identify/DbVersion.h"
#include "ocr/CChecksOCR.h"
#include "ocr/OcrDbFile.h"

#include "Trace.h"

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void discardTrace(const char* text, void* /*context*/) {
    FUZZ_CHECK(text != nullptr);
}

constexpr BYTE kHeld = 0x5A; // what the reader holds before each load

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quindle::ocrdb;
    if (size > 2 * CChecksOCR::kFileBytes)
        return -1;
    static const fuzz::ScratchFile file("checks_db_fuzz", "ChecksDB.bin");
    static CChecksOCR reader;
    const wchar_t* path = file.write(data, size);
    std::memset(reader.m_records, kHeld, sizeof(reader.m_records));

    SetTraceSink(discardTrace, nullptr);
    const int result = reader.LoadDataBase(path);
    CString version;
    const int versionRead = ReadDbFileVersion(path, version);
    SetTraceSink(nullptr, nullptr);

    const uint32_t magic = size >= 4 ? ReadU32(data) : 0;
    const bool current = magic == kMagic, older = magic == kOldMagic;
    FUZZ_CHECK(result == 0 || result == kDbBadMagic || result == kDbWrongLayout);
    FUZZ_CHECK((result == kDbBadMagic) == !(current || older));
    if (result == 0) {
        const size_t head = current ? kHeaderBytes : kOldHeaderBytes;
        FUZZ_CHECK(size >= head + CChecksOCR::kClasses * CChecksOCR::kRecordBytes);
        const std::vector<uint8_t> written = reader.SerializeDataBase();
        FUZZ_CHECK(std::memcmp(written.data() + kHeaderBytes, data + head, written.size() - kHeaderBytes) ==
                   0);
        FUZZ_CHECK(reader.m_magic == magic);
    } else {
        for (const CChecksOCR::ClassRecord& r : reader.m_records)
            for (BYTE b : r.pixels)
                FUZZ_CHECK(b == kHeld);
    }

    FUZZ_CHECK(versionRead == 0 || versionRead == 1);
    FUZZ_CHECK(versionRead == 0 || current || older);
    if (result == 0)
        FUZZ_CHECK(versionRead == 1);
    if (versionRead == 1) {
        UINT16 numbers[4];
        FUZZ_CHECK(ParseDbVersion(version, kVersionCommas, numbers));
        FUZZ_CHECK(FormatDbVersion(numbers) == version);
    }
    return 0;
}
