// The entry gates of card frame detection (device, depth, resolution, tuning type) and the driver of the
// current pipeline: reduced image, edges and side marks, joins, bands, margins and slope, line filters,
// one line per side with the fit of the frame, border lines, rotation and crop, each stage with its debug
// dump.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "frame/FrameDumps.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/ContourOverlay.h"

#include "QuindleBinarise.h"
#include "QuindleIdentify.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>

namespace {

// Capture devices.
constexpr int kDeviceNormal = 0;
constexpr int kDeviceSorbrel = 1;
constexpr int kDeviceTulkPass = 2;
constexpr int kDeviceTulk72 = 3;
constexpr int kDeviceTulkDouble = 4;
constexpr int kDeviceMobile = 5;
constexpr int kDeviceOtherScanner = 6;
// Not a device but a request: Detect replaces it with the number fnQuindle_GetMachineType()
// returns.
constexpr int kDeviceMachineType = -1;

// Edge-detector settings of the frame stage: spot limit and the table-line values (line parameter,
// minimum line length, angle tolerance).
constexpr int kFrameMaxSpots = 4000;
constexpr int kFrameMaxChains = 1024;
constexpr int kFrameLineParam = 25;
constexpr int kFrameMinLineLength = 10;
constexpr int kFrameLineAngle = 40;

// Has to stay the inverse of kReducedFactor (1 / 8 = 0.125): BeginPass is given the scale, while
// the crop position and crop steps are given the factor.
constexpr float kReducedScale = 0.125f;
constexpr int kReducedFactor = 8;

// Palette entries of the side lines in the lines dump: left, top, right, bottom.
int sideColour(int mark) {
    switch (mark) {
    case kMarkLeft:
        return 252;
    case kMarkTop:
        return 253;
    case kMarkRight:
        return 254;
    case kMarkBottom:
        return 255;
    default:
        // A negative colour tells the dump loop to leave the line undrawn.
        return -1;
    }
}

// The edge-following switch of the library's detector stays on only while a detection runs.
class TableLinesScope {
public:
    // Writes the settings into the shared g_Canny. The destructor turns only m_bTableLines off
    // again, so the spot limit and the three line values keep these settings afterwards.
    TableLinesScope() {
        g_Canny.m_nMaxSpots = kFrameMaxSpots;
        g_Canny.m_bTableLines = true;
        g_Canny.m_nTableLineParam = kFrameLineParam;
        g_Canny.m_nMinLineLength = kFrameMinLineLength;
        g_Canny.m_nLineAngle = kFrameLineAngle;
    }
    ~TableLinesScope() { g_Canny.m_bTableLines = false; }
    // A copy would clear the shared switch when it died, while the first object was still in use.
    TableLinesScope(const TableLinesScope&) = delete;
    TableLinesScope& operator=(const TableLinesScope&) = delete;
};

const char* sideName(int mark) {
    switch (mark) {
    case kMarkLeft:
        return "LEFT Frame  ";
    case kMarkTop:
        return "TOP Frame   ";
    case kMarkRight:
        return "RIGHT Frame ";
    case kMarkBottom:
        return "BOT Frame   ";
    default:
        return nullptr;
    }
}

} // namespace

// Returns 1 only when the pipeline ran and cut at least three sides. The image is changed in
// place.
int CFrameDetection::Detect(CImage& image, bool debug, bool detect, bool altMode, int device, int slot) {
    if (device == kDeviceMobile)
        return 0;
    const bool trim = device == kDeviceTulk72 && !altMode;
    if (image.GetBitCount() != 24 && image.GetBitCount() != 8)
        return 0;
    m_detect = detect;
    m_slot = slot;
    if (altMode && device == kDeviceSorbrel)
        device = kDeviceTulkPass;
    // The stored frame needs no search, so the resolution rule, the type choice and the pipeline
    // below are all bypassed.
    if (!detect)
        return ReapplyStoredFrame(image, trim);

    const bool special = ApplyResolutionRule(image);

    if (device == kDeviceMachineType)
        device = fnQuindle_GetMachineType();
    // The type picks the tuning and can differ from the device: devices 2, 4 and 6 are tuned as
    // type 0, while 0, 1 and 3 keep their own number.
    int type = device;
    if (device == kDeviceTulkPass) {
        type = 0;
        altMode = true;
    }
    m_doubleScanner = device == kDeviceTulkDouble ? 1 : 0;
    if (device == kDeviceTulkDouble || device == kDeviceOtherScanner)
        type = 0;
    m_type = type;
    // The device is kept beside the type because later stages test it too: device 4 runs as type
    // 0, yet MakeReducedImage still starts a 24-bit scan of it from the red channel.
    m_device = device;
    m_trimCrop = trim;

    int result = 0;
    if (type >= 0 && type <= 3) {
        // Set before the pipeline runs, since MakeReducedImage raises the threshold to 45 when it
        // meets a red card.
        g_nFrameEdgeThreshold = type == 0 ? 35 : 25;
        result = RunPipeline(image, debug, altMode, special, 1) ? 1 : 0;
    }
    // Runs whatever the result, so after a completed pipeline it works on the rotated and cropped
    // image.
    if (device == kDeviceTulkPass || device == kDeviceTulkDouble)
        AdjustNonHomogenousImage(image);
    return result;
}

bool CFrameDetection::RunPipeline(CImage& image, bool debug, bool altMode, bool specialSize, int /*pass*/) {
    CStopWatch watch;
    watch.Start();
    const int w = image.GetWidth(), h = image.GetHeight();
    Reset(w, h);
    m_wideDarkShare = altMode && !specialSize;

    int xDpi = 0, yDpi = 0;
    image.GetDPI(xDpi, yDpi);
    int longMin = m_trimCrop ? 900 : 1050, shortMin = m_trimCrop ? 550 : 650;
    ScaleMinimumSize(xDpi, yDpi, longMin, shortMin);
    // Both sides must be too short for a rejection. With unscaled limits of 1050 and 650, a 1000 x
    // 600 image is refused but a 1000 x 700 one goes on.
    if (std::max(w, h) < longMin && std::min(w, h) < shortMin)
        return false;
    BeginPass(debug, xDpi, yDpi, kReducedScale);

    FrameDumps dumps(debug);
    CImage reduced;
    bool red = false;
    if (!MakeReducedImage(image, reduced, altMode, red))
        return false;
    dumps.write(reduced, L"SmlImgOrg");
    m_reducedW = reduced.GetWidth();
    m_reducedH = reduced.GetHeight();

    // Lives to the end of the function, so each return below switches the detector back.
    const TableLinesScope tableLines;
    mainContours.ReInitializMem(kFrameMaxSpots, kFrameMaxChains);
    mainContours.delimiters[kFrameBuffer].RemoveAll();

    FindReducedEdges(reduced, w, h);
    dumps.write(reduced, L"SmlImg");

    MarkLineSides(mainContours, reduced);
    if (dumps.on()) {
        // The overlay is drawn on a copy, because the reduced image is still read by the margin
        // and fit stages.
        CImage spots(reduced);
        Draw_Contours_Overlay(spots, kFrameBuffer);
        dumps.write(spots, L"Spots");
    }
    m_topLimit = 0.0f;
    JoinCollinearLines(mainContours);
    if (dumps.on()) {
        CImage lines(reduced);
        Draw_Contours_Overlay(lines, kFrameBuffer);
        const CVector<TABLE_LINE>& recs = mainContours.tableLines[kFrameBuffer];
        for (int i = 0; i < recs.count; ++i)
            if (sideColour(recs[i].Orient) >= 0)
                lines.Line(recs[i].X1, recs[i].Y1, recs[i].X2, recs[i].Y2, sideColour(recs[i].Orient));
        dumps.write(lines, L"Lines");
    }

    // The margins start as the whole reduced image, with right and bottom one past the last pixel.
    m_marginL = m_marginT = 0;
    m_marginR = m_reducedW;
    m_marginB = m_reducedH;
    if (m_type == 2)
        RemoveBands(mainContours);
    // Tests the device, not the type: device 2 has type 0 but takes the half-resolution search.
    if (m_device == kDeviceNormal)
        FindMarginsFullRes(mainContours, reduced);
    else
        FindMarginsHalfRes(mainContours, reduced, red, altMode);

    if (m_type != 1)
        FilterBySpots(mainContours, altMode);
    FilterWeakLines(mainContours, altMode);
    FilterFarSide(mainContours, w, h);
    ClipLinesToMargins(mainContours);

    // Lends the full-size image to the fit stage; the pointer is cleared straight after, so it
    // cannot outlive the caller's image.
    m_passImage = &image;
    ChooseAndFit(mainContours, reduced, altMode, w, h);
    m_passImage = nullptr;
    // The border lines are chosen only once the crop positions exist. If either step fails, Reset
    // discards the partial results and the image is left unrotated and uncropped.
    if (!ComputeCropPositions(kReducedFactor, w, h) || !ChooseBorderLines()) {
        Reset(w, h);
        return false;
    }
    EndFrameSearch(image, dumps, watch.ElapsedMicro());
    if (debug)
        TraceLineRecords(mainContours);

    RotateToFrame(image);
    const int sidesCut = CropToFrame(image, kReducedFactor, m_trimCrop != 0);
    Trace("FrameDetection Time (Plus Rot&Crop) %8.3f\n", static_cast<double>(watch.ElapsedMicro()) / 1000.0);
    // Set even when fewer than three sides were cut: with two, the frame counts as found but the
    // function returns false.
    m_found = true;
    return sidesCut >= 3;
}

void CFrameDetection::TraceLineRecords(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i) {
        const TABLE_LINE& l = lines[i];
        if (l.Orient == kMarkDropped)
            continue;
        Trace("ln:%3d - [%4d,%4d - %4d,%4d] len=%4d  - GradV=%6.2f A=%8.4f,B=%8.4f  -  ", i, l.X1, l.Y1, l.X2,
              l.Y2, l.Points, l.AvGrad, l.Slope, l.Intercept);
        const char* name = sideName(l.Orient);
        // An asterisk marks the record that m_best holds for its side. The name is tested first,
        // so sideOfMark sees only the four side marks.
        if (name)
            Trace("%s%s", name, m_best[sideOfMark(l.Orient)] == i ? " * " : "");
        else
            Trace("NO Frame !!");
        Trace("\n");
    }
}
