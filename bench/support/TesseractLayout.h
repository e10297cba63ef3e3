// Tesseract's page layout as the yardstick of the line finders: the grey image as a Leptonica picture
// and the text lines AnalyseLayout finds in it, timed over the benchmark's iterations.
#pragma once

#include "CImage.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/pageiterator.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bench_tesseract {

// The grey image as a Leptonica picture (rows top-down), the form Tesseract takes.
inline Pix* greyPix(const CImage& src) {
    CImage grey(src);
    grey.ColorToGray(0);
    const int w = grey.GetWidth(), h = grey.GetHeight();
    Pix* pix = pixCreate(w, h, 8);
    for (int y = 0; y < h; ++y) {
        l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
        const BYTE* row = grey.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            SET_DATA_BYTE(line, x, row[x]);
    }
    return pix;
}

// Runs the page layout (automatic segmentation, no recognition) once per iteration on the image and
// returns the number of text lines of the last run.
inline int timedLayoutLines(benchmark::State& state, const CImage& img) {
    Pix* pix = greyPix(img);
    tesseract::TessBaseAPI api;
    api.InitForAnalysePage();
    api.SetPageSegMode(tesseract::PSM_AUTO);
    // The images carry no resolution Tesseract reads; telling it keeps it from estimating (and tracing).
    api.SetVariable("user_defined_dpi", "300");
    int lines = 0;
    for (auto _ : state) {
        api.SetImage(pix);
        tesseract::PageIterator* it = api.AnalyseLayout();
        lines = 0;
        if (it) {
            do
                ++lines;
            while (it->Next(tesseract::RIL_TEXTLINE));
            delete it;
        }
        api.Clear();
    }
    api.End();
    pixDestroy(&pix);
    return lines;
}

// One text line of the layout: inclusive bounds.
struct LayoutLine {
    int left, top, right, bottom;
};

// The text lines of one layout analysis of the image (at the given resolution), with their boxes.
inline std::vector<LayoutLine> layoutLineBoxes(const CImage& img, int dpi = 300) {
    std::vector<LayoutLine> out;
    Pix* pix = greyPix(img);
    tesseract::TessBaseAPI api;
    api.InitForAnalysePage();
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetVariable("user_defined_dpi", std::to_string(dpi).c_str());
    api.SetImage(pix);
    if (tesseract::PageIterator* it = api.AnalyseLayout()) {
        do {
            int l, t, r, b;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                out.push_back({l, t, r - 1, b - 1});
        } while (it->Next(tesseract::RIL_TEXTLINE));
        delete it;
    }
    api.End();
    pixDestroy(&pix);
    return out;
}

} // namespace bench_tesseract
