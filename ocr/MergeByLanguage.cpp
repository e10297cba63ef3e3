// One OCR run per language over the text areas of the table of areas of interest: namesake fields merged
// by a majority of their images, the fields of a language pasted into one page (right-aligned for
// Hebrew), the page read once and its characters handed to the fields by band.
#include "ocr/MergeByLanguage.h"

#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/OCR_Analyse.h"
#include "ocr/OcrDriver.h"
#include "state/OcrFrontState.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one page image per language, has it read from a file in a single OCR run, and deals the
// characters back to the fields by their vertical position. Three passes over the areas do this:
// one sizes the page, one pastes the field images, one hands out the records. They share an array
// of done marks, through which an area claims its later namesakes, so it must be cleared before
// each pass. The pasting and handing-out passes must visit the areas in the same order and advance
// y equally, or fields would get their neighbours' characters.
constexpr int kPageCapacity = 5000;
constexpr int kMaxChars = 256;
// Margins of the page: fields start this far from its left (or right) edge, with this gap between them.
constexpr int kPageMargin = 10;
// Covers kPageMargin on both the left and the right side.
constexpr int kPageWidthMargin = 20;
// Byte 4 of an area's parameter block is its OCR language.
constexpr int kLanguageByte = 4;
// Areas with this operation bit are pasted and returned after the other areas of their language.
constexpr AOI_OperationMasks kAoiOpSecondGroup = 0x1000;
constexpr BYTE kInk = 128;

struct Confusion {
    wchar_t from;
    const wchar_t* to;
};
// The readings an engine confuses, each with its replacements in the order tried.
constexpr Confusion kConfusions[] = {{L'g', L"9"}, {L'O', L"0"}, {L'o', L"0O"}, {L'0', L"O"},
                                     {L'S', L"5"}, {L'i', L"1"}, {L'I', L"1"}};

// An area already done was merged into an earlier namesake and gets no place or segment of its
// own.
bool takesPart(const AOI_INFO& a, const uint8_t* done, int i) {
    return !done[i] && !a.imagePath.IsEmpty() && !a.fieldName.IsEmpty();
}

int languageOf(const AOI_INFO& a) {
    return a.params[kLanguageByte];
}

// Area i and its later namesakes not done, which are marked done.
std::vector<int> groupOf(int i, uint8_t* done) {
    // The area itself heads the group and is not marked here; the callers move past it by index.
    std::vector<int> group{i};
    const int n = MergeAreaCount();
    const AOI_INFO& a = g_aoiTable[i];
    // Areas without a name are not namesakes of each other, so each stays alone.
    if (a.fieldName.IsEmpty())
        return group;
    for (int j = i + 1; j < n; ++j) {
        const AOI_INFO& b = g_aoiTable[j];
        if (!done[j] && !b.fieldName.IsEmpty() && b.fieldName == a.fieldName) {
            done[j] = 1;
            group.push_back(j);
        }
    }
    return group;
}

// An 8-bit copy of a field image (other depths made grey).
CImage greyOf(const CImage& image) {
    CImage g(image);
    // A field without pixels is returned as it is; the merge then counts it as white.
    if (g.GetBits() && g.GetBitCount() != 8) {
        if (g.GetBitCount() != 24)
            g.DitherTo24Bit();
        g.ColorToGray();
    }
    return g;
}

} // namespace

int MergeAreaCount() {
    int n = 0;
    while (n < g_nAoiCount && n < kMaxAois && g_aoiTable[n].kind == 0)
        ++n;
    return n;
}

void FieldImageSize(int i, int& width, int& height, uint8_t* done) {
    width = height = 0;
    for (int k : groupOf(i, done)) {
        width = std::max(width, g_aoiTable[k].fieldImage.GetWidth());
        height = std::max(height, g_aoiTable[k].fieldImage.GetHeight());
    }
}

void MergeFieldImages(int i, CImage& out, uint8_t* done) {
    const std::vector<int> group = groupOf(i, done);
    int width = 0, height = 0;
    for (int k : group) {
        width = std::max(width, g_aoiTable[k].fieldImage.GetWidth());
        height = std::max(height, g_aoiTable[k].fieldImage.GetHeight());
    }
    // An empty result tells the caller to leave the field out of the page.
    if (width <= 0 || height <= 0) {
        out = CImage();
        return;
    }
    out.Reallocate(width, height, 8);
    out.Set(255);
    // At most three images vote, however large the group: of five, those at positions 0, 1 and 4.
    // A pixel is then black if two of them are dark; with one or two images a single dark one is
    // enough.
    std::vector<int> sources{group.front()};
    if (group.size() > 1)
        sources.push_back(group[1]);
    if (group.size() > 2)
        sources.push_back(group.back());
    const int k = group.size() < 3 ? 1 : 2;
    std::vector<CImage> images;
    for (int s : sources)
        images.push_back(greyOf(g_aoiTable[s].fieldImage));
    for (int y = 0; y < height; ++y) {
        BYTE* row = out.GetPtrXY(0, y);
        for (int x = 0; x < width; ++x) {
            int dark = 0;
            // The images are laid over each other at their top left corners. Outside a smaller
            // image nothing is dark, so it casts no vote there.
            for (const CImage& img : images)
                if (x < img.GetWidth() && y < img.GetHeight() && img.GetBits() && *img.GetPtrXY(x, y) < kInk)
                    ++dark;
            if (dark >= k)
                row[x] = 0;
        }
    }
}

int FirstInkColumn(const CImage& image) {
    if (image.GetBitCount() != 8 || !image.GetBits())
        return 0;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (*image.GetPtrXY(x, y) == 0)
                return x;
    return 0;
}

int LastInkColumn(const CImage& image) {
    if (image.GetBitCount() != 8 || !image.GetBits())
        return image.GetWidth() - 1;
    for (int x = image.GetWidth() - 1; x >= 0; --x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (*image.GetPtrXY(x, y) == 0)
                return x;
    return image.GetWidth() - 1;
}

namespace {

// Copies source columns from..to onto page columns starting at x0.
void pasteColumns(CImage& page, int x0, int y, const CImage& source, int from, int to) {
    // The loop copies one byte per pixel, so both images must have 8 bits.
    if (page.GetBitCount() != 8 || source.GetBitCount() != 8 || !page.GetBits() || !source.GetBits())
        return;
    for (int r = 0; r < source.GetHeight(); ++r) {
        const int py = y + r;
        if (py < 0 || py >= page.GetHeight())
            continue;
        BYTE* dst = page.GetPtrXY(0, py);
        const BYTE* src = source.GetPtrXY(0, r);
        for (int c = from; c <= to; ++c) {
            const int px = x0 + (c - from);
            if (px >= 0 && px < page.GetWidth())
                dst[px] = src[c];
        }
    }
}

} // namespace

// Blank columns before the ink are cut off: if the first ink is in column 7, that column lands on
// x.
void PasteLeftAligned(CImage& page, int x, int y, const CImage& source) {
    pasteColumns(page, x, y, source, FirstInkColumn(source), source.GetWidth() - 1);
}

void PasteRightAligned(CImage& page, int x, int y, const CImage& source) {
    const int last = LastInkColumn(source);
    // The start is chosen so that column last lands on width - x: with a page 220 wide, x = 10 and
    // last = 199, copying starts at 11 and ends at 210.
    pasteColumns(page, page.GetWidth() - x - last, y, source, 0, last);
}

// Writes no terminator: the caller supplies a zeroed array with room for one character beyond the
// 256. A null s adds nothing.
void MergeUniqueChars(wchar_t* list, int& count, const wchar_t* s) {
    for (; s && *s && count < kMaxChars; ++s)
        if (std::find(list, list + count, *s) == list + count)
            list[count++] = *s;
}

// A character without an allowed replacement stays as it was. With "O12" allowed, 'o' first tries
// '0', which is not allowed, and then becomes 'O'.
void ReplaceDisallowedChars(OCR_SEG_RESULTS& segment, const wchar_t* allowed) {
    if (!allowed)
        return;
    std::wstring text = segment.text.GetString();
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::wcschr(allowed, text[i]))
            continue;
        const Confusion* row = std::find_if(std::begin(kConfusions), std::end(kConfusions),
                                            [&](const Confusion& c) { return c.from == text[i]; });
        if (row == std::end(kConfusions))
            continue;
        for (const wchar_t* r = row->to; *r; ++r)
            if (std::wcschr(allowed, *r)) {
                text[i] = *r;
                // Text and records are matched by index, so this must run while both are in the
                // same order; the test covers a text longer than its records.
                if (static_cast<int>(i) < segment.nGlyphs)
                    segment.pGlyphs[i].code = static_cast<uint16_t>(*r);
                break;
            }
    }
    segment.text = CString(text.c_str());
}

// Needs room in segments for one entry per group of namesakes. The entries come out ordered by
// language and then by the second-group bit, not by area index. They must arrive initialised,
// because a non-zero nGlyphs makes their old glyph array be deleted.
int fnQuindle_MergeGliphsByLanguage(OCR_SEG_RESULTS* segments) {
    if (!segments)
        return 0;
    auto work = std::make_unique<OCR_RES[]>(kPageCapacity);
    std::vector<uint8_t> done(kMaxAois);
    const int areas = MergeAreaCount();
    int out = 0;
    auto clear = [&] { std::fill(done.begin(), done.end(), 0); };
    // The areas of language L taking part, first those without the second-group bit, then those with it.
    auto walk = [&](int lang, auto&& visit) {
        // The done marks are tested at each step, so namesakes claimed during a visit are skipped
        // in the rest of the walk.
        for (int group = 0; group < 2; ++group)
            for (int i = 0; i < areas; ++i) {
                const AOI_INFO& a = g_aoiTable[i];
                if (languageOf(a) != lang || ((a.opMask & kAoiOpSecondGroup) != 0) != (group == 1) ||
                    !takesPart(a, done.data(), i))
                    continue;
                visit(i);
            }
    };
    for (int lang = 0; lang < kOcrLanguages; ++lang) {
        // One element more than the limit, all zero, keeps the list terminated even when it is
        // full.
        wchar_t chars[kMaxChars + 1] = {};
        int nChars = 0;
        int pageW = 0, pageH = 0;
        clear();
        for (int i = 0; i < areas; ++i) {
            const AOI_INFO& a = g_aoiTable[i];
            if (languageOf(a) != lang || !takesPart(a, done.data(), i))
                continue;
            MergeUniqueChars(chars, nChars, a.charSet.GetString());
            int w = 0, h = 0;
            FieldImageSize(i, w, h, done.data());
            if (w > 0 && h > 0) {
                // Fields 30 and 40 high add up to 40 + 50 = 90, and the page gets another 10, so
                // that there is a margin above, between and below them.
                pageW = std::max(pageW, w + kPageWidthMargin);
                pageH += h + kPageMargin;
            }
        }
        int found = 0;
        if (pageW > 0 && pageH > 0) {
            CImage page(pageW, pageH + kPageMargin, 8);
            page.Set(255);
            clear();
            int y = kPageMargin;
            walk(lang, [&](int i) {
                CImage merged;
                MergeFieldImages(i, merged, done.data());
                if (!merged.GetBits())
                    return;
                if (lang == kOcrLangHebrew)
                    PasteRightAligned(page, kPageMargin, y, merged);
                else
                    PasteLeftAligned(page, kPageMargin, y, merged);
                y += merged.GetHeight() + kPageMargin;
            });
            // The language must be selected before the engine type is asked for and the page is
            // read; it is set back to 0 at the end.
            fnQuindle_SelectOcrLanguage(lang);
            CString file;
            // This engine reads TIFF files only, so the page is saved as one, reduced to 1 bit.
            if (OcrLangEngineType(lang) == kOcrLigature) {
                file.Format(L"%sMerge_%d.tif", g_resultsFolder.GetString(), lang);
                page.DitherTo1Bit();
            } else {
                file.Format(L"%sMerge_%d.Bmp", g_resultsFolder.GetString(), lang);
            }
            page.ExportFile(file);
            // With no allowed characters the page is not read; its fields still get segments, with
            // empty texts.
            if (nChars > 0) {
                CString text;
                OCR_Analyse ocr;
                // The count is used as an index limit for work below, so a failure value becomes
                // 0. Records left there by an earlier language lie beyond it and are ignored.
                found = std::clamp(ocr.Analyse(file, chars, text, work.get(), kPageCapacity, true, L""), 0,
                                   kPageCapacity);
            }
        }
        clear();
        int y = kPageMargin;
        walk(lang, [&](int i) {
            const AOI_INFO& a = g_aoiTable[i];
            int w = 0, h = 0;
            FieldImageSize(i, w, h, done.data());
            // FieldImageSize yields the height the merged image had, so this band is the one the
            // field was pasted into. A field without an image takes no height, as in the pasting
            // pass.
            const int top = y, bottom = y + h;
            if (w > 0 && h > 0)
                y += h + kPageMargin;
            OCR_SEG_RESULTS& seg = segments[out++];
            seg.areaName = a.imagePath;
            seg.fieldName = a.fieldName;
            // The segment owns its glyph array, so the one from an earlier run is freed before the
            // pointer is overwritten.
            if (seg.nGlyphs != 0)
                delete[] seg.pGlyphs;
            seg.pGlyphs = nullptr;
            seg.nGlyphs = 0;
            std::vector<OCR_RES> mine;
            if (w > 0 && h > 0)
                for (int k = 0; k < found; ++k) {
                    const OCR_RES& r = work[k];
                    // Touching the band is enough, so a box reaching across the gap goes to both
                    // fields. Line breaks are left out. The records keep their page coordinates.
                    if (r.code != 13 && r.left <= pageW && r.right >= 0 && r.top <= bottom && r.bottom >= top)
                        mine.push_back(r);
                }
            if (lang == kOcrLangHebrew) {
                while (!mine.empty() && mine.back().code == 32)
                    mine.pop_back();
                while (!mine.empty() && mine.front().code == 32)
                    mine.erase(mine.begin());
            }
            std::wstring text;
            for (const OCR_RES& r : mine)
                text += static_cast<wchar_t>(r.code);
            seg.text = CString(text.c_str());
            if (!mine.empty()) {
                seg.pGlyphs = new OCR_RES[mine.size()];
                std::copy(mine.begin(), mine.end(), seg.pGlyphs);
                seg.nGlyphs = static_cast<int>(mine.size());
                // Must follow the copy, since it changes the segment's own glyph records along
                // with the text.
                ReplaceDisallowedChars(seg, a.charSet.GetString());
            }
        });
    }
    // Comes last because character replacement needs text and glyphs in the same order; from here
    // on only the text is reordered.
    if (g_bLogicalOrder)
        for (int k = 0; k < out; ++k)
            fnQuindle_BidiVisual2Logical(segments[k].text);
    fnQuindle_SelectOcrLanguage(0);
    return out;
}
