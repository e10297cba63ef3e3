// The fuzzy wide-string matcher on the pairs the Israeli and list fixers compare: 15-character names with
// a misreading or two, and 30-character texts of two letters (ABAB... against BABA...), where every
// character has ten candidates and the search is at its widest. Items are pairs matched.
#include "CWString.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<CWString, CWString>> namePairs() {
    std::mt19937 rng(11);
    const std::wstring letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::pair<CWString, CWString>> pairs;
    for (int k = 0; k < 64; ++k) {
        std::wstring a;
        for (int i = 0; i < 15; ++i)
            a += letters[rng() % letters.size()];
        std::wstring b = a;
        b[rng() % 15] = L'#';
        if (k % 2)
            b.erase(rng() % b.size(), 1);
        pairs.emplace_back(CWString(a.c_str()), CWString(b.c_str()));
    }
    return pairs;
}

void BM_MatchWStrings_Names15(benchmark::State& state) {
    const auto pairs = namePairs();
    size_t k = 0;
    int hits = 0;
    for (auto _ : state) {
        CMatchRank rank;
        const auto& p = pairs[k++ % pairs.size()];
        MatchWStrings(p.first, p.second, &rank);
        hits += rank.hits;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchWStrings_Names15);

void BM_MatchWStrings_ABAB30(benchmark::State& state) {
    std::wstring a, b;
    for (int i = 0; i < 30; ++i) {
        a += i % 2 ? L'B' : L'A';
        b += i % 2 ? L'A' : L'B';
    }
    const CWString wa(a.c_str()), wb(b.c_str());
    int hits = 0;
    for (auto _ : state) {
        CMatchRank rank;
        MatchWStrings(wa, wb, &rank);
        hits += rank.hits;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchWStrings_ABAB30);

} // namespace
