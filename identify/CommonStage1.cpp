// The first stage shared by the document readers: the kept input, the optional barcode location, 300 DPI,
// and per colour band the Canny contours and the character chains of its contour-store buffer.
#include "QuindleFilters.h"

#include "CContours.h"
#include "OCR_CdetectTags.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/KeptImages.h"
#include "state/IdentifyGlobals.h"

#include "QuindleBarcodes.h"
#include "QuindleColour.h"
#include "QuindleIdentify.h"

#include <cstdlib>
#include <vector>

void fnQuindle_CommonStage1(CImage& image, bool readBarcodes, bool tableLines, float chainParam) {
    g_orgImg = image;
    if (readBarcodes)
        fnQuindle_LocatBarCodes(image, 0, false);
    fnQuindle_SetGliphsScale(1);
    int xDpi = 0, yDpi = 0;
    image.GetDPI(xDpi, yDpi);
    // Scanners write 299 or 301 for 300; only a resolution off by 11 or more is taken as not measured.
    if (std::abs(xDpi - 300) >= 11 || std::abs(yDpi - 300) >= 11)
        image.SetDPI(300, 300);
    g_fLastRotationAngle = 0.0f;
    g_fIdFineAngle = 0.0f;
    g_bLastAnglesValid = false;
    g_Canny.m_nMaxSpots = 4000;
    g_Canny.m_bTableLines = tableLines;
    g_Canny.m_nTableLineParam = 150;
    g_Canny.m_nMinLineLength = 25;
    g_Canny.m_nLineAngle = 20;
    mainContours.ReInitializMem(4000, 1024);
    g_detectTags.ClearTags();
    int bands = 1;
    if (image.GetBitCount() == 24) {
        Split_Image_RGB(image, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
        bands = 3;
    } else {
        g_bandImg[0] = image;
    }
    std::vector<uint32_t> histogram(4096, 0);
    CImage magnitude(1, 1, 8), edges(1, 1, 8);
    for (int b = 0; b < bands; ++b) {
        mainContours.delimiters[b].RemoveAll();
        g_Canny.Edges2Contours(g_bandImg[b], magnitude, edges, b, histogram.data(), 5, 0, 1, 95, false, true,
                               4);
        mainContours.PrepareForLocateChars(b, g_bandImg[b].GetWidth(), g_bandImg[b].GetHeight(), false);
        mainContours.Locate_Characters_Chains_Optimized(b, 1, 3584, 0.66f, chainParam, 0.2f);
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
    }
    for (int b = 0; b < bands; ++b)
        for (int pass = 0; pass < 4; ++pass) {
            if (!mainContours.ConnectChains_OfSameLine(b, 1, 2.5f, 0.7f))
                break;
            mainContours.Cancel_Internal_Chains_Enhanced(b, false);
        }
}
