// PDF417 through the contour store over the colour planes: each plane is handed to the store's reading
// driver, a partial reading is retried on the plane turned upside down, a search that found nothing is
// retried on the image turned a quarter turn, and the best reading is kept. 300-DPI images are read at
// twice their size.
#include "QuindleBarcodes.h"
#include "QuindleIdentify.h"

#include "CContours.h"
#include "barcodes/BarcodeReadersInternal.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/CPdf417.h"
#include "state/IdentifyGlobals.h"

#include "CHills_Detection.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "MfcCollections.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kNoArea = 40;
constexpr BYTE kPlaneCeiling = 249; // 250 to 255 are the diagnostic colours

bool near300Dpi(const CImage& img) {
    int x = 0, y = 0;
    img.GetDPI(x, y);
    return std::abs(x - 300) < 30 && std::abs(y - 300) < 30;
}

// The first barcode area of the store, measured on an image twice as large.
void doubleFirstArea() {
    mainContours.barAreaDataLeft[0] *= 2;
    mainContours.barAreaDataRight[0] *= 2;
    mainContours.barAreaCwWidth[0] *= 2;
}

void zoomTo600(CImage& img, bool doubleArea) {
    img.SimpleZoom_x2();
    img.SetDPI(600, 600);
    if (doubleArea)
        doubleFirstArea();
}

// The plane's threshold from the histogram of every other pixel: a quarter of the way from the dark end
// to the light end, each end where a sixteenth of the counted pixels lies beyond it.
int planeThreshold(const CImage& plane) {
    const int w = plane.GetWidth(), h = plane.GetHeight();
    int histo[256] = {};
    for (int y = 0; y < h; ++y) {
        const BYTE* p = plane.GetPtrXY(0, y);
        for (int x = y % 2; x < w; x += 2)
            ++histo[p[x]];
    }
    const long long limit = (static_cast<long long>(w) * h / 2) / 16;
    int lo = 0, hi = 0;
    long long run = 0;
    for (int g = 0; g < 256; ++g) {
        run += histo[g];
        if (run > limit) {
            lo = g;
            break;
        }
    }
    run = 0;
    for (int g = 255; g >= 0; --g) {
        run += histo[g];
        if (run > limit) {
            hi = g;
            break;
        }
    }
    return (hi + 3 * lo) / 4;
}

struct PlanePass {
    CImage& image;
    wchar_t* out;
    int& length;
    std::vector<wchar_t>& scratch;
    int capacity;
    bool rotated; // the pass over the image turned a quarter turn
    int best = 0;
    bool found = false;
    int tried = 0;
};

// One pass over the band images: each plane read, a partial reading retried once upside down; stops
// after a clean reading or when a plane showed nothing.
void runPass(PlanePass& pass, int planes, int width, int height) {
    const int machine = fnQuindle_GetMachineType();
    int turns[3] = {0, 0, 0};
    bool turned = false;
    for (int p = 0; p < planes; ++p) {
        ++pass.tried;
        CImage& plane = g_bandImg[p];
        for (;;) {
            CImage kept(plane);
            if (machine != 0) {
                CHills_Detection hills(width, height);
                hills.HistogramStratch(plane, 16, 0.1f);
            }
            if (near300Dpi(plane))
                zoomTo600(plane, !pass.rotated);
            int working = pass.capacity;
            // Every attempt starts a fresh search of its plane: a plane turned upside down cannot reuse
            // the grid found before the turn.
            int f = 0;
            std::fill(pass.scratch.begin(), pass.scratch.end(), L'\0');
            if (ReadPdf417Plane(plane, pass.scratch.data(), working, f))
                pass.found = true;
            if (f < 1)
                break;
            if (!pass.rotated) {
                if (turns[p] == 1)
                    g_bBarcodeUpsideDown = !g_bBarcodeUpsideDown;
                Trace("Barcode PDF417 found. Flag = %d\n", f);
            }
            if (f > pass.best || f == 1 || pass.best == kNoArea) {
                if (f < kNoArea || pass.best == 0)
                    pass.best = f;
                if (f < kNoArea) {
                    std::copy(pass.scratch.begin(), pass.scratch.begin() + std::min(working, pass.capacity),
                              pass.out);
                    pass.length = working;
                }
            }
            // A partial reading is tried once more upside down; no area at all is no reading to retry.
            if (f >= 2 && f != kNoArea && !turned) {
                kept.Rotate90ClockWise(2);
                plane = kept;
                turned = true;
            } else {
                turned = false;
            }
            // No area found nothing: the caller's image is neither replaced nor kept.
            if (f == kNoArea)
                break;
            g_LastBarcodeType = L"Pdf417";
            if (pass.rotated)
                pass.image = plane;
            g_LastImage = pass.image;
            if (!(turned && turns[p] == 0))
                break;
            turns[p] = 1;
            Trace("Try again 180 rotation\n");
        }
        if (pass.best < 2)
            break;
    }
}

} // namespace

namespace {

bool readPlaneOnce(CImage& plane, wchar_t* text, int& length, int& flags);

// Rows under 8 px or modules under 3 px: the contour reader reads a cell on the scan lines of the middle
// third of its row, and rows under 5 px not at all, and its cell widths are whole pixels.
constexpr float kReadableRowPx = 8;
constexpr float kReadableCodewordPx = 17 * 3;
constexpr int kMaxEnlargement = 4;

// A symbol found but not read whose rows or modules are too small for the contour reader: its area, cut
// from the plane with a codeword of paper around it (paper too where the area meets the plane's edge),
// enlarged to readable rows and modules, at most four times, and read once more. Only the area is
// enlarged, not the plane.
bool readSmallSymbolEnlarged(const CImage& plane, wchar_t* text, int& length, int& flags) {
    const CContours& store = mainContours;
    const float cw = store.barAreaCwWidth[0];
    const int lines = store.barRowCount;
    if (!(cw > 0) || lines < 2)
        return false;
    const float rowPx = (store.barRowLines[lines - 1] - store.barRowLines[0]) / float(lines - 1);
    const float need = std::max(kReadableRowPx / std::max(rowPx, 1.0f), kReadableCodewordPx / cw);
    if (need <= 1)
        return false;
    const int factor = std::min(kMaxEnlargement, std::max(2, int(std::ceil(need))));
    const int margin = int(std::ceil(cw));
    RECT area;
    area.left = store.barSymbolRect[0] - margin;
    area.right = store.barSymbolRect[1] + margin;
    area.top = store.barSymbolRect[2] - margin;
    area.bottom = store.barSymbolRect[3] + margin;
    CImage crop;
    if (!const_cast<CImage&>(plane).Crop(area, kPlaneCeiling, &crop) ||
        !crop.Scale(crop.GetWidth() * factor, crop.GetHeight() * factor))
        return false;
    Trace("Small PDF417 rows (%.1f px) or codewords (%.1f px): its area read at %d times its size\n",
          double(rowPx), double(cw), factor);
    int again = 0;
    int got = length;
    const bool read = readPlaneOnce(crop, text, got, again);
    if (again == 1 || (again == 8 && flags != 8)) {
        flags = again;
        length = got;
        return read;
    }
    return false;
}

} // namespace

bool ReadPdf417Plane(CImage& plane, wchar_t* text, int& length, int& flags) {
    const int capacity = length;
    const bool read = readPlaneOnce(plane, text, length, flags);
    if (flags != 4 && flags != 8)
        return read;
    int enlarged = capacity;
    int enlargedFlags = flags;
    if (readSmallSymbolEnlarged(plane, text, enlarged, enlargedFlags)) {
        flags = enlargedFlags;
        length = enlarged;
        return true;
    }
    return read;
}

namespace {

bool readPlaneOnce(CImage& plane, wchar_t* text, int& length, int& flags) {
    if (plane.GetBitCount() != 8 || plane.GetWidth() <= 0 || plane.GetHeight() <= 0) {
        length = 0;
        return false;
    }
    // The sizes are read once: a store through a byte pointer could change them for all the compiler
    // knows, and re-reading them each pixel keeps the loop from running a vector at a time.
    const int w = plane.GetWidth(), h = plane.GetHeight();
    for (int y = 0; y < h; ++y) {
        BYTE* p = plane.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            p[x] = std::min(p[x], kPlaneCeiling);
    }
    const int threshold = planeThreshold(plane);
    text[0] = 0;
    mainContours.pBarDebugList = g_pBarcodeDebugLines;
    const bool ok = mainContours.Image_Segmentation_For_BarCode(plane, static_cast<unsigned char>(threshold),
                                                                flags, false);
    mainContours.pBarDebugList = nullptr;
    if (ok && (flags == 1 || flags == 8)) {
        g_Pdf417.Get_Result_Text(text, length);
        g_bBarcodeUpsideDown = g_Pdf417.m_bReversed != 0;
        return true;
    }
    // No text was taken: none is reported (the caller copies length characters). No area is no find.
    length = 0;
    return flags > 0 && flags != kNoArea;
}

} // namespace

bool Locat2DBarCodeByPlanes(CImage& image, wchar_t* out, int& length, int& flags) {
    if (length < 5 || !out) {
        Trace("fnQuindle_Locat2DBarCode: MaxLen too short\n");
        return false;
    }
    std::fill(out, out + length, L'\0');
    const quindle::EntrySite site{"Quindle_BarCodes", __LINE__, __TIMESTAMP__, "Locat2DBarCode"};
    const int savedMachine = fnQuindle_GetMachineType();
    return quindle::GuardedEntry(site, false, [&]() -> bool {
        TakePackedAsGrey(image);
        if (image.GetBitCount() == 8 && !image.IsItGrayScaleImg())
            image.DitherTo24Bit();
        if (image.GetBitCount() != 24 && image.GetBitCount() != 8)
            return false;
        // Until a text is taken the caller's buffer holds none: its length is reported as 0, not as
        // the room it has.
        const int capacity = length;
        length = 0;
        std::vector<wchar_t> scratch(static_cast<size_t>(capacity) + 1, L'\0');
        static CStopWatch watch;
        watch.Start();
        if (near300Dpi(image))
            zoomTo600(image, true);
        const int width = image.GetWidth(), height = image.GetHeight();
        int planes = PrepareBarcodePlanes(image);
        if (g_bUseRedOnly)
            planes = std::min(planes, 1);
        if (planes <= 0)
            return false;
        const auto restore = [&] {
            if (flags == 0)
                Trace("PDF417 BarCode did not found !!\n");
            fnQuindle_SetConnectedDevice(savedMachine);
        };
        if (width == 2048 && height == 1536)
            fnQuindle_SetMachineType(1);
        flags = 0;
        PlanePass pass{image, out, length, scratch, capacity, false};
        runPass(pass, planes, width, height);
        flags = pass.best;
        if (g_pBarcodeDebugLines && pass.found) {
            CString line;
            line.Format(L"# Finished computation after %d colors and in %f milliseconds. Flags: %d",
                        pass.tried, watch.ElapsedMicro() / 1000.0, flags);
            g_pBarcodeDebugLines->Add(line);
        }
        if (!g_bRotateBarcode) {
            restore();
            return pass.found;
        }
        // Nothing found (no area counts as nothing): the image a quarter turn round.
        if (!pass.found && (flags < 1 || flags == kNoArea)) {
            if (g_pBarcodeDebugLines)
                g_pBarcodeDebugLines->Add(L"# Rotating image");
            image.Rotate90ClockWise(1);
            planes = PrepareBarcodePlanes(image);
            if (g_bUseRedOnly)
                planes = std::min(planes, 1);
            PlanePass turned{image, out, length, scratch, capacity, true};
            runPass(turned, planes, image.GetWidth(), image.GetHeight());
            pass.found = turned.found;
            flags = turned.best;
            if (g_pBarcodeDebugLines && turned.found) {
                CString line;
                line.Format(L"# Finished rotated after %d colors. Flags: %d", turned.tried, flags);
                g_pBarcodeDebugLines->Add(line);
            }
            if (!turned.found)
                image.Rotate90ClockWise(3);
        }
        restore();
        Trace("BarCode PDF417 Time = %8.1f\n", watch.ElapsedMicro() / 1000.0);
        return pass.found;
    });
}

bool fnQuindle_Locat2DBarCode_File(const wchar_t* path, wchar_t* out, int& length, int& flags) {
    CImage image;
    if (!path || !image.ImportFile(path)) {
        Trace("fnQuindle_Locat2DBarCode_File: the image cannot be read\n");
        length = 0;
        flags = 0;
        return false;
    }
    return fnQuindle_Locat2DBarCode(image, out, length, flags, false);
}

bool fnQuindle_Locat2DBarCodeDebug(CImage& image, wchar_t* out, int& length, int& flags, CStringArray& lines,
                                   bool direct) {
    g_pBarcodeDebugLines = &lines;
    bool read = false;
    try {
        read = fnQuindle_Locat2DBarCode(image, out, length, flags, direct);
    } catch (...) {
        read = false;
    }
    g_pBarcodeDebugLines = nullptr;
    return read;
}
