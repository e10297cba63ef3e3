// The single-barcode readers: their buffer and image checks and the start/stop switch.
#include "QuindleBarcodes.h"

#include "barcodes/BarcodeReaderSeam.h"
#include "barcodes/BarcodeSettings.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

namespace {

// Installs a recording seam behind the barcode readers for the length of a test, so that the
// checks and conversions of the entry points can be seen without real decoding. Findings pushed
// into the seam come back as the readers' results, and its call list tells which reader was
// reached and with what image and options. The destructor sets the global pointer to null and not
// to an earlier seam, so two scopes must not overlap.
struct SeamScope {
    SeamScope() { g_pBarcodeReaderSeam = &seam; }
    ~SeamScope() { g_pBarcodeReaderSeam = nullptr; }
    BarcodeReaderSeam seam;
};

} // namespace

// The length check comes before anything is written and before a reader is called: the text, the
// length and the call list stay as they were. The two forms have different minimums, since 4 is
// still too short for the 2D form.
TEST(BarcodeReadersTest, ShortBuffersAreRefusedUntouched) {
    SeamScope s;
    TraceCapture trace;
    wchar_t out[8] = {L'x', L'x', L'x', L'x', L'x', L'x', L'x', L'x'};
    CImage image(20, 10, 8);
    int length = 2, kind = 9, flags = 9;
    EXPECT_FALSE(fnQuindle_LocatBarCode1D(image, out, length, 0, kind, 0, false));
    EXPECT_TRUE(trace.contains("fnQuindle_LocatBarCode1D - MaxLen too short"));
    length = 4;
    EXPECT_FALSE(fnQuindle_Locat2DBarCode(image, out, length, flags, true));
    EXPECT_TRUE(trace.contains("fnQuindle_Locat2DBarCode: MaxLen too short\n"));
    EXPECT_EQ(out[0], L'x');
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(s.seam.calls.empty());
}

// No seam is installed here, so the entry points run with their own readers on a blank image.
TEST(BarcodeReadersTest, ReadersZeroTheBufferAndFindNothingUnscripted) {
    wchar_t out[8] = {L'x', L'x', L'x', L'x', L'x', L'x', L'x', L'x'};
    CImage image(20, 10, 24);
    int length = 6, kind = 9;
    EXPECT_FALSE(fnQuindle_LocatBarCode1D(image, out, length, 0, kind, 0, false));
    EXPECT_EQ(kind, 0);
    // Exactly the stated length is zeroed: with 6, elements 0 to 5 are cleared and element 6, just
    // past it, keeps its mark.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[6], L'x');
    int flags = 9;
    length = 7;
    EXPECT_FALSE(fnQuindle_Locat2DBarCode(image, out, length, flags, false));
    EXPECT_EQ(flags, 0);
    // The element that survived the first call is cleared now, because the length has grown to 7.
    EXPECT_EQ(out[6], 0);
    // The type is set although nothing was found, so it tells the last kind tried and not a
    // success.
    EXPECT_EQ(g_LastBarcodeType, L"Pdf417");
    // The indirect read armed the whole-image location, which found no section and so stays armed.
    EXPECT_TRUE(g_BarcodeResults.autoCompute);
    // The armed state is process-wide and would otherwise carry over into later tests.
    fnQuindle_SetAutoComputeBarcodes(false);
}

TEST(BarcodeReadersTest, ScriptedCodeIsCutToTheBuffer) {
    SeamScope s;
    BarcodeFinding f;
    f.text = L"ABCDEFGH";
    // The same eight-character text serves both readers. The array holds 16, so a cut at 5 or 6
    // can only come from the length passed in.
    s.seam.linear.push_back(f);
    s.seam.pdf417.push_back(f);
    wchar_t out[16] = {};
    CImage image(20, 10, 8);
    int length = 5, kind = 0, flags = 0;
    EXPECT_TRUE(fnQuindle_LocatBarCode1D(image, out, length, 0, kind, 0, false));
    EXPECT_EQ(length, 5);
    // The count is given explicitly because the cut text fills the whole stated length, leaving no
    // room for a terminator within it.
    EXPECT_EQ(std::wstring(out, 5), L"ABCDE");
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(g_LastBarcodeType, L"Code128");
    length = 6;
    EXPECT_TRUE(fnQuindle_Locat2DBarCode(image, out, length, flags, true));
    EXPECT_EQ(length, 6);
    EXPECT_EQ(flags, 1);
    // Call 0 is the linear read, call 1 the PDF417 read, whose last argument arrives as the flag.
    EXPECT_TRUE(s.seam.calls[1].flag);
}

TEST(BarcodeReadersTest, ImagesTheReadersCannotTake) {
    SeamScope s;
    struct Case {
        const char* name;
        int width, height, bits;
        bool linearRead, pdf417Read;
    } cases[] = {
        {"1 bit (read as grey)", 20, 10, 1, true, true},
        {"32 bits", 20, 10, 32, false, false},
        {"wider and higher than 4000", 4001, 4001, 8, false, true},
        {"only wider than 4000", 4001, 30, 8, true, true},
    };
    // The results are ignored, since nothing is scripted; only whether a reader was reached
    // counts. The 4001 x 4001 image stops the linear read alone, while 4001 x 30 passes both, so
    // width by itself does not refuse an image.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.seam.calls.clear();
        CImage image(c.width, c.height, c.bits);
        wchar_t out[8];
        int length = 8, kind = 0, flags = 0;
        fnQuindle_LocatBarCode1D(image, out, length, 0, kind, 0, false);
        // The length is both input and output, so it is set again before the second call.
        length = 8;
        fnQuindle_Locat2DBarCode(image, out, length, flags, false);
        int linear = 0, pdf417 = 0;
        for (const BarcodeReadCall& call : s.seam.calls)
            (call.reader == BarcodeReader::Linear ? linear : pdf417)++;
        EXPECT_EQ(linear, c.linearRead ? 1 : 0);
        EXPECT_EQ(pdf417, c.pdf417Read ? 1 : 0);
    }
}

TEST(BarcodeReadersTest, NoStartStopSetsTheCheckBackOnWhateverItWas) {
    SeamScope s;
    CImage image(20, 10, 8);
    wchar_t out[8];
    int length = 8, kind = 0;
    // Starting from false tells setting from restoring: a call that put the earlier value back
    // would leave false here.
    g_bCheckStartStop1D = false;
    fnQuindle_LocatBarCode1D_NoStartStop(image, out, length, 3, kind);
    EXPECT_TRUE(g_bCheckStartStop1D);
    ASSERT_EQ(s.seam.calls.size(), 1u);
    // The seam noted the switch during the read, when it was off; by the time the call returns it
    // is on again.
    EXPECT_FALSE(s.seam.calls[0].checkStartStop);
    EXPECT_EQ(s.seam.calls[0].smoothing, 2);
    EXPECT_EQ(s.seam.calls[0].mode, 3);
    EXPECT_FALSE(s.seam.calls[0].flag);
}

TEST(BarcodeReadersTest, EightBitColourImageIsTurnedInto24BitsForPdf417) {
    SeamScope s;
    CImage image(20, 10, 8);
    // One palette entry with unequal red, green and blue is enough to make the 8-bit image count
    // as colour.
    image.SetPaletteColor(3, RGB(200, 10, 10));
    ASSERT_FALSE(image.IsItGrayScaleImg());
    wchar_t out[8];
    int length = 8, flags = 0;
    fnQuindle_Locat2DBarCode(image, out, length, flags, false);
    // The caller's own image is converted in place, and the reader receives that 24-bit form.
    EXPECT_EQ(image.GetBitCount(), 24);
    ASSERT_EQ(s.seam.calls.size(), 1u);
    EXPECT_EQ(s.seam.calls[0].bitCount, 24);
}
