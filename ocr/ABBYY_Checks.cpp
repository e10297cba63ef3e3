// The checks that end the ABBYY post-processing: the estimate of characters the engine missed (in a
// template run, to have the field read again), the removal of characters the field does not allow, and
// the merge of the readings of stacked copies of a field.
#include "ocr/ABBYY_Analyse.h"

#include "ocr/HebrewGlyphImage.h"

#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "Trace.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr uint16_t kCr = '\r';
constexpr uint16_t kSpace = ' ';
// At most this many records per band and in the merged output.
constexpr int kMergeCapacity = 512;
constexpr int kMaxBands = 3;

bool allows(const wchar_t* allowed, uint16_t code) {
    return code != 0 && allowed && std::wcschr(allowed, static_cast<wchar_t>(code));
}

} // namespace

bool ABBYY_Analyse::CheckMissingChars(const CImage& field, const OCR_RES* records, const wchar_t* path,
                                      const wchar_t* allowed) {
    const quindle::ocr::GlyphImage img(field);
    // Groups of consecutive inked columns; one still open at the right edge is not counted.
    int gsize = 0, groups = 0, start = -1;
    for (int x = 0; x < img.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < img.height() && !inked; ++y)
            inked = img.ink(x, y);
        if (inked && start < 0)
            start = x;
        if (!inked && start >= 0) {
            gsize += x - start;
            ++groups;
            start = -1;
        }
    }
    int abbyySize = 0, m = 0;
    for (int i = 0; records && i < m_count; ++i) {
        const OCR_RES& r = records[i];
        if (r.code != kSpace && allows(allowed, r.code) && r.right - r.left > 1) {
            abbyySize += r.right - r.left;
            ++m;
        }
    }
    const int average = m >= 1 ? abbyySize / m : (gsize >= 1 ? gsize / groups : 0);
    const int missing = average > 3 ? (gsize - abbyySize) / average : 0;
    fnQuindle_SetReDo_Aoi(path ? path : L"", missing);
    if (missing >= 1) {
        Trace(L"Missing Chars: %s - Gsize=%5d AbbyySize=%5d avChSize=%5d missingCh=%3d\n", path ? path : L"",
              gsize, abbyySize, average, missing);
        return false;
    }
    return true;
}

void ABBYY_Analyse::RemoveDisallowed(OCR_RES* records, const wchar_t* allowed) {
    if (!records)
        return;
    int kept = 0;
    for (int i = 0; i < m_count; ++i) {
        const uint16_t c = records[i].code;
        if (c == kSpace || c == kCr || allows(allowed, c))
            records[kept++] = records[i];
    }
    m_count = kept;
}

void ABBYY_Analyse::MergeStackedCopies(OCR_RES* records, int imageHeight, int copies) {
    if (!records || copies <= 1)
        return;
    const int bands = std::min(copies, kMaxBands);
    const int bandHeight = imageHeight / bands;
    if (bandHeight <= 0)
        return;
    std::vector<int> lists[kMaxBands];
    std::vector<int> bandOf(static_cast<size_t>(std::max(0, m_count)), -1);
    for (int i = 0; i < m_count; ++i) {
        const int centre = (records[i].top + records[i].bottom) / 2;
        if (centre <= 0)
            continue;
        const int b = centre / bandHeight;
        if (b < bands && static_cast<int>(lists[b].size()) < kMergeCapacity) {
            lists[b].push_back(i);
            bandOf[i] = b;
        }
    }
    std::vector<bool> consumed(static_cast<size_t>(std::max(0, m_count)), false);
    size_t next[kMaxBands] = {};
    // A space whose box stops short of its neighbours counts as reaching them.
    const auto effectiveLeft = [&](int b, size_t pos) {
        const int i = lists[b][pos];
        int left = records[i].left;
        if (records[i].code == kSpace) {
            const int e = pos == 0 || i == 0 ? 0 : records[i - 1].right;
            if (left - e > 3)
                left = e + 1;
        }
        return left;
    };
    const auto effectiveRight = [&](int b, size_t pos) {
        const int i = lists[b][pos];
        int right = records[i].right;
        if (records[i].code == kSpace && pos + 1 < lists[b].size() && i + 1 < m_count &&
            records[i + 1].left - right > 3)
            right = records[i + 1].left - 1;
        return right;
    };
    const int room = std::min(m_capacity - 1, kMergeCapacity);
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
    std::copy(out.begin(), out.end(), records);
    m_count = static_cast<int>(out.size());
}
