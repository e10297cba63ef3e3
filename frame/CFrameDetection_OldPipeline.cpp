// The older card-frame pipeline: its entry (re-apply, one pass, the dilated retry on wide scans and the
// further pass on a crop too wide for an ID-1 card) and the driver of one pass, which finds the card by
// the grey-level regions and spot contours of a quarter-size image and ends in the crop positions,
// rotation and crop of the current pipeline at scale 4.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "frame/FrameDumps.h"

#include "QuindleBinarise.h"
#include "QuindleContours.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kQuarter = 4;
constexpr float kQuarterScale = 0.25f;
constexpr int kDilation = 2;
// Scans wider (or higher) than this many inches get the dilated retry.
constexpr float kRetryInches = 5.5f;
// A 300-DPI crop this high (an ID-1 card) but as wide as this or more holds more than the card.
constexpr int kCardCropShortMin = 626, kCardCropShortMax = 659, kWideCropLongMin = 1101;
// Palette of the line dumps: entries 251 to 255.
constexpr COLORREF kLinePalette[5] = {0xF00080, 0x0020F0, 0x20F020, 0xAFAF00, 0x00AFAF};
constexpr BYTE kLineColour = 254, kPointColour = 255;

// What a later pass adds to: the slot's frame, angle and time after the pass before.
struct KeptPass {
    RECT rect;
    float angle;
    float timeMs;
};

// The border lines and result of a detection set aside while a further pass runs, and put back when
// that pass fails, so that a failed refinement keeps the detection it refines.
class KeptDetection {
public:
    explicit KeptDetection(CFrameDetection& det) : m_det(det), m_slot(det.m_slot == 1 ? 1 : 0) {
        for (int i = 0; i < det.m_borderLines.count; ++i)
            m_lines.emplace_back(det.m_borderLines[i]);
        det.m_borderLines.RemoveAll();
        m_rect = det.m_rect[m_slot];
        m_angle = det.m_angle[m_slot];
        m_size[0] = det.m_detectSize[m_slot][0], m_size[1] = det.m_detectSize[m_slot][1];
        m_timeMs = det.m_timeMs;
        m_found = det.m_found;
        std::copy(det.m_chosen, det.m_chosen + 4, m_chosen);
        m_fits[0] = det.m_fitsCard, m_fits[1] = det.m_fitsLarge;
        m_fits[2] = det.m_fitsMedium, m_fits[3] = det.m_fitsMediumW;
    }
    KeptDetection(const KeptDetection&) = delete;
    KeptDetection& operator=(const KeptDetection&) = delete;
    void restore() {
        m_det.Reset(0, 0);
        for (auto& l : m_lines)
            m_det.m_borderLines.Add(l.release());
        m_lines.clear();
        m_det.m_rect[m_slot] = m_rect;
        m_det.m_angle[m_slot] = m_angle;
        m_det.m_detectSize[m_slot][0] = m_size[0], m_det.m_detectSize[m_slot][1] = m_size[1];
        m_det.m_timeMs = m_timeMs;
        m_det.m_found = m_found;
        std::copy(m_chosen, m_chosen + 4, m_det.m_chosen);
        m_det.m_fitsCard = m_fits[0], m_det.m_fitsLarge = m_fits[1];
        m_det.m_fitsMedium = m_fits[2], m_det.m_fitsMediumW = m_fits[3];
    }

private:
    CFrameDetection& m_det;
    int m_slot;
    std::vector<std::unique_ptr<CBorderLine>> m_lines;
    RECT m_rect;
    float m_angle;
    INT32 m_size[2];
    float m_timeMs;
    bool m_found;
    INT32 m_chosen[4];
    BYTE m_fits[4];
};

// The debug picture of the border lines on a cleared copy of the region image.
void dumpLines(const CFrameDetection& det, CImage& copy, FrameDumps& dumps, const wchar_t* name) {
    if (!dumps.on())
        return;
    copy.Set(0);
    for (int i = 0; i < 5; ++i)
        copy.SetPaletteColor(251 + i, kLinePalette[i]);
    det.DrawContourLines(copy, kPointColour, kLineColour);
    dumps.write(copy, name);
}

} // namespace

int CFrameDetection::DetectOld(CImage& image, bool debug, bool detect, bool altMode) {
    m_detect = detect;
    if (!detect)
        return ReapplyStoredFrame(image, false);
    const bool special = ApplyResolutionRule(image);
    int xDpi = 0, yDpi = 0;
    image.GetDPI(xDpi, yDpi);
    const float inchesAcross =
        static_cast<float>(image.GetWidth()) / static_cast<float>(xDpi < 1 ? 300 : xDpi);
    const float inchesDown =
        static_cast<float>(image.GetHeight()) / static_cast<float>(yDpi < 1 ? 300 : yDpi);

    if (!RunOldPipeline(image, debug, altMode, special, 1)) {
        if (altMode || std::max(inchesAcross, inchesDown) <= kRetryInches)
            return 0;
        if (!RunOldPipeline(image, debug, true, special, 2))
            return 0;
    }

    // A crop of an ID-1 card's height that came out far wider holds bed beside the card: one more pass on
    // the crop. Should it fail, the detection it refines stays as it was.
    image.GetDPI(xDpi, yDpi);
    const int shortSide = std::min(image.GetWidth(), image.GetHeight());
    const int longSide = std::max(image.GetWidth(), image.GetHeight());
    if (xDpi == 300 && yDpi == 300 && shortSide >= kCardCropShortMin && shortSide <= kCardCropShortMax &&
        longSide >= kWideCropLongMin) {
        KeptDetection kept(*this);
        if (!RunOldPipeline(image, debug, altMode, special, 2))
            kept.restore();
    }
    return 1;
}

bool CFrameDetection::RunOldPipeline(CImage& image, bool debug, bool dilate, bool specialSize, int pass) {
    CStopWatch watch;
    const int W = image.GetWidth(), H = image.GetHeight();
    const int slot = m_slot == 1 ? 1 : 0;
    const KeptPass before{m_rect[slot], m_angle[slot], m_timeMs};
    // A pass on the crop of an earlier detection reports in that detection's image, whose size a re-apply
    // scales from.
    const bool refines = pass > 1 && m_found;
    const INT32 earlierSize[2] = {m_detectSize[slot][0], m_detectSize[slot][1]};
    Reset(W, H);
    m_wideDarkShare = dilate && !specialSize;

    int xDpi = 0, yDpi = 0;
    image.GetDPI(xDpi, yDpi);
    // Unlike the current pipeline's, the minimum is not turned for a portrait image.
    int minW = 1050, minH = 650;
    ScaleMinimumSize(xDpi, yDpi, minW, minH);
    if (W < minW && H < minH)
        return false;
    BeginPass(debug, xDpi, yDpi, kQuarterScale);
    const int qw = W / kQuarter - 1, qh = H / kQuarter - 1;
    m_brightBox[0] = qw, m_brightBox[1] = qh, m_brightBox[2] = m_brightBox[3] = 0;
    // This pipeline finds no margins and no tight fit: the crop may grow over the whole image.
    m_marginL = m_marginT = 0;
    m_marginR = qw, m_marginB = qh;
    m_tightLandscape = m_tightPortrait = 0;

    FrameDumps dumps(debug);
    auto fail = [&] {
        Reset(W, H);
        return false;
    };
    CImage minMax;
    if (!MakeMinMaxImage(image, minMax, specialSize))
        return fail();
    dumps.write(minMax, L"MinMax");

    CImage regions;
    if (!MakeRegionImage(minMax, regions))
        return fail();
    if (dilate)
        ImageDilation(regions, kDilation);
    dumps.write(regions, L"Regions");

    mainContours.ReInitializMem(4000, 1024);
    CImage copy(regions);
    Image_Segmentation_For_Frame(copy, m_buffer, m_grayThresholds, (qh * qw) >> 4, debug);
    dumps.write(copy, L"Contours");

    SelectCandidateContours(mainContours, m_buffer, qw, qh);
    if (dumps.on()) {
        copy.Set(0);
        mainContours.Draw_Selected_Contours(m_buffer, 1, 65535, copy, 254, 255);
        dumps.write(copy, L"Candidates");
    }
    if (!FindContourLines(mainContours, qw, qh))
        return fail();
    dumpLines(*this, copy, dumps, L"ContoursLines");

    ExpandBorderLines(mainContours, qw, qh);
    SetBorderTypes(regions);
    ValidateBorderLines(minMax);
    dumpLines(*this, copy, dumps, L"ExpandLines");

    m_fitsCard = m_fitsLarge = m_fitsMedium = m_fitsMediumW = 0;
    MergeBorderLines();
    FindPlasticCardFrame();
    if (!FilterBorderLines(regions))
        return fail();
    dumpLines(*this, copy, dumps, L"FilterLines");

    if (!ComputeCropPositions(kQuarter, W, H) || !ChooseBorderLines())
        return fail();
    EndFrameSearch(image, dumps, watch.ElapsedMicro());

    RotateToFrame(image);
    CropToFrame(image, kQuarter, false);
    if (pass > 1) {
        RECT& r = m_rect[slot];
        r.left += before.rect.left;
        r.top += before.rect.top;
        r.right += before.rect.right - W;
        r.bottom += before.rect.bottom - H;
        m_angle[slot] += before.angle;
        m_timeMs += before.timeMs;
        if (refines) {
            m_detectSize[slot][0] = earlierSize[0];
            m_detectSize[slot][1] = earlierSize[1];
        }
    }
    m_found = true;
    return true;
}
