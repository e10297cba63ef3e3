// Image utilities of the identification interface: the infrared and ultraviolet companions of a page
// file, the sharper of two images, the PDF417 preparation and the drawing of OCR results.
#include "CContours.h"
#include "QuindleIdentify.h"
#include "QuindleThresholds.h"
#include "imaging/colour/BandCopy.h"
#include "imaging/edges/KeptImages.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The response magnitudes of fnQuindle_ChooseImg lie in 0 .. 4 x 255.
constexpr int kSharpnessBins = 4 * 255 + 1;

// path with tag inserted before the first '.' of its file name (the part after the last separator), or
// at its end when the name has no '.'.
std::wstring companionName(const std::wstring& path, const wchar_t* tag) {
    const size_t slash = path.find_last_of(L"/\\");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = std::min(path.find(L'.', nameStart), path.size());
    return path.substr(0, dot) + tag + path.substr(dot);
}

// Counts max(|horizontal|, |vertical|) of the five-tap second-difference response of every pixel of the
// inclusive rectangle, which lies at least 2 pixels inside the 8-bit image.
void sharpnessHistogram(const CImage& img, int x0, int y0, int x1, int y1, std::vector<unsigned>& hist) {
    hist.assign(kSharpnessBins, 0);
    for (int y = y0; y <= y1; ++y) {
        const BYTE* rows[5];
        for (int k = 0; k < 5; ++k)
            rows[k] = img.GetPtrXY(0, y - 2 + k);
        const BYTE* __restrict r0 = rows[0];
        const BYTE* __restrict r1 = rows[1];
        const BYTE* __restrict r2 = rows[2];
        const BYTE* __restrict r3 = rows[3];
        const BYTE* __restrict r4 = rows[4];
        for (int x = x0; x <= x1; ++x) {
            const int h = r2[x - 2] + r2[x + 2] + 2 * (r2[x - 1] - r2[x + 1]);
            const int v = r0[x] + r4[x] + 2 * (r1[x] - r3[x]);
            ++hist[std::max(std::abs(h), std::abs(v))];
        }
    }
}

} // namespace

void fnQuindle_Get_IR_UV_fNames(wchar_t* file, CImage& ir, CImage& uv, CImage** irOut, CImage** uvOut) {
    if (irOut)
        *irOut = nullptr;
    if (uvOut)
        *uvOut = nullptr;
    QUINDLE_GUARDED_ENTRY_VOID("Get_IR_UV_fNames", [&] {
        Trace(L"Open Image 4 Process: %50s\n", file ? file : L"");
        if (!file)
            return;
        const std::wstring path(file);
        if (ir.ImportFile(companionName(path, L"_IR").c_str()) && irOut)
            *irOut = &ir;
        if (uv.ImportFile(companionName(path, L"_UV").c_str()) && uvOut)
            *uvOut = &uv;
    });
}

int fnQuindle_ChooseImg(CImage& a, CImage& b, int x0, int y0, int x1, int y1) {
    return QUINDLE_GUARDED_ENTRY("ChooseImg", -1, [&] {
        for (CImage* img : {&a, &b}) {
            if (img->GetBitCount() != 24)
                continue;
            CImage green;
            Get_Image_Band(*img, green, 1);
            *img = std::move(green);
        }
        if (a.GetBitCount() != 8 || b.GetBitCount() != 8)
            return -1;
        x0 = std::max(x0, 2);
        y0 = std::max(y0, 2);
        x1 = std::min(x1, std::min(a.GetWidth(), b.GetWidth()) - 3);
        y1 = std::min(y1, std::min(a.GetHeight(), b.GetHeight()) - 3);
        if (x1 < x0 || y1 < y0)
            return -1;
        std::vector<unsigned> histA, histB;
        sharpnessHistogram(a, x0, y0, x1, y1, histA);
        sharpnessHistogram(b, x0, y0, x1, y1, histB);
        // The strongest fifth of the responses: whichever image reaches it in fewer bins from the top is
        // the blurred one, the other has more strong responses there.
        const long long pixels = static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1);
        long long sumA = 0, sumB = 0;
        for (int bin = kSharpnessBins - 1; bin >= 0; --bin) {
            sumA += histA[bin];
            sumB += histB[bin];
            if (5 * sumA >= pixels || 5 * sumB >= pixels)
                break;
        }
        return sumB > sumA ? 1 : 0;
    });
}

bool fnQuindle_Locate_PDF417(CImage& img) {
    return QUINDLE_GUARDED_ENTRY("Locate_PDF417", false, [&] {
        if (img.GetBitCount() != 8)
            return false;
        CStopWatch watch;
        CutImage_ByVallys(img);
        Trace("Locate PDF Time = %8.1f\n", watch.ElapsedMicro() / 1000.0);
        g_resImg = img;
        return false;
    });
}

void fnQuindle_DrawOcrResults(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("DrawOcrResults", [&] {
        img.SetPaletteColor(255, 0xFFFFFF);
        mainContours.Draw_OcrResults(0, img.GetWidth(), img.GetHeight(), img);
    });
}

void SaveOrLoadString(int /*what*/, CString /*name*/, int /*mode*/) {}
