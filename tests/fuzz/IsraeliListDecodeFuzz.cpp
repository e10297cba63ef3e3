// The UTF-16LE block decoder of the Israeli lists, as the city and street list and the ID-number CSV use
// it: the input is cut into 1024-byte blocks. Every line came from a carriage return in the data; a city
// record is never unnamed; a CSV record's names hold no comma and its ID is never negative.
#include "correction/CityStreets.h"
#include "correction/Quindle_IDNumberDBAccess.h"

#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return -1;
    std::vector<std::vector<uint8_t>> blocks;
    size_t returns = 0;
    for (size_t at = 0; at < size; at += 1024) {
        const size_t n = size - at < 1024 ? size - at : 1024;
        blocks.emplace_back(data + at, data + at + n);
        for (size_t i = 0; i + 1 < n; i += 2)
            returns += data[at + i] == 0x0D && data[at + i + 1] == 0;
    }
    std::vector<CityStreets> cities;
    ParseCityList(blocks, cities);
    size_t streets = 0;
    for (const CityStreets& c : cities) {
        FUZZ_CHECK(!c.city.IsEmpty());
        FUZZ_CHECK(!c.streets.empty());
        streets += c.streets.size();
        FUZZ_CHECK(c.city.Find(L',') < 0 && c.city.Find(L'\r') < 0 && c.city.Find(L'\n') < 0);
    }
    FUZZ_CHECK(streets <= returns);

    std::vector<IDRecord> records;
    ParseIDCsvBlocks(blocks, records);
    FUZZ_CHECK(records.empty() || records.size() < returns); // the header line is no record
    for (const IDRecord& r : records) {
        FUZZ_CHECK(r.id >= 0);
        FUZZ_CHECK(r.name1.Find(L',') < 0 && r.name2.Find(L',') < 0);
        FUZZ_CHECK(r.name1.Find(wchar_t(0xFEFF)) < 0 && r.name2.Find(L'\r') < 0);
    }
    return 0;
}
