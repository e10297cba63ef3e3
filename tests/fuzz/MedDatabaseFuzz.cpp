// Fuzz target of the medical-card reader's database loader, through a file as the medical database path
// names it. Whatever the bytes: the loader answers 0, -2 or -3 and sets its loaded flag only on 0; it
// accepts only a file holding all ten digit and 22 letter templates after its head, and what it took is
// exactly what the file holds (written back, the templates are the same bytes); a refused file leaves the
// templates held before.
//
// Seeds (seeds/MedDatabase/, written by quindle_fuzz_seeds with the database builder from drawn sheets):
// the current and the older format, and hostile ones (cut inside the digits, cut in the head, nine
// digits, no font, another magic).
#include "ocr/CMedicalOCR.h"
#include "ocr/OcrDbFile.h"

#include "Trace.h"

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void discardTrace(const char* text, void* /*context*/) {
    FUZZ_CHECK(text != nullptr);
}

constexpr BYTE kHeld = 0x5A; // what the reader holds before each load

bool allHeld(const BYTE* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != kHeld)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quindle::ocrdb;
    if (size > 2 * CMedicalOCR::kFileBytes)
        return -1;
    static const fuzz::ScratchFile file("med_db_fuzz", "MedDB.bin");
    static const std::unique_ptr<CMedicalOCR> reader = std::make_unique<CMedicalOCR>();
    const wchar_t* path = file.write(data, size);
    std::memset(reader->m_digits, kHeld, sizeof(reader->m_digits));
    std::memset(reader->m_letters, kHeld, sizeof(reader->m_letters));
    reader->m_loaded = false;

    SetTraceSink(discardTrace, nullptr);
    const int result = reader->LoadDataBase(path);
    SetTraceSink(nullptr, nullptr);

    const uint32_t magic = size >= 4 ? ReadU32(data) : 0;
    const bool current = magic == kMagic, older = magic == kOldMagic;
    FUZZ_CHECK(result == 0 || result == kDbBadMagic || result == kDbWrongLayout);
    FUZZ_CHECK((result == kDbBadMagic) == !(current || older));
    FUZZ_CHECK(reader->m_loaded == (result == 0));
    if (result == 0) {
        const size_t head = current ? kHeaderBytes : kOldHeaderBytes;
        const std::vector<uint8_t> written = reader->SerializeDataBase();
        FUZZ_CHECK(size >= head + written.size() - kHeaderBytes);
        FUZZ_CHECK(std::memcmp(written.data() + kHeaderBytes, data + head, written.size() - kHeaderBytes) ==
                   0);
        FUZZ_CHECK(reader->m_magic == magic);
    } else {
        FUZZ_CHECK(allHeld(&reader->m_digits[0][0], sizeof(reader->m_digits)));
        FUZZ_CHECK(allHeld(&reader->m_letters[0][0], sizeof(reader->m_letters)));
    }
    return 0;
}
