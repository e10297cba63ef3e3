// The barcode options and the result store, driven as a host drives them: one table of calls in order,
// each with what the store and the settings must show afterwards.
#include "barcodes/BarcodeSettings.h"

#include "barcodes/CPdf417.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Keeps the process-wide settings and store of a test from leaking into the next.
class BarcodeSettingsTest : public ::testing::Test {
protected:
    // The options are saved before the test body changes them, and the store is emptied so that
    // each test starts with no results and the read position at 0.
    void SetUp() override {
        m_status = g_ChecksumStatus1D;
        m_symbology = g_Barcode1DSymbology;
        m_digitsOnly = g_bBarcode1DDigitsOnly;
        m_noDigits = g_bBarcode1DNoDigits;
        m_rotate = g_bRotateBarcode;
        m_red = g_bUseRedOnly;
        m_a4 = g_bA4BarcodeMode;
        m_nul = g_Pdf417.m_cNullReplace;
        ResetBarcodeResults();
    }
    void TearDown() override {
        g_ChecksumStatus1D = m_status;
        g_Barcode1DSymbology = m_symbology;
        g_bBarcode1DDigitsOnly = m_digitsOnly;
        g_bBarcode1DNoDigits = m_noDigits;
        g_bRotateBarcode = m_rotate;
        g_bUseRedOnly = m_red;
        g_bA4BarcodeMode = m_a4;
        g_Pdf417.m_cNullReplace = m_nul;
        // The compact switch and the automatic computation are not saved by SetUp; they go back to
        // off whatever they were.
        g_Pdf417.m_bCompactEnabled = 0;
        g_BarcodeResults.autoCompute = false;
        ResetBarcodeResults();
        // The rotations need their own loop, because ResetBarcodeResults leaves them standing.
        for (INT32& r : g_BarcodeResults.rotation)
            r = 0;
    }

private:
    BARCODE_CHECKSUM_STATUS m_status{};
    int m_symbology = 0;
    bool m_digitsOnly = false, m_noDigits = false, m_rotate = true, m_red = false, m_a4 = false;
    BYTE m_nul = 10;
};

// What the location driver does when it keeps a reading.
void store(const wchar_t* code, const wchar_t* type, int kind, CRect rect, int rotation) {
    // The old count is the slot filled: with count 0 the reading goes into slot 0 and the count
    // becomes 1. The read position is not moved, so a result stored after a reset is the next one
    // handed out.
    BARCODE_RESULTS& r = g_BarcodeResults;
    const int i = r.count++;
    r.code[i] = code;
    r.type[i] = type;
    r.kind[i] = kind;
    r.rect[i] = rect;
    r.rotation[i] = rotation;
}

// What one call of fnQuindle_GetNextBarcode returned, with its outputs, so that a check can
// compare them together.
struct Next {
    bool got;
    CString code, type;
    int kind;
    CRect rect;
    BarcodeOrientationT rotation;
};

// The five-argument form, starting from outputs that show whether they were touched.
Next next() {
    Next n{false, L"untouched", L"untouched", -7, CRect(-1, -1, -1, -1), BarcodeAsFound};
    // 99 is none of the rotations stored by the steps, so finding it afterwards shows that the
    // output was not written.
    n.rotation = static_cast<BarcodeOrientationT>(99);
    n.got = fnQuindle_GetNextBarcode(n.code, n.type, n.kind, n.rect, n.rotation);
    return n;
}

// A failed call must return false and leave the outputs alone, so a host's variables keep their
// earlier contents. It may be repeated at will, as the steps below do, because a failed call does
// not move on to a result.
void expectNothingNext() {
    const Next n = next();
    EXPECT_FALSE(n.got);
    EXPECT_EQ(n.code, L"untouched");
    EXPECT_EQ(n.type, L"untouched");
    EXPECT_EQ(n.kind, -7);
    EXPECT_EQ(n.rect.left, -1);
    EXPECT_EQ(static_cast<int>(n.rotation), 99);
}

} // namespace

// The fixture has already emptied the store at this point, so the count of 0 holds whichever tests
// ran before.
TEST_F(BarcodeSettingsTest, DefaultsAtLoad) {
    // Only options no other test changes for good are checked here.
    EXPECT_FALSE(g_bA4BarcodeMode);
    EXPECT_TRUE(g_bCheckStartStop1D);
    EXPECT_FALSE(g_bPossibleOnly1D);
    EXPECT_EQ(g_pBarcodeDebugLines, nullptr);
    EXPECT_EQ(fnQuindle_GetNumOfResultBarcodes(), 0);
    EXPECT_FALSE(g_BarcodeResults.autoCompute);
}

// The steps share one store and one set of options and build on each other: moving, removing or
// inserting a step changes what the later ones must expect. The lambdas return void, which the
// ASSERT macros require; a failed ASSERT leaves only its own lambda, and the following steps still
// run.
TEST_F(BarcodeSettingsTest, CallSequence) {
    struct Step {
        const char* name;
        std::function<void()> call;
        std::function<void()> check;
    };
    // The address is taken before any step runs, so that a late step can show the same object is
    // still returned.
    CString* lastType = &fnQuindle_GetLastBarcodeType();
    const Step steps[] = {
        {"next on an empty store", [] {}, [] { expectNothingNext(); }},
        {"a run stores two results",
         [] {
             // The two results differ in every field, so a value taken from the wrong slot would
             // show.
             store(L"ABC-123", L"Code 128", 1, CRect(10, 20, 110, 60), BarcodeUpsideDown);
             store(L"4006381333931", L"EAN13", 8, CRect(5, 6, 7, 8), BarcodeTurnedQuarter);
         },
         [] { EXPECT_EQ(fnQuindle_GetNumOfResultBarcodes(), 2); }},
        {"the first result, with its rotation traced", [] {},
         [] {
             // The capture must exist before the call, since the line is written while the result
             // is fetched. Comparing the whole text also proves that nothing else is traced; the
             // rotation appears as its number, 2 for BarcodeUpsideDown.
             TraceCapture trace;
             const Next n = next();
             ASSERT_TRUE(n.got);
             EXPECT_EQ(n.code, L"ABC-123");
             EXPECT_EQ(n.type, L"Code 128");
             EXPECT_EQ(n.kind, 1);
             EXPECT_EQ(n.rect, CRect(10, 20, 110, 60));
             EXPECT_EQ(n.rotation, BarcodeUpsideDown);
             EXPECT_EQ(trace.text(), "Barcode type: Code 128, Rotation: 2\n");
         }},
        {"the second result through the four-argument form", [] {},
         [] {
             CString code, type;
             int kind = 0;
             CRect rect;
             // Both forms move the same read position: the five-argument call took slot 0, so this
             // one gets slot 1.
             ASSERT_TRUE(fnQuindle_GetNextBarcode(code, type, kind, rect));
             EXPECT_EQ(code, L"4006381333931");
             EXPECT_EQ(kind, 8);
             EXPECT_EQ(rect, CRect(5, 6, 7, 8));
         }},
        {"after the last, every further call", [] {},
         [] {
             // The walk does not start over after the last result. The three-argument form is
             // tried between two five-argument calls to show that it neither rewinds the position
             // nor writes its outputs.
             expectNothingNext();
             CString code = L"x", type = L"y";
             int kind = 3;
             EXPECT_FALSE(fnQuindle_GetNextBarcode(code, type, kind));
             EXPECT_EQ(kind, 3);
             expectNothingNext();
         }},
        {"the A4 mode changes no result", [] { fnQuindle_SetA4BarcodeMode(true); },
         [] {
             EXPECT_TRUE(g_bA4BarcodeMode);
             // The count is still 2 after both results were read: fetching moves the read position
             // and removes nothing.
             EXPECT_EQ(fnQuindle_GetNumOfResultBarcodes(), 2);
             expectNothingNext();
         }},
        {"a reset empties the slots but keeps the rotations", [] { ResetBarcodeResults(); },
         [] {
             // Count and read position both return to 0, so the next call finds nothing even
             // though the old rotations are still in their slots.
             EXPECT_EQ(fnQuindle_GetNumOfResultBarcodes(), 0);
             EXPECT_EQ(g_BarcodeResults.readIndex, 0);
             EXPECT_TRUE(g_BarcodeResults.code[0].IsEmpty());
             EXPECT_TRUE(g_BarcodeResults.type[1].IsEmpty());
             EXPECT_EQ(g_BarcodeResults.kind[1], 0);
             EXPECT_TRUE(g_BarcodeResults.rect[0].IsRectNull());
             EXPECT_EQ(g_BarcodeResults.rotation[0], BarcodeUpsideDown);
             EXPECT_EQ(g_BarcodeResults.rotation[1], BarcodeTurnedQuarter);
             expectNothingNext();
         }},
        {"a refill is walked again, its own rotation replacing the old",
         [] { store(L"0123", L"Code 2of5", 1, CRect(), BarcodeAsFound); },
         [] {
             CString code, type;
             int kind = 0;
             // The refill went into slot 0, because the reset had set the count back to 0. That
             // slot still held BarcodeUpsideDown, which the new reading overwrites with
             // BarcodeAsFound.
             ASSERT_TRUE(fnQuindle_GetNextBarcode(code, type, kind));
             EXPECT_EQ(code, L"0123");
             EXPECT_EQ(g_BarcodeResults.rotation[0], BarcodeAsFound);
             expectNothingNext();
         }},
        {"decoder preferences", [] { fnQuindle_SetBarcode1DPref(2, true, false); },
         [] {
             // The arguments are the symbology, digits only and no digits, in that order.
             EXPECT_EQ(g_Barcode1DSymbology, 2);
             EXPECT_TRUE(g_bBarcode1DDigitsOnly);
             EXPECT_FALSE(g_bBarcode1DNoDigits);
         }},
        {"both flags true sets the symbology and keeps the flags",
         [] { fnQuindle_SetBarcode1DPref(3, true, true); },
         [] {
             // Digits only and no digits contradict each other, so the pair is not taken over: the
             // flags stay at true and false from the step before, while the symbology still
             // changes from 2 to 3.
             EXPECT_EQ(g_Barcode1DSymbology, 3);
             EXPECT_TRUE(g_bBarcode1DDigitsOnly);
             EXPECT_FALSE(g_bBarcode1DNoDigits);
         }},
        {"both flags false clears them", [] { fnQuindle_SetBarcode1DPref(0, false, false); },
         [] {
             // Unlike the contradictory pair, two false flags are stored, which clears the
             // digits-only flag left on by the earlier steps.
             EXPECT_EQ(g_Barcode1DSymbology, 0);
             EXPECT_FALSE(g_bBarcode1DDigitsOnly);
         }},
        {"the other options store their argument",
         [] {
             // These setters are called together because each one writes a different setting, so
             // the checks can tell them apart.
             CheckSumForBarCode1D(BARCODE_CHECKSUM_VERIFY_OPTIONAL);
             fnQuindle_RotateBarcode(false);
             fnQuindle_UseRedOnlyForBarcode(true);
             fnQuindle_SetAutoComputeBarcodes(true);
             fnQuindle_EnableCompactPdf417(true);
             fnQuindle_BarcodeNullReplace('#');
         },
         [] {
             EXPECT_EQ(g_ChecksumStatus1D, BARCODE_CHECKSUM_VERIFY_OPTIONAL);
             EXPECT_FALSE(g_bRotateBarcode);
             EXPECT_TRUE(g_bUseRedOnly);
             EXPECT_TRUE(g_BarcodeResults.autoCompute);
             EXPECT_EQ(g_Pdf417.m_bCompactEnabled, 1);
             EXPECT_EQ(g_Pdf417.m_cNullReplace, '#');
             // The one result is the refill "0123", which counts although it has already been
             // read.
             EXPECT_EQ(fnQuindle_GetNumOfResultBarcodes(), 1) << "options change no result";
         }},
        {"the compact switch goes off again", [] { fnQuindle_EnableCompactPdf417(false); },
         [] { EXPECT_EQ(g_Pdf417.m_bCompactEnabled, 0); }},
        {"the last type is one object whose text changes", [] { g_LastBarcodeType = L"Codabar"; },
         [lastType] {
             // A host may keep the returned reference: a new type changes the text of that object
             // and does not replace it.
             EXPECT_EQ(&fnQuindle_GetLastBarcodeType(), lastType);
             EXPECT_EQ(fnQuindle_GetLastBarcodeType(), L"Codabar");
             // The reference can also be written through, and the global sees the change at once.
             fnQuindle_GetLastBarcodeType() = L"Pdf417";
             EXPECT_EQ(g_LastBarcodeType, L"Pdf417");
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The call runs before its check, and the trace names the step in any failure, since the
        // checks alone do not tell how far the sequence had come.
        s.call();
        s.check();
    }
}
