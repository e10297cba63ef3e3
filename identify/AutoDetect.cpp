// Document auto-detection: the image straightened (tilt and quarter turns), the character contours of
// every colour plane extracted, every enabled ID of the group's signature bank compared with them, a
// second pass on dynamically thresholded planes when nothing was found, and the best ID's state number,
// rectangle and rotation handed back.
#include "identify/AutoDetect.h"

#include "QuindleBanks.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "QuindleImaging.h"
#include "QuindleOrientation.h"

#include "identify/IdentifySettings.h"
#include "identify/LocateRun.h"
#include "identify/RegionTemplates.h"
#include "identify/SignatureContours.h"
#include "state/IdentifyGlobals.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include "CContours.h"
#include "contours/ContourStoreCopy.h"

#include <cmath>

namespace {

// Group 15 has a buffer of its own: its contours are extracted into buffer 3 and compared from
// there, and the contour store is not re-initialised before its extraction.
constexpr int kIdMarksGroup = 15;
constexpr int kMarksBuffer = 3;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Below this spread the orientation vote is retried on an enlarged copy of a card back with a stripe.
constexpr float kWeakSpread = 0.145f;
constexpr float kStripeScale = 1.6f;

// Returns how many entries of planes were filled. For an image that is not 24-bit only planes[0]
// is set, so callers must loop to the returned count and not to 3.
int splitPlanes(CImage& image, CImage planes[3]) {
    if (image.GetBitCount() == 24) {
        Split_Image_RGB(image, planes[0], planes[1], planes[2]);
        return 3;
    }
    planes[0] = image;
    return 1;
}

void frameFound(CImage& image, const int rect[4], int plane) {
    // The shift gives each plane its own frame colour: 0xff0000 for plane 0, 0x00ff00 for plane 1,
    // 0x0000ff for plane 2.
    image.FrameRectangle(rect[0], rect[1], rect[2], rect[3], int(0xff0000u >> (8 * plane)));
}

// The orientation vote's second try on a card back: an enlarged copy when the grey image shows a
// horizontal magnetic stripe, the contour store kept around it. -1 when there is no stripe.
int stripeOrientation(CImage& image, const int allowed[4]) {
    CImage grey;
    SplitAndReduceMin3(image, grey);
    if (grey.GetHeight() > grey.GetWidth())
        grey.Rotate90ClockWise(1);
    if (!fnQuindle_IsHMagneticStrip(grey, false, true))
        return -1;
    CImage scaled(image);
    scaled.Scale(int(std::lround(image.GetWidth() * kStripeScale)),
                 int(std::lround(image.GetHeight() * kStripeScale)));
    // The nested orientation call extracts the contours of the enlarged copy into the same store.
    // Without the save and restore, the comparison that follows would grade the bank against the
    // copy's contours and not the image's.
    ContourStoreCopy saved;
    saved.Save(mainContours);
    // The entry point takes a pointer to non-const flags, hence the local copy of the caller's
    // array.
    int turns[4] = {allowed[0], allowed[1], allowed[2], allowed[3]};
    const int turn = fnQuindle_FindOrientation(scaled, turns, -1.0f);
    saved.Restore(mainContours);
    return turn;
}

} // namespace

// A non-zero rotation on entry asks for the orientation vote; on return it holds the quarter turns
// found. The image is changed in place: it may be converted to 24 bits, straightened, turned and
// framed. The result is the state number, the non-zero code of a bank load that did not succeed,
// or a negative value for an unsupported depth or no match.
int AutoDetectIDCore(CImage& image, int group, int& rotation, int draw, int tilt, CString& name, int& aux,
                     float spreadSeed) {
    CCompareIDs& bank = CompareIDs;
    g_fIdFineAngle = 0.0f;
    name.Empty();
    const int loaded = bank.LoadIDsBank(group);
    if (loaded != 0)
        return loaded;
    if (rotation != 0)
        bank.LoadConfiguredRotationBank();
    CStopWatch watch;
    const int bits = image.GetBitCount();
    if (bits != 24 && bits != 8)
        return -1;
    const bool marks = group == kIdMarksGroup;
    // Kept so that a second round starts from the caller's pixels and the tilt correction is not
    // applied on top of an earlier one.
    const CImage original(image);
    const auto prepare = [](CImage& img) {
        // An 8-bit image whose palette is not grey becomes 24-bit here, so splitPlanes then yields
        // three planes for it rather than one plane of palette indices.
        if (img.GetBitCount() == 8 && !img.IsItGrayScaleImg())
            img.DitherTo24Bit();
    };
    prepare(image);
    bool orient = rotation != 0;
    CImage planes[3];
    int nPlanes = 1;
    double cannyMs = 0.0;
    // Runs at most twice. The first round votes on the orientation; if the image has to be turned,
    // it is rebuilt upright, orient is cleared and the second round extracts the contours again,
    // then leaves before the vote.
    for (;;) {
        if (DeviceTiltFlag(tilt)) {
            float tiltDeg = Find_Image_Tilt(image, 3);
            const float t = std::tan(tiltDeg * kDegToRad);
            // A tilt that tiltRotates turns down leaves the pixels alone and is reset to 0, so
            // g_fIdFineAngle records just the angle really applied.
            if (quindle::identify::tiltRotates(image.GetWidth(), t))
                quindle::identify::rotateImageBy(image, tiltDeg);
            else
                tiltDeg = 0.0f;
            Trace("\nImage Tilt = %f\n", double(tiltDeg));
            g_fIdFineAngle = std::tan(tiltDeg * kDegToRad);
        }
        nPlanes = splitPlanes(image, planes);
        if (!marks)
            mainContours.ReInitializMem(quindle::banks::kStoreSpots, quindle::banks::kStoreChains);
        CStopWatch canny;
        for (int p = 0; p < nPlanes; ++p) {
            if (!marks)
                GetDelimiters(p).RemoveAll();
            quindle::banks::ExtractSignatureContours(planes[p], marks ? kMarksBuffer : p);
        }
        cannyMs = canny.ElapsedMicro() / 1000.0;
        if (!orient)
            break;
        bank.m_maxPerimeter = image.GetWidth() + image.GetHeight();
        bank.m_imgWidth = image.GetWidth();
        bank.m_imgHeight = image.GetHeight();
        const int allowed[4] = {1, 1, 1, 1};
        // The vote receives the slot preloaded. With the seed 10 a slot left unwritten stays above
        // 0.145 and the stripe retry is skipped.
        float spread = spreadSeed;
        int turn = bank.FindTextOrientation(nPlanes, allowed, 0, &spread);
        if (spread < kWeakSpread) {
            const int striped = stripeOrientation(image, allowed);
            if (striped >= 0)
                turn = striped;
        }
        rotation = turn;
        // At 0 the image is upright already, and outside 1 to 3 there is no turn to apply; either
        // way the contours just extracted stay valid for the comparison.
        if (turn <= 0 || turn > 3)
            break;
        image = original;
        prepare(image);
        // The turn is undone by completing the circle: a turn of 1 needs three clockwise quarter
        // turns, a turn of 3 needs one.
        image.Rotate90ClockWise(4 - turn);
        orient = false;
    }

    // Set again because the vote may have left the size of the enlarged copy or of the unturned
    // image here, and CompareBuffer uses these values for its placement limits and its corner
    // grid.
    bank.m_imgWidth = image.GetWidth();
    bank.m_imgHeight = image.GetHeight();
    const int first = marks ? kMarksBuffer : 0, last = marks ? kMarksBuffer : nPlanes - 1;
    int rect[4] = {};
    int idRotation = 0, last10 = 0;
    for (int b = 0; b < nPlanes; ++b) {
        last10 = bank.CompareDriver(marks ? kMarksBuffer : b, draw, rect, &idRotation, 2, 0);
        if (draw && last10 >= 0)
            frameFound(image, rect, b);
    }
    int chosenRotation = 0, bypass = 0, buffer = 0;
    aux = 0;
    int state = bank.GetBestMatch(first, last, name, &chosenRotation, &bypass, &buffer, &aux);

    // CompareDriver answers -10 when nothing matched and every enabled ID has pass 0. The second
    // search grades IDs of pass 1, so it would have nothing to compare.
    if (state < 0 && last10 != -10) {
        CStopWatch dynamic;
        nPlanes = splitPlanes(image, planes);
        for (int b = 0; b < nPlanes; ++b) {
            // The thresholding changes the plane copies, not the image, and the contours extracted
            // from them replace those of the first search.
            fnPrint_PreProc_IntCutImage(planes[b], 40, 40, -6, true, true, true, true);
            GetDelimiters(b).RemoveAll();
            quindle::banks::ExtractSignatureContours(planes[b], marks ? kMarksBuffer : b);
            const int r = bank.CompareDriver(marks ? kMarksBuffer : b, draw, rect, &idRotation, 2, 1);
            if (draw && r >= 0)
                frameFound(image, rect, b);
        }
        // GetBestMatch leaves its number outputs alone when it finds nothing, so the zeros set
        // before the first call still hold after two misses.
        state = bank.GetBestMatch(first, last, name, &chosenRotation, &bypass, &buffer, &aux);
        const double ms = dynamic.ElapsedMicro() / 1000.0;
        if (ms > 1.0) {
            Trace("Auto Det. Dynamic time   = %8.3f\t", ms);
            Trace(state < 0 ? "N\n" : "D\n");
        }
    }

    // The ID's own rotation is added to the turn already found: 3 and 2 give 5, hence 1. The extra
    // + 4 keeps the result in 0 to 3 when the sum is negative, since % keeps the sign in C++.
    if (state >= 0 && chosenRotation != 0) {
        Trace("AutoDetect Rotation: %d\n", chosenRotation * 90);
        image.Rotate90ClockWise(4 - chosenRotation);
        rotation = ((rotation + chosenRotation) % 4 + 4) % 4;
    }
    if (state >= 0 && bypass == 1)
        ClearStateFlagBit8(group, state);
    // Appended on a miss too: GetBestMatch has emptied the name by then, so the caller gets the
    // time alone and must test the returned state, not the name.
    name.AppendFormat(L"Time = %8.1f", watch.ElapsedMicro() / 1000.0);
    Trace(L"%s\n", name.GetString());
    Trace("Auto Det. Canny time   = %8.3f\n", cannyMs);
    return state;
}

int fnQuindle_AutoDetectIDState(CImage& image, int group, int& rotation, int draw, int tilt, CString& name,
                                int& aux) {
    return QUINDLE_GUARDED_ENTRY("AutoDetectIDState", -1, [&] {
        return AutoDetectIDCore(image, group, rotation, draw, tilt, name, aux, 10.0f);
    });
}

// Hands out the bank object's own table, not a copy: the next comparison on the same buffer
// overwrites it. The IDs become state numbers in place, so GetBestMatch, which reads them as
// indices, has to run before this call.
int fnQuindle_GetBestMatchIDonBuf(int buf, BEST_MATCH_INFO** out) {
    if (out)
        *out = nullptr;
    CCompareIDs& bank = CompareIDs;
    if (!out || buf < 0 || buf >= 4 || bank.m_loadedGroup < 0)
        return -1;
    BEST_MATCH_INFO* entries = bank.m_bestMatch[buf];
    *out = entries;
    int n = 0;
    for (; n < kBestMatches && entries[n].id >= 0; ++n) {
        // unused[0] marks an entry already listed, so that a second call does not read a state number as
        // an ID index.
        if (!entries[n].unused[0]) {
            entries[n].id = bank.StateOfId(entries[n].id);
            entries[n].unused[0] = 1;
        }
    }
    return n;
}

// id is an index into the loaded bank, not a state number; 65535 answers an index out of range.
unsigned short fnQuindle_GetLastColorIRBypass(int id) {
    const CCompareIDs& bank = CompareIDs;
    if (id < 0 || id >= bank.m_nIds)
        return 65535;
    return bank.m_ids[id].bypass;
}
