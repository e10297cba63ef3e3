// The segmentation of the template location run: the three colour planes of the card turned into text
// lines in contour buffers 0 to 2 by one of three roads (background threshold, simple edges, full edges
// with joining and contrast filters), each plane graded against the state's templates as it is done.
#include "identify/LocateRun.h"

#include "CContours.h"
#include "CStatesId.h"
#include "OCR_CdetectTags.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleContours.h"
#include "QuindleFilters.h"
#include "identify/IdentifySettings.h"
#include "identify/LocateRunGlobals.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/edges/Canny.h"
#include "state/IdentifyGlobals.h"

#include "Trace.h"

#include <cstdint>
#include <vector>

namespace quindle::identify {

namespace {

// Splits the card image into three planes, conditions them in place by the state's flags and turns
// them into lines in mainContours, with Param3 choosing the road. The contour store and the tags
// are reset first, so results of an earlier card must be read before this runs. Modes 0 and 1
// finish and grade one plane before starting the next, while mode 2 builds and joins the lines of
// all three planes before it filters and grades them. A last step searches the finished planes for
// the Spanish signature frame.
constexpr int kSpots = 4000;
constexpr int kLines = 1024;
// The printed rectangle that frames the signature of a Spanish card, its tolerance, and the made-up
// line inside it.
constexpr int kSpanishRectW = 1015;
constexpr int kSpanishRectH = 349;
constexpr int kSpanishRectTol = 20;
constexpr int kMobileDevice = 5;

void gradePlane(int p) {
    GlobalIdClass.GradeTemplatesOnPlane(p);
    ++g_lastLocateRun.planesGraded;
}

} // namespace

// The result tells whether the Spanish rectangle was found in at least one plane, not whether the
// segmentation gave lines. Plane p has corners[4 * p] to corners[4 * p + 3], so the array must
// hold all 12 points.
bool segmentPlanes(CImage& image, const STATES_LIST_ITEM& state, bool spanish, bool addSpanishLine,
                   F_POINT corners[12]) {
    mainContours.ReInitializMem(kSpots, kLines);
    g_detectTags.ClearTags();
    std::vector<uint32_t> statistics(4096, 0u); // 16,384 bytes
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    ++g_lastLocateRun.segmentations;

    Split_Image_RGB(image, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    const int width = image.GetWidth(), height = image.GetHeight();
    const RECT whole{0, 0, width - 1, height};
    const UINT16 flags = state.Flags;
    for (int p = 0; p < 3; ++p) {
        CImage& plane = g_bandImg[p];
        // These steps work in place and build on one another: smoothing comes before the
        // complement, and ridges are amplified on the plane as the earlier steps left it.
        if (flags & kStateSmoothPlanes)
            plane.Smooth();
        if (flags & kStateGaussianPlanes)
            fnQuindle_DoGaussianSmooth(plane);
        if (flags & kStateInvertPlanes)
            plane.UnaryOperation(7, whole, 0.0f); // complement, clipped to the plane
        // One flag bit per plane: the bits of planes 1 and 2 are the next two above that of plane
        // 0.
        if (flags & (kStateRidgesPlane0 << p)) {
            CImage mark(width, height, 8);
            fnQuindle_AmplifyRidges(plane, mark, whole);
        }
    }

    const int segMode = state.Param3;
    const bool grade = state.Param4 != 2;
    const float minContrast = static_cast<float>(state.Param2);
    switch (segMode) {
    case 0:
        for (int p = 0; p < 3; ++p) {
            // Estimate and threshold work on a copy, so the plane in g_bandImg keeps its grey
            // values.
            CImage copy(g_bandImg[p]);
            Estimate_Background_Img(copy, g_backgroundImg[p], 100);
            Threshold_By_Background(copy, g_backgroundImg[p], state.Param1);
            Image_Segmentation_Col(copy, p, 128);
            // This road grades without asking Param4; the value 2 suppresses grading in the two
            // edge roads only.
            gradePlane(p);
        }
        break;
    case 1:
        for (int p = 0; p < 3; ++p) {
            GetDelimiters(p).RemoveAll();
            // The table is shared by the planes, so the counts of the previous plane must be
            // cleared.
            std::fill(statistics.begin(), statistics.end(), 0u);
            g_Canny.Edges2ContoursSimp(g_bandImg[p], gradient, edges, p, statistics.data(), 5, 4);
            mainContours.PrepareForLocateChars(p, width, height, false);
            mainContours.Locate_Characters_Chains(p, 1, 1);
            mainContours.ReCalcChainsInfo(p, true);
            // Grading sees the lines before the internal chains are cancelled; mode 2 cancels
            // first and grades last.
            if (grade)
                gradePlane(p);
            mainContours.Cancel_Internal_Chains_Enhanced(p, false);
        }
        break;
    case 2:
        for (int p = 0; p < 3; ++p) {
            GetDelimiters(p).RemoveAll();
            std::fill(statistics.begin(), statistics.end(), 0u);
            g_Canny.Edges2Contours(g_bandImg[p], gradient, edges, p, statistics.data(), 5, 0, 1, 95, false,
                                   true, 4);
            mainContours.PrepareForLocateChars(p, width, height, false);
            mainContours.Locate_Characters_Chains_Optimized(p, 1, 3584, 0.66f, minContrast, 0.2f);
            mainContours.Cancel_Internal_Chains_Enhanced(p, false);
            if (g_nMachineType == kMobileDevice)
                mainContours.ConnectNonCloseContours2Chains(p, g_bandImg[p], 1);
        }
        // Joining is repeated because a joined line may reach a further neighbour. A plane gets at
        // most four passes and stops at the first that joins nothing; internal chains are
        // cancelled after each successful pass.
        for (int p = 0; p < 3; ++p)
            for (int pass = 0; pass < 4; ++pass) {
                if (!mainContours.ConnectChains_OfSameLine(p, 1, 2.5f, 0.7f))
                    break;
                mainContours.Cancel_Internal_Chains_Enhanced(p, false);
            }
        for (int p = 0; p < 3; ++p) {
            // A Param2 of zero or less takes the older filter and skips the same-place comparison
            // between lines.
            if (minContrast > 0.0f) {
                mainContours.Cancel_SmallAndLowContrast_Chains_New(p, 10, 100, 1, minContrast, nullptr);
                mainContours.Cancel_LowContrastSamePlaceChains();
            } else {
                mainContours.Cancel_SmallAndLowContrast_Chains(p, 10, 100, 2, minContrast, nullptr);
            }
            mainContours.ReCalcChainsInfo(p, true);
            mainContours.Cancel_Sloppy_Chains(p, 0.3639f);
            if (grade)
                gradePlane(p);
        }
        break;
    // Any other mode adds no lines and grades nothing, but the rectangle search below still runs.
    default:
        break;
    }

    bool found = false;
    // Being Spanish is not enough: the picture-frame mode must already have been set to 5.
    if (spanish && g_nPicFrameMode == 5) {
        for (int p = 0; p < 3; ++p) {
            int x0 = 0, y0 = 0;
            float quality = 0.0f;
            F_POINT* c = corners + 4 * p;
            if (mainContours.LocateSpanishRects(p, kSpanishRectW, kSpanishRectH, x0, y0, quality, c,
                                                kSpanishRectTol) < 0)
                continue;
            Trace("Spanish Rect #5 has been found - buf:%1d  x0:%4d, y0:%4d, P=%6.3f  [ltX:%6.1f,ltY:%6.1f - "
                  "rtX:%6.1f,rtY:%6.1f - rbX:%6.1f,rbY:%6.1f - lbX:%6.1f,lbY:%6.1f] \n",
                  p, x0, y0, quality, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
            // The first plane with a hit supplies the single made-up line; later planes still fill
            // their own corners. With x0 = 100 and y0 = 50 the line spans 108, 58 to 1110, 390,
            // just inside the 1015 x 349 frame.
            if (!found && addSpanishLine)
                GlobalIdClass.AddBoxChain(x0 + 8, y0 + 8, x0 + 1010, y0 + 340);
            found = true;
        }
    }
    return found;
}

} // namespace quindle::identify
