// Fuzz target of the tags-bank loader, through a file as the exported loader's path names it. Whatever
// the bytes: the loader answers 0, -2 or -3; what it accepted is what the file holds (written back, the
// same bytes once names are cut to five characters); a refused file leaves the records held before.
//
// Seeds (seeds/TagsBank/, written by quindle_fuzz_seeds with the bank builder from a drawn sheet of
// marks): the built bank and hostile ones (cut by one byte, 101 records, 11 spots, another magic).
#include "ocr/CTagsDetection.h"

#include "Trace.h"

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <vector>

namespace {

void discardTrace(const char* text, void* /*context*/) {
    FUZZ_CHECK(text != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > CTagsDetection::kMaxFileBytes + 16)
        return -1;
    static const fuzz::ScratchFile file("tags_bank_fuzz", "TagsDB.bin");
    static CTagsDetection bank;
    const wchar_t* path = file.write(data, size);
    bank.m_records.assign(1, TAGS_RECORD{});
    bank.m_records[0].name[0] = L'Q'; // what the bank holds before each load
    bank.m_loadedId = -1;

    SetTraceSink(discardTrace, nullptr);
    const int result = bank.LoadBank(path, 0);
    SetTraceSink(nullptr, nullptr);

    FUZZ_CHECK(result == 0 || result == -2 || result == -3);
    if (result == 0) {
        FUZZ_CHECK(bank.m_records.size() <= size_t(CTagsDetection::kMaxRecords));
        std::vector<uint8_t> expected(data, data + size);
        // The name field holds six code units; the loader keeps five and a terminator, and the bytes
        // after the records are not read.
        size_t at = CTagsDetection::kHeaderBytes;
        for (const TAGS_RECORD& r : bank.m_records) {
            FUZZ_CHECK(r.spots.size() <= size_t(CTagsDetection::kMaxSpots));
            FUZZ_CHECK(r.name[5] == 0);
            bool ended = false;
            for (int i = 0; i < 6; ++i) {
                const size_t p = at + 2 * size_t(i);
                ended = ended || i == 5 || (expected[p] == 0 && expected[p + 1] == 0);
                if (ended)
                    expected[p] = expected[p + 1] = 0;
            }
            for (size_t z = 12; z < 16; ++z)
                expected[at + z] = 0;
            for (size_t z = 40; z < 48; ++z)
                expected[at + z] = 0;
            at += CTagsDetection::kRecordHeaderBytes;
            for (size_t s = 0; s < r.spots.size(); ++s, at += CTagsDetection::kSpotBytes)
                for (size_t z = 24; z < 32; ++z)
                    expected[at + z] = 0;
        }
        expected.resize(at);
        FUZZ_CHECK(bank.SerializeBank() == expected);
        FUZZ_CHECK(bank.m_loadedId == 0);
    } else {
        FUZZ_CHECK(bank.m_records.size() == 1 && bank.m_records[0].name[0] == L'Q');
        FUZZ_CHECK(bank.m_loadedId == -1);
    }
    return 0;
}
