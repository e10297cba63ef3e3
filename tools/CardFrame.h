// The card frame step of the command-line hosts, through the library's exported frame detection: a card
// lying on a scanner bed is found, the image turned upright by the card's angle and cropped to its
// frame in place, and the frame, angle and time are described in one line or as a JSON object.
#pragma once

#include "QuindleFrame.h"

#include "CImage.h"
#include "CRect.h"

#include <cstdio>
#include <string>

namespace quindle_tools {

struct CardFrame {
    bool found = false;     // a detection finished: the image was turned and cropped
    bool cardSized = false; // the detection's result: the crop has the height of an ID-1 card at 300 DPI
    CRect frame;            // in pixels of the image as it was before the turn
    // How the card lay turned on the bed, positive counter-clockwise on the page as CImage::Rotate turns:
    // the detection straightens the image by turning it the other way.
    float angleDeg = 0.0f;
    float milliseconds = 0.0f;
};

// Detects the card's frame on image (an 8- or 24-bit scan) as the normal scanner and crops the image to
// it. When no frame is found the image is left as it was.
inline CardFrame cropToCardFrame(CImage& image) {
    CardFrame f;
    f.cardSized = fnQuindle_FrameDetection(image, false, true, false, 0, 0) != 0;
    float straighteningDeg = 0.0f;
    f.found = fnQuindle_GetFrameDetectionResults(f.frame, straighteningDeg, f.milliseconds) != 0;
    f.angleDeg = straighteningDeg == 0.0f ? 0.0f : -straighteningDeg;
    return f;
}

inline std::string describeCardFrame(const CardFrame& f) {
    char text[200];
    if (!f.found) {
        std::snprintf(text, sizeof text, "card frame: none found, the image is used as it is");
    } else {
        std::snprintf(
            text, sizeof text,
            "card frame: left %d  top %d  right %d  bottom %d  angle %+.2f (positive = counter-clockwise)  "
            "time %.2f ms%s",
            static_cast<int>(f.frame.left), static_cast<int>(f.frame.top), static_cast<int>(f.frame.right),
            static_cast<int>(f.frame.bottom), static_cast<double>(f.angleDeg),
            static_cast<double>(f.milliseconds), f.cardSized ? "" : "  (not of ID-1 card height)");
    }
    return text;
}

// {"found": false}, or the frame's box (left, top, right, bottom), the card's angle (positive
// counter-clockwise), the time and whether the crop has the height of an ID-1 card.
inline std::string cardFrameJson(const CardFrame& f) {
    if (!f.found)
        return "{\"found\": false}";
    char text[200];
    std::snprintf(text, sizeof text,
                  "{\"found\": true, \"box\": [%d, %d, %d, %d], \"angle\": %.2f, \"time_ms\": %.2f, "
                  "\"card_sized\": %s}",
                  static_cast<int>(f.frame.left), static_cast<int>(f.frame.top),
                  static_cast<int>(f.frame.right), static_cast<int>(f.frame.bottom),
                  static_cast<double>(f.angleDeg), static_cast<double>(f.milliseconds),
                  f.cardSized ? "true" : "false");
    return text;
}

} // namespace quindle_tools
