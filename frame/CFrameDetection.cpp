// The card frame detector object: construction, the reset of a result slot and the border-line list.
#include "frame/CFrameDetection.h"

#include "InitOrder.h"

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
