// Automatic orientation: the character contours of every band of an image, from the Canny driver,
// voted against the rotation bank; a weak or ambiguous vote on a card back (a horizontal magnetic
// stripe, small print) is repeated on a copy enlarged by 1.6.
#include "identify/AutoOrientation.h"

#include "QuindleOrientation.h"

#include "QuindleBanks.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleIdentify.h"

#include "state/IdentifyGlobals.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "GvkMisc.h"
#include "Trace.h"

#include "imaging/edges/Canny.h"

#include <climits>
#include <vector>

namespace {

// Below this spread of the four turn shares the vote is weak enough to try the stripe retry.
constexpr float kClearSpread = 0.145f;
// A 1000 x 600 image is voted on again at 1600 x 960.
constexpr float kBackEnlarge = 1.6f;
constexpr int kAllTurns[4] = {1, 1, 1, 1};

// The analysis derives the band count as bits / 8 and handles one or three bands, so other depths
// are refused before it.
bool orientable(const CImage& img) {
    return img.GetBitCount() == 8 || img.GetBitCount() == 24;
}

} // namespace

int AnalyseTextOrientation(CImage& img, const int allowedTurns[4], float* spread) {
    const int bands = img.GetBitCount() / 8;
    if (bands == 3)
        Split_Image_RGB(img, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    else
        g_bandImg[0] = img;
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    // Working memory handed to the edge driver and shared by all bands. Nothing reads it
    // afterwards; the vote works from the contours left in the store.
    std::vector<uint32_t> results(16384 / sizeof(uint32_t), 0);
    for (int k = 0; k < bands; ++k)
        g_Canny.Edges2Contours(g_bandImg[k], gradient, edges, k, results.data(), 5, 32, 1, 95, false, true,
                               4);
    // These sizes stay in the bank object after the return. A vote on an enlarged copy therefore
    // leaves the copy's size behind, and a later comparison must set its own.
    CompareIDs.m_imgWidth = img.GetWidth();
    CompareIDs.m_imgHeight = img.GetHeight();
    CompareIDs.m_maxPerimeter = img.GetWidth() + img.GetHeight();
    return CompareIDs.FindTextOrientation(bands, allowedTurns, 0, spread);
}

namespace {

// A card back shows a horizontal magnetic stripe: its reduced grey image, laid landscape.
bool hasMagneticStripe(CImage& img) {
    CImage work(1, 1, 8);
    SplitAndReduceMin3(img, work);
    // The reduced copy of a tiny image can shrink below two pixels a side; such an image counts as
    // having no stripe.
    if (work.GetWidth() < 2 || work.GetHeight() < 2)
        return false;
    if (img.GetHeight() > img.GetWidth())
        work.Rotate90ClockWise(1);
    return fnQuindle_IsHMagneticStrip(work, false, true) != 0;
}

// False when the scaling fails; the callers then keep the turn of the first vote.
bool enlargedCopy(const CImage& img, CImage& copy) {
    copy = img;
    return copy.Scale(gvkmisc::round(kBackEnlarge * float(img.GetWidth())),
                      gvkmisc::round(kBackEnlarge * float(img.GetHeight())));
}

// Votes, repeats a weak vote on an enlarged copy, then turns img upright in place. The returned
// turn is the one found before that, so the caller must not apply it again.
int findOrientation(CImage& img, const int* allowedTurns, float spread) {
    CompareIDs.LoadConfiguredRotationBank();
    CStopWatch watch;
    watch.Start();
    if (!orientable(img))
        return -1;
    int turn = AnalyseTextOrientation(img, allowedTurns, &spread);
    // A slot holding -1 after the vote ends the call with the bare turn: no retry and no turning
    // of img. The retry below seeds its nested call with -1 for this purpose.
    if (spread == -1.0f)
        return turn;
    if (spread < kClearSpread && hasMagneticStripe(img)) {
        CImage copy;
        // The cast is harmless to the caller's array: the callee passes it on as const int*.
        if (enlargedCopy(img, copy))
            turn = fnQuindle_FindOrientation(copy, const_cast<int*>(allowedTurns), -1.0f);
    }
    if (turn > 0)
        img.Rotate90ClockWise(4 - turn);
    Trace("\n\nAutoOrient Time:  %8.3f\n\n", watch.ElapsedMicro() / 1000.0);
    return turn;
}

// Votes on the image in each of its four quarter positions. In round k it has been turned k times
// clockwise, so a consistent vote answers k; each agreement adds one to count and sets bit k of
// mask. Four agreements give 4 + (15 << 16) = 983044. The fourth turn brings the image back to its
// starting position.
int checkOrientation(CImage& img, const CString& name, float spread, int& count, int& mask) {
    CompareIDs.LoadConfiguredRotationBank();
    fnQuindle_Init_AOIs();
    if (!orientable(img))
        return 0;
    for (int k = 0; k < 4; ++k) {
        int turn = AnalyseTextOrientation(img, kAllTurns, &spread);
        // With -1 in the slot the result is the plain turn of the first round, not the packed
        // count and mask.
        if (spread == -1.0f)
            return turn;
        if (spread < kClearSpread && hasMagneticStripe(img)) {
            CImage copy;
            if (enlargedCopy(img, copy))
                turn = fnQuindle_CheckOrientation(copy, name, -1.0f);
        }
        if (turn == k)
            ++count, mask |= 1 << k;
        img.Rotate90ClockWise(1);
    }
    return count + (mask << 16);
}

} // namespace

int fnQuindle_FindOrientation(CImage& img, int* allowedTurns, float spread) {
    // Null flags allow all four turns; -3 is the guard's fallback result.
    return QUINDLE_GUARDED_ENTRY("FindOrientation", -3, [&] {
        return findOrientation(img, allowedTurns ? allowedTurns : kAllTurns, spread);
    });
}

int fnQuindle_FindOrientation(CImage& img) {
    int turns[4] = {1, 1, 1, 1};
    return fnQuindle_FindOrientation(img, turns, 10.0f);
}

int fnQuindle_CheckOrientation(CImage& img, CString name, float spread) {
    // Held outside the guarded body so that the rounds finished before a failure still count.
    // INT_MIN marks the failure because no packed result is negative.
    int count = 0, mask = 0;
    const int r = QUINDLE_GUARDED_ENTRY("CheckOrientation", INT_MIN,
                                        [&] { return checkOrientation(img, name, spread, count, mask); });
    return r == INT_MIN ? count + (mask << 16) : r;
}

int fnQuindle_CheckOrientation(wchar_t* path) {
    return QUINDLE_GUARDED_ENTRY("CheckOrientation", 0, [&] {
        CImage img;
        // A null path or a file that does not import gives 0, the same value as an image on which
        // no round agreed.
        if (!path || !img.ImportFile(path))
            return 0;
        return fnQuindle_CheckOrientation(img, CString(), 10.0f);
    });
}
