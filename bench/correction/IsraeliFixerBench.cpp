// The Israeli fixer's two searches: the address repair of one field against a list of 1,000 cities of 50
// streets each, and the repair of a misread ID number (its up to 270 candidate tests and a database
// lookup per valid candidate) against a database of 10,000 records.
#include "CImage.h"
#include "correction/CIsraelFixer.h"
#include "correction/IsraeliText.h"
#include "support/IsraeliDataWriters.h"

#include <benchmark/benchmark.h>

using namespace israeli_data;

namespace {

struct Field {
    CString text;
    std::vector<OCR_RES> res = std::vector<OCR_RES>(kIsraeliFieldRecords);
    int n = 0;
    void set(const CString& visual) {
        text = visual;
        n = visual.GetLength();
        for (int i = 0; i < n; ++i)
            res[size_t(i)] =
                OCR_RES{static_cast<uint16_t>(visual[i]), 0.9f, int16_t(10 * i), 0, int16_t(10 * i + 8), 20};
    }
};

void BM_IsraeliAddressRepair(benchmark::State& state) {
    DataFolder folder;
    std::vector<std::wstring> lines;
    for (int c = 0; c < 1000; ++c) {
        const std::wstring city = hebrewName(7919u * unsigned(c + 1), 4 + c % 6);
        for (int s = 0; s < 50; ++s)
            lines.push_back(city + L"," + hebrewName(104729u * unsigned(c * 50 + s + 1), 3 + s % 7));
    }
    folder.registerCityList(listBytes(lines));
    CIsraelFixer fixer;
    CImage image;
    // A city near the end of the list, its street with one letter misread.
    const std::wstring line = lines[size_t(900 * 50 + 17)];
    const size_t comma = line.find(L',');
    std::wstring street = line.substr(comma + 1);
    street[0] = L'\x05D0';
    const CString visual =
        ReverseText(CString(line.substr(0, comma).c_str())) + L" 12 " + ReverseText(CString(street.c_str()));
    Field f;
    for (auto _ : state) {
        f.set(visual);
        benchmark::DoNotOptimize(
            fixer.FixIsrael_Results(0, image, L"Address", L"", f.text, f.res.data(), f.n, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsraeliAddressRepair)->Unit(benchmark::kMicrosecond);

void BM_IsraeliIdRepair(benchmark::State& state) {
    DataFolder folder;
    folder.registerIdCsv(csvBytes(generatedRecords(10000, 100000000, 9)));
    CIsraelFixer fixer;
    CImage image;
    Field f;
    for (auto _ : state) {
        f.set(L"12345678"); // fails its check: insertion and substitution candidates
        fixer.FixIsrael_Results(0, image, L"ID_Number", L"", f.text, f.res.data(), f.n, 0);
        fixer.ClearLinkedFields();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["candidates"] = double(fixer.IdCandidates().size());
}
BENCHMARK(BM_IsraeliIdRepair)->Unit(benchmark::kMicrosecond);

} // namespace
