// The Canny edge detector: non-maximum suppression over 16 direction codes, an automatic edge threshold
// from the histogram of ridge magnitudes, and edge following that writes every edge as a spot with its
// chain-code path into a buffer of the contour store. Beside it the classic Canny chain, two directional
// tracers, ring-mean suppression and thinning.
//
// The declaration is the whole class; its members live in files by concern (Canny.cpp: object, kernel and
// tables; Canny_Suppress.cpp: suppression and edge threshold; Canny_Follow.cpp: edge following;
// Canny_Drivers.cpp: the drivers and the repeat cache; Canny_Classic.cpp: the classic chain and variants).
#pragma once

#include "CGrad.h"

#include "ContourRecords.h"

#include <cstdint>

class CContours;

// One ring of the ring table: the pixels at one distance along a direction code (count 0, 1 or 2), as
// (dx, dy) steps (x to the right, y downward) and as offsets dx - dy x span filled by InitRingOffsets.
struct NMS_RING {
    int count;
    int step[2][2];
    int offset[2];
};

// What a driver run of one contour-store buffer depended on. A run with the prevent-repeat switch on
// returns at once when this key and the buffer both still match the last run into the buffer.
struct CANNY_RUN_KEY {
    int width = -1, height = -1;
    int nmsThreshold = 0;
    int capKey = 0; // the cap, 32 for no cap
    int chainLengthMode = 0;
    int stretchLevel = 0;
    int checksum = 0;
    int bitCount = 0;
    int gradientKind = 0;
    bool smooth = false;
    bool postProcess = false;
    // Settings of the detector and the store that shape the spots.
    int maxSpots = 0;
    bool bigImage = false;
    bool tableLines = false;
    int tableLineParam = 0;
    int minLineLength = 0;
    int lineAngle = 0;
    float joinThreshold = 0;
    int cornerFeatures = 0;
    int spotSelect = 0;
    int storeMinChainLen = 0;

    bool operator==(const CANNY_RUN_KEY&) const = default;
};

class Canny : public CGrad {
public:
    static constexpr int kKernelMax = 40;
    static constexpr int kMagTableSize = 65520;
    static constexpr int kDirections = 16;
    static constexpr int kNmsListRoom = 8;
    static constexpr int kRings = 4;
    static constexpr int kMaxMinima = 49;
    // Magnitude histograms have 4096 bins; the threshold search reads the first 4000 (and up to 7 beyond).
    static constexpr int kHistBins = 4096;
    static constexpr int kThresholdBins = 4000;
    static constexpr int kBuffers = 4;
    // Edge-image values.
    static constexpr BYTE kCandidate = 128;
    static constexpr BYTE kChainStart = 250;
    static constexpr BYTE kChainEnd = 251;
    static constexpr BYTE kEdge = 255;
    // Spot kinds and levels written by the followers.
    static constexpr UINT16 kKindOpen = 0;
    static constexpr UINT16 kKindDiagonal = 12;
    static constexpr UINT16 kKindClosed = 13;

    explicit Canny(CContours* contours);
    ~Canny() override;
    Canny(const Canny&) = delete;
    Canny& operator=(const Canny&) = delete;

    // ---- Object, kernel and tables ---------------------------------------------------------------
    // Integer Gaussian weights of size taps (1 to kKernelMax) summing to about 256, traced with "%4d "
    // and one "\n"; nothing when sigma and size are those of the kernel built last.
    void MakeGaussianKernel(float sigma, int size);
    // Interpolated square roots of 0..65519, exact at multiples of 16; built once.
    void InitMagnitudeTable();

    // ---- Suppression and edge threshold (16-bit magnitude, 16 direction codes) ------------------------
    // Magnitude, direction and edge images share one row span (the gradient kinds give the aligned width):
    // the 8-bit span in bytes equals the magnitude span in 16-bit values.
    void InitNmsOffsets(int span16);
    // Edge image = the magnitude's size, 8-bit; 128 where the magnitude is >= threshold and a strict
    // maximum across the edge (plateaus passed over along the direction lists, never beyond the image);
    // odd codes pass a larger axis neighbour in favour of the diagonal behind it. Rows and columns within
    // 2 of the border stay 0. About 2.5 to 3 ms for a card band (CannyBench).
    void NonMaxSuppress16(CImage& magnitude, CImage& direction, CImage& edges, int threshold);
    // The same without the odd-code rule.
    void NonMaxSuppress16Plain(CImage& magnitude, CImage& direction, CImage& edges, int threshold);
    // The edge threshold of a 4096-bin histogram of candidate magnitudes (bins 1 to 4000 read, the
    // pixel count taken from m_nPixelCount): sets m_nEdgeThreshold, m_nFirstPeak, the minima and writes
    // the smoothed histogram (4096 entries; those from bins on are 0).
    void FindEdgeThreshold(uint32_t* histogram, uint32_t* smoothed, int bins);

    // ---- Edge following into the contour store ----------------------------------------------------
    // Follows the candidates of edges from the strongest seeds into spots of buffer m_nBuffer (kind 13
    // closed, 12 straight diagonal, 0 other open; GradAv the average magnitude). histogramOut (256
    // entries, may be null) gets the smoothed magnitude histogram. Uses the fields set by the driver.
    void ChainEdges(CImage& magnitude, CImage& direction, CImage& edges, uint32_t* histogramOut, int cap,
                    int chainLengthMode, bool postProcess, bool capGiven);
    // The raster-order follower of the simple driver.
    void ChainEdgesRaster(CImage& magnitude, CImage& direction, CImage& edges, uint32_t* histogramOut);

    // ---- Drivers and repeat cache ------------------------------------------------------------------
    // An 8- or 24-bit source into Canny spots of buffer 0 to 3 (another buffer: the edge image only, and
    // buffer 0 is emptied). Other depths change nothing. The source is stretched (8-bit, stretchLevel >
    // 0) and smoothed (smooth) in place; magnitude receives the 16-bit magnitude, edges the edge image,
    // histogramOut (256 entries, may be null) the smoothed histogram, m_nEdgeThreshold the threshold.
    // With the prevent-repeat switch on, a run whose arguments, settings, source sample and buffer are
    // those of the last run into the buffer returns at once. A failure inside (a full grid cell of the
    // store, memory) is traced and ends the run with the spots stored so far; nothing is thrown.
    // Measured (CannyBench, one thread, a heavily loaded shared machine, the least of three interleaved
    // medians; kind 4, NMS threshold 5, stretch 95): a grey card of 1000 x 631 10.2 ms (4.9 ms without
    // the chain post-processing, whose path features are most of the difference), the eurotext page of
    // 1024 x 800 7.6 ms (3.2 ms), a 300-DPI page of 3300 x 2550 78 ms (49 ms). OpenCV's Canny (L2) with
    // findContours on the same pixels: 7.6, 4.1 and 51 ms.
    void Edges2Contours(CImage& source, CImage& magnitude, CImage& edges, int buffer, uint32_t* histogramOut,
                        int nmsThreshold, int cap, int chainLengthMode, int stretchLevel, bool smooth,
                        bool postProcess, int gradientKind);
    // The short road: stretch (0.02, 160) of every depth, gradient, suppression and the raster follower
    // into buffer 0 to 2 (another buffer: the edge image only, buffer 0 emptied).
    void Edges2ContoursSimp(CImage& source, CImage& magnitude, CImage& edges, int buffer,
                            uint32_t* histogramOut, int nmsThreshold, int gradientKind);
    void SetPreventRepeatContoursSw(bool on) { m_bPreventRepeat = on; }
    bool PreventRepeatContoursSw() const { return m_bPreventRepeat; }
    // True when the source size and sample checksum, the arguments and the settings equal the key stored
    // for the buffer; otherwise stores them and returns false.
    bool IsRepeatedRun(CImage& source, int buffer, int nmsThreshold, int cap, int chainLengthMode,
                       int stretchLevel, int gradientKind, bool smooth, bool postProcess);
    // The sum of the bytes at offsets 7, 18, 29, ... of the rows 3, 10, 17, ... of the source.
    static int SampleChecksum(const CImage& source);

    // ---- Classic chain and variants (8-bit sources) ------------------------------------------------
    void GaussianSmooth(CImage& image, float sigma);
    void CentralGradient(CImage& source, CImage& magnitude8, CImage& gx16, CImage& gy16);
    void NonMaxSuppressInterp(CImage& magnitude8, CImage& gx16, CImage& gy16, CImage& edges);
    void ApplyHysteresis(CImage& magnitude8, uint32_t* histogramOut, int low, int high, CImage& edges);
    // Grows the edge from one pixel index of edges into every 8-neighbour that is a candidate with a
    // magnitude above low, iteratively.
    void FollowEdges(CImage& magnitude8, CImage& edges, int index, int low);
    void ClassicCanny(CImage& source, float sigma, float low, float high, CImage& edges);
    void SmoothedCanny(CImage& source, CImage& edges, uint32_t* histogramOut);
    void NonMaxSuppress8(CImage& magnitude8, CImage& direction8, CImage& edges, int threshold);
    void TraceEdges8(CImage& magnitude8, CImage& direction8, CImage& edges, uint32_t* histogramOut,
                     int defaultSeed);
    void DirectionalCanny8(CImage& source, CImage& magnitude, CImage& edges, int buffer,
                           uint32_t* histogramOut, int threshold);
    void TraceEdges16(CImage& magnitude16, CImage& direction16, CImage& edges, uint32_t* histogramOut);
    void DirectionalCanny16(CImage& source, CImage& magnitude, CImage& edges, int buffer,
                            uint32_t* histogramOut, int threshold);
    void InitRingOffsets(int span16);
    void NonMaxSuppressRings(CImage& magnitude16, CImage& direction16, CImage& edges, int threshold);
    void ThinEdges(CImage& image);

    // ---- Data --------------------------------------------------------------------------------------
    int m_nMaxSpots;
    int m_nKernelSize;
    int m_nKernelHalf;
    float m_fKernelSigma;
    int m_Kernel[kKernelMax];
    bool m_bMagTableReady;
    bool m_bBigImage;
    BYTE m_MagTable[kMagTableSize];
    int m_nNmsSpan;
    bool m_bNmsReady;
    int m_NmsCount[kDirections];
    int m_NmsOffsets[kDirections][kNmsListRoom];
    NMS_RING m_Rings[kDirections][kRings];
    int m_nMinimaCount;
    int m_Minima[kMaxMinima];
    int m_nFirstPeak;
    int m_nEdgeThreshold;
    int m_nPixelCount;
    bool m_bPreventRepeat;
    CANNY_RUN_KEY m_RepeatKeys[kBuffers];
    int m_nBuffer;
    int m_nWidth, m_nHeight;
    SPOT_INFO* m_pSpots;
    CContours* const m_pContours;
    float m_fJoinThreshold;
    bool m_bJoinedSpotFeatures;
    bool m_bTableLines;
    int m_bCornerFeatures;
    int m_nSpotSelect;
    int m_nTableLineParam;
    int m_nMinLineLength;
    int m_nLineAngle;

    // The (dx, dy) steps behind m_NmsOffsets, for the checked walks near the border.
    int m_NmsSteps[kDirections][kNmsListRoom][2];
    // Row span the ring offsets were computed for; -1 until then.
    int m_nRingSpan;
    // The spot label image of the chain post-processing, kept from call to call at its size: all zero
    // between calls, each call erasing the paths it drew (m_bLabelsClear false while they are drawn).
    CImage m_Labels;
    bool m_bLabelsClear = true;
    // The direction image of the drivers, kept from call to call.
    CImage m_Direction;

private:
    template <bool OddRule>
    void nonMaxSuppress16(CImage& magnitude, CImage& direction, CImage& edges, int threshold);
    // The key of a driver run from its arguments and the current settings.
    CANNY_RUN_KEY runKey(CImage& source, int nmsThreshold, int cap, int chainLengthMode, int stretchLevel,
                         int gradientKind, bool smooth, bool postProcess) const;
    // Empties buffer buf for a run over an image of width x height (the table lines too when
    // clearTableLines).
    void prepareBuffer(int buf, int width, int height, bool clearTableLines);
    // The store buffer's spot array and count as the last completed run left them, per buffer.
    const SPOT_INFO* m_RunSpots[kBuffers];
    int m_RunSpotCount[kBuffers];
};

// The library's Canny detector, bound to mainContours, alive from load to unload.
extern Canny g_Canny;
