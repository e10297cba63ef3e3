// The exported single-image filters: thin timed wrappers over the gradient object, the tilt measure,
// SUSAN and the band tools, with the kept images and the current colour layer.
#include "QuindleFilters.h"

#include "CContours.h"
#include "CGrad.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "KeptImages.h"
#include "QuindleColour.h"
#include "Susan.h"
#include "Trace.h"
#include "imaging/colour/BandCopy.h"
#include "imaging/colour/BandMasks.h"
#include "imaging/edges/Canny.h"

#include <algorithm>

namespace {

// Dividing by 1000.0 rather than 1000 keeps the fraction that the trace formats print: 2500
// microseconds become 2.500 ms.
double elapsedMs(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

// img becomes its band at byteIndex (24-bit only) and the current layer `layer`.
void selectLayer(CImage& img, int byteIndex, int layer) {
    // Other depths return before anything is written, so both the image and g_curLayer keep their
    // old values.
    if (img.GetBitCount() != 24)
        return;
    // img is the destination of the band extraction, so the three-channel input has to come from a
    // separate copy.
    CImage source(img);
    Get_Image_Band(source, img, byteIndex);
    g_curLayer = layer;
}

} // namespace

void fnQuindle_DoGaussianSmooth(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("DoGaussianSmooth", [&] {
        watch.Start();
        g_Grad.DoGaussianSmooth(img);
        Trace("GaussianSmooth Time = %8.3f\n", elapsedMs(watch));
    });
}

void fnQuindle_DoGradientSmooth(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("DoGradientSmooth", [&] {
        watch.Start();
        g_Grad.DoGradientSmooth(img);
        Trace("GaussianSmooth Time = %8.3f\n", elapsedMs(watch));
    });
}

void fnQuindle_MarkEdges(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("MarkEdges", [&] {
        watch.Start();
        g_Grad.MarkEdges(img, 10);
        Trace("Edes Time = %8.3f\n", elapsedMs(watch));
    });
}

void fnQuindle_LineScanCorrection(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("LineScanCorrection", [&] {
        watch.Start();
        // DoLineScanSmooth takes a byte offset and a pixel step: 0 and 1 cover a grey image, while
        // 24-bit pixels need offsets 0, 1 and 2 with step 3. Other depths are left unchanged,
        // though the time is still traced.
        if (img.GetBitCount() == 8) {
            DoLineScanSmooth(img, 0, 1);
        } else if (img.GetBitCount() == 24) {
            for (int band = 0; band < 3; ++band) {
                Trace("Correct Color %d\n", band);
                DoLineScanSmooth(img, band, 3);
            }
        }
        Trace("Line Scan Correction Time = %8.3f\n", elapsedMs(watch));
    });
}

int fnQuindle_img_Rotate(CImage& img) {
    static CStopWatch watch;
    return QUINDLE_GUARDED_ENTRY("img_Rotate", -2, [&] {
        watch.Start();
        // The angle is measured on the kept image g_orgImg, not on img, so fnQuindle_KeepImg has
        // to run first with the matching picture. An empty g_orgImg, or one that is neither 8 nor
        // 24 bits deep, gives angle 0. The 3 is the number of strips that must show an edge before
        // a line is fitted to the top or bottom.
        const float angle = Find_Image_Tilt(g_orgImg, 3);
        img.Rotate(angle);
        // Kept after the rotation, so fnQuindle_img_ResLay later hands back the turned image.
        g_resImg = img;
        Trace("Time %8.3f - Ang=%6.3f\n", elapsedMs(watch), static_cast<double>(angle));
        return 0;
    });
}

void fnQuindle_RuningGrad_Img(CImage& img, int param) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("RuningGrad_Img", [&] {
        watch.Start();
        g_Grad.RunningGrad(img, param);
        g_resImg = img;
        Trace("Gradient Time = %8.1f\n", elapsedMs(watch));
    });
}

void fnQuindle_Grad_Img(CImage& src, CImage& mag, CImage& dir, int type) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("Grad_Img", [&] {
        watch.Start();
        g_Grad.GradImgOfType(src, mag, dir, type);
        // Only the magnitude image is kept as the result; the caller must hold on to dir if it is
        // needed later, for example for fnQuindle_DoNMS.
        g_resImg = mag;
        Trace("Gradient Time = %8.1f\n", elapsedMs(watch));
    });
}

void fnQuindle_Laplacian_Img(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("Laplacian_Img", [&] {
        watch.Start();
        // A 3x3 filter reads neighbours of pixels it has already passed, so it reads from a copy
        // while img receives the output.
        const CImage source(img);
        g_Grad.Laplacian3x3(source, img);
        Trace("Laplasian Time = %8.1f\n", elapsedMs(watch));
    });
}

void fnQuindle_LaplacianOfGaussian_Img(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("LaplacianOfGaussian_Img", [&] {
        watch.Start();
        const CImage source(img);
        g_Grad.LaplacianOfGaussian(source, img);
        Trace("Laplasian Time = %8.1f\n", elapsedMs(watch));
    });
}

// mode picks the operation. Mode 1 smooths img in place and copies it to out, modes 2 and 3 pass
// out to the filter as its target, and mode 4 runs the directional Canny, the one case that uses
// aux and table. An unknown mode runs no filter, yet out as passed in still becomes the kept
// result.
void fnQuindle_SUSAN_Edges(CImage& img, CImage& out, CImage& aux, int* table, int mode) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("SUSAN_Edges", [&] {
        watch.Start();
        switch (mode) {
        case 1:
            g_Susan.Smoothing(img, 20, false, 1.4f);
            out = img;
            break;
        case 2:
            g_Susan.MaskImage(img, out, 10, true, 2.0f);
            break;
        case 3:
            g_Susan.EdgeImage(img, out, 10, false, 2.8f);
            break;
        case 4:
            // The cast only changes signedness: int and uint32_t have the same size here, and C++
            // lets a signed type be accessed through its unsigned counterpart.
            g_Canny.DirectionalCanny8(img, out, aux, 0, reinterpret_cast<uint32_t*>(table), 10);
            // The tracer takes 8-bit sources only; any other image would be replaced by a stale aux.
            if (img.GetBitCount() == 8)
                img = aux;
            break;
        default:
            break;
        }
        g_resImg = out;
        Trace("Susan Time = %8.1f\n", elapsedMs(watch));
    });
}

void fnQuindle_DoNMS(CImage& mag, CImage& dir, CImage& out, int param) {
    QUINDLE_GUARDED_ENTRY_VOID("DoNMS", [&] {
        if (mag.GetBitCount() == 8) {
            g_Canny.NonMaxSuppress8(mag, dir, out, param);
        } else if (mag.GetBitCount() == 16) {
            // The 16-bit path thins out in place after the suppression and exports it before and
            // after that step, so the two files can be compared. The names are fixed and start at
            // the root of the current drive. An 8-bit magnitude gets the suppression alone, and
            // other depths leave out untouched.
            g_Canny.NonMaxSuppressRings(mag, dir, out, param);
            out.ExportFile(L"\\results\\VornOcr_nmsImg.bmp");
            g_Canny.ThinEdges(out);
            out.ExportFile(L"\\results\\VornOcr_nmsImg_filt.bmp");
        }
    });
}

int fnQuindle_DoJpgSmooth(CImage& img) {
    return QUINDLE_GUARDED_ENTRY("DoJpgSmooth", 0, [&] { return img.JpgSmooth(img, 75) ? 1 : 0; });
}

void fnQuindle_Collect_Dynamic_AOI_Data(CImage& mask, CImage& out, RECT aoi, bool bands[3], bool anyMode) {
    // aoi arrives by value, so the pointer refers to this call's own copy and the caller's
    // rectangle cannot change. bands is a plain pointer despite the [3]; the caller must supply
    // three flags.
    QUINDLE_GUARDED_ENTRY_VOID("Collect_Dynamic_AOI_Data",
                               [&] { Merge_BandMasks_Aoi(mask, out, &aoi, bands, anyMode); });
}

void fnQuindle_img_REDLay(CImage& img) {
    // Pixels store blue, green, red, while layers count red, green, blue, so the layer is 2 minus
    // the byte index: red is byte 2 and layer 0.
    QUINDLE_GUARDED_ENTRY_VOID("img_REDLay", [&] { selectLayer(img, 2, 0); });
}

void fnQuindle_img_GREENLay(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_GREENLay", [&] { selectLayer(img, 1, 1); });
}

void fnQuindle_img_BLUELay(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_BLUELay", [&] { selectLayer(img, 0, 2); });
}

void fnQuindle_KeepImg(CImage& img) {
    // This image is also the one fnQuindle_img_Rotate measures for tilt, so replacing it changes
    // the next rotation.
    QUINDLE_GUARDED_ENTRY_VOID("KeepImg", [&] { g_orgImg = img; });
}

void fnQuindle_KeepResImg(CImage& img) {
    // The slot is shared: the rotation, both gradient filters and fnQuindle_SUSAN_Edges overwrite
    // it with their own results.
    QUINDLE_GUARDED_ENTRY_VOID("KeepResImg", [&] { g_resImg = img; });
}

void fnQuindle_img_OrgLay(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_OrgLay", [&] { img = g_orgImg; });
}

void fnQuindle_img_ResLay(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_ResLay", [&] { img = g_resImg; });
}

void fnQuindle_img_ResLay2(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_ResLay2", [&] { img = g_resImg2; });
}

void fnQuindle_SmoothContours(int bufN, CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("SmoothContours", [&] {
        // bufN indexes the arrays below directly, so an invalid buffer number must leave before
        // they are read.
        if (bufN < 0 || bufN >= CContours::kBuffers)
            return;
        // Both limits apply: with nSpots 12 and maxSpotIdx 7, spots 0 to 7 are processed. A
        // maxSpotIdx of -1 gives no passes.
        const int n = std::min(mainContours.nSpots[bufN], mainContours.maxSpotIdx[bufN] + 1);
        for (int spot = 0; spot < n; ++spot)
            mainContours.Minimaize_Contours_Length(bufN, spot);
        mainContours.Draw_Corners(bufN, -1, 0xFFFF, img, 252, 253, 251);
        mainContours.Draw_Selected_Contours(bufN, 13, 0, img, 255, 255);
        mainContours.Draw_Selected_Contours(bufN, -1, 0xE00, img, 254, 254);
        // COLORREF holds red in its low byte, so these are blue, green, cyan, yellow and red. The
        // drawing calls above use the same five pixel values, so the two must be changed together.
        // Image pixels that already held 251 to 255 take on these colours too.
        constexpr COLORREF kColours[5] = {0xC04000, 0x00C010, 0xC0C010, 0x00FFFF, 0x1020E0}; // 251 .. 255
        for (int i = 0; i < 5; ++i)
            img.SetPaletteColor(251 + i, kColours[i]);
    });
}

// Plots the blue, green and red values along one row as three curves over the bottom 256 rows,
// whose old content is lost. An image under 256 rows high is refused as well, since h - 256 is
// then negative and no row passes the test.
bool fnQuindle_DrawCurves(CImage& img, int /*unused*/, int row) {
    return QUINDLE_GUARDED_ENTRY("DrawCurves", false, [&] {
        const int w = img.GetWidth(), h = img.GetHeight();
        // A negative row, a row inside the plot area, or another depth than 24 bits would read outside
        // the image or a pixel of another size.
        if (img.GetBitCount() != 24 || !img.GetBits() || row < 0 || row > h - 256)
            return false;
        for (int y = h - 256; y < h; ++y) {
            BYTE* p = img.GetPtrXY(0, y);
            std::fill(p, p + 3 * w, BYTE{255});
        }
        // Colours as LineRGB takes them: the low byte lands in the pixel's blue byte.
        constexpr DWORD kCurve[3] = {0x2020FF, 0x20FF20, 0xFF2020}; // blue, green, red channel
        // The curves start on the bottom row, as if column 0 held 0. The loop begins at 1 because
        // each segment needs a left neighbour.
        int previous[3] = {h - 1, h - 1, h - 1};
        for (int x = 1; x < w; ++x) {
            const BYTE* p = img.GetPtrXY(x, row);
            const int values[3] = {p[0], p[1], p[2]};
            for (int c = 0; c < 3; ++c) {
                // One image row per brightness step: with h = 1000, value 0 lands on row 999, 200
                // on row 799 and 255 on row 744, the top of the cleared area.
                const int y = h - 1 - values[c];
                img.LineRGB(x - 1, previous[c], x, y, kCurve[c], 0);
                previous[c] = y;
            }
        }
        return true;
    });
}
