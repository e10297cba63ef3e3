// The Canny detector object: its settings, the integer Gaussian kernel, the square-root table of the
// classic chain and the ring table of the ring-mean suppression; the one global instance.
#include "Canny.h"

#include "CContours.h"

#include "GvkMisc.h"
#include "InitOrder.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Canny g_Canny QUINDLE_INIT_ORDER(QUINDLE_ORDER_CANNY)(&mainContours);

namespace {

// The pixels at distance 1, 2 and 3 along each direction code (0 up, 4 right, 8 down, 12 left, steps of
// 22.5 degrees clockwise on screen); odd codes take the two pixels beside the ray at distances 1 and 3.
// The fourth ring is empty for every code.
struct RingSpec {
    int count;
    int dx0, dy0, dx1, dy1;
};
constexpr RingSpec kRingTable[Canny::kDirections][3] = {
    {{1, 0, -1, 0, 0}, {1, 0, -2, 0, 0}, {1, 0, -3, 0, 0}},
    {{2, 0, -1, 1, -1}, {1, 1, -2, 0, 0}, {2, 1, -3, 2, -3}},
    {{1, 1, -1, 0, 0}, {1, 2, -2, 0, 0}, {1, 3, -3, 0, 0}},
    {{2, 1, 0, 1, -1}, {1, 2, -1, 0, 0}, {2, 3, -1, 3, -2}},
    {{1, 1, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 3, 0, 0, 0}},
    {{2, 1, 0, 1, 1}, {1, 2, 1, 0, 0}, {2, 3, 1, 3, 2}},
    {{1, 1, 1, 0, 0}, {1, 2, 2, 0, 0}, {1, 3, 3, 0, 0}},
    {{2, 0, 1, 1, 1}, {1, 1, 2, 0, 0}, {2, 1, 3, 2, 3}},
    {{1, 0, 1, 0, 0}, {1, 0, 2, 0, 0}, {1, 0, 3, 0, 0}},
    {{2, 0, 1, -1, 1}, {1, -1, 2, 0, 0}, {2, -1, 3, -2, 3}},
    {{1, -1, 1, 0, 0}, {1, -2, 2, 0, 0}, {1, -3, 3, 0, 0}},
    {{2, -1, 0, -1, 1}, {1, -2, 1, 0, 0}, {2, -3, 1, -3, 2}},
    {{1, -1, 0, 0, 0}, {1, -2, 0, 0, 0}, {1, -3, 0, 0, 0}},
    {{2, -1, 0, -1, -1}, {1, -2, -1, 0, 0}, {2, -3, -1, -3, -2}},
    {{1, -1, -1, 0, 0}, {1, -2, -2, 0, 0}, {1, -3, -3, 0, 0}},
    {{2, 0, -1, -1, -1}, {1, -1, -2, 0, 0}, {2, -1, -3, -2, -3}},
};

} // namespace

Canny::Canny(CContours* contours)
    : m_nMaxSpots(4000), m_nKernelSize(0), m_nKernelHalf(0), m_fKernelSigma(1.4f), m_Kernel{},
      m_bMagTableReady(false), m_bBigImage(false), m_MagTable{}, m_nNmsSpan(-1),
      m_bNmsReady(false), m_NmsCount{}, m_NmsOffsets{}, m_Rings{}, m_nMinimaCount(0), m_Minima{},
      m_nFirstPeak(1), m_nEdgeThreshold(0), m_nPixelCount(0), m_bPreventRepeat(false), m_RepeatKeys{},
      m_nBuffer(0), m_nWidth(0), m_nHeight(0), m_pSpots(nullptr), m_pContours(contours),
      m_fJoinThreshold(0.0f), m_bJoinedSpotFeatures(false), m_bTableLines(false), m_bCornerFeatures(0),
      m_nSpotSelect(1), m_nTableLineParam(0), m_nMinLineLength(25), m_nLineAngle(20), m_NmsSteps{},
      m_nRingSpan(-1), m_RunSpots{}, m_RunSpotCount{} {
    MakeGaussianKernel(1.4f, 7);
    InitMagnitudeTable();
    InitSqrtTable();
    for (int d = 0; d < kDirections; ++d) {
        for (int r = 0; r < 3; ++r) {
            const RingSpec& s = kRingTable[d][r];
            NMS_RING& ring = m_Rings[d][r];
            ring.count = s.count;
            ring.step[0][0] = s.dx0;
            ring.step[0][1] = s.dy0;
            ring.step[1][0] = s.dx1;
            ring.step[1][1] = s.dy1;
        }
        m_Rings[d][3] = NMS_RING{};
    }
    for (CANNY_RUN_KEY& key : m_RepeatKeys)
        key = CANNY_RUN_KEY{};
}

Canny::~Canny() = default;

void Canny::MakeGaussianKernel(float sigma, int size) {
    if (sigma == m_fKernelSigma && size == m_nKernelSize)
        return;
    // m_Kernel has room for kKernelMax taps; a larger or empty kernel is not built.
    if (size < 1 || size > kKernelMax || !(sigma > 0.0f))
        return;
    m_fKernelSigma = sigma;
    m_nKernelSize = size;
    m_nKernelHalf = size / 2;
    float w[kKernelMax];
    float sum = 0.0f;
    const float norm = static_cast<float>(std::sqrt(2.0 * std::numbers::pi)) * sigma;
    for (int i = 0; i < size; ++i) {
        const float x = static_cast<float>(i - size / 2);
        w[i] = static_cast<float>(std::exp(-0.5 * x * x / (sigma * sigma))) / norm;
        sum += w[i];
    }
    for (int i = 0; i < size; ++i) {
        m_Kernel[i] = gvkmisc::round(w[i] * 256.0f / sum);
        Trace("%4d ", m_Kernel[i]);
    }
    Trace("\n");
}

void Canny::InitMagnitudeTable() {
    if (m_bMagTableReady)
        return;
    m_bMagTableReady = true;
    m_MagTable[0] = 0;
    double s0 = 0.0;
    for (int k = 16; k <= kMagTableSize; k += 16) {
        const double s = std::sqrt(static_cast<double>(k));
        // Entries above 65,280 would round to 256; they lie beyond what (dx^2 + dy^2) / 2 of byte
        // differences reaches, and keep 255 here.
        for (int j = 0; j < 16; ++j)
            m_MagTable[k - 16 + j] =
                static_cast<BYTE>(std::min(gvkmisc::round(s0 + j * (s - s0) * 0.0625), 255));
        s0 = s;
    }
}
