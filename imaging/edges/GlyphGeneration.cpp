// Glyph generation of the filter interface: a 24-bit field image made into a one-band glyph mask from its
// selected colour bands, by the per-band binarisation of card fields or by the older ring-filter threshold.
#include "QuindleFilters.h"

#include "CContours.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "QuindleTemplates.h"
#include "imaging/binarise/CNormalIDhandling.h"
#include "imaging/colour/BandMasks.h"
#include "imaging/colour/RingFilter.h"

using quindle::imaging::hasPixels;

void fnQuindle_GenerateGlyphNormal(CImage& img, CImage& out, bool bands[3], int levels[3], void* params) {
    QUINDLE_GUARDED_ENTRY_VOID("GenerateGlyphNormal", [&] {
        if (!bands || !levels || !hasPixels(img, 24))
            return;
        CNormalIDhandling binariser(&mainContours);
        // Without a field record nothing asks for the round-spot marking, the only option read.
        FIELD_INFO noOptions{};
        FIELD_INFO* field = params ? static_cast<FIELD_INFO*>(params) : &noOptions;
        BYTE selected[3] = {bands[0], bands[1], bands[2]};
        binariser.BinarizeByBands(img, levels, selected, field);
        Merge_BandMasks(img, out, bands);
    });
}

void fnQuindle_GenerateGlyphOld(CImage& img, CImage& out, bool bands[3], int levels[]) {
    QUINDLE_GUARDED_ENTRY_VOID("GenerateGlyphOld", [&] {
        if (!bands || !levels || !hasPixels(img, 24))
            return;
        const RECT whole = {0, 0, img.GetWidth(), img.GetHeight()};
        CImage work(img.GetWidth(), img.GetHeight(), 24);
        work.Set(255);
        // Each call gets its own copy of the area: the threshold widens and clips the one it is given.
        RECT area = whole;
        RingFilter_Threshold_Aoi_Col(img, work, &area, levels[0], bands, false);
        area = whole;
        Merge_BandMasks_Aoi(work, out, &area, bands, false);
    });
}
