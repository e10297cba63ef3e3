// The whole-image barcode location: candidate sections of a grey copy of the image, the barcode
// rectangles that the crop detection finds in each, and the reading of each rectangle into the result
// store (linear through the linear reader, PDF417 through the scan-line reader).
#include "QuindleBarcodes.h"

#include "CBarCode1D.h"
#include "CContours.h"
#include "barcodes/BarEvidence.h"
#include "barcodes/BarcodeReadersInternal.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/CPdf417.h"
#include "barcodes/CPossibleBarcodes.h"
#include "imaging/colour/BandCopy.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using quindle::barcodes::BarEvidence;
using quindle::barcodes::measureBarEvidence;

constexpr int kTextRoom = 4096;
// An image under this on its long side that shows a section at all is read whole, as its one section: the
// 1/16 reduction that the sections are found on holds its symbols in a few pixels, where a sparse one
// (thin bars, wide spaces) averages out lighter than the section threshold and is cut to its darkest
// part.
constexpr int kWholeSectionPx = 640;
constexpr int kStripPx = 64;
constexpr int kStripContrast = 64;
constexpr int kSmallSectionPx = 150;
constexpr int kMaxEnlargement = 4;
constexpr int kQuietMarginPx = 16;
constexpr long long kMaxEnlargedPixels = 4LL << 20;

bool storeFull() {
    return g_BarcodeResults.count >= kMaxBarcodeResults;
}

// Where a section is read again: enlarged scale times, and with light margins of margin pixels of the
// enlarged section on every side.
struct SectionCopy {
    int scale = 1;
    int margin = 0;
};

// The section's rectangle of a rectangle found on its copy.
RECT sectionRect(const RECT& r, const SectionCopy& copy) {
    const auto back = [&](LONG v) { return std::max<LONG>(0, (v - copy.margin) / copy.scale); };
    return RECT{back(r.left), back(r.top), back(r.right), back(r.bottom)};
}

bool readBarcodeRectangles(CBarCode1D& reader, CImage& section, int mode, const SectionCopy& copy) {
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
            StoreLinearResult(text.data(), length, kind, sectionRect(br.rect, copy), rotation);
            continue;
        }
        any |= fnQuindle_Locat2DBarCode2(work, text.data(), length, kind, attempts, true, &br);
        ++attempts;
        if (kind <= 0)
            continue;
        StorePdf417Result(text.data(), length, kind, sectionRect(br.rect, copy), rotation);
    }
    return any;
}

// Whether an 8-bit image holds grey levels more than kStripContrast apart.
bool hasContrast(const CImage& grey) {
    int lo = 255, hi = 0;
    for (int y = 0; y < grey.GetHeight(); ++y) {
        const BYTE* row = grey.GetPtrXY(0, y);
        for (int x = 0; x < grey.GetWidth(); ++x) {
            lo = std::min<int>(lo, row[x]);
            hi = std::max<int>(hi, row[x]);
        }
    }
    return hi - lo > kStripContrast;
}

// Slots of the store that hold a reading (kind 1, or 8: read with a failed check).
int storedReadings() {
    int n = 0;
    for (int i = 0; i < g_BarcodeResults.count && i < kMaxBarcodeResults; ++i)
        n += g_BarcodeResults.kind[i] == 1 || g_BarcodeResults.kind[i] == 8;
    return n;
}

// A section whose rectangles gave no reading is read whole by the linear reader: as it stands where its
// scan lines show upright bars, turned a quarter where they show bars lying (when the reading as it
// stands found no bars). The crop detection lists only candidates of 40 full-height bar lines of 25
// pixels and more, gathered from lines of 50 pixels and more: a linear symbol with fewer or shorter bars
// (ten digits of 2 of 5, bars 35 pixels tall) is found by no rectangle.
void readSectionWhole(CImage& section, int mode, const BarEvidence& evidence) {
    if (mode == 2 || storeFull() || !evidence.anyBars())
        return;
    CImage work = section;
    if (!evidence.uprightBars())
        work.Rotate90ClockWise(1);
    std::vector<wchar_t> text(kTextRoom + 1, L'\0');
    int length = kTextRoom, kind = 0;
    const bool rotate = g_bRotateBarcode;
    g_bRotateBarcode = evidence.uprightBars() && evidence.lyingBars();
    fnQuindle_LocatBarCode1D(work, text.data(), length, 0, kind, 2, true);
    g_bRotateBarcode = rotate;
    const bool turned = work.GetWidth() != section.GetWidth() || work.GetHeight() != section.GetHeight();
    StoreLinearResult(text.data(), length, kind, RECT{0, 0, section.GetWidth(), section.GetHeight()},
                      turned ? 1 : 0);
}

// Whether dark pixels (below the middle of the grey range) cover a quarter of the left or the right
// column, or of the top or the bottom row: a symbol cut at the image's border, with no quiet zone.
bool inkAtBorder(const CImage& grey) {
    const int w = grey.GetWidth(), h = grey.GetHeight();
    if (w <= 0 || h <= 0)
        return false;
    int lo = 255, hi = 0;
    for (int y = 0; y < h; ++y) {
        const BYTE* row = grey.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x) {
            lo = std::min<int>(lo, row[x]);
            hi = std::max<int>(hi, row[x]);
        }
    }
    const int middle = (lo + hi) / 2;
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int y = 0; y < h; ++y) {
        left += grey.GetPtrXY(0, y)[0] < middle;
        right += grey.GetPtrXY(0, y)[w - 1] < middle;
    }
    for (int x = 0; x < w; ++x) {
        top += grey.GetPtrXY(0, 0)[x] < middle;
        bottom += grey.GetPtrXY(0, h - 1)[x] < middle;
    }
    return 4 * std::max(left, right) >= h || 4 * std::max(top, bottom) >= w;
}

// A section that gave no reading is read again, its rectangles found on a copy: enlarged when it is small
// and, when rectangles were listed in it, with light margins where its ink reaches its border. The crop
// detection gathers a candidate from bar lines of 50 px and more and measures PDF417 codewords of 30 px and
// more, so a PDF417 of 40 px with 1.5 px modules (its rows 3 px tall) is found by no rectangle; the section
// is enlarged (at most four times) until its short side reaches kSmallSectionPx. A symbol cut at the border
// without a quiet zone has no edge at its first bar and last bar.
void readSectionAgain(const CImage& section, int mode, bool rectanglesListed) {
    const int shortSide = std::min(section.GetWidth(), section.GetHeight());
    if (shortSide <= 0 || storeFull())
        return;
    SectionCopy copy;
    if (shortSide < kSmallSectionPx)
        copy.scale = std::min(kMaxEnlargement, (kSmallSectionPx + shortSide - 1) / shortSide);
    // A long strip enlarged so much would be a page of its own: no more than kMaxEnlargedPixels.
    const long long area = static_cast<long long>(section.GetWidth()) * section.GetHeight();
    while (copy.scale > 1 && area * copy.scale * copy.scale > kMaxEnlargedPixels)
        --copy.scale;
    // The margins only where the crop detection saw a symbol: a photograph cut at its frame would be
    // searched twice for nothing.
    if (rectanglesListed && inkAtBorder(section))
        copy.margin = kQuietMarginPx * copy.scale;
    if (copy.scale < 2 && copy.margin == 0)
        return;
    CImage big = section;
    if (copy.scale > 1 && !big.Scale(section.GetWidth() * copy.scale, section.GetHeight() * copy.scale))
        return;
    if (copy.margin > 0) {
        CImage padded(big.GetWidth() + 2 * copy.margin, big.GetHeight() + 2 * copy.margin, 8);
        padded.Set(255);
        for (int y = 0; y < big.GetHeight(); ++y)
            std::copy(big.GetPtrXY(0, y), big.GetPtrXY(0, y) + big.GetWidth(),
                      padded.GetPtrXY(copy.margin, copy.margin + y));
        big = std::move(padded);
    }
    CBarCode1D reader(big);
    if (g_Pdf417.m_bCompactEnabled)
        reader.m_bCompact = true;
    mainContours.bBarEdgesReady = 0;
    const bool rotate = g_bRotateBarcode;
    g_bRotateBarcode = false;
    if (reader.BarcodesDetectAndMap(big))
        readBarcodeRectangles(reader, big, mode, copy);
    g_bRotateBarcode = rotate;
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
        // An image under 64 px on a side (a strip cut across a symbol's bars, a PDF417 of a few rows) is
        // under four pixels across at 1/16, too few to find sections on: it is its own section when it
        // holds dark and light at all.
        const bool strip = std::min(work->GetWidth(), work->GetHeight()) < kStripPx && hasContrast(*work);
        const bool small = std::max(work->GetWidth(), work->GetHeight()) < kWholeSectionPx;
        if (!strip)
            GetPossibleBarcodesSections(*work, sections);
        // A small image is read whole all the same when its scan lines cross bars: a symbol of thin bars
        // printed light averages out at 1/16 lighter than the section threshold.
        const auto barsSeen = [&] {
            const BarEvidence e = measureBarEvidence(*work);
            return e.measured && e.anyBars();
        };
        if (sections.empty() && !strip && !(small && barsSeen())) {
            Trace("fnQuindle_LocatBarCodes: GetPossibleBarcodesSections found no option\n");
            return;
        }
        if (small || strip)
            sections.assign(1, *work);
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
            // A section of a photograph or a texture, without straight edges running across its scan
            // lines, is not searched for bars: it has none to find, and its Canny edges and bar lines
            // cost as much as the peer's whole reading. A small one is always searched (the enlarged
            // reading finds symbols too small for the scan lines of the section as it stands), and so is
            // every section while compact PDF417 symbols are read (their one guard pattern gives few
            // straight edges).
            const BarEvidence evidence = measureBarEvidence(sections[i]);
            if (!evidence.anyBars() && !g_Pdf417.m_bCompactEnabled &&
                std::min(sections[i].GetWidth(), sections[i].GetHeight()) >= kSmallSectionPx) {
                g_bRotateBarcode = rotate;
                continue;
            }
            const int before = storedReadings();
            CImage asFound = sections[i];
            const bool listed = reader->BarcodesDetectAndMap(sections[i]);
            if (listed)
                readBarcodeRectangles(*reader, sections[i], mode, SectionCopy());
            g_bRotateBarcode = rotate;
            if (storedReadings() == before)
                readSectionWhole(sections[i], mode, evidence);
            if (storedReadings() == before)
                readSectionAgain(asFound, mode, listed);
        }
        // Sections cut from a symbol of wide modules (its bars stay apart at 1/16 and each becomes a
        // section, the taller ones joined to the text under them) hold no whole symbol: an image that gave
        // no reading at all is read whole once more.
        if (storedReadings() == 0 && !(sections.size() == 1 && sections[0].GetWidth() == work->GetWidth() &&
                                       sections[0].GetHeight() == work->GetHeight()))
            readSectionWhole(*work, mode, measureBarEvidence(*work));
        g_BarcodeResults.autoCompute = false;
    } catch (...) {
        Trace("fnQuindle_LocatBarCodes: an unknown crash\n");
    }
}
