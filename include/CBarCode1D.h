// The linear barcode reader: one object per image that finds bar groups on scan lines every fourth row,
// measures their bars and spaces and decodes them as Code 128, Interleaved 2 of 5, Code 39,
// EAN-13/UPC-A or Codabar. Its records, result flags and construction exceptions are declared here; the
// read is in CBarCode1D_Read.cpp and the files beside it, the decoders in CBarCode1D_Decode*.cpp.
#pragma once

#include "CSafeArray.h"
#include "CSortBuckets.h"

#include "BarcodeRecords.h"

#include "CImage.h"
#include "CString.h"
#include "MfcCollections.h"
#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstddef>
#include <vector>

class CCodeTree;

// Thrown by value by the constructor when its buffers cannot be had, and for any other failure there.
class QUINDLE_API Barcode1DAllocationT {};
class QUINDLE_API Barcode1DErrorT {};

// Result flags of a reading, handed to callers as the barcode kind.
enum : INT32 {
    kBarcode1DNothing = 0,
    kBarcode1DRead = 1,        // read and verified, or read by a symbology without a check
    kBarcode1DNotRead = 4,     // bars found but not read, or a symbol recognised but not finished
    kBarcode1DCheckFailed = 8, // read, but the check character or digit failed
};

// "None" edge index of the per-pixel edge records.
constexpr INT32 kNoLineEdge = 100000;

// The measured bars and spaces of one bar group, in order across the bars.
class QUINDLE_API BAR_CODE_LINE {
public:
    BAR_CODE_LINE() = default;
    virtual ~BAR_CODE_LINE() = default;
    // Drops the old arrays and makes room for 2 n elements in each; the count becomes 0.
    void Init(int n);

    CSafeArray<float> widths;     // pixels, across the bars
    CSafeArray<float> normWidths; // scratch of the decoders
    CSafeArray<float> pos0, pos1, pos2;
    CSafeArray<INT32> colour;  // 0 dark (bar), 1 light (space)
    CSafeArray<INT32> pattern; // 1 narrow, 2 wide: scratch of the decoders
    INT32 count = 0;
    INT32 capacity = 0;
};

// One edge of a scan line, at one pixel; the line's edges are linked by their x.
struct LINE_EDGE {
    INT32 x;
    float pos;      // the edge between pixels: the derivative's peak placed by the parabola through it
    INT32 strength; // the derivative at x
    INT32 kind;     // 0 none, 1 rising (dark to light), 2 falling
    INT32 next;     // x of the next edge of the line, kNoLineEdge for none
    INT32 prev;
    float darkest; // lowest grey between a falling edge and the next rising edge
};

// One edge tracked over consecutive scan lines.
struct EDGE_LINE {
    INT32 x0, y0; // first point
    INT32 x1, y1; // last point
    INT32 next;   // next edge of its group, -1 none
    INT32 group;  // -1 none
    INT32 topLine, bottomLine;
    INT32 strength;  // mean signed derivative
    float slope;     // dx/dy
    float intercept; // x at y = 0
    float sumX;      // of the points' positions between pixels
    INT32 sumY;
    INT32 count; // points
    float darkest;
};

// One bar group: edges whose tops and bottoms lie on two straight lines y = slope x + intercept.
struct BAR_GROUP {
    INT32 xMin, yTop, xMax, yBottom;
    float slope; // mean edge slope dx/dy
    INT32 rightEdge, leftEdge;
    float barHeight; // between the top and the bottom line
    INT32 barCount;  // edges
    float topSlope, topIntercept, bottomSlope, bottomIntercept;
    INT32 firstEdge; // head of the edge list, ordered by intercept
    INT32 lastEdge;
    float clutter;
};

// One barcode rectangle found by the candidate detection.
struct BarcodeRect {
    RECT rect{0, 0, 0, 0};
    BYTE is2D = 0;
    BYTE vertical = 0; // the bars run along x
    INT32 group = 0;
    float slope = 0;
    INT32 candidate2D = 0;
};

class QUINDLE_API CBarCode1D {
public:
    // Sizes every buffer for the image's size; throws Barcode1DAllocationT when memory is short.
    explicit CBarCode1D(const CImage& image);
    virtual ~CBarCode1D();
    CBarCode1D(const CBarCode1D&) = delete;
    CBarCode1D& operator=(const CBarCode1D&) = delete;

    // Reads the linear barcode inside rect (left, top, right, bottom) of an 8-bit image whose bars run
    // roughly vertically: 2 a barcode was read (text, symbology name and flags stay in the object), 1 a
    // bar group was found but not read, 0 nothing found; in existence-test mode the flags (1 when bars
    // are seen on enough scan lines). An image that is not 8-bit, or larger than the one the reader was
    // made for, gives 0. Measured on one core: 0.42 ms for a cut 20-character Code 128 field of
    // 836 x 112 pixels at 3 px modules, 0.24 ms for an EAN-13 field; constructing a reader for a
    // 1000 x 600 crop takes 19 us.
    int BarCode1D_exist(const CImage& image, const RECT& rect, bool checkStartStop);
    // Copies the text read into buffer: at most capacity - 1 characters and a terminating zero;
    // capacity becomes the number of characters copied. 0, with buffer and capacity untouched, when
    // nothing was read.
    int GetResultText(wchar_t* buffer, int& capacity) const;
    // Frames the current bar group in yellow (palette entry 253 of an 8-bit image).
    void DrawGroupFrame(CImage& image) const;

    // The decoders of the measured bar line; true when any read it.
    bool DecodeBarLine(float span);
    void ReverseBarLine();
    bool Decode128();
    bool Decode2of5();
    bool Decode39();
    bool DecodeEAN13();
    bool DecodeCodabar();

    // Steps of the read, reachable for the callers that drive them.
    int FindLineEdges(const BYTE* row, int rowStep, const INT16* deriv, LINE_EDGE* edges, int xStart,
                      int xEnd, int& firstEdge, float& score);
    int TrackEdgeLines(int firstY, int lines);
    int FindBarGroups();
    void MakeBarLine(int group);
    // The module widths of bars and spaces: the mean width of the narrow elements found at the first peak
    // of their width histograms; the bar line's widths are then corrected for the ink spread that widens
    // every bar and narrows every space by the same amount. False, the widths as measured, when a peak is
    // missing.
    bool EstimateModuleWidths();
    void SplitBarGroup(int group, int lastEdge, int firstEdge, int kept);
    // Longest run of scan lines whose scores agree (the existence test).
    static int StableRun(const float* scores, int n);

    // ---- Candidate detection in whole images (CBarCode1D_Detect*.cpp) ---------------------------
    // Lists the linear barcodes of an 8-bit grey image as rectangles of the source image (the source
    // only gives the scale back to its size): the image is smoothed along the bars, the edges of its
    // rows are chained into segments, the segments grouped into bar groups, and groups of enough bars
    // with a clean background, or with the short foreign segments of a two-dimensional code between
    // their bars (2D flag), become rectangles. rotated: the caller turned the image a quarter, the bars
    // run along x; x and y of the rectangles are swapped back. True when a rectangle was listed; at most
    // 10 are. An image of 8 pixels or less on a side gives false with "Too small or an empty image\n";
    // a grey image that is not 8-bit, or larger than the reader was made for, gives false. 4.6 ms for the
    // 1024 x 800 eurotext page with a pasted Code 128 (BarcodeDetectBench, one thread).
    bool DetectBarcodes(CImage& grey, const CImage& source, bool rotated);
    // d(x) for x = 2 .. width - 3: the sum over the rows above, at and below row of p(x + 1) - p(x - 1);
    // step is the byte offset from a row to the next one down. The other entries become 0.
    static void RowDerivative(const BYTE* row, std::ptrdiff_t step, int width, INT32* out);
    // Marks the peaks of a derivative row (x = 5 .. width - 6): 1 where d >= 41 is a maximum over two
    // pixels on each side, 2 for the mirrored minimum <= -41; of two successive peaks of one sign only
    // the stronger stays marked. Returns the number of marks; nothing for rows below 11 pixels.
    static int RowEdgePeaks(const INT32* d, BYTE* marks, int width);
    // Follows each mark of the mark image (width x height, marks cleared as taken) down the rows at the
    // same x, else x + 1, else x - 1, into edge segments of at least two rows, indexed by x0 in
    // m_EdgeIndex. Segments past the array, or past a full bucket of 4 columns, are dropped with one
    // trace. Returns the number of segments.
    int ChainEdgeMarks(BYTE* marks, int width, int height);
    // The segments of m_EdgeIndex grouped into bar groups; returns the number of groups (at most 1000).
    int GroupDetectedEdges();
    // The bar-count lists and the candidate list (groups of 8 bars and more, under 60 pixels a bar).
    void ListDetectionCandidates();
    void MergeCandidates();
    void PruneCandidates();
    // Clutter of every candidate of 21 bars and more (11 with the compact flag): the segments between
    // its bars; 0 when fewer than twice its bars.
    void CountClutter();
    // Candidates by bar count, largest first (stable).
    void SortCandidates();
    // The rectangles of the sorted candidates, scaled by sx, sy; returns their number.
    int ListDetectedRects(int sx, int sy, bool rotated);

    // ---- Crop detection and classification (CBarCode1D_Crop*.cpp) ------------------------------
    // Turns the crop upright (the crop is replaced by its upright form), gathers the bar lines that the
    // contour store's segmentation leaves into candidates, classifies each as a linear (1D) or PDF417
    // (2D) code and lists up to 10 rectangles; a 2D candidate's side lines, codeword width and symbol
    // ends go to the contour store under its 2D number. A crop narrower or lower than 9 pixels gives
    // false with "Too small or an empty image\n". A crop that stays tilted after four turns lists none,
    // with a trace. 17 ms for the whole 1000 x 631 card back with a Code 128 and a PDF417 pasted, its
    // Canny edges included (BarcodeDetectBench, one thread).
    bool BarcodesDetectAndMap(CImage& crop);
    // 0 drop, 1 linear, 2 two-dimensional; lines sorted across the bars. A 2D candidate's geometry is
    // stored under candidate2D.
    int ClassifyCropCandidate(const std::vector<SLine>& lines, bool horizontal, int candidate2D,
                              const CImage& crop);
    // Gap test of lines i and i + 1: r (0 or 1) is returned, the gap in gap. fromFirst scans from the
    // side of line i.
    int CropGapTest(const std::vector<SLine>& lines, int i, bool fromFirst, bool horizontal, float& gap);
    // Codeword width, flip and symbol ends of a 2D candidate over its lines first..last.
    void MeasureSymbol(const std::vector<SLine>& lines, int first, int last, bool horizontal, int candidate2D,
                       const CImage& crop);

    // Members, in the reader's order.
    CSafeArray<BAR_GROUP> m_BarGroups; // 1000
    CSafeArray<EDGE_LINE> m_EdgeLines; // A / 32
    INT32 m_iEdgeLineCapacity = 0;
    BAR_CODE_LINE m_BarLine;
    CSafeArray<LINE_EDGE> m_LineEdges; // one row of the rounded width per scan line: height / 4 + 1 rows
    CSafeArray<INT32> m_FirstEdge;     // per scan line, kNoLineEdge without edges
    CSafeArray<BYTE> m_WorkBuffer;     // 2 (2 A + 8) bytes
    BYTE* m_pWork = nullptr;           // its start aligned to 16 bytes
    INT32 m_iEdgeLines = 0;
    INT32 m_iBarGroups = 0;
    // 512 lists of 16 group indices, by bar count: list i holds its entries at i * 16 .. i * 16 + 15, in
    // one block (a reader is made per section and per rectangle; 512 small blocks each cost more than
    // the lists are used).
    CSafeArray<INT32> m_DetectLists;
    CSafeArray<INT32> m_DetectCounts; // 512
    CSafeArray<INT32> m_Candidates;   // 32
    INT32 m_iCandidates = 0;
    INT32 m_iCurGroup = 0;
    CString m_Text;
    bool m_bSuccess = false;
    bool m_bCheckStartStop = true;
    CString m_Type;
    INT32 m_iFlags = 0;
    CStringArray* m_pDebugLines = nullptr;
    float m_fMargin = 0; // second-best less best distance of the last symbol matched
    INT32 m_iSecondValue = -1;
    INT32 m_iSecondParity = 0;
    INT32 m_LightHisto[100] = {};
    INT32 m_DarkHisto[100] = {};
    INT32 m_iLightCount = 0, m_iDarkCount = 0;
    float m_fInkSpread = 0;   // pixels the bars of the last bar line measured wider than its spaces
    float m_fWideDark = 0;    // pixels: the mean wide bar (1.5 modules and more), 0 for none
    float m_fWideLight = 0;   // and the mean wide space
    float m_fNarrowDark = 0;  // pixels: the module width of the bars
    float m_fNarrowLight = 0; // and of the spaces (equal once the ink spread is corrected)
    bool m_bExistTest = false;
    INT32 m_iChecksumStatus = 2;
    INT32 m_iWidth = 0, m_iHeight = 0;
    INT32 m_iMinEdgeStrength = 0;
    INT32 m_iQuality = 0;            // 1 verified by a check, 0 read, -1 check failed
    CSafeArray<BarcodeRect> m_Rects; // 10
    INT32 m_iRects = 0;
    CImage m_WorkImage;
    bool m_bCompact = false;
    bool m_bReversedRead = false;
    bool m_bDigitsOnly = false;
    bool m_bNoDigits = false;
    INT32 m_iSymbology = 0; // 0 all decoders, 1 to 5 one of them in decoding order
    INT32 m_iCodeSet = 0;   // Code 128 set of the start code: 0 A, 1 B, 2 C
    // The detection's bucket index of edge segments by x0 (buckets of 4 columns).
    CSort1D m_EdgeIndex;
    // The crop detection's kept candidates: their bar lines, sorted across the bars, one list per
    // rectangle.
    std::vector<std::vector<SLine>> m_CandidateLines;

    // Groups from the fitted lines (slope, intercept pairs) and the segments' line ids.
    int BuildBarGroups(const float* topLines, int nTop, const float* bottomLines, int nBottom);
    // Symbol matchers of the decoders: a value, digit or character, -1 for none.
    int Normalize128Symbol(int i);
    int Match128Symbol(const float* w);
    bool admitted128(int value) const;
    int Read2of5Pair(int i);
    // The mean width of the wide bars of the pairs read before element stop (0 with none).
    float pairsWideBar(int stop) const;
    int Match2of5Pair(const int* bars, const int* spaces) const;
    int Read39Symbol(int i);
    int Match39Pattern(const int* pattern) const;
    int MatchEANDigit(const float* w, int& parity, int k);
    static bool CheckEANParity(int bit, int& parity, int k, bool commit);
    bool AddEANDigit(CCodeTree& tree, const float* w, int k, int level, int node);
    // seconds: the second readings taken on the way to node.
    void ResolveEANTree(CCodeTree& tree, int node, int depth, int seconds = 0);
    int MatchCodabarSymbol(const float* w, float total) const;
    // Whether the symbol of elements first to last has its quiet zones: the light element beside it on
    // either side, where the bar line holds one, at least five modules wide.
    bool QuietZonesAround(int first, int last) const;

private:
    // A second read of the image widened factor times along the scan lines (bar groups whose narrowest
    // elements measured under 3 px) and with light margins of margin pixels on both sides (a group cut by
    // the border, when nothing was read cleanly); its reading becomes this reader's when this one read
    // nothing, when it is clean and this one is not, and when it is verified by a check and this one is
    // clean without one.
    // rowFactor repeats the rows of an image too low for the scan lines. Returns the second read's result.
    // shrink > 1 narrows the image that many times along the scan lines instead (area average): the soft
    // edges of wide modules, blurred over several pixels, then rise above the edge threshold.
    int readAgain(const CImage& image, const RECT& rect, int factor, int margin, int rowFactor,
                  int shrink = 1);
    // The second reads this reader is (kRowsStretched, kWidened, kNarrowed): each is made at most once.
    enum : int { kRowsStretched = 1, kWidened = 2, kNarrowed = 4 };
    int m_iSecondReads = 0;
    // Pixels of the image read per pixel of the caller's image along the scan lines (the widening of a
    // second read): rules stated in pixels of the print hold in the caller's pixels.
    float m_fWidening = 1.0f;
    // Scan-line scores of the last read.
    CSafeArray<float> m_LineScores;
    // One scan line's derivative between two zeros on each side.
    std::vector<INT32> m_PaddedDeriv;
    // The rounded area the buffers were sized for.
    long long m_allocatedArea = 0;
    // Elements the storage of the work buffer, the edge records and the edge lines really holds (their
    // counts are what this reader's image needs); the storage goes to the next reader of the thread.
    int m_workCapacity = 0, m_lineEdgeCapacity = 0, m_edgeLineStorage = 0;

    int readBars(const CImage& image, const RECT& rect, bool checkStartStop);
    void buildGroup(int group, int topLine, int bottomLine, float topSlope, float topIntercept,
                    float bottomSlope, float bottomIntercept);
    void recomputeBox(BAR_GROUP& g) const;
};

// Horizontal derivative d(x) = 2 (p(x+1) - p(x-1)) + p(x+2) - p(x-2) of every fourth row of rect (rows
// max(top, 4), + 4, ... below min(height - 4, bottom); x from max(left, 2) below min(width - 2, right)),
// stored at x - 2 of one row per scan line (row stride: the width rounded up to 16). Returns the number
// of scan lines.
int DoImageLineGrad3(const CImage& image, int width, int height, INT16* work, const RECT& rect);
