// Small-symbol location: the text lines of an 8-bit layer image and the small marks between their
// characters (dots, commas, dashes) marked as delimiter candidates in the contour buffer of the current
// colour layer, timed, and drawn on request.
#include "QuindleIdentify.h"

#include "CContours.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/KeptImages.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <cstdint>
#include <vector>

namespace {

// Palette entries 249 to 255 of the drawing, as COLORREF values.
constexpr COLORREF kDrawPalette[7] = {0x40C0E0, 0xE0E000, 0xF020F0, 0xF04000, 0x00E030, 0x0040FF, 0x00FFFF};
// Contour kinds drawn and their palette entries.
struct KindColour {
    int kind;
    unsigned char colour;
};
constexpr KindColour kKindColours[] = {{19, 255}, {20, 254}, {26, 251}, {22, 252}, {25, 250}, {24, 253}};

void locate(CImage& image, bool draw, CStopWatch& watch) {
    CImage kept(image);
    if (image.GetBitCount() == 8) {
        const int b = g_curLayer >= 0 && g_curLayer <= 2 ? g_curLayer : 0;
        g_Canny.m_nMaxSpots = 4000;
        mainContours.ReInitializMem(4000, 1024);
        GetDelimiters(b).RemoveAll();
        CImage gradient(1, 1, 8), edges(1, 1, 8);
        std::vector<uint32_t> statistics(4096, 0u);
        // The edge detector stretches its source in place, and the candidate marking clamps the kept copy
        // below the drawing colours: the image itself changes only when it is drawn on.
        CImage source(image);
        g_Canny.Edges2Contours(source, gradient, edges, b, statistics.data(), 5, 16, 1, 95, false, true, 4);
        const int width = image.GetWidth(), height = image.GetHeight();
        mainContours.PrepareForLocateChars(b, width, height, false);
        mainContours.Locate_Characters_Chains_Optimized(b, 1, 0, 1.0f, 0.0f, 0.2f);
        mainContours.Cancel_Internal_Chains(b);
        const double t1 = watch.ElapsedMicro() / 1000.0;
        mainContours.MarkDelimitersCandidates(b, kept, width > 1500 ? 1 : 0, true, 1.0f);
        const double t2 = watch.ElapsedMicro() / 1000.0;
        Trace("Small Symbols Search Time = %8.3f\n", t2 - t1);
        Trace("Total Time %8.3f\n", t2);
        if (draw) {
            image = kept;
            for (int i = 0; i < 7; ++i)
                image.SetPaletteColor(249 + i, kDrawPalette[i]);
            mainContours.Draw_Characters_Chain(b, image, 251, 129);
            for (const KindColour& k : kKindColours)
                mainContours.Draw_Selected_Contours(b, k.kind, 0, image, k.colour, k.colour);
            mainContours.Draw_Delimiters(b, image, 249);
        }
    }
    g_resImg = image;
}

} // namespace

void fnQuindle_LocateSmallSymbols(CImage& image, bool draw) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("LocateSmallSymbols", [&] {
        watch.Start();
        locate(image, draw, watch);
    });
}
