// The single-barcode readers: linear barcodes through the linear reader (CBarCode1D) over the colour
// planes with a rotated retry, the linear presence tests, and PDF417 through the scan-line reader
// (CPdf417Reader) plane by plane or, indirectly, through the whole-image location. A reader seam
// installed by a caller (barcodes/BarcodeReaderSeam.h) answers in place of the decoders.
#include "QuindleBarcodes.h"

#include "ImageAccess.h"
#include "barcodes/BarcodeReaderSeam.h"
#include "barcodes/BarcodeReadersInternal.h"

#include "CBarCode1D.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/CPdf417.h"
#include "barcodes/CPdf417Reader.h"
#include "imaging/colour/BandCopy.h"
#include "state/IdentifyGlobals.h"

#include "CStopWatch.h"
#include "QuindleColour.h"
#include "Trace.h"

#include <algorithm>
#include <memory>

// Single-barcode searches clear the caller's text buffer, bring the image to grey or 24-bit
// colour, and run a reader on one plane after another until a text is taken. The linear entry
// points all lead into fnQuindle_LocatBarCode1D, which its wrappers steer by switching a global
// setting around the call, while the existence test runs its own detection. PDF417 goes either to
// a direct plane search or through the stored results of the whole-image location. The settings,
// the band images, the last barcode type and the upside-down mark are globals shared by these
// paths, so one search overwrites what the previous one left there.
BarcodeReaderSeam* g_pBarcodeReaderSeam = nullptr;

namespace {

constexpr int kMaxLinearSide = 4000;

// The next scripted finding of the seam, after recording the call; false when none is scripted.
bool takeFinding(const BarcodeReadCall& call, BarcodeFinding& out) {
    // The pointer is used without a test, so callers check g_pBarcodeReaderSeam first. The call is
    // recorded before the queue is looked at, so a call with nothing scripted still shows up in
    // calls.
    BarcodeReaderSeam* seam = g_pBarcodeReaderSeam;
    seam->calls.push_back(call);
    std::deque<BarcodeFinding>& queue = call.reader == BarcodeReader::Linear ? seam->linear : seam->pdf417;
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

// Copies at most length characters of text into out; length becomes the number copied.
void copyText(const std::wstring& text, wchar_t* out, int& length) {
    // No terminator is written: callers fill the buffer with zeros beforehand, and a text that
    // fills it ends without one. With 8 characters of text and length 5, five are copied and
    // length stays 5.
    const int n = std::min(static_cast<int>(text.size()), length);
    std::copy(text.begin(), text.begin() + n, out);
    length = n;
}

// A finding with an empty text or a kind of 0 or less is taken off the queue all the same and
// reported as nothing found, with the type set to None. On that path length keeps the caller's
// value.
bool scriptedLinear(CImage& image, wchar_t* out, int& length, int mode, int& kind, int smoothing, bool flag) {
    const BarcodeReadCall call{BarcodeReader::Linear,
                               image.GetWidth(),
                               image.GetHeight(),
                               image.GetBitCount(),
                               length,
                               mode,
                               smoothing,
                               flag,
                               g_bCheckStartStop1D,
                               g_Pdf417.m_bCompactEnabled != 0};
    BarcodeFinding found;
    const bool got = takeFinding(call, found) && !found.text.empty() && found.kind > 0;
    kind = got ? found.kind : 0;
    g_LastBarcodeType = got ? found.symbology : CString(L"None");
    if (!got)
        return false;
    // The presence test passes no buffer; the finding then still counts, and length is left alone.
    if (out)
        copyText(found.text, out, length);
    return true;
}

// The two zeros stand in the mode and smoothing fields, which only the linear reader uses. Whether
// a finding counts depends on its kind alone, so unlike the linear case an empty text is accepted
// and gives length 0.
bool scriptedPdf417(CImage& image, wchar_t* out, int& length, int& flags, bool direct) {
    const BarcodeReadCall call{BarcodeReader::Pdf417,
                               image.GetWidth(),
                               image.GetHeight(),
                               image.GetBitCount(),
                               length,
                               0,
                               0,
                               direct,
                               g_bCheckStartStop1D,
                               g_Pdf417.m_bCompactEnabled != 0};
    BarcodeFinding found;
    if (!takeFinding(call, found) || found.kind <= 0) {
        flags = 0;
        Trace("PDF417 BarCode did not found !!\n");
        return false;
    }
    flags = found.kind;
    copyText(found.text, out, length);
    return true;
}

// Works on the caller's image in place: packed pixels become grey, and an 8-bit image with a
// colour palette becomes 24-bit. Any depth other than 8 or 24 after that, such as 32, is refused.
bool greyOrColour(CImage& image) {
    TakePackedAsGrey(image);
    if (image.GetBitCount() == 8 && !image.IsItGrayScaleImg())
        image.DitherTo24Bit();
    return image.GetBitCount() == 24 || (image.GetBitCount() == 8 && image.IsItGrayScaleImg());
}

// The settings are copied into the reader object, so each newly made reader needs this call before
// its search, the one for the rotated retry included.
void configure(CBarCode1D& reader) {
    reader.m_iChecksumStatus = g_ChecksumStatus1D;
    reader.m_pDebugLines = g_pBarcodeDebugLines;
    reader.m_bExistTest = g_bPossibleOnly1D;
    reader.m_iSymbology = g_Barcode1DSymbology;
    reader.m_bDigitsOnly = g_bBarcode1DDigitsOnly;
    reader.m_bNoDigits = g_bBarcode1DNoDigits;
}

// Copies the reader's text after a read; false when the caller's buffer is none.
void takeFoundBarcode1D(const CBarCode1D& reader, wchar_t* out, int& length, bool& found) {
    // Set before the buffer is looked at, so a presence test with no buffer and length 0 still
    // ends with found true.
    found = true;
    if (length != 0 && out)
        reader.GetResultText(out, length);
}

// One search of the copy: the grey copy once, a colour copy plane by plane (red, green, blue) while the
// last plane showed bars; returns with found set once a text was taken.
void searchPlanes(CBarCode1D& reader, CImage& copy, wchar_t* out, int& length, bool& found, bool redOnly) {
    const RECT whole{0, 0, copy.GetWidth(), copy.GetHeight()};
    if (copy.GetBitCount() == 8) {
        if (reader.BarCode1D_exist(copy, whole, g_bCheckStartStop1D) == 2)
            takeFoundBarcode1D(reader, out, length, found);
        return;
    }
    Split_Image_RGB(copy, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    const int planes = redOnly ? 1 : 3;
    int result = 1;
    // A result below 1 ends the search early, so green and blue are tried only while the plane
    // before them gave 1 or more. A result of 2 with an empty text also lets the loop go on.
    for (int p = 0; p < planes && result >= 1; ++p) {
        result = reader.BarCode1D_exist(g_bandImg[p], whole, g_bCheckStartStop1D);
        if (result == 2) {
            const int room = length;
            takeFoundBarcode1D(reader, out, length, found);
            // With no room from the start an empty text is expected, and the search is done.
            // Otherwise a length of 0 means that the reader reported a barcode but gave no text:
            // the flags and found are taken back, and length gets its capacity again, without
            // which the next plane would have no room to copy into.
            if (room == 0 || length != 0)
                return;
            reader.m_iFlags = kBarcode1DNotRead;
            found = false;
            length = room;
        }
    }
}

} // namespace

// Source and target must be different images, because the running sums read source rows after the
// target rows at the same height have been written. The first 2^k / 2 rows and as many at the
// bottom keep their source values.
void SmoothBarcodeRows(const CImage& source, CImage& target, int k) {
    target = source;
    if (k <= 0 || k > 16 || source.GetHeight() < (1 << k) + 1 || source.GetBitCount() < 8)
        return;
    const int n = 1 << k, h = n / 2;
    const quindle::imaging::RowTable<const BYTE> src(source);
    const quindle::imaging::RowTable<BYTE> dst(target);
    // Counted in bytes, not pixels, so the three channels of a 24-bit image are averaged
    // separately.
    const int span = source.GetWidth() * (source.GetBitCount() / 8);
    std::vector<int> sums(size_t(span), 0);
    for (int r = 0; r < n && r < source.GetHeight(); ++r)
        for (int x = 0; x < span; ++x)
            sums[size_t(x)] += src[r][x];
    // For k = 2 the window is four rows and h is 2: row 2 takes the sum of rows 0 to 3 made above,
    // then row 3 adds row 4 and drops row 0. Stopping at height - 1 - h keeps the added row inside
    // the image.
    for (int y = h; y <= source.GetHeight() - 1 - h; ++y) {
        if (y > h)
            for (int x = 0; x < span; ++x)
                sums[size_t(x)] += src[y + h - 1][x] - src[y - h - 1][x];
        BYTE* out = dst[y];
        for (int x = 0; x < span; ++x)
            out[x] = BYTE(sums[size_t(x)] >> k);
    }
}

void TakePackedAsGrey(CImage& image) {
    if (quindle::imaging::isPacked(image.GetBitCount()))
        image.ColorToGray();
}

// The answer is the number of bands that are valid. After an 8-bit image the second and third
// bands still hold whatever an earlier call left, so callers must not read beyond the count.
int PrepareBarcodePlanes(CImage& image) {
    if (image.GetBitCount() == 8) {
        g_bandImg[0] = image;
        return 1;
    }
    if (image.GetBitCount() == 24) {
        Split_Image_RGB(image, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
        return 3;
    }
    return 0;
}

bool fnQuindle_LocatBarCode1D(CImage& image, wchar_t* out, int& length, int mode, int& kind, int smoothing,
                              bool flag) {
    // The presence test is let through with no buffer and length 0; a reading needs room for three
    // characters. On this early return kind and length are left untouched.
    if ((length < 3 || !out) && !g_bPossibleOnly1D) {
        Trace("fnQuindle_LocatBarCode1D - MaxLen too short");
        return false;
    }
    if (out && length > 0)
        std::fill(out, out + length, L'\0');
    kind = 0;
    // Both sides must exceed the limit: 5000 by 3000 is searched, 5000 by 4500 is not.
    if (image.GetWidth() > kMaxLinearSide && image.GetHeight() > kMaxLinearSide)
        return false;
    if (g_pBarcodeReaderSeam) {
        const int bits = image.GetBitCount();
        if (bits != 8 && bits != 24 && !quindle::imaging::isPacked(bits))
            return false;
        return scriptedLinear(image, out, length, mode, kind, smoothing, flag);
    }
    bool found = false;
    try {
        CImage copy;
        CImage unpacked;
        const CImage* source = &image;
        // The conversion is done on a private copy, so a packed image keeps its depth for the
        // caller. From here on source names the image to smooth, whichever of the two it is.
        if (quindle::imaging::isPacked(image.GetBitCount())) {
            unpacked = image;
            TakePackedAsGrey(unpacked);
            source = &unpacked;
        }
        SmoothBarcodeRows(*source, copy, smoothing);
        if (copy.GetBitCount() == 8 && !copy.IsItGrayScaleImg())
            copy.DitherTo24Bit();
        if (copy.GetBitCount() != 8 && copy.GetBitCount() != 24)
            return false;
        std::unique_ptr<CBarCode1D> reader = std::make_unique<CBarCode1D>(copy);
        configure(*reader);
        searchPlanes(*reader, copy, out, length, found, g_bUseRedOnly || g_bPossibleOnly1D);
        kind = reader->m_iFlags;
        Trace("fnQuindle_LocatBarCode1D: BarCode1D_exist finished with flag = %d\n", kind);
        // In the presence test the reader's flags decide, replacing what the plane search put in
        // found.
        if (g_bPossibleOnly1D)
            found = kind > 0;
        // The retry is made only when nothing was read and no symbology was recognised either; a
        // recognised type without a reading ends the search here.
        if (g_bRotateBarcode && kind != kBarcode1DRead && reader->m_Type == CString(L"None")) {
            // This turns the caller's own image, and it is still turned on return. For grey and
            // colour input source points at that image and so follows the turn; for a packed one
            // the grey copy has to be made afresh, or the retry would search the unturned pixels
            // again.
            image.Rotate90ClockWise(1);
            if (quindle::imaging::isPacked(image.GetBitCount())) {
                unpacked = image;
                TakePackedAsGrey(unpacked);
            }
            SmoothBarcodeRows(*source, copy, smoothing);
            if (copy.GetBitCount() == 8 && !copy.IsItGrayScaleImg())
                copy.DitherTo24Bit();
            reader = std::make_unique<CBarCode1D>(copy);
            configure(*reader);
            searchPlanes(*reader, copy, out, length, found, g_bUseRedOnly);
            Trace("BarCode type: %ls\n", reader->m_Type.GetString());
            kind = reader->m_iFlags;
        }
        // Both globals come from the reader that ran last, the rotated one if there was a retry.
        // The early returns and the exception paths leave them as they were.
        g_LastBarcodeType = reader->m_Type;
        g_bBarcodeUpsideDown = reader->m_bReversedRead;
        return found;
    } catch (const Barcode1DAllocationT&) {
        kind = 0;
        return false;
    } catch (const Barcode1DErrorT&) {
        kind = 0;
        return false;
    } catch (...) {
        Trace("fnQuindle_LocatBarCode1D: unrecognized crash\n");
        return false;
    }
}

// The start/stop check is a global that the search reads as it runs, so it is off just for this
// call. Afterwards it is set to true, not to its former value. Smoothing 2 averages four rows.
bool fnQuindle_LocatBarCode1D_NoStartStop(CImage& image, wchar_t* out, int& length, int mode, int& kind) {
    g_bCheckStartStop1D = false;
    const bool got = fnQuindle_LocatBarCode1D(image, out, length, mode, kind, 2, false);
    g_bCheckStartStop1D = true;
    return got;
}

// The global must be raised before the call, since the null buffer and zero length are accepted
// only in that mode. It is lowered again afterwards so that later calls read text.
bool fnQuindle_LocatBarCode1D_Possible(CImage& image, int& kind) {
    kind = 0;
    g_bPossibleOnly1D = true;
    int length = 0;
    const bool got = fnQuindle_LocatBarCode1D(image, nullptr, length, 0, kind, 0, false);
    g_bPossibleOnly1D = false;
    return got;
}

// Works on one plane: the grey image itself, the grey form of a packed one, or band 1 of a colour
// image. The seam is not consulted here. The two barcode exceptions become false; others pass on
// to the caller.
bool fnQuindle_IsBarCode1D_Exist(CImage& image, bool rotate) {
    static CStopWatch watch;
    watch.Start();
    try {
        CImage band;
        CImage* work = &image;
        if (quindle::imaging::isPacked(image.GetBitCount())) {
            band = image;
            TakePackedAsGrey(band);
            work = &band;
        } else if (image.GetBitCount() == 24) {
            Get_Image_Band(image, band, 1);
            Trace("ExtructLayyerTime = %7.3f\n", watch.ElapsedMicro() / 1000.0);
            work = &band;
        } else if (image.GetBitCount() != 8) {
            return false;
        }
        CBarCode1D reader(*work);
        bool found = reader.DetectBarcodes(*work, image, false);
        if (!found && rotate) {
            Trace("Rotating...\n");
            // A copy is turned, so here the caller's image keeps its orientation.
            CImage turned = *work;
            turned.Rotate90ClockWise(1);
            CBarCode1D turnedReader(turned);
            found = turnedReader.DetectBarcodes(turned, image, true);
        }
        Trace("BarCode1d_Exist - %1d  Time = %7.3f\n", found ? 1 : 0, watch.ElapsedMicro() / 1000.0);
        return found;
    } catch (const Barcode1DAllocationT&) {
        return false;
    } catch (const Barcode1DErrorT&) {
        return false;
    }
}

bool fnQuindle_Locat2DBarCode2(CImage& image, wchar_t* out, int& length, int& flags, int index, bool direct,
                               const BarcodeRect* rect) {
    if (length < 5 || !out) {
        Trace("fnQuindle_Locat2DBarCode: MaxLen too short\n");
        return false;
    }
    std::fill(out, out + length, L'\0');
    if (!direct) {
        flags = 0;
        fnQuindle_SetAutoComputeBarcodes(true);
        fnQuindle_LocatBarCodes(image, 2, false);
        CString code, type;
        int walked = 0, foreign = 0, copied = 0;
        // Walks the stored results up to the first PDF417 one whose text fits with room for a
        // terminator. flags is overwritten at each step, so without such a result it holds the
        // kind of the last one walked, whatever its type.
        while (fnQuindle_GetNextBarcode(code, type, flags)) {
            ++walked;
            if (type != CString(L"Pdf417")) {
                ++foreign;
                continue;
            }
            if (flags > 0 && code.GetLength() < length) {
                std::copy(code.GetString(), code.GetString() + code.GetLength(), out);
                copied = code.GetLength();
                break;
            }
        }
        length = copied;
        g_LastBarcodeType = L"Pdf417";
        // True once any PDF417 result was stored, even if no text was copied. With two Code128
        // results and one PDF417 result of kind 0, walked is 3 and foreign 2: the answer is true
        // and length is 0.
        return walked > foreign;
    }
    if (!greyOrColour(image))
        return false;
    const int planes = PrepareBarcodePlanes(image);
    g_LastBarcodeType = L"Pdf417";
    // Kept apart because length is overwritten for each plane that gives a result. Limiting the
    // next text by length instead would cut it to the size of the one before.
    const int capacity = length;
    for (int p = 0; p < planes; ++p) {
        CPdf417Reader reader(g_bandImg[p], index, rect);
        reader.m_Text.m_iNullReplace = g_Pdf417.m_cNullReplace;
        const bool ok = reader.Decode(flags);
        if (!ok && !(flags & 8))
            continue;
        g_bBarcodeUpsideDown = reader.m_bUpsideDown != 0;
        const CString& text = reader.m_Text.m_Text;
        // The caller's buffer holds capacity characters: no more are copied or reported.
        length = std::min(text.GetLength(), capacity);
        if (flags != 8) {
            std::copy(text.GetString(), text.GetString() + length, out);
            return true;
        }
    }
    return false;
}

// An installed seam answers before either search is chosen, so the length check, the clearing and
// the depth check are done here for it. The type is set to Pdf417 before the finding is taken and
// stays so when none is scripted.
bool fnQuindle_Locat2DBarCode(CImage& image, wchar_t* out, int& length, int& flags, bool direct) {
    if (g_pBarcodeReaderSeam) {
        if (length < 5 || !out) {
            Trace("fnQuindle_Locat2DBarCode: MaxLen too short\n");
            return false;
        }
        std::fill(out, out + length, L'\0');
        if (!greyOrColour(image))
            return false;
        g_LastBarcodeType = L"Pdf417";
        return scriptedPdf417(image, out, length, flags, direct);
    }
    if (direct)
        return Locat2DBarCodeByPlanes(image, out, length, flags);
    return fnQuindle_Locat2DBarCode2(image, out, length, flags, 0, false, nullptr);
}
