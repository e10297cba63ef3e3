// Photo-box marks on grey images: the picture is smoothed and binarised midway between its darkest and
// lightest sixteenths, then single rows and columns of the outer parts are cut into runs of dark and
// light (runs under 6 pixels joined to their neighbours); a line crossing the border pattern of a photo
// box (several parallel strokes: 11 to 13 runs, 6 of them dark) is marked at the middle of each run.
#include "frame/PicFrameRuns.h"

#include "QuindleFilters.h"
#include "QuindleFrame.h"

#include "EntryGuard.h"

#include <algorithm>
#include <vector>

namespace {

using quindle::frame::PIC_LINE_RUNS;
using quindle::frame::PIC_RUN;

constexpr int kMinRun = 6;
// The scan of a line stops once this many runs are recorded; the run in progress is closed at the end of
// the line and added after them.
constexpr size_t kMaxRecordedRuns = 46;
constexpr int kDarkBelow = 128;
constexpr BYTE kBinaryLight = 240, kBinaryDark = 0;
// Marks: the middle of a light run in 250, of a dark one in 10; the palette shows them red and yellow.
constexpr BYTE kLightMark = 250, kDarkMark = 10;
constexpr COLORREF kLightMarkColour = 240, kDarkMarkColour = 65535;
constexpr int kMarkedRuns = 11;

// A row of the image, or a column read from the bottom row upward.
struct ScanLine {
    const CImage& img;
    bool column;
    int index;
    int length() const { return column ? img.GetHeight() : img.GetWidth(); }
    // Image coordinates of position p along the line.
    void at(int p, int& x, int& y) const {
        x = column ? index : p;
        y = column ? img.GetHeight() - 1 - p : index;
    }
    BYTE value(int p) const {
        int x, y;
        at(p, x, y);
        return img.GetPtrXY(x, y)[0];
    }
};

PIC_LINE_RUNS cutRuns(const ScanLine& line) {
    PIC_LINE_RUNS out;
    const int n = line.length();
    if (n <= 0)
        return out;
    PIC_RUN cur{0, 0, line.value(0) < kDarkBelow};
    for (int p = 1; p < n; ++p) {
        const bool dark = line.value(p) < kDarkBelow;
        if (dark == cur.dark)
            continue;
        cur.end = p - 1;
        if (cur.length() < kMinRun && !out.runs.empty()) {
            // Too short: dropped, and the run before it goes on across it.
            cur = out.runs.back();
            out.runs.pop_back();
            continue;
        }
        out.runs.push_back(cur);
        cur = PIC_RUN{p, p, dark};
        if (out.runs.size() >= kMaxRecordedRuns)
            break;
    }
    cur.end = n - 1;
    out.runs.push_back(cur);
    out.shortestInner = n;
    for (size_t i = 0; i < out.runs.size(); ++i) {
        out.dark += out.runs[i].dark;
        if (i > 0 && i + 1 < out.runs.size())
            out.shortestInner = std::min(out.shortestInner, out.runs[i].length());
    }
    return out;
}

void markPixel(CImage& img, int x, int y, BYTE value) {
    if (BYTE* p = img.GetPtrXY(x, y))
        *p = value;
}

// The middles of up to 11 runs from the line's first dark run on, with their four neighbours.
void markRuns(CImage& img, const ScanLine& line, const PIC_LINE_RUNS& r) {
    auto first = std::find_if(r.runs.begin(), r.runs.end(), [](const PIC_RUN& run) { return run.dark; });
    for (int k = 0; first != r.runs.end() && k < kMarkedRuns; ++first, ++k) {
        int x, y;
        line.at((first->start + first->end) >> 1, x, y);
        const BYTE v = first->dark ? kDarkMark : kLightMark;
        markPixel(img, x, y, v);
        markPixel(img, x - 1, y, v);
        markPixel(img, x + 1, y, v);
        markPixel(img, x, y - 1, v);
        markPixel(img, x, y + 1, v);
    }
}

// Scans the lines from `from` to `last` (both included) in the direction of step (+1 or -1; none when
// last lies behind from); the best lines so far (the later of equal ones) are marked, and the scan ends at
// the first line that fails after one that qualified.
void scanSide(CImage& img, bool columns, int from, int last, int step) {
    bool seen = false;
    int best = -1;
    for (int i = from; step > 0 ? i <= last : i >= last; i += step) {
        const ScanLine line{img, columns, i};
        const PIC_LINE_RUNS r = cutRuns(line);
        if (!r.qualifies()) {
            if (seen)
                return;
            continue;
        }
        seen = true;
        if (r.shortestInner >= best) {
            best = r.shortestInner;
            markRuns(img, line, r);
        }
    }
}

// Midway between the grey levels below which and above which lie a sixteenth of the pixels each.
int binaryThreshold(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    long long hist[256] = {};
    for (int y = 0; y < h; ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            ++hist[row[x]];
    }
    const long long n = (static_cast<long long>(w) * h) >> 4;
    int lo = 0, hi = 0;
    long long sum = 0;
    for (int g = 0; g < 256; ++g) {
        sum += hist[g];
        if (sum >= n) {
            lo = g;
            break;
        }
    }
    sum = 0;
    for (int g = 255; g >= 1; --g) {
        sum += hist[g];
        if (sum >= n) {
            hi = g;
            break;
        }
    }
    return (lo + hi) >> 1;
}

void detectPictureFrameRuns(CImage& image) {
    if (image.GetBitCount() == 24)
        image.ColorToGray();
    if (image.GetBitCount() != 8 || !image.GetBits())
        return;
    fnQuindle_DoGaussianSmooth(image);
    const int w = image.GetWidth(), h = image.GetHeight();
    const int t = binaryThreshold(image);
    for (int y = 0; y < h; ++y) {
        BYTE* row = image.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            row[x] = row[x] > t ? kBinaryLight : kBinaryDark;
    }
    quindle::frame::MarkPicFramePattern(image);
    image.SetPaletteColor(kLightMark, kLightMarkColour);
    image.SetPaletteColor(kDarkMark, kDarkMarkColour);
}

} // namespace

namespace quindle::frame {

PIC_LINE_RUNS CutPicLineRuns(const CImage& img, bool column, int index) {
    const int lines = column ? img.GetWidth() : img.GetHeight();
    if (img.GetBitCount() != 8 || !img.GetBits() || index < 0 || index >= lines)
        return PIC_LINE_RUNS{};
    return cutRuns(ScanLine{img, column, index});
}

void MarkPicFramePattern(CImage& binary) {
    if (binary.GetBitCount() != 8 || !binary.GetBits())
        return;
    const int w = binary.GetWidth(), h = binary.GetHeight();
    scanSide(binary, false, 0, h / 4 - 1, 1);
    scanSide(binary, false, h - 1, h / 4 + 1, -1);
    scanSide(binary, true, 0, w / 4 - 1, 1);
    scanSide(binary, true, w - 1, w / 4 + 1, -1);
}

} // namespace quindle::frame

void fnQuindle_PicFrameDetection_2(CImage& image, bool /*unused*/) {
    QUINDLE_GUARDED_ENTRY_VOID("PicFrameDetection_2", [&] { detectPictureFrameRuns(image); });
}
