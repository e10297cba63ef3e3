// Upright turn of one police-document layout: its print carries pairs of dark bars at known distances
// (94 profile entries along the long side, 261 across), found in brightness profiles of 4-pixel bands;
// where the pairs lie tells how many quarter turns bring the document upright.
#include "imaging/colour/PoliceImageRotation.h"

#include "EntryGuard.h"
#include "ImageAccess.h"
#include "QuindleColour.h"
#include "Trace.h"

#include <algorithm>

namespace quindle::colour {

namespace {

constexpr int kReach = 7;             // entries on each side a minimum and its shoulders are judged over
constexpr int kMaxBars = 64;          // bars kept per profile
constexpr int kBarSkip = 9;           // entries skipped after a bar
constexpr int64_t kNoMinimum = 10000; // reference when no minimum is found; also the start of the kept minima

bool isLocalMinimum(const std::vector<int64_t>& p, int i) {
    const int n = static_cast<int>(p.size());
    for (int j = std::max(i - kReach, 0); j <= std::min(i + kReach, n - 1); ++j)
        if (p[j] < p[i])
            return false;
    return true;
}

int64_t highestIn(const std::vector<int64_t>& p, int from, int to) {
    int64_t best = INT64_MIN;
    for (int j = std::max(from, 0); j <= std::min(to, static_cast<int>(p.size()) - 1); ++j)
        best = std::max(best, p[j]);
    return best;
}

} // namespace

std::vector<int> findProfileBars(const std::vector<int64_t>& profile) {
    std::vector<int> bars;
    const int n = static_cast<int>(profile.size());
    if (n == 0)
        return bars;
    int64_t smallest[4] = {kNoMinimum, kNoMinimum, kNoMinimum, kNoMinimum};
    int minima = 0;
    for (int i = 0; i < n; ++i) {
        if (!isLocalMinimum(profile, i))
            continue;
        ++minima;
        int64_t v = profile[i];
        for (int64_t& kept : smallest)
            if (v < kept)
                std::swap(v, kept);
    }
    const int64_t ref = minima > 0 ? smallest[1] : kNoMinimum;
    const int64_t maximum = *std::max_element(profile.begin(), profile.end());
    const int64_t quarter = (maximum - ref) >> 2;
    const int64_t low = ref + quarter, high = maximum - quarter;
    for (int i = 0; i < n && static_cast<int>(bars.size()) < kMaxBars;) {
        const bool bar = profile[i] < low && isLocalMinimum(profile, i) &&
                         (i < kReach + 1 || highestIn(profile, i - kReach, i - 1) >= high) &&
                         (i + kReach + 1 >= n || highestIn(profile, i + 1, i + kReach) >= high);
        if (bar) {
            bars.push_back(i);
            i += kBarSkip;
        } else {
            ++i;
        }
    }
    return bars;
}

int findBarPair(const std::vector<int>& bars, int period) {
    const int tolerance = (period + 8) >> 4;
    for (size_t i = 0; i < bars.size(); ++i)
        for (size_t j = i + 1; j < bars.size(); ++j)
            if (std::abs(bars[j] - bars[i] - period) <= tolerance)
                return (bars[i] + bars[j]) / 2;
    return -1;
}

} // namespace quindle::colour

namespace {

using quindle::colour::findBarPair;
using quindle::colour::findProfileBars;

constexpr int kLongPeriod = 94;   // bar distance along the main profile, in 4-pixel bands
constexpr int kCrossPeriod = 261; // bar distance along the two half profiles

// Brightness profiles of a 24-bit image: main along the long side (bands of 4 rows of a portrait image,
// 4 columns of a landscape one), the two others across it over the first and second half of the image.
struct Profiles {
    std::vector<int64_t> main, first, second;
};

Profiles buildProfiles(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    const bool portrait = w < h;
    Profiles p;
    p.main.assign(static_cast<size_t>(((portrait ? h : w) >> 2) + 1), 0);
    p.first.assign(static_cast<size_t>(((portrait ? w : h) >> 2) + 1), 0);
    p.second.assign(p.first.size(), 0);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x) {
            const BYTE* px = row + 3 * x;
            // The sum of the three bytes over 4, not 3: the profiles only compare with each other.
            const int v = (px[0] + px[1] + px[2]) / 4;
            if (portrait) {
                p.main[static_cast<size_t>(y >> 2)] += v;
                (y <= h / 2 ? p.first : p.second)[static_cast<size_t>(x >> 2)] += v;
            } else {
                p.main[static_cast<size_t>(x >> 2)] += v;
                (x <= w / 2 ? p.first : p.second)[static_cast<size_t>(y >> 2)] += v;
            }
        }
    }
    // The last band is partial (or empty): it takes the value of the one before.
    for (std::vector<int64_t>* v : {&p.main, &p.first, &p.second})
        if (v->size() >= 2)
            (*v)[v->size() - 1] = (*v)[v->size() - 2];
    return p;
}

void traceBars(const char* heading, const std::vector<int>& bars, const std::vector<int64_t>& profile) {
    Trace("%s", heading);
    for (size_t i = 0; i < bars.size(); ++i)
        Trace("%4d) %8d, %8d\n", static_cast<int>(i), bars[i],
              static_cast<int>(profile[static_cast<size_t>(bars[i])]));
}

int rotateSpainPoliceImage(CImage& img, int& code) {
    code = -1;
    if (!quindle::imaging::hasByteRows(img))
        return 0;
    if (img.GetBitCount() == 8)
        img.DitherTo24Bit();
    if (img.GetBitCount() != 24)
        return 0;
    const int w = img.GetWidth(), h = img.GetHeight();
    const Profiles p = buildProfiles(img);
    const std::vector<int> mainBars = findProfileBars(p.main);
    const std::vector<int> firstBars = findProfileBars(p.first);
    const std::vector<int> secondBars = findProfileBars(p.second);
    traceBars("\n\nyBarPos:\n", mainBars, p.main);
    traceBars("\n\nxBarPos-Top:\n", firstBars, p.first);
    traceBars("nxBarPos-Bot:\n", secondBars, p.second);
    const int a = findBarPair(mainBars, kLongPeriod);
    const int b = findBarPair(firstBars, kCrossPeriod);
    const int c = findBarPair(secondBars, kCrossPeriod);
    code = 5;
    int turns = 0;
    if (w < h) {
        if (a < 0)
            turns = b >= 1 ? 2 : 0;
        else
            turns = a < (h >> 3) + 1 ? 2 : 0;
    } else {
        const int middle = (w >> 3) + 1;
        if (a < 0) {
            if (c > 0)
                turns = 1;
            if (b > 0)
                turns = 3;
        } else if (a > middle) {
            turns = 1;
        } else if (a < middle) {
            turns = 3;
        }
    }
    if (turns != 0)
        img.Rotate90ClockWise(turns);
    return turns;
}

} // namespace

int RotateSpainPoliceImage(CImage& img, int& code) {
    return QUINDLE_GUARDED_ENTRY("RotateSpainPoliceImage", 0,
                                 [&] { return rotateSpainPoliceImage(img, code); });
}
