// Exported entry points of card frame detection over the library's detector object.
#include "QuindleFrame.h"

#include "frame/CFrameDetection.h"

#include "EntryGuard.h"

namespace {
constexpr int kCheckCardKind = 43;
constexpr int kCheckCardDevice = 3;
} // namespace

int fnQuindle_FrameDetection_Old(CImage& image, bool debug, bool detect, bool altMode) {
    // This check runs before the guarded call, so the string literal leaves the function directly
    // as a const char* exception and the detector is not touched.
    if (image.GetBitCount() != 24 && image.GetBitCount() != 8)
        throw "Must be 24-bit or 8-bit per pixel image";
    return QUINDLE_GUARDED_ENTRY("FrameDetection_Old", 0,
                                 [&] { return g_FrameDetection.DetectOld(image, debug, detect, altMode); });
}

int fnQuindle_FrameDetection(CImage& image, bool debug, bool detect, bool altMode, int device, int slot) {
    return QUINDLE_GUARDED_ENTRY("FrameDetection", 0, [&] {
        return g_FrameDetection.Detect(image, debug, detect, altMode, device, slot);
    });
}

bool fnQuindle_CheckCard(CImage& image, int kind) {
    return QUINDLE_GUARDED_ENTRY("CheckCard", false, [&] {
        // Any other kind, such as 42, returns false before the shared detector is used, so its
        // stored results stay as they were.
        if (kind != kCheckCardKind)
            return false;
        return g_FrameDetection.Detect(image, false, true, false, kCheckCardDevice, 0) != 0;
    });
}

int fnQuindle_GetFrameDetectionResults(CRect& frame, float& angle, float& milliseconds) {
    // Cleared ahead of the guarded block, so the caller reads zeros rather than its old values
    // when 0 is returned for no find.
    frame = CRect(0, 0, 0, 0);
    angle = 0.0f;
    milliseconds = 0.0f;
    return QUINDLE_GUARDED_ENTRY("GetFrameDetectionResults", 0, [&] {
        // Without a find the time is withheld too: milliseconds stays 0.
        if (!g_FrameDetection.m_found)
            return 0;
        // Only entry 0 of the rectangles and angles is handed out.
        frame = CRect(g_FrameDetection.m_rect[0]);
        angle = g_FrameDetection.m_angle[0];
        milliseconds = g_FrameDetection.m_timeMs;
        return 1;
    });
}

void fnQuindle_FrameDetection_Clean(int width, int height) {
    QUINDLE_GUARDED_ENTRY_VOID("FrameDetection_Clean", [&] { g_FrameDetection.Reset(width, height); });
}
