// The Canny drivers that fill a buffer of the contour store with edge spots (stretch, smoothing, gradient,
// suppression, threshold, following), and the repeat cache that lets a caller skip a run whose result the
// buffer already holds.
#include "Canny.h"

#include "CContours.h"

#include "MfcExceptions.h"
#include "QuindleImaging.h"
#include "Trace.h"

#include <cfenv>
#include <cstring>

namespace {

// A failure inside a driver is traced in the library's exception format (the source file without its
// folders, the line, the file's time stamp and the operation) and the floating-point status cleared.
void traceFailure(int line, const char* operation) {
    const char* file = __FILE__;
    for (const char* c = file; *c; ++c)
        if (*c == '/' || *c == '\\')
            file = c + 1;
    Trace("Exception On File:%s   Line:%d   Modify:%s   Description:%s\n", file, line, __TIMESTAMP__,
          operation);
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Magnitude and direction images of the aligned source size with nothing in them, for a gradient kind
// that computes nothing: the suppression then finds no candidate.
void emptyGradient(const CImage& source, CImage& magnitude, CImage& direction) {
    const int w = (source.GetWidth() + 3) & ~3, h = source.GetHeight();
    if (w > 0 && h > 0) {
        magnitude.Reallocate(w, h, 16, 0);
        direction.Reallocate(w, h, 8, 0);
    }
}

} // namespace

int Canny::SampleChecksum(const CImage& source) {
    const int w = source.GetWidth(), h = source.GetHeight();
    if (h <= 3 || w <= 0)
        return 0;
    // Bytes of the row, so a 24-bit source is sampled in its first width bytes.
    int sum = 0;
    for (int y = 3; y < h; y += 7) {
        const BYTE* row = source.GetPtrXY(0, y);
        if (!row)
            continue;
        for (int x = 7; x < w; x += 11)
            sum += row[x];
    }
    return sum;
}

CANNY_RUN_KEY Canny::runKey(CImage& source, int nmsThreshold, int cap, int chainLengthMode, int stretchLevel,
                            int gradientKind, bool smooth, bool postProcess) const {
    CANNY_RUN_KEY k;
    k.width = source.GetWidth();
    k.height = source.GetHeight();
    k.nmsThreshold = nmsThreshold;
    k.capKey = cap == 0 ? 32 : cap;
    k.chainLengthMode = chainLengthMode;
    k.stretchLevel = stretchLevel;
    k.checksum = SampleChecksum(source);
    k.bitCount = source.GetBitCount();
    k.gradientKind = gradientKind;
    k.smooth = smooth;
    k.postProcess = postProcess;
    k.maxSpots = m_nMaxSpots;
    k.bigImage = m_bBigImage;
    k.tableLines = m_bTableLines;
    k.tableLineParam = m_nTableLineParam;
    k.minLineLength = m_nMinLineLength;
    k.lineAngle = m_nLineAngle;
    k.joinThreshold = m_fJoinThreshold;
    k.cornerFeatures = m_bCornerFeatures;
    k.spotSelect = m_nSpotSelect;
    k.storeMinChainLen = m_pContours->minChainLen;
    return k;
}

bool Canny::IsRepeatedRun(CImage& source, int buffer, int nmsThreshold, int cap, int chainLengthMode,
                          int stretchLevel, int gradientKind, bool smooth, bool postProcess) {
    if (buffer < 0 || buffer >= kBuffers || !m_pContours)
        return false;
    const CANNY_RUN_KEY key =
        runKey(source, nmsThreshold, cap, chainLengthMode, stretchLevel, gradientKind, smooth, postProcess);
    if (key == m_RepeatKeys[buffer])
        return true;
    m_RepeatKeys[buffer] = key;
    return false;
}

void Canny::prepareBuffer(int buf, int width, int height, bool clearTableLines) {
    CContours& store = *m_pContours;
    m_pSpots = store.pSpots[buf];
    m_nBuffer = buf;
    store.nSpots[buf] = 0;
    store.Clear_V_Lines(buf);
    if (clearTableLines)
        store.tableLines[buf].RemoveAll();
    store.InitSpotsSort(width, height, 3, 33);
    m_nWidth = width;
    m_nHeight = height;
}

void Canny::Edges2Contours(CImage& source, CImage& magnitude, CImage& edges, int buffer,
                           uint32_t* histogramOut, int nmsThreshold, int cap, int chainLengthMode,
                           int stretchLevel, bool smooth, bool postProcess, int gradientKind) {
    const bool following = buffer >= 0 && buffer < kBuffers;
    if (!following)
        buffer = 0;
    const int bits = source.GetBitCount();
    if ((bits != 8 && bits != 24) || !m_pContours)
        return;
    CContours& store = *m_pContours;
    // A repeat needs the key of this run and a buffer still as the last run into it left it. An edge
    // image alone is never a repeat; it empties buffer 0, whose key then no longer holds.
    if (following && m_bPreventRepeat) {
        if (IsRepeatedRun(source, buffer, nmsThreshold, cap, chainLengthMode, stretchLevel, gradientKind,
                          smooth, postProcess) &&
            store.pSpots[buffer] == m_RunSpots[buffer] && store.nSpots[buffer] == m_RunSpotCount[buffer])
            return;
    } else {
        m_RepeatKeys[buffer].width = m_RepeatKeys[buffer].height = -1;
    }

    try {
        prepareBuffer(buffer, source.GetWidth(), source.GetHeight(), true);
        store.imgWidth = source.GetWidth();
        store.imgHeight = source.GetHeight();
        m_bJoinedSpotFeatures = true;

        if (stretchLevel > 0 && bits == 8)
            fnQuindle_HistogramStratch(source, 0.02f, stretchLevel);
        if (smooth)
            DoGaussianSmooth(source);

        CImage& direction = m_Direction;
        bool computed = false;
        if (bits == 8) {
            computed = GradMagDirOfKind(gradientKind, source, magnitude, direction);
        } else if (gradientKind == 4) {
            GradMagDir4x4RGB(source, magnitude, direction);
            computed = true;
        } else if (gradientKind == 7) {
            GradMagDir5x3RGB(source, magnitude, direction);
            computed = true;
        }
        if (!computed)
            emptyGradient(source, magnitude, direction);

        NonMaxSuppress16(magnitude, direction, edges, nmsThreshold);
        if (following) {
            ChainEdges(magnitude, direction, edges, histogramOut, bits == 8 ? cap : 4 * cap, chainLengthMode,
                       postProcess, cap != 0);
            m_RunSpots[buffer] = store.pSpots[buffer];
            m_RunSpotCount[buffer] = store.nSpots[buffer];
        }
    } catch (CException* e) {
        e->Delete();
        m_RepeatKeys[buffer].width = m_RepeatKeys[buffer].height = -1;
        traceFailure(__LINE__, "Edges2Contours");
    } catch (...) {
        m_RepeatKeys[buffer].width = m_RepeatKeys[buffer].height = -1;
        traceFailure(__LINE__, "Edges2Contours");
    }
}

void Canny::Edges2ContoursSimp(CImage& source, CImage& magnitude, CImage& edges, int buffer,
                               uint32_t* histogramOut, int nmsThreshold, int gradientKind) {
    const bool following = buffer >= 0 && buffer <= 2;
    if (!following)
        buffer = 0;
    if (!m_pContours)
        return;
    // The buffer gets this run's spots: a repeat of the last main run into it no longer holds.
    m_RepeatKeys[buffer].width = m_RepeatKeys[buffer].height = -1;
    try {
        prepareBuffer(buffer, source.GetWidth(), source.GetHeight(), false);
        fnQuindle_HistogramStratch(source, 0.02f, 160);

        CImage direction;
        bool computed = false;
        if (source.GetBitCount() == 8) {
            if (gradientKind != 6)
                computed = GradMagDirOfKind(gradientKind, source, magnitude, direction);
        } else if (source.GetBitCount() == 24) {
            GradMagDir5x3RGB(source, magnitude, direction);
            computed = true;
        }
        if (!computed)
            emptyGradient(source, magnitude, direction);

        NonMaxSuppress16(magnitude, direction, edges, nmsThreshold);
        if (following)
            ChainEdgesRaster(magnitude, direction, edges, histogramOut);
    } catch (CException* e) {
        e->Delete();
        traceFailure(__LINE__, "Edges2ContoursSimp");
    } catch (...) {
        traceFailure(__LINE__, "Edges2ContoursSimp");
    }
}
