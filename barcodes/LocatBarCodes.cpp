// The whole-image barcode location: candidate sections of a grey copy of the image, the barcode
// rectangles that the crop detection finds in each, and the reading of each rectangle into the result
// store (linear through the linear reader, PDF417 through the scan-line reader).
#include "QuindleBarcodes.h"

#include "barcodes/BarcodeReadersInternal.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/CBarCode1D.h"
#include "barcodes/CPdf417.h"
#include "barcodes/CPossibleBarcodes.h"
#include "contours/CContours.h"
#include "imaging/colour/BandCopy.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <memory>
#include <vector>

namespace {

constexpr int kTextRoom = 4096;

bool storeFull() {
    return g_BarcodeResults.count >= kMaxBarcodeResults;
}

bool readBarcodeRectangles(CBarCode1D& reader, CImage& section, int mode) {
    Trace("Number of barcode rectangles: %d\n", reader.m_iRects);
    int attempts = 0;
    bool any = false;
    std::vector<wchar_t> text(kTextRoom + 1, L'\0');
    for (int k = 0; k < reader.m_iRects && !storeFull(); ++k) {
        const BarcodeRect br = reader.m_Rects.data[k];
        Trace("Barcode %d is %dD\n", k, br.is2D ? 2 : 1);
        if ((!br.is2D && mode == 2) || (br.is2D && mode == 1))
            continue;
        CImage work;
        if (!section.Crop(br.rect, 250, &work))
            continue;
        if (!br.is2D && br.vertical)
            work.Rotate90ClockWise(1);
        const int rotation = br.vertical ? 1 : 0;
        int length = kTextRoom;
        int kind = 0;
        if (!br.is2D) {
            any |= fnQuindle_LocatBarCode1D(work, text.data(), length, 0, kind, 2, true);
            StoreLinearResult(text.data(), length, kind, br.rect, rotation);
            continue;
        }
        any |= fnQuindle_Locat2DBarCode2(work, text.data(), length, kind, attempts, true, &br);
        ++attempts;
        if (kind <= 0)
            continue;
        StorePdf417Result(text.data(), length, kind, br.rect);
    }
    return any;
}

} // namespace

void fnQuindle_LocatBarCodes(CImage& image, int mode, bool edgesReady) {
    try {
        CImage grey;
        CImage* work = &image;
        if (quindle::imaging::isPacked(image.GetBitCount())) {
            // A bilevel scan is read as grey.
            grey = image;
            TakePackedAsGrey(grey);
            work = &grey;
        } else if (image.GetBitCount() == 8 && !image.IsItGrayScaleImg()) {
            image.DitherTo24Bit();
        }
        if (image.GetBitCount() == 24) {
            Get_Image_Band(image, grey, 1);
            work = &grey;
        } else if (work->GetBitCount() != 8) {
            // Other depths (16 bits) are not read.
            return;
        }
        std::vector<CImage> sections;
        GetPossibleBarcodesSections(*work, sections);
        if (sections.empty()) {
            Trace("fnQuindle_LocatBarCodes: GetPossibleBarcodesSections found no option\n");
            return;
        }
        ResetBarcodeResults();
        for (size_t i = 0; i < sections.size() && !storeFull(); ++i) {
            std::unique_ptr<CBarCode1D> reader;
            try {
                reader = std::make_unique<CBarCode1D>(sections[i]);
            } catch (const Barcode1DAllocationT&) {
                if (i < size_t(kMaxBarcodeResults))
                    g_BarcodeResults.kind[i] = 0;
                return;
            } catch (const Barcode1DErrorT&) {
                if (i < size_t(kMaxBarcodeResults))
                    g_BarcodeResults.kind[i] = 0;
                return;
            }
            if (g_Pdf417.m_bCompactEnabled)
                reader->m_bCompact = true;
            mainContours.bBarEdgesReady = edgesReady ? 1 : 0;
            if (g_bBarcodesIgnore || !g_BarcodeResults.autoCompute)
                return;
            const bool rotate = g_bRotateBarcode;
            g_bRotateBarcode = false;
            if (reader->BarcodesDetectAndMap(sections[i]))
                readBarcodeRectangles(*reader, sections[i], mode);
            g_bRotateBarcode = rotate;
        }
        g_BarcodeResults.autoCompute = false;
    } catch (...) {
        Trace("fnQuindle_LocatBarCodes: an unknown crash\n");
    }
}
