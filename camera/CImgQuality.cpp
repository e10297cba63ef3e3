// Column stripes of camera-scanner images: a column whose pixel stands out of its row by a one-pixel
// ridge or trough (more than 3 above or below both neighbours, the neighbours' neighbours 6 further) in
// many rows is a stripe of the sensor; three images are kept and graded together.
#include "camera/CImgQuality.h"

#include "EntryGuard.h"
#include "InitOrder.h"
#include "QuindleCameraImages.h"
#include "Trace.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstring>
#include <vector>

using quindle::imaging::RowTable;

CImgQuality g_ImgQuality QUINDLE_INIT_ORDER(QUINDLE_ORDER_CAMERA + 1);

namespace {

// +1 for a ridge at p2, -1 for a trough, 0 otherwise; p points at byte position b of pixel x, bpp bytes
// apart.
inline int stripeAt(const BYTE* p, int bpp) {
    const int p0 = p[0], p1 = p[bpp], p2 = p[2 * bpp], p3 = p[3 * bpp], p4 = p[4 * bpp];
    if (p2 - p1 > 3 && p2 - p3 > 3 && p1 - p0 > 6 && p3 - p4 > 6)
        return 1;
    if (p1 - p2 > 3 && p3 - p2 > 3 && p0 - p1 > 6 && p4 - p3 > 6)
        return -1;
    return 0;
}

} // namespace

CImgQuality::CImgQuality() {
    Clear();
}

void CImgQuality::Clear() {
    std::memset(m_columnStats, 0, sizeof(m_columnStats));
    m_slot = 0;
}

void CImgQuality::AnalyseImage(const CImage& image) {
    const int bits = image.GetBitCount();
    if ((bits != 8 && bits != 24) || !image.GetBits())
        return;
    if (!m_analysisTimer)
        m_analysisTimer = std::make_unique<CStopWatch>();
    m_analysisTimer->Start();
    const int w = image.GetWidth(), h = image.GetHeight();
    const int bpp = bits / 8;
    std::vector<int> counter(w, 0);
    const RowTable<const BYTE> rows(image);
    // The five-pixel window p0 .. p4 ends at the row's last pixel: x runs to w - 5.
    for (int y = 0; y < h; ++y) {
        const BYTE* row = rows[y];
        for (int x = 0; x + 4 < w; ++x) {
            const BYTE* p = row + x * bpp;
            for (int b = 0; b < bpp; ++b) {
                const int s = stripeAt(p + b, bpp);
                if (s) {
                    counter[x + 2] += s;
                    break;
                }
            }
        }
    }
    Trace("AnalyseImg4CalibrationQuality Time = %8.2fms\n", m_analysisTimer->ElapsedMicro() / 1000.0);
    int32_t* slot = m_columnStats[m_slot];
    const int n = std::min(w, kColumns);
    for (int x = 0; x < n; ++x)
        slot[x] = counter[x] * 256 / h;
    m_slot = (m_slot + 1) % kSlots;
}

float CImgQuality::Quality() {
    if (!m_qualityTimer)
        m_qualityTimer = std::make_unique<CStopWatch>();
    m_qualityTimer->Start();
    double q = 0;
    for (int x = 0; x < kColumns; ++x) {
        const float m = (m_columnStats[0][x] + m_columnStats[1][x] + m_columnStats[2][x]) / 3.0f / 256.0f;
        q += static_cast<double>(m) * m * m * m;
    }
    const float quality = static_cast<float>(std::min(q, 1.0));
    Trace("Image Quality = %4.2f\n", quality);
    Trace("CalcImageQuality Time = %8.2fms\n", m_qualityTimer->ElapsedMicro() / 1000.0);
    return quality;
}

void fnQuindle_AnalyseImg4CalibrationQuality(CImage& image) {
    QUINDLE_GUARDED_ENTRY_VOID("AnalyseImg4CalibrationQuality", [&] { g_ImgQuality.AnalyseImage(image); });
}

void fnQuindle_CalibrationDone() {
    g_ImgQuality.Clear();
}

float fnQuindle_RequireCalibrationQ() {
    return QUINDLE_GUARDED_ENTRY("RequireCalibrationQ", 0.0f, [&] { return g_ImgQuality.Quality(); });
}
