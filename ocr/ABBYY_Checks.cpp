// The checks that end the ABBYY post-processing: the estimate of characters the engine missed (in a
// template run, to have the field read again), the removal of characters the field does not allow, and
// the merge of the readings of stacked copies of a field.
#include "ocr/ABBYY_Analyse.h"

#include "ocr/HebrewGlyphImage.h"
#include "ocr/StackedCopies.h"

#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "Trace.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr uint16_t kCr = '\r';
constexpr uint16_t kSpace = ' ';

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
    m_count = ::MergeStackedCopies(records, m_count, m_capacity, imageHeight, copies);
}
