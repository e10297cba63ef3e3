// The merge of the readings of stacked field copies, used by the engine drivers that read such images.
#include "ocr/StackedCopies.h"

#include "QuindleOcr.h"

#include <algorithm>
#include <vector>

namespace {

// Sorts record indices into bands by vertical centre, then repeatedly takes the band head that
// starts furthest left, lets the overlapping heads of the other bands compete with it on
// confidence, and keeps the winner. Only heads are compared, so each band's records must arrive in
// left to right order. The input stays untouched until the final copy, so the neighbour lookups
// for spaces see the original boxes.
constexpr uint16_t kSpace = ' ';
// At most this many records per band and in the merged output.
constexpr int kMergeCapacity = 512;
constexpr int kMaxBands = 3;

} // namespace

int MergeStackedCopies(OCR_RES* records, int count, int capacity, int imageHeight, int copies) {
    if (!records || copies <= 1 || count <= 0)
        return std::max(count, 0);
    const int bands = std::min(copies, kMaxBands);
    const int bandHeight = imageHeight / bands;
    // An image with fewer rows than bands gives height 0, which must not reach the division below.
    if (bandHeight <= 0)
        return count;
    std::vector<int> lists[kMaxBands];
    std::vector<int> bandOf(static_cast<size_t>(std::max(0, count)), -1);
    for (int i = 0; i < count; ++i) {
        const int centre = (records[i].top + records[i].bottom) / 2;
        if (centre <= 0)
            continue;
        // With 100 rows and 3 bands a band has 33 rows: centre 70 falls in band 2, while centre 99
        // gives 3 and the record is dropped.
        const int b = centre / bandHeight;
        if (b < bands && static_cast<int>(lists[b].size()) < kMergeCapacity) {
            lists[b].push_back(i);
            bandOf[i] = b;
        }
    }
    std::vector<bool> consumed(static_cast<size_t>(std::max(0, count)), false);
    size_t next[kMaxBands] = {};
    // A space whose box stops short of its neighbours counts as reaching them.
    const auto effectiveLeft = [&](int b, size_t pos) {
        const int i = lists[b][pos];
        int left = records[i].left;
        if (records[i].code == kSpace) {
            const int e = pos == 0 || i == 0 ? 0 : records[i - 1].right;
            // A space at 40 behind a record ending at 30 is compared as if it began at 31; its
            // stored box does not change.
            if (left - e > 3)
                left = e + 1;
        }
        return left;
    };
    const auto effectiveRight = [&](int b, size_t pos) {
        const int i = lists[b][pos];
        int right = records[i].right;
        if (records[i].code == kSpace && pos + 1 < lists[b].size() && i + 1 < count &&
            records[i + 1].left - right > 3)
            right = records[i + 1].left - 1;
        return right;
    };
    const int room = std::min(capacity - 1, kMergeCapacity);
    std::vector<OCR_RES> out;
    for (;;) {
        int leader = -1, leaderLeft = 0;
        for (int b = 0; b < bands; ++b) {
            while (next[b] < lists[b].size() && consumed[lists[b][next[b]]])
                ++next[b];
            if (next[b] >= lists[b].size())
                continue;
            const int left = effectiveLeft(b, next[b]);
            if (leader < 0 || left < leaderLeft) {
                leader = b;
                leaderLeft = left;
            }
        }
        if (leader < 0)
            break;
        const int leaderIndex = lists[leader][next[leader]];
        const int leaderRight = effectiveRight(leader, next[leader]);
        const int halfWidth = (leaderRight - leaderLeft) / 2;
        int winner = leaderIndex;
        consumed[leaderIndex] = true;
        for (int b = 0; b < bands; ++b) {
            if (b == leader || next[b] >= lists[b].size())
                continue;
            const int i = lists[b][next[b]];
            if (consumed[i])
                continue;
            const int left = effectiveLeft(b, next[b]), right = effectiveRight(b, next[b]);
            const int overlap = std::min(right, leaderRight) - std::max(left, leaderLeft);
            // A leader at 10 to 30 has half width 10. A rival at 15 to 35 overlaps by 15 and joins
            // it; one at 21 to 40 overlaps by 9, and 9 + 1 does not exceed 10, so it stays for a
            // later pass.
            if (left > 0 && overlap > 0 && overlap + 1 > halfWidth) {
                consumed[i] = true;
                if (records[i].confidence > records[winner].confidence)
                    winner = i;
            }
        }
        if (static_cast<int>(out.size()) < room) {
            OCR_RES r = records[winner];
            const int shift = bandHeight * bandOf[winner];
            r.top = static_cast<int16_t>(r.top - shift);
            r.bottom = static_cast<int16_t>(r.bottom - shift);
            out.push_back(r);
        }
    }
    // Every pass consumes at least its leader and adds at most one record, so the result fits over
    // the input.
    std::copy(out.begin(), out.end(), records);
    return static_cast<int>(out.size());
}
