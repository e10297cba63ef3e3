// The address-label preparation: a label printed by a dot-matrix printer shows a fine regular dot texture
// along its columns or rows; such a label is eroded and smoothed so that its dots join into strokes.
#include "documents/BusinessCardLines.h"

#include "CHills_Detection.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleFilters.h"

#include "CImage.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <cstdlib>
#include <vector>

namespace {

// Profiles sampled every 4th column and row; more than 50 periodic ones make a textured label.
constexpr int kSampleStep = 4;
constexpr int kMinProfiles = 50;
// A step between two extremes counts when their greys differ by more than this.
constexpr int kMinStepContrast = 20;
// A run of more than this many counting steps is examined for a period.
constexpr int kMinRunSteps = 10;
// Dot distances (between the middles of neighbouring extremes) looked for, and the tolerance round the
// most frequent one.
constexpr int kMaxPitch = 9;
constexpr int kPitchTolerance = 3;

int middle(const ST_HILL_VALLY& e) {
    return (e.first + e.last) / 2;
}

// Pixels covered by stretches of regular pitch in the runs of strong extremes [first, last].
int periodicSpan(const ST_HILL_VALLY* e, int first, int last) {
    int hist[kMaxPitch + 1] = {};
    for (int k = first; k < last; ++k) {
        const int d = middle(e[k + 1]) - middle(e[k]);
        if (d >= 1 && d <= kMaxPitch)
            ++hist[d];
    }
    int pitch = 1;
    for (int d = 2; d <= kMaxPitch; ++d)
        if (hist[d] > hist[pitch])
            pitch = d;
    int total = 0;
    int start = first;
    for (int k = first; k <= last; ++k) {
        const bool regular = k < last && std::abs(middle(e[k + 1]) - middle(e[k]) - pitch) < kPitchTolerance;
        if (regular)
            continue;
        if (k > start)
            total += middle(e[k]) - middle(e[start]) + 1;
        start = k + 1;
    }
    return total;
}

// Whether the extremes of one profile show a periodic print over more than limit pixels.
bool periodicProfile(const ST_HILL_VALLY* e, int n, int limit) {
    if (n < 10)
        return false;
    int total = 0;
    int i = 0;
    while (i + 1 < n) {
        if (std::abs(e[i + 1].level - e[i].level) <= kMinStepContrast) {
            ++i;
            continue;
        }
        const int start = i;
        while (i + 1 < n && std::abs(e[i + 1].level - e[i].level) > kMinStepContrast)
            ++i;
        if (i - start > kMinRunSteps)
            total += periodicSpan(e, start, i);
    }
    return total > limit;
}

} // namespace

bool NeedToPrepareImage4AddressLabels(CImage& img) {
    if (img.GetBitCount() != 24 || img.GetWidth() < 3 || img.GetHeight() < 3)
        return false;
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<ST_HILL_VALLY> extremes(static_cast<size_t>(std::max(w, h)));
    CHills_Detection hills(w, h);
    // Rows are stored bottom-up: the step between two rows is measured, not assumed.
    const ptrdiff_t rowStep = img.GetPtrXY(0, 1) - img.GetPtrXY(0, 0);
    int count = 0;
    for (int x = 1; x < w - 1; x += kSampleStep) {
        const int n =
            hills.FillHillsVallys(img.GetPtrXY(x, 1), x, extremes.data(), static_cast<int>(rowStep), h - 2);
        if (periodicProfile(extremes.data(), n, kMinProfiles) && ++count > kMinProfiles) {
            Trace("NeedToPrepareImage4AddressLabels, H=%d\n", count);
            return true;
        }
    }
    count = 0;
    for (int y = 1; y < h - 1; y += kSampleStep) {
        const int n = hills.FillHillsVallys(img.GetPtrXY(1, y), y, extremes.data(), 3, w - 2);
        if (periodicProfile(extremes.data(), n, kMinProfiles) && ++count > kMinProfiles) {
            Trace("NeedToPrepareImage4AddressLabels, V=%d\n", count);
            return true;
        }
    }
    return false;
}

void fnQuindle_PrepareImage4AddressLabels(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("PrepareImage4AddressLabels", [&] {
        if (!NeedToPrepareImage4AddressLabels(img))
            return;
        CImage red, green, blue;
        Split_Image_RGB(img, red, green, blue);
        for (CImage* band : {&red, &green, &blue}) {
            ImageErosion(*band, 2);
            fnQuindle_DoGaussianSmooth(*band);
        }
        Combine_Images_2RGB(red, green, blue, img);
    });
}
