// The card frame step of the command-line hosts, through the library's exported frame detection: a card
// lying on a scanner bed is found, the image turned upright by the card's angle and cropped to its
// frame in place, and the frame, angle and time are described in one line.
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
    float angleDeg = 0.0f;  // the turn applied, positive counter-clockwise on the page
    float milliseconds = 0.0f;
};

// Detects the card's frame on image (an 8- or 24-bit scan) as the normal scanner and crops the image to
// it. When no frame is found the image is left as it was.
inline CardFrame cropToCardFrame(CImage& image) {
    CardFrame f;
    f.cardSized = fnQuindle_FrameDetection(image, false, true, false, 0, 0) != 0;
    f.found = fnQuindle_GetFrameDetectionResults(f.frame, f.angleDeg, f.milliseconds) != 0;
    return f;
}

inline std::string describeCardFrame(const CardFrame& f) {
    char text[200];
    if (!f.found) {
        std::snprintf(text, sizeof text, "card frame: none found, the image is used as it is");
    } else {
        std::snprintf(
            text, sizeof text, "card frame: left %d  top %d  right %d  bottom %d  angle %.2f  time %.2f ms%s",
            static_cast<int>(f.frame.left), static_cast<int>(f.frame.top), static_cast<int>(f.frame.right),
            static_cast<int>(f.frame.bottom), static_cast<double>(f.angleDeg),
            static_cast<double>(f.milliseconds), f.cardSized ? "" : "  (not of ID-1 card height)");
    }
    return text;
}

} // namespace quindle_tools
