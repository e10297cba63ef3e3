// The choice of a codeword cell's eight element edges when its derivative profile holds more lobes than
// edges (ink spots, blur ripples): the four bar starts are the strongest falling grey steps, with weaker
// ones taken only while clearly above the rest or, last, by how well their levels fit the bars and
// spaces already found; each bar end is the strongest rising step before its bar's neighbour.
#include "barcodes/CPdf417Reader.h"

#include <algorithm>
#include <vector>

bool SelectBarEdges(const int* levels, int* chosen, int lobeCount) {
    if (!levels || !chosen || lobeCount < 1)
        return false;
    // Steps: even ones must rise, odd ones fall; a step of the wrong sense counts as the weakest.
    std::vector<int> step(static_cast<size_t>(lobeCount));
    for (int k = 0; k < lobeCount; ++k) {
        const int c = levels[k + 1] - levels[k];
        step[size_t(k)] = k % 2 == 0 ? std::max(c, 1) : std::min(c, -1);
    }
    std::vector<int> falling;
    for (int k = 1; k < lobeCount; k += 2)
        falling.push_back(k);
    if (falling.size() < 4)
        return false;
    std::stable_sort(falling.begin(), falling.end(),
                     [&](int a, int b) { return step[size_t(a)] < step[size_t(b)]; });
    const auto strength = [&](int k) { return -step[size_t(k)]; };
    std::vector<int> picked{falling[0]};
    size_t next = 1;
    while (picked.size() < 4 && next < falling.size() && 3 * strength(falling[next]) >= strength(falling[0]))
        picked.push_back(falling[next++]);
    const int fifth = falling.size() > 4 ? strength(falling[4]) : 0;
    while (picked.size() < 4 && next < falling.size() && strength(falling[next]) > 2 * fifth)
        picked.push_back(falling[next++]);
    while (picked.size() < 4) {
        // The bars' level and the spaces' level of the steps chosen so far; the remaining step whose
        // space is no darker and whose bar is no lighter than those fits best.
        long dark = 0, light = 0;
        for (int k : picked)
            dark += levels[k + 1], light += levels[k];
        dark /= long(picked.size()), light /= long(picked.size());
        int best = -1;
        long bestFit = 0;
        for (size_t r = next; r < falling.size(); ++r) {
            const int k = falling[r];
            if (std::find(picked.begin(), picked.end(), k) != picked.end())
                continue;
            const long fit = std::max(dark - levels[k], long(levels[k + 1]) - light);
            if (best < 0 || fit < bestFit)
                best = k, bestFit = fit;
        }
        picked.push_back(best);
    }
    std::sort(picked.begin(), picked.end());
    const auto strongestRising = [&](int from, int to) { // over even k in (from, to); -1 when none
        int best = -1;
        for (int k = from + 1; k < to; ++k)
            if (k % 2 == 0 && (best < 0 || step[size_t(k)] > step[size_t(best)]))
                best = k;
        return best;
    };
    for (int i = 0; i < 4; ++i)
        chosen[2 * i + 1] = picked[size_t(i)];
    // The first bar's end: the first lobe when the first bar start was chosen, else the strongest rising
    // step before the first chosen bar start when it is a real edge, else the first lobe.
    chosen[0] = 0;
    if (picked[0] != 1) {
        const int r = strongestRising(-1, picked[0]);
        if (r >= 0 && 3 * step[size_t(r)] > strength(falling[0]))
            chosen[0] = r;
    }
    for (int i = 1; i < 4; ++i) {
        const int r = strongestRising(picked[size_t(i) - 1], picked[size_t(i)]);
        chosen[2 * i] = r >= 0 ? r : chosen[2 * i - 1];
    }
    return true;
}
