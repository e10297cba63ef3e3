// The reduced image of the current pipeline: the channel of a 24-bit scan (green, red for the Tulk
// scanners and the trimmed crop, blue or green again for a red card) and the reducer at 1/8.
#include "frame/CFrameDetection.h"

#include "frame/FrameReducers.h"

#include "QuindleColour.h"

namespace {

constexpr int kReduceFactor = 8;
// A scan whose 1/8 copy holds more than this share of red pixels is a red card.
constexpr float kRedCardShare = 0.2f;
// A red card with more than this share of yellow pixels keeps the green channel.
constexpr float kYellowShare = 0.05f;
constexpr int kRedCardEdgeThreshold = 45;

} // namespace

bool CFrameDetection::MakeReducedImage(const CImage& image, CImage& reduced, bool altMode, bool& red) {
    red = false;
    const int bits = image.GetBitCount();
    if (bits != 8 && bits != 24)
        return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    int channel = kChannelGreen;
    if (bits == 24 && (m_device == 3 || m_device == 4 || m_trimCrop)) {
        channel = kChannelRed;
        if ((m_trimCrop || altMode) && w >= kReduceFactor && h >= kReduceFactor) {
            channel = kChannelGreen;
            CImage small(image);
            if (small.Scale(w / kReduceFactor, h / kReduceFactor)) {
                const RECT whole{0, 0, small.GetWidth() - 1, small.GetHeight() - 1};
                if (Is_Aoi_RED(small, whole, kRedCardShare)) {
                    red = true;
                    g_nFrameEdgeThreshold = kRedCardEdgeThreshold;
                    channel = Is_Aoi_Yellow(small, whole) > kYellowShare ? kChannelGreen : kChannelBlue;
                }
            }
        }
    }
    if (red || m_device == 1)
        return ReduceWeightedMean(image, reduced, kReduceFactor, channel);
    return ReduceColourAware(image, reduced, kReduceFactor, channel);
}
