// The exported Canny interface: fourteen numbered edge recipes and the run with spelt-out parameters, each
// drawing the contours of buffer 0 over the source and keeping the gradient image.
#include "QuindleFilters.h"

#include "CContours.h"
#include "CStopWatch.h"
#include "ContourOverlay.h"
#include "EntryGuard.h"
#include "KeptImages.h"
#include "Trace.h"
#include "imaging/edges/Canny.h"

#include <algorithm>

namespace {

// Settings of the table-line search kept by g_Canny for later runs too.
void tableLineSettings(bool on, int lineParam) {
    g_Canny.m_bTableLines = on;
    g_Canny.m_nTableLineParam = lineParam;
    g_Canny.m_nMinLineLength = 25;
    g_Canny.m_nLineAngle = 20;
}

void spotLimit(int spots, int chains) {
    g_Canny.m_nMaxSpots = spots;
    mainContours.ReInitializMem(spots, chains);
}

// Palette entries 0 to 249 of the source become grey, so that the overlay colours stand out.
void greyPalette(CImage& source) {
    for (int i = 0; i < 250; ++i)
        source.SetPaletteColor(i, static_cast<COLORREF>(i * 0x010101));
}

void toGrey(CImage& source) {
    if (source.GetBitCount() == 24)
        source.ColorToGray(0);
}

// Caps the edge threshold of the smaller images.
int capForHeight(const CImage& source) {
    return source.GetHeight() < 100 ? 32 : 0;
}

} // namespace

int fnQuindle_CannyEdges(CImage& source, CImage& gradient, CImage& edges, int mode, CANNY_PARAMS* params) {
    static CStopWatch watch;
    return QUINDLE_GUARDED_ENTRY("CannyEdges", -2, [&] {
        watch.Start();
        greyPalette(source);
        uint32_t ownHistogram[256];
        uint32_t* hist = params ? params->histogram : ownHistogram;
        std::fill(hist, hist + 256, 0u);
        g_Canny.m_bBigImage = false;
        if (mode != 13)
            spotLimit(4000, 1024);

        double ms = 0.0;
        auto lap = [&] { ms = watch.ElapsedMicro() / 1000.0; };
        auto run = [&](int nms, int cap, int stretchLevel, int kind) {
            g_Canny.Edges2Contours(source, gradient, edges, 0, hist, nms, cap, 1, stretchLevel, false, true,
                                   kind);
        };
        bool grey = false;
        switch (mode) {
        case 1:
            g_Canny.ClassicCanny(source, 1.4f, 5.0f, 20.0f, gradient);
            lap();
            break;
        case 2:
            g_Canny.SmoothedCanny(source, gradient, hist);
            lap();
            break;
        case 3:
            g_Canny.DirectionalCanny8(source, gradient, edges, 0, hist, 8);
            lap();
            source = edges;
            break;
        case 4:
            g_Canny.Edges2ContoursSimp(source, gradient, edges, 0, hist, 5, 4);
            lap();
            break;
        case 5:
            g_Canny.Edges2ContoursSimp(source, gradient, edges, -1, hist, 5, 4);
            lap();
            source = edges;
            break;
        case 6:
            tableLineSettings(true, 25);
            run(5, 0, 95, 4);
            lap();
            grey = true;
            break;
        case 7:
            if (source.GetWidth() > 2200 && source.GetHeight() > 3000) {
                g_Canny.m_bBigImage = true;
                spotLimit(5000, 2048);
            }
            run(5, 16, 0, 6);
            lap();
            grey = true;
            break;
        case 8:
            run(5, 16, 95, 7);
            lap();
            grey = true;
            break;
        case 9:
            run(5, 16, 95, 8);
            lap();
            grey = true;
            break;
        case 10:
            g_Canny.DirectionalCanny16(source, gradient, edges, 0, hist, 5);
            lap();
            source = edges;
            break;
        case 11:
            run(5, capForHeight(source), 95, 5);
            lap();
            grey = true;
            break;
        case 12:
            tableLineSettings(true, 25);
            run(5, capForHeight(source), 0, 4);
            lap();
            grey = true;
            break;
        case 13:
            // This recipe traces no time.
            spotLimit(1500, 1024);
            GetDelimiters(0).RemoveAll();
            run(5, 0, 95, 4);
            grey = true;
            break;
        case 14:
            tableLineSettings(false, g_Canny.m_nTableLineParam);
            spotLimit(1500, 1024);
            GetDelimiters(0).RemoveAll();
            run(32, 0, 95, 4);
            lap();
            grey = true;
            break;
        default:
            break;
        }
        if (grey)
            toGrey(source);

        Draw_Contours_Overlay(source, 0);
        Trace("Canny(%2d)  -  Total Spots = %d   Canny Time = %8.1f\n", mode, mainContours.nSpots[0], ms);
        // The big-image recipe leaves the kept result alone.
        if (mode != 7)
            g_resImg = gradient;
        return g_Canny.m_nEdgeThreshold;
    });
}

int fnQuindle_CannyEdges_P(CImage& source, CImage& gradient, CImage& edges, CANNY_PARAMS* params) {
    static CStopWatch watch;
    return QUINDLE_GUARDED_ENTRY("CannyEdges_P", -2, [&] {
        if (!params)
            return g_Canny.m_nEdgeThreshold;
        watch.Start();
        greyPalette(source);
        std::fill(params->histogram, params->histogram + 256, 0u);
        spotLimit(4000, 1024);
        GetDelimiters(0).RemoveAll();
        tableLineSettings(false, 25);

        g_Canny.Edges2Contours(source, gradient, edges, 0, params->histogram, params->threshold, params->size,
                               1, params->stretch != 0 ? 95 : 0, params->smooth != 0,
                               params->postProcess != 0, params->gradientKind);
        const double ms = watch.ElapsedMicro() / 1000.0;
        toGrey(source);

        Draw_Contours_Overlay(source, 0);
        Trace("Canny(%2d)  -  Total Spots = %d   Canny Time = %8.1f\n", params->gradientKind,
              mainContours.nSpots[0], ms);
        g_resImg = gradient;
        return g_Canny.m_nEdgeThreshold;
    });
}
