// The card frame detector object: construction, the reset of a result slot and the border-line list.
#include "frame/CFrameDetection.h"

#include "InitOrder.h"
#include "Trace.h"

namespace {

// Resolutions from this value up (on both axes) are taken for a wrong header and replaced by 300 DPI.
constexpr int kImplausibleDpi = 1301;

// ID-1 card and the two larger formats, in inches.
constexpr float kCardWIn = 3.385f, kCardHIn = 2.125f;
constexpr float kLargeWIn = 4.833f, kLargeHIn = 3.0f;
constexpr float kMediumWIn = 3.95f, kMediumHIn = 2.733f;

} // namespace

CFrameDetection g_FrameDetection QUINDLE_INIT_ORDER(QUINDLE_ORDER_FRAME);

int g_nFrameEdgeThreshold = 35;

CFrameDetection::CFrameDetection() = default;

CFrameDetection::~CFrameDetection() {
    Reset(0, 0);
    m_borderLines.RemoveAll();
}

void CFrameDetection::destroyBorderLines() {
    for (int i = 0; i < m_borderLines.count; ++i)
        delete m_borderLines[i];
    m_borderLines.RemoveAll();
}

void CFrameDetection::Reset(int width, int height) {
    destroyBorderLines();
    m_found = false;
    m_timeMs = 0.0f;
    const int slot = m_slot == 1 ? 1 : 0;
    m_rect[slot] = RECT{0, 0, width, height};
    m_angle[slot] = 0.0f;
}

bool CFrameDetection::IsSpecialSize(const CImage& image) {
    int xDpi = 0, yDpi = 0;
    image.GetDPI(xDpi, yDpi);
    const int w = image.GetWidth(), h = image.GetHeight();
    return xDpi == 300 && yDpi == 300 && w >= 1701 && w <= 1799 && h >= 1201 && h <= 1299;
}

bool CFrameDetection::ApplyResolutionRule(CImage& image) {
    const bool special = IsSpecialSize(image);
    if (!special) {
        int xDpi = 0, yDpi = 0;
        image.GetDPI(xDpi, yDpi);
        if ((xDpi >= kImplausibleDpi && yDpi >= kImplausibleDpi) || (xDpi == 0 && yDpi == 0))
            image.SetDPI(300, 300);
    }
    return special;
}

void CFrameDetection::SetCardSizes(int xDpi, int yDpi, float reducedScale) {
    const float fx = static_cast<float>(xDpi), fy = static_cast<float>(yDpi);
    m_cardW = fx * kCardWIn, m_cardH = fy * kCardHIn;
    m_largeW = fx * kLargeWIn, m_largeH = fy * kLargeHIn;
    m_mediumW = fx * kMediumWIn, m_mediumH = fy * kMediumHIn;
    m_cardWr = m_cardW * reducedScale, m_cardHr = m_cardH * reducedScale;
    m_largeWr = m_largeW * reducedScale, m_largeHr = m_largeH * reducedScale;
    m_mediumWr = m_mediumW * reducedScale, m_mediumHr = m_mediumH * reducedScale;
}

void CFrameDetection::ScaleMinimumSize(int xDpi, int yDpi, int& across, int& down) {
    if (xDpi != 0 && yDpi != 0 && xDpi != 300 && yDpi != 300) {
        across = xDpi * 1050 / 300;
        down = yDpi * 650 / 300;
    }
}

void CFrameDetection::BeginPass(bool debug, int xDpi, int yDpi, float reducedScale) {
    SetCardSizes(xDpi, yDpi, reducedScale);
    m_debug = debug;
    if (debug)
        Trace("\nFrame detection\n");
    for (INT32& c : m_chosen)
        c = 0;
}
