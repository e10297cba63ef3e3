// The entry gates of card frame detection (device, depth, resolution, tuning type) and the driver of the
// current pipeline: reduced image, edges and side marks, joins, bands, margins and slope, line filters,
// one line per side with the fit of the frame, border lines, rotation and crop, each stage with its debug
// dump.
#include "frame/CFrameDetection.h"

#include "contours/CContours.h"
#include "identify/IdentifySettings.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/ContourOverlay.h"

#include "QuindleBinarise.h"
#include "QuindleIdentify.h"

#include "CStopWatch.h"
#include "CString.h"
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
constexpr int kDeviceMachineType = -1;

// Resolutions from this value up (on both axes) are taken for a wrong header and replaced by 300 DPI.
constexpr int kImplausibleDpi = 1301;

// Edge-detector settings of the frame stage: spot limit and the table-line values (line parameter,
// minimum line length, angle tolerance).
constexpr int kFrameMaxSpots = 4000;
constexpr int kFrameMaxChains = 1024;
constexpr int kFrameLineParam = 25;
constexpr int kFrameMinLineLength = 10;
constexpr int kFrameLineAngle = 40;

// ID-1 card and the two larger formats, in inches.
constexpr float kCardWIn = 3.385f, kCardHIn = 2.125f;
constexpr float kLargeWIn = 4.833f, kLargeHIn = 3.0f;
constexpr float kMediumWIn = 3.95f, kMediumHIn = 2.733f;
constexpr float kReducedScale = 0.125f;
constexpr int kReducedFactor = 8;
// Colour of the chosen border lines in the frame dump (an 8-bit image takes its low byte less the side).
constexpr DWORD kFrameColour = 0xAFAF00;

// Debug images of one detection, numbered from 1 in the order written, in the results folder.
class FrameDumps {
public:
    explicit FrameDumps(bool on) : m_on(on) {}
    bool on() const { return m_on; }
    void write(const CImage& img, const wchar_t* name) {
        if (!m_on)
            return;
        CString path;
        path.Format(L"%s\\%d_%s.bmp", g_resultsFolder.GetString(), m_next, name);
        if (img.ExportFile(path))
            ++m_next;
    }

private:
    bool m_on;
    int m_next = 1;
};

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
        return -1;
    }
}

// The edge-following switch of the library's detector stays on only while a detection runs.
class TableLinesScope {
public:
    TableLinesScope() {
        g_Canny.m_nMaxSpots = kFrameMaxSpots;
        g_Canny.m_bTableLines = true;
        g_Canny.m_nTableLineParam = kFrameLineParam;
        g_Canny.m_nMinLineLength = kFrameMinLineLength;
        g_Canny.m_nLineAngle = kFrameLineAngle;
    }
    ~TableLinesScope() { g_Canny.m_bTableLines = false; }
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
    if (!detect)
        return ReapplyStoredFrame(image, trim);

    const bool special = IsSpecialSize(image);
    if (!special) {
        int xDpi = 0, yDpi = 0;
        image.GetDPI(xDpi, yDpi);
        if ((xDpi >= kImplausibleDpi && yDpi >= kImplausibleDpi) || (xDpi == 0 && yDpi == 0))
            image.SetDPI(300, 300);
    }

    if (device == kDeviceMachineType)
        device = fnQuindle_GetMachineType();
    int type = device;
    if (device == kDeviceTulkPass) {
        type = 0;
        altMode = true;
    }
    m_doubleScanner = device == kDeviceTulkDouble ? 1 : 0;
    if (device == kDeviceTulkDouble || device == kDeviceOtherScanner)
        type = 0;
    m_type = type;
    m_device = device;
    m_trimCrop = trim;

    int result = 0;
    if (type >= 0 && type <= 3) {
        g_nFrameEdgeThreshold = type == 0 ? 35 : 25;
        result = RunPipeline(image, debug, altMode, special, 1) ? 1 : 0;
    }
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
    if (xDpi != 0 && yDpi != 0 && xDpi != 300 && yDpi != 300) {
        longMin = xDpi * 1050 / 300;
        shortMin = yDpi * 650 / 300;
    }
    if (std::max(w, h) < longMin && std::min(w, h) < shortMin)
        return false;

    const float fx = static_cast<float>(xDpi), fy = static_cast<float>(yDpi);
    m_cardW = fx * kCardWIn, m_cardH = fy * kCardHIn;
    m_largeW = fx * kLargeWIn, m_largeH = fy * kLargeHIn;
    m_mediumW = fx * kMediumWIn, m_mediumH = fy * kMediumHIn;
    m_debug = debug;
    if (debug)
        Trace("\nFrame detection\n");
    for (INT32& c : m_chosen)
        c = 0;

    FrameDumps dumps(debug);
    CImage reduced;
    bool red = false;
    if (!MakeReducedImage(image, reduced, altMode, red))
        return false;
    dumps.write(reduced, L"SmlImgOrg");
    m_reducedW = reduced.GetWidth();
    m_reducedH = reduced.GetHeight();
    m_cardWr = m_cardW * kReducedScale, m_cardHr = m_cardH * kReducedScale;
    m_largeWr = m_largeW * kReducedScale, m_largeHr = m_largeH * kReducedScale;
    m_mediumWr = m_mediumW * kReducedScale, m_mediumHr = m_mediumH * kReducedScale;

    const TableLinesScope tableLines;
    mainContours.ReInitializMem(kFrameMaxSpots, kFrameMaxChains);
    mainContours.delimiters[kFrameBuffer].RemoveAll();

    FindReducedEdges(reduced, w, h);
    dumps.write(reduced, L"SmlImg");

    MarkLineSides(mainContours, reduced);
    if (dumps.on()) {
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

    m_marginL = m_marginT = 0;
    m_marginR = m_reducedW;
    m_marginB = m_reducedH;
    if (m_type == 2)
        RemoveBands(mainContours);
    if (m_device == kDeviceNormal)
        FindMarginsFullRes(mainContours, reduced);
    else
        FindMarginsHalfRes(mainContours, reduced, red, altMode);

    if (m_type != 1)
        FilterBySpots(mainContours, altMode);
    FilterWeakLines(mainContours, altMode);
    FilterFarSide(mainContours, w, h);
    ClipLinesToMargins(mainContours);

    ChooseAndFit(mainContours, reduced, altMode, w, h);
    if (!ComputeCropPositions(kReducedFactor, w, h) || !ChooseBorderLines()) {
        Reset(w, h);
        return false;
    }
    if (dumps.on()) {
        for (int side = 0; side < 4; ++side)
            if (m_chosen[side] >= 0)
                DrawBorderLine(*m_borderLines[m_chosen[side]], image, kFrameColour);
        dumps.write(image, L"Frame");
    }
    m_timeMs = static_cast<float>(watch.ElapsedMicro()) / 1000.0f;
    Trace("FrameDetection Time %8.3f\n", static_cast<double>(m_timeMs));
    if (debug)
        TraceLineRecords(mainContours);

    RotateToFrame(image);
    const int sidesCut = CropToFrame(image, kReducedFactor, m_trimCrop != 0);
    Trace("FrameDetection Time (Plus Rot&Crop) %8.3f\n", static_cast<double>(watch.ElapsedMicro()) / 1000.0);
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
        if (name)
            Trace("%s%s", name, m_best[sideOfMark(l.Orient)] == i ? " * " : "");
        else
            Trace("NO Frame !!");
        Trace("\n");
    }
}
