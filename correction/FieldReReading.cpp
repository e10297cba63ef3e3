// Field re-reading: the three-copy re-do image, the whitening of rules along the top or bottom of a field
// and the reading of a glyph part, each read again through the OCR front, and how much of a text line no
// glyph of its reading covers, the OCR front's measure for reading the line again.
#include "correction/FieldReReading.h"

#include "CContours.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "contours/ChainLocation.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "imaging/binarise/MorphologyRows.h"

#include "CStopWatch.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

// Grey-level dilation and erosion by one step for the grey copies, by two for the colour bands.
constexpr int kGreyStep = 1;
constexpr int kColourStep = 2;

void traceElapsed(const CStopWatch& watch) {
    Trace("ReDo Prepare time = %7.1f\n", watch.ElapsedMicro() / 1000.0);
}

// dst's rows [band * h, band * h + h) receive the top-left w x h of src.
void pasteBand(CImage& dst, CImage& src, int band, int w, int h) {
    fnQuindle_CopyImg2Img(dst, 0, band * h, src, 0, 0, w, h);
}

// The three grey copies in one pass over the field: per row the maximum and the minimum of the four axis
// neighbours (the grey-level dilation and erosion by 1 of the morphology code, whose one-pixel frame keeps
// its values) above and below a plain copy. A field of two grey levels gets the two-level forms of the
// same operations (ink touching background becomes 250, background touching ink 10), as ImageDilation
// and ImageErosion give it.
void stackGreyCopies(const CImage& field, CImage& stacked) {
    using quindle::simd::MorphFinish;
    const RowTable<const BYTE> in(field);
    const RowTable<BYTE> out(stacked);
    const int w = field.GetWidth(), h = in.height();
    const size_t rowBytes = static_cast<size_t>(w);
    const bool grey = quindle::simd::moreThanTwoLevels(in[h - 1], -in.step(), w, h);
    const MorphFinish thinner = grey ? MorphFinish::Value : MorphFinish::InkTouchingBackground;
    const MorphFinish thicker = grey ? MorphFinish::Value : MorphFinish::BackgroundTouchingInk;
    const bool framed = w > 2 && h > 2;
    for (int y = 0; y < h; ++y) {
        BYTE* top = out[y];
        BYTE* middle = out[h + y];
        BYTE* bottom = out[2 * h + y];
        std::memcpy(middle, in[y], rowBytes);
        if (!framed || y == 0 || y == h - 1) {
            std::memcpy(top, in[y], rowBytes);
            std::memcpy(bottom, in[y], rowBytes);
            continue;
        }
        const BYTE* around[5] = {in[y - 1] + 1, in[y - 1] + 1, in[y] + 1, in[y + 1] + 1, in[y + 1] + 1};
        top[0] = bottom[0] = in[y][0];
        top[w - 1] = bottom[w - 1] = in[y][w - 1];
        quindle::simd::morphRow(around, kGreyStep, true, thinner, top + 1, w - 2);
        quindle::simd::morphRow(around, kGreyStep, false, thicker, bottom + 1, w - 2);
    }
}

CString resultsFile(const wchar_t* fieldName, const wchar_t* suffix) {
    CString path = g_resultsFolder;
    path += FieldFileStem(fieldName);
    path += suffix;
    return path;
}

// Ink of the two-level images of the rule whitening.
constexpr BYTE kInk = 0;

} // namespace

int BuildReDoImage(const CImage& field, CImage& target, bool colour) {
    const CStopWatch watch;
    const int w = field.GetWidth(), h = field.GetHeight();
    if (!colour) {
        CImage held;
        const CImage& source = quindle::imaging::readableSource(field, held, &field == &target);
        if (source.GetBitCount() == 8 && hasByteRows(source)) {
            quindle::imaging::reallocateForOverwrite(target, w, 3 * h, 8);
            stackGreyCopies(source, target);
        } else {
            target.Reallocate(w, 3 * h, 8);
            target.Set(255);
        }
        traceElapsed(watch);
        return 0;
    }
    if (target.GetBitCount() != 24)
        return 0;
    const int w1 = target.GetWidth(), h1 = target.GetHeight();
    if (w1 > w || h1 > h) {
        const int left = std::max((w1 - w) / 2, 0), top = std::max((h1 - h) / 2, 0);
        target.Crop(RECT{left, top, w1 - left, h1 - top}, 255);
    }
    CImage stacked(w, 3 * h, 24);
    stacked.Set(255);
    pasteBand(stacked, target, 0, w, h);
    CImage red, green, blue;
    Split_Image_RGB(target, red, green, blue);
    for (int band = 1; band <= 2; ++band) {
        for (CImage* b : {&red, &green, &blue})
            ImageDilation(*b, kColourStep);
        Combine_Images_2RGB(red, green, blue, target);
        pasteBand(stacked, target, band, w, h);
    }
    target = std::move(stacked);
    traceElapsed(watch);
    return 0;
}

int ReadFieldFile(const wchar_t* file, const wchar_t* enChars, CString& text, OCR_RES* glyphs, int& count,
                  CImage& image) {
    CString read;
    std::vector<OCR_RES> records(kReReadRecords);
    const int n = fnQuindle_Analyse_File(file, enChars, read, records.data(), image, false, kReReadRecords,
                                         true, nullptr);
    if (n < 0)
        return n;
    text = read;
    if (glyphs)
        std::copy(records.begin(), records.begin() + std::min(n, kReReadRecords), glyphs);
    count = n;
    return n;
}

void fnQuindle_SplitTopBot(CImage& image, wchar_t* fieldName, const wchar_t* enChars, CString& text,
                           OCR_RES* glyphs, int& count, AOI_OperationMasks /*mask*/) {
    if (image.GetBitCount() != 8 || !fieldName)
        return;
    RowTable<BYTE> rows(image);
    const int w = image.GetWidth(), h = rows.height();
    const int cols = w - 1; // the last column is never examined
    if (cols < 1 || h < 4)
        return;
    std::vector<int> topEdge(static_cast<size_t>(cols), -1), bottomEdge(static_cast<size_t>(cols), -1);
    long topSum = 0, bottomSum = 0;
    int tops = 0, bottoms = 0;
    for (int x = 0; x < cols; ++x) {
        for (int y = 0; y < h / 2; ++y)
            if (rows[y][x] == kInk && rows[y + 1][x] == kInk) {
                topEdge[static_cast<size_t>(x)] = y;
                topSum += y;
                ++tops;
                break;
            }
        for (int y = h - 1; y >= h / 2 + 1; --y)
            if (rows[y][x] == kInk && rows[y - 1][x] == kInk) {
                bottomEdge[static_cast<size_t>(x)] = y;
                bottomSum += y;
                ++bottoms;
                break;
            }
    }
    if (tops == 0)
        return;
    const int top = static_cast<int>(std::lround(static_cast<double>(topSum) / tops));
    Trace("fnQuindle_SplitTopBot, Top = %d\n", top);
    if (bottoms == 0)
        return;
    const int bottom = static_cast<int>(std::lround(static_cast<double>(bottomSum) / bottoms));
    Trace("fnQuindle_SplitTopBot, Bottom = %d\n", bottom);

    const int y0 = top - 8 < 1 ? 0 : top - 8, y1 = std::min(bottom + 8, h - 1);
    std::vector<bool> textColumn(static_cast<size_t>(cols), false);
    for (int x = 0; x < cols; ++x) {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            ink += rows[y][x] == kInk;
        textColumn[static_cast<size_t>(x)] = ink >= 2;
    }
    // Runs that end before the last examined column stay text only when wider than one and a half line
    // heights: shorter runs are letters, not a rule.
    const int lineHeight = bottom - top;
    const int minRun = lineHeight / 2 + lineHeight;
    for (int x = 0; x < cols;) {
        if (!textColumn[static_cast<size_t>(x)]) {
            ++x;
            continue;
        }
        int last = x;
        while (last + 1 < cols && textColumn[static_cast<size_t>(last + 1)])
            ++last;
        const bool open = last == cols - 1;
        if (!open && last - x <= minRun)
            std::fill(textColumn.begin() + x, textColumn.begin() + last + 1, false);
        x = last + 1;
    }
    const auto inkBetween = [&](int x, int from, int to) {
        int ink = 0;
        for (int y = std::max(from, 0); y <= std::min(to, h - 1); ++y)
            ink += rows[y][x] == kInk;
        return ink;
    };
    const auto whiten = [&](int x) {
        for (int y = 0; y <= h - 2; ++y)
            rows[y][x] = 255;
    };
    bool changed = false;
    for (int x = 0; x < cols; ++x) {
        const int t = topEdge[static_cast<size_t>(x)];
        if (textColumn[static_cast<size_t>(x)] && t >= 0 && std::abs(t - top) < 8 &&
            inkBetween(x, t + 10, h - 2) <= 2) {
            whiten(x);
            changed = true;
        }
    }
    for (int x = 0; x < cols; ++x) {
        const int b = bottomEdge[static_cast<size_t>(x)];
        if (textColumn[static_cast<size_t>(x)] && b >= 0 && std::abs(b - bottom) < 8 &&
            inkBetween(x, 0, b - 10) <= 2) {
            whiten(x);
            changed = true;
        }
    }
    if (!changed)
        return;
    const CString path = resultsFile(fieldName, L".bmp");
    image.ExportFile(path);
    ReadFieldFile(path, enChars, text, glyphs, count, image);
}

void ReDo_Ocr_For_GliphPart(CImage& image, wchar_t* fieldName, const wchar_t* enChars, CString& text,
                            OCR_RES* glyphs, int& count) {
    if (!fieldName)
        return;
    const CString path = resultsFile(fieldName, L"_ReDoFld.bmp");
    image.ExportFile(path);
    ReadFieldFile(path, enChars, text, glyphs, count, image);
}

float fnQuindle_fNeedReDoOcr(OCR_RES* glyphs, int count, int buffer, int chain) {
    if (buffer < 0 || buffer >= CContours::kBuffers || chain < 0 || chain >= mainContours.nChains[buffer] ||
        chain > mainContours.maxChainIdx[buffer] || !mainContours.pChains[buffer] ||
        !mainContours.pSpots[buffer])
        return 0.0f;
    const CHAIN_INFO& rec = mainContours.pChains[buffer][chain];
    SPOT_INFO* spots = mainContours.pSpots[buffer];
    mainContours.FillSpotsList(spots, rec.FirstSpot);
    const ChainSpotList& list = g_chainSpotList;
    const int listed = std::clamp(list.count, 0, ChainSpotList::kCapacity);
    if (listed == 0)
        return 0.0f;
    long uncovered = 0;
    for (int k = 0; k < listed; ++k) {
        const SPOT_INFO& s = spots[list.ids[k]];
        const int x0 = s.Left, x1 = s.Right;
        const int extent = x1 - x0;
        if (count <= 0 || !glyphs) {
            uncovered += extent;
            continue;
        }
        int from = INT_MAX, to = INT_MIN;
        for (int i = 0; i < count; ++i) {
            const OCR_RES& g = glyphs[i];
            if (g.code == ' ')
                continue;
            const int lo = std::max(x0, static_cast<int>(g.left)),
                      hi = std::min(x1, static_cast<int>(g.right));
            if (lo < hi) {
                from = std::min(from, lo);
                to = std::max(to, hi);
            }
        }
        if (from == INT_MAX)
            uncovered += extent;
        else if (to - from < extent * 3 / 4)
            uncovered += extent - (to - from);
    }
    // The chain's average character width, rounded as the chain measures round it.
    const int width =
        rec.nChars > 0 ? static_cast<int>(std::floor((rec.Right - rec.Left + 1.0f) / rec.nChars + 0.5f)) : 0;
    if (width < 1)
        return 0.0f;
    return static_cast<float>(uncovered) / static_cast<float>(width);
}
