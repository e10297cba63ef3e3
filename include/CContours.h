// The contour store: four buffers of spots with their chain-code paths, and beside them the character
// chains, table lines, stored lines, delimiter and tag candidates that later stages derive from the spots.
// One global instance, mainContours, lives from library load to unload.
//
// The declaration is the whole class; its member functions live in files by concern
// (CContours_Store.cpp: memory and heaps; CContours_Collect.cpp: contour collection; ...).
#pragma once

#include "CSort.h"
#include "ContourRecords.h"

#include "BarcodeRecords.h"
#include "CSafeArray.h"
#include "CVector.h"

#include "QuindleExport.h"
#include "WinTypes.h"

class CChains;
class CImage;
class CPdf417;
struct OCR_RES;
class CStringArray;

class QUINDLE_API CContours : public CSort {
public:
    static constexpr int kBuffers = 4;
    // Passes recorded per buffer between two clearing collections (the table has one more entry for
    // the spot count after the last pass).
    static constexpr int kPassEntries = 16;
    // The collectors keep as many spots as a buffer holds, but never more than the 16-bit spot links
    // of the chains can address.
    static constexpr int kMaxCollectedSpots = 32768;
    static constexpr int kMaxVLines = 512;
    static constexpr int kMaxTagCands = 256;
    // Capacities after construction, for buffers 0 to 2 (buffer 3 gets an eighth of the heap, a
    // sixteenth of the spots and a quarter of the chains and corner records).
    static constexpr int kDefaultHeapBytes = 1048576;
    static constexpr int kDefaultSpots = 4000;
    static constexpr int kDefaultChains = 1024;
    static constexpr int kDefaultCorners = 50000;
    static constexpr int kBarItemRows = 100;
    static constexpr int kBarItemCols = 50;

    CContours();
    // Nothing copies a store; a copy would release the same heaps and arrays twice.
    CContours(const CContours&) = delete;
    CContours& operator=(const CContours&) = delete;
    ~CContours() override;

    // ---- Memory and heaps ----------------------------------------------------------------------
    // Allocates the four buffers (nothing when they already are). An allocation failure releases what
    // this call allocated, leaves every buffer without storage and with capacity 0, and throws the
    // framework's memory exception.
    void Init_Contours_Mem(int heapBytes, int maxSpots, int maxChains, int maxCorners);
    // Drops the barcode items, then releases the buffers when they are allocated.
    void Free_Contours_Mem();
    // Re-sizes the store for maxSpots spots and maxChains chains per buffer (see CContours_Store.cpp for
    // the heap and corner capacities); does nothing when buffer 0 already has these capacities.
    void ReInitializMem(int maxSpots, int maxChains);
    // Heap protocol: ask for the free position and byte count, write, then reserve what was written.
    unsigned char* Heap_GetFreeSpace(int buf, int& left);
    void Heap_AllocSpace(int buf, int n);
    // Empties the buffer's heap and sets its spot count to 0.
    void Heap_Clear(int buf);

    void SetComputeLinesOnly(int on);
    void StartFunc1();
    void EndFunc1();
    void StartFunc2();
    void EndFunc2();
    void StartFunc3();
    void EndFunc3();
    void StartFunc4();
    void EndFunc4();

    // ---- Contour collection ----------------------------------------------------------------------
    void Cut_Image(CImage& img, int t);
    void Fill_Frame(CImage& img, int n);
    void Fill_SimpleFrame(CImage& img, int n);
    void Build_Countours_TagLayyer(CImage& src, CImage& tags, unsigned char t);
    void Collect_Contours(int buf, CImage& tags, int mode, int level, int minArea, int maxW, int maxH,
                          bool clear);
    void Collect_Int_Contours(int buf, CImage& img, CImage& dirs, int a, int bit, int minArea, int b, int c,
                              bool clear, bool d);
    void PrepareSimpleCountours(int buf);
    int FillContourQue(int buf, int spot, CImage& img, unsigned char colour, int* queue);

    // ---- Barcode memory --------------------------------------------------------------------------
    // Releases every codeword cell of barItems and nulls its pointer; the arrays stay.
    void Free_BarCode_Mem();
    // Allocates the missing cells of the barGridRows x barGridCols grid (within 100 x 50) and marks
    // every one of them empty: no candidate, codeword -1, invalid.
    void Init_BarCode_Mem();

    // ---- Barcode bar lines and bar spots (barcodes/CContours_Bar*.cpp) --------------------------
    // Bar lines of buffer 0's contours for an image of width x height: the contours are cut into
    // straight horizontal and vertical pieces (barLines, grids barcodeGrid1 horizontal and barcodeGrid2
    // vertical), collinear pieces are joined and the dominant slope measured; unless the compute-lines-
    // only setting or the slope flag (|slope| > 0.01) is set, bands of overlapping parallel lines are
    // found and their lines grouped into bar groups (first line state 3, members 4, linked by next).
    void Mark_1DBarcode_Spots(int width, int height);
    // Fills barLines and both grids (which must be built) from buffer buf; pieces whose facing ends are
    // at most gap pixels apart along them and 1 across are joined. Sets barDominantSlope and, above
    // 0.01 in magnitude, bBarSlopeFlag (the grids are then left as filled before the joins).
    void CollectHorizontalVerticalLines(int buf, int width, int height, int gap);
    // Least-squares fit of a line to n points (y over x for a line wider than tall, x over y otherwise):
    // false when the fit strays more than 5 pixels from the line's ends or leaves the image; with 5
    // points or more the ends' cross coordinates become the fitted ones. Fewer than 3 points keep the
    // ends with slope and intercept 0.
    bool LineComputeAndFix(SLine& line, float* x, float* y, int n, int width, int height);
    // Joins the collinear pieces of one orientation found by a box scan of grid (mode, order and box as
    // CSort::SetScanBox; right -1 for the last column); sets barDominantSlope from the lines longer than
    // 40 pixels and writes their number to count.
    void ConnectHVLines(CSort& grid, int mode, int order, bool horizontal, int gap, int& count, int top,
                        int bottom, int left, int right);
    // Bands of overlapping bar lines of one orientation: size height selects the vertical lines (of
    // the vertical grid), any other size the horizontal ones; each band goes to ConnectLines4Hspots.
    void SpotsToLines(CSort& grid, CVector<SLine>& lines, int width, int height, int size);
    // Groups one band's lines (band length n, start and end along the bars) into bar groups.
    void ConnectLines4Hspots(CSort& grid, int n, int start, int end, int width, int height, bool horizontal);
    // Links tall contours of buffer buf standing side by side into chains of bars (heads kind 10,
    // members kind 9, through PrevInChain and NextInChain); needs the buffer's spot grid.
    void Mark_Hspots_Chains(int buf);
    // Sets both chain links of every spot of buffer buf to -1.
    void ClearSpotLinks(int buf);
    // The vertical bar groups of buffer 0 from long runs of overlapping lines along the dominant slope.
    void Mark_Hspots_Chains2(int width, int height);
    // Reads one PDF417 symbol of an 8-bit grey image through buffer 0 (Canny edges unless
    // bBarEdgesReady) into the global decoder g_Pdf417. With mark1D only the linear-barcode bar lines are
    // marked (Mark_1DBarcode_Spots) and the answer is true, flags untouched. Otherwise flags on entry of 1
    // or more keep the area and grid of the previous call; on return flags is 1 (check passed, text
    // decoded), 8 (nothing unread but the check failed, text decoded), 4 (cells left unread, or the row
    // indicators contradict the grid) or 40 (no area found, answer true). A grid of an illegal size
    // ("Illegal Pdf417 size" traced) leaves flags and answers false. The threshold has no effect. The
    // image is not changed (the edges are found on a copy of it).
    bool Image_Segmentation_For_BarCode(CImage& img, unsigned char threshold, int& flags, bool mark1D);
    // out gets the size of the 8-bit grey image, white, and the rows of the symbol rectangle (its top to
    // its bottom, at most height - 4; x from left - 5 to right + 5 within the image) binarised by
    // CutLines_ByVallys with the offset.
    void BarCode2BW(CImage& grey, CImage& out, int offset);
    // Takes over the guard-pattern locator's symbol: rectangle, top and bottom lines, area 0.
    void Take_Located_Area(const CPdf417& decoder);
    // ---- Diagnostic drawing of the barcode state (barcodes/CContours_BarcodeDraw.cpp) -----------------
    // Lines through the chains of bar spots (kind 10 heads) of buf; heads of four spots or fewer become
    // kind 7.
    void Draw_HLines(int buf, CImage& img, int colour);
    // The symbol's top and bottom lines (251), row boundaries (250) and column lines (252).
    void Draw_BarCode_HVlines(int buf, CImage& img);
    // Module boundaries of every cell along each grid row's middle line, 3-pixel ticks of 255.
    void Draw_BarCode_MorsFunc(CImage& img);
    // ---- PDF417 codeword cells (barcodes/CContours_BarcodeCells.cpp) --------------------------------
    // Reads every cell of the barGridRows x barGridCols grid (row boundaries barRowLines, column lines
    // barColLinesX and barColLinesSlope) from the 8-bit binarised symbol bin into barItems with the
    // global decoder g_Pdf417: a first pass as measured, the parameter check from the row indicators,
    // a second pass calibrated by the first. Returns the cells the last pass left unread (rows whose
    // band leaves the image count whole), 1000 or 3000 when the parameter check answered 1 or 3, -1
    // when no pass is asked for. buf is not used.
    int Collect_BarCode_tSeq(int buf, CImage& bin, bool firstPass, bool secondPass);
    // The geometry of grid row `row` (middle line, half band, x range into barRowGeom) and, when read is
    // not 0, its Morse function: bit j of morse[x] set where scan line j is dark (below 128). morse
    // holds the image's width; false when the row or its range does not fit the image.
    bool Build_Mors_Func(CImage& bin, UINT32* morse, int row, int read);
    // Where column line `boundary`, taken with the given slope, meets the row middle line y = s x + m.
    float Bar_Cell_End(int boundary, float slope, float s, float m) const;
    // ---- PDF417 grid (barcodes/CContours_BarcodeGrid.cpp) -------------------------------------------
    // Row and column boundaries of the located symbol (barSymbolRect, top and bottom lines, area 0)
    // from the steps of the vector image (chain codes, 129 to 132 the four straight steps) inside the
    // rectangle; img is the 8-bit grey image whose row indicators estimate the row count. Sets
    // barRowLines, barRowCount, the column lines, barColCount, barGridRows and barGridCols. Traces
    // "FindBar_LinesRows_New: failed to allocate memory" when the projections cannot be made.
    void FindBar_LinesRows_New(int buf, CImage& vectors, CImage& img);
    // Row boundaries (intercepts at x = 0 along the mean slope) from the runs of the row histogram
    // above its mean between first - 2 and last + 2; with expectedRows > 0 a boundary closer than
    // the expected row height (less 4) to the one before is refused. Missed boundaries are put back
    // at peaks between neighbours more than 1.8 mean spacings apart; 100 or more leave none.
    void Find_Hlines_From_yHisto(CSafeArray<int>& histo, int first, int last, int expectedRows);
    // Column boundaries one codeword width (area 0) apart from its data left, each moved to the
    // highest bin within an eighth of a codeword; the _New form also tries eleven slopes per line on
    // the vertical steps of the vector image. A width below 1 pixel is traced as "Bad Width - %f\n"
    // and taken as 1; 50 columns or more store no boundary.
    void Find_Vlines_From_xHisto(CSafeArray<int>& histo, int first, int last);
    void Find_Vlines_From_xHisto_New(CSafeArray<int>& histo, int first, int last, CImage& vectors);
    // In place, left to right: each element but the ends becomes the integer mean of it and its two
    // neighbours.
    static void Smooth_Vector(int* values, int count);
    float Bar_Codeword_Width() const;
    // Smooths both projections over their ranges and cuts them into the grid (the vector-image column
    // finder when vectors is given).
    void Grid_From_Histograms(CSafeArray<int>& colHisto, CSafeArray<int>& rowHisto, int w, int h, CImage& img,
                              CImage* vectors, bool slantedColumns);
    // The grid after the first area mechanism: the projections from the majority chain codes of the
    // spots inside the symbol rectangle (vertical steps only of spots at least 0.4 of its height).
    void FindBar_LinesRows(int buf, int width, int height, CImage& vectors, CImage& img);
    // ---- PDF417 areas (barcodes/CContours_BarcodeArea.cpp) -------------------------------------------
    // Areas from the chains of bar spots (heads of kind 10) of buffer buf, each confirmed by the guard
    // patterns of up to five binarised scan lines of the 8-bit img; heads of chains under 5 spots
    // become kind 7, heads of confirmed chains kind 11. Returns -1 when a scan line showed a single
    // guard of a symbol that is not compact (the areas found so far stay), else 0.
    int Find_Bar_Area(int buf, CImage& img);
    // Merges duplicates of area 0 and sets the symbol rectangle (clamped to width x height) and the
    // top and bottom lines from the spots of its chain.
    void SetBarCodeRect(int buf, int width, int height);
    // Appends an area while fewer than 10 are recorded.
    void Add_Bar_Area(int spot, float dataLeft, float dataRight, float cwWidth, bool reversed);
    // The area finder over the store's straight-line groups: it accepts no group, so it empties the
    // area list and returns 0. The reading driver does not call it.
    int Find_Bar_Area2(CImage& img);
    // Rotates both end points of line by angle (radians) about (width / 2, height / 2), the halves
    // taken as integers.
    static void LineRotate(float angle, SLine& line, int width, int height);

    // Typed views of a buffer's feature-record array.
    CORNER_POINT* CornerPoints(int buf) { return static_cast<CORNER_POINT*>(pCorners[1][buf]); }
    PATH_MINMAX* MinMaxPoints(int buf) { return static_cast<PATH_MINMAX*>(pCorners[2][buf]); }

    // ---- Spot services, path compaction, line store and delimiter lists ------------------------
    // Spots from the point lists of a traced edge (two halves traced from a common seed, entries of two
    // ints per point: x | y << 16, then a value not read). idx is the index the new spot gets; idx 0
    // first empties the buffer. Null when idx is negative or not below maxSpotIdx, when the lists hold
    // fewer than 10 entries, or when the heap has no room for the path and the 50 codes kept free
    // behind it for later joins.
    SPOT_INFO* AddChainFromCoords(int buf, int idx, int* fwd, int nFwd, int* back, int nBack);
    // Adds SF_HLINE, SF_VLINE or SF_BOX from the step counts; dx, dy are start minus end, len the path
    // length; id is not read.
    void CheckForRectOrLines(SPOT_INFO* spot, int id, int dx, int dy, int len);
    // Confirms a line or box class by the projection peaks of the path.
    bool IsItRealRectOrLines(SPOT_INFO* spot);
    // Smallest spot of buffers 0 to 2 whose box covers most of r (inclusive), into fieldBoxSpot,
    // fieldBoxBuf and fieldBoxArea; c is not read.
    void FindBoxField_Rectangle(int fieldNo, RECT r, unsigned char c);
    void ReInit_gSpots(int buf, int width, int height);
    void Select_H_Lines(int buf, int n);
    // Reverse a spot path in place. SpotRevers also moves start, end, links and direction counts to
    // the other end; FullSpotRevers sets the start to the old last point and changes nothing else.
    void SpotRevers(int buf, int spot);
    void FullSpotRevers(int buf, int spot);

    // Grey measurements along paths on 8-bit images.
    void Calc_Spots_Gvalues(int buf, CImage& img, int x0, int y0, int x1, int y1);
    void Calc_Spots_GvaluesAndInvers(int buf, CImage& img, int d);
    void GetClsNonClsLength(int buf, float& closed, float& open);
    int IsIt_Invers_Field(int buf);
    void Count_HV_parts(int buf, CImage& img, unsigned char hColour, unsigned char vColour);
    void IncreaseEdgeContrast(int buf, CImage& img);
    void sumLineBg(unsigned char* p, int n, int step, unsigned char* q, int* counts, int* sums);
    bool bCheckBgLine(unsigned char* p, int step, int cross, int n, int bg, int level);

    // 8-connected paths: pairs of steps that make one king's move become that move. The first makes one
    // merge pass over paths of 6 to 99,999 codes, the second repeats passes (9 to 99,999 codes) over
    // the spot and the spots joined to it through EndLink; both flag the spots SF_MINIMISED.
    void Minimaize_Contours_Length(int buf, int spot);
    void Minimaize_Contours_Length_New(int buf, int spot);
    void Minimize_All_Spots(int buf);

    // Line store: up to kMaxVLines records per buffer; appends to a full store are dropped.
    void Clear_V_Lines(int bufN);
    void Add_V_line(int bufN, SPOT_INFO* spot, int spotIndex);
    void Add_V_line(int bufN, int x0, int y0, int x1, int y1);
    void Add_HV_line(int bufN, TABLE_LINE& line, int minPoints);

    // Delimiter candidates: whether a candidate separates text inside the gap box, and an outline of
    // the dots, colons, commas, semicolons and minus signs for inspection.
    bool LocateDelimiter(int bufN, int left, int top, int right, int bottom);
    void Draw_Delimiters(int bufN, CImage& img, int colour);

    // ---- Spot label image of the edge chains -----------------------------------------------------
    // Paints the spot's path into a 32-bit label image: each path position gets (spot + 1) << 16 plus
    // its index along the path; the point after the last code is not painted. Other depths: nothing.
    void DrawSpotPath32(int spot, SPOT_INFO* rec, CImage& labels);

    // ---- Frame spots, character chains and chain location ----------------------------------------
    // Frame spots: whether a closed spot is a thin rectangular frame (four long straight sides along
    // its box, possibly turned a little); a frame enters its left and right sides into the line store.
    // x0..y1 is the spot's box as the caller passes it.
    bool Check4FrameSpot(int bufN, int spot, int x0, int y0, int x1, int y1);
    // First and last peak of hist[from..to] that no neighbour within w beats; -1 for none.
    int Scan4FirstPeek(int* hist, int from, int to, int w);
    int Scan4LastPeek(int* hist, int from, int to, int w);
    // The strongest seven-bin window within five bins of pos in a cyclic direction histogram of n bins.
    void FindFrameSideLen(int* counts, float* sums, int pos, int n, int& count, float& mean);

    // The spot list (contours/ChainLocation.h): fills it with the chain that begins at spot first,
    // cutting loops; marks small marks beside much larger spots and measures the typical area.
    void FillSpotsList(SPOT_INFO* spots, int first);
    void FilterSpotsListByArea(SPOT_INFO* spots, int* ids, int* areas, int n, int& avgArea, bool& found);
    void CountSameSpotsArea(int* areas, int n, int i, int direction, int& sum, int& count);

    // Chain parameters: box, line top and bottom, top and bottom lines with slopes and intercepts, and
    // the buffer's slope statistics. mode bits of the _New forms: 1 initialise the record, 2 fit lines
    // and count the slope, 4 refill the spot list from firstSpot.
    void Calc_Chain_Parameters(int bufN, int firstSpot, int chain, bool makeValid, float minSlopeGrad);
    void Calc_Chain_Parameters_New(int bufN, int firstSpot, int chain, int mode, float minSlopeGrad,
                                   int vertical);
    void ReCalcChainsInfo(int bufN, bool makeValid);
    void ReCalcChainsInfo_New(int bufN, int mode, float minSlopeGrad);
    // Slope averages of buffers 0 to 2 without the chains that stray from m_AvSlope.
    void RemoveAbNormalSlopesFromAv();
    // Refines avTopY and avBotY of a chain for the glyph readers; the float is not read.
    void Calc_Chain_Parameters_4_OCR(int bufN, int chain, float unused);
    int Fix_Chain_2_Rect(int x0, int y0, int x1, int y1, int bufN, int chain);
    float CalcChainPartialGrad(CHAIN_INFO* chain, int bufN, int count);
    bool bFilterChain(SPOT_INFO* spots, CHAIN_INFO* chain, int* ids, int n);
    void FilterTopListByMaxReqY(SPOT_INFO* spots, int* ids, int* keep, int n, int maxY);
    void FilterBotListByMaxReqY(SPOT_INFO* spots, int* ids, int* keep, int n, int minY);
    int FindTextLineType(float top, float upper, float lower, float bottom, float& height, float& xHeight,
                         float& total);
    bool IsItSameLine(float top1, float upper1, float lower1, float bottom1, float top2, float upper2,
                      float lower2, float bottom2);
    void EnlargeChainsApostropheMarked();

    // Chain location: character-sized spots of a buffer grouped left to right into chains, one
    // CHAIN_INFO record each. PrepareForLocateChars first; the locators need the spot grid of the buffer.
    // Records stop one short of the buffer's chain capacity. Speed (grid rebuilt and the main locator):
    // about 2 million spots per second on the collected contours of 300-DPI card fronts (0.8 ms for
    // 1,550 spots), 0.9 million on a page.
    void PrepareForLocateChars(int bufN, int width, int height, bool rebuildGrid);
    void Locate_Characters_Chains_Optimized(int bufN, int scale, int unused, float gapFactor,
                                            float minSlopeGrad, float overlapFactor);
    void Locate_Characters_Chains(int bufN, int mode, int scale);
    void Locate_Characters_Chains_Optimized_HV(int bufN, float scale, int excludeFlags, float gapFactor,
                                               float minSlopeGrad, float overlapFactor);
    void Locate_Characters_Chains_Optimized_4_Recipt(int bufN, float scale, int excludeFlags, float gapFactor,
                                                     float sideFactor, float minGrad, float unused,
                                                     int findVertical);
    // Spot marks used by the locators: spots inside small enclosing spots, box-like spots inside stored
    // boxes, double-size spots holding two stacked characters, and vertical runs of characters.
    void Mark_Internal_Spots(int bufN);
    void MarkPartialRects_NearRects(int bufN);
    void MarkDoubleSizeSpots(int bufN);
    int IsItDoubleDeckChars(SPOT_INFO* spots, int* list, int n);
    void MarkDoubleSizeSpots_4_Recipts(int bufN, int spot, int* list, int n);
    void MarkVerticalCharsCand(int bufN, float stopFactor, float sideFactor);
    void SortSpots(int bufN);

    // ---- Mark shape tests, tag candidates, tall characters and Latin tag clearing ----------------
    // Shape tests on spots of one buffer (spots is the buffer's spot array); they change nothing.
    void Get_Spot_RectParams(SPOT_INFO* spots, int s, int& total, int& x0, int& y0, int& x1, int& y1);
    bool CheckCircularity(SPOT_INFO* spots, int s);
    bool CheckVerticalSymmetry(SPOT_INFO* spots, int s);
    bool bIsItDotSpot(SPOT_INFO* spots, int s);
    bool bCheckForCombinedDotsSpot(float* dirAngles);
    bool bCheckForSameDir(SPOT_INFO* spots, int mark, int letter, int markBottom, int letterTop);
    bool bIsItInternalSpot(int bufA, int a, int bufB, int b);

    // Tag candidates: marks above and below the letters of a field, into tagCands / lowTagCands and the
    // global tag store.
    void Clear_TagsCandidate();
    void Find_RectTagsCandidate(int bufN, int fieldId, CImage& img, bool bAbove, bool bBelow, RECT& rect,
                                int topY, int bottomY, bool bTopLineTest, int chainTop);
    void Find_TagsCandidate(CImage& img, int bufN, int fieldId);
    void bCheckForDecomposedChar(SPOT_INFO* spots, int charSpot, int markSpot, int& kind);
    void SelectMajorityTags(int unused);

    // Tall characters: marks merged with their letters cut off the top or bottom of a chain's
    // characters, classified and kept as tag areas (tagAoiRects / tagCodes).
    void CutTallChars(int bufN, int fieldId, CImage& img, CHAIN_INFO* chain, bool bTop, bool bBottom,
                      bool bAddTags, int, int);
    void AddTagsAOIpInfo(RECT& r, int bufN, int code);
    void ClearTagsAOIsVect();
    // Paints every tag area of a 24-bit image with the brightest value it holds in its plane; other
    // depths are left unchanged. Both arrays are emptied in every case.
    void ClearTagsAOIs(CImage& img);

    // Latin tag clearing on an 8-bit field image whose top-left corner lies at (offX, offY).
    void ClearLatinUpperTags2(int fieldId, CImage& img, int offX, int offY, bool bPairsOnly, int,
                              float scale);
    void ClearLatinLowerTags2(int, CImage& img, int offX, int offY, bool, int baseY, float scale);
    void ClearLatineTags(CImage& img, int bufN);
    void ClearLatineUpperConnectedTags(int fieldId, CImage& img, int offX, int offY, bool bDouble, int bufN,
                                       int topY);
    // ---- Contour painting, threshold maps and printouts -----------------------------------------
    // The painters follow the chain codes from each spot's start and write only pixels inside the image;
    // a spot is painted with its own value by SF_OUTER / SF_INNER or its Area sign as stated.
    // 8-bit images: the spots whose Kind is select (select < 0: whose Flags share a bit with
    // flagMask), each with the spots reached through StartLink when its Level exceeds 1; the pixel after
    // the last code included; spots starting outside the image are skipped.
    void Draw_Selected_Contours(int buf, int select, int flagMask, CImage& img, unsigned char outerValue,
                                unsigned char innerValue);
    // Every spot path (start included, the pixel after the last code not), innerValue for Area < 0; one
    // byte per pixel at byte column x * bits-per-pixel / 8 of any depth.
    void Draw_All_Contours(int buf, CImage& img, unsigned char innerValue, unsigned char otherValue);
    // 8-bit: the spots whose Pass is value; pixels below 16 are or-ed with the value (plus 8 for spots
    // that are not outer), others replaced.
    void Draw_All_Contours_IntegralChains(int buf, CImage& img, unsigned char value);
    // 8-bit: the character chain from firstSpot through NextInChain; traces a path that does not close.
    void Draw_Chain(int buf, int firstSpot, CImage& img, unsigned char value);
    // 8-bit direction map: every path is made 8-connected, then each step code is written where the step
    // starts.
    void Draw_HV_vects_OnImage(int buf, CImage& img);
    // 8-bit: the feature points of the selected spots, in the layout cornerByPointer / cornerByIndex
    // names; records outside the buffer's corner array are not read.
    void Draw_Corners(int buf, int select, int flagMask, CImage& img, unsigned char innerValue,
                      unsigned char outerValue, unsigned char openValue);
    // img becomes an 8-bit width x height white image with the recognised character of each traced spot
    // of score above 0.25 written into its box.
    void Draw_OcrResults(int buf, int width, int height, CImage& img);
    void Print_All_Contours(int buf);
    // Threshold maps: src and tImg 8-bit images of one size (otherwise nothing happens), tImg holding 0
    // where no value is set. The threshold along each path with GradAv >= minGrad is the local grey
    // less offset, within [min(maxValue, 32), maxValue]; rows are then completed by interpolation. The
    // plain form sets SF_INVERS of the closed spots whose inner side is the brighter one and, with
    // exportImage, writes the map to "\results\tImg1.bmp" before the interpolation.
    void Draw_All_Contours_OnTimg(int buf, CImage& src, CImage& tImg, int offset, int maxValue, int unused,
                                  float minGrad, bool exportImage);
    // Receipt forms: painted only inside rect (inclusive; the image when null) less 2 pixels, or inside the
    // band between the top and bottom lines of a text line; rows start and end at maxValue, and columns
    // are interpolated between the painted pixels, raising pixels only.
    void Draw_All_Contours_OnTimg_4Recipts(int buf, CImage& src, CImage& tImg, int offset, int maxValue,
                                           int unused, float minGrad, const RECT* rect);
    void Draw_All_Contours_OnTimg_4ReciptsChain(int buf, CImage& src, CImage& tImg, int offset, int maxValue,
                                                int unused, float minGrad, const CHAIN_INFO* line);
    // Map built chain by chain (valid chains, strongest gradient first) with a histogram threshold per
    // chain when packed carries a factor in its upper 16 bits (inverted when its low 16 bits are set).
    void Draw_All_ContoursChains_OnTimg(int buf, CImage& src, CImage& tImg, int offset, int packed,
                                        bool takeOpen);
    // Grey-level maps of the text lines and of the closed spots: the mean grey along each path over a box
    // around it, gaps along the middle row filled.
    void Draw_ChainsContours_OnTimg(int buf, CImage& src, CImage& out);
    void Draw_CloseContours_OnTimg(int buf, CImage& src, CImage& out);

    // ---- Fields of chains and their order across colour planes -----------------------------------
    // Divides the spots of a chain between the rectangles r1 and r2 (each grown by half its height, but
    // never past the middle of the gap to the other) into list1 and list2, each ended by -1 and relinked
    // as a spot chain; the chain record is not touched. Each list needs room for the chain's nChars spots
    // and the end mark; the walk stops when a list is full, at a spot met before, and after as many steps
    // as the buffer has spots. With either count 0 no link changes.
    void Split_Chain_2_Fields(int bufN, int chain, RECT r1, RECT r2, int* list1, int* list2, int& count1,
                              int& count2);
    // Cuts chains of buffers 0 to 2 where their characters jump vertically or bend by more than 20 degrees;
    // the second part becomes a new chain at the end of the buffer.
    void SplitNonLinearChains_New();
    // Traces the box of every long chain that the two-segment line test finds to be two segments.
    void Separate_NonLinear_Fields();
    // Pulls in outer top or bottom lines that reach over the body of another chain; chains whose outer
    // lines lie inside their mode lines get state 6.
    void FixOverlapHorizontalChains();
    // Joins the pieces of a field in one plane that a chain of another plane covers; low-contrast copies
    // get state 5.
    void Connect_OcolPartialFields();
    // True when the rectangle holds fewer than 4 spots of chains not in excl, covering at most a sixteenth
    // of it.
    bool CheckIfOtherChainsInsideRect(int bufN, int* excl, int nExcl, int x0, int y0, int x1, int y1);
    // Matching chains of the planes take the widest horizontal extent among them.
    void Select_Maximal_Fields();
    // A field found in all three planes gets one common slope and common top and bottom lines.
    void FixChainSlops_UsingOcol();
    // Groups the chains of the three planes into fields, numbers them from top to bottom into ColorClass
    // and, for a 24-bit img, measures their ground and ink colours into ColorB, ColorA and ColorScore.
    void TopDownLeftRight_FieldsCount(CImage& img);

    // ---- Joining chains, chain and spot filters --------------------------------------------------
    // Same-line joiners: link each valid chain to its nearest right neighbour on the same text line
    // (unless a stored vertical line, a frame chain or too wide a gap lies between), then merge the
    // linked runs into their first chain (the others get kChainMerged). True when anything merged.
    bool ConnectChains_OfSameLine(int bufN, int scale, float gapFactor, float minOverlap);
    bool ConnectChains_OfSameLine_Pass(int bufN, int scale, float gapFactor, float minOverlap);
    bool ConnectChains_OfSameLine_New(int bufN, int scale, float gapFactor, float minOverlap);
    void Connect2Chains(int bufN, CHAIN_INFO* chains, SPOT_INFO* spots, int a, int b);
    // Obstacles between two facing chain ends (x0 with rows top0..bot0, x1 with top1..bot1) in the line
    // stores of buffers 0 to 2; bufN is not read.
    bool CheckVlinesCrossing(int bufN, int x0, int top0, int bot0, int x1, int top1, int bot1);
    bool CheckVlinesCrossing_Enhanced(int x0, int top0, int bot0, int x1, int top1, int bot1);
    bool CheckHVlinesCrossing(RECT& r, int& xCross, int& yCross, int minLen);
    int GetFrameChainOccluding(int x0, int y0, int x1, int y1);

    // Open contours and broken characters taken back into chains.
    void ConnectNonCloseContours2Chains(int bufN, CImage& img, int minChars);
    void SetSpotBoundRect(int bufN, int spot, int& x0, int y0, int& x1, int y1, CChains& chains);
    void SortSpotsByDist(int* ids, int* keys, int n, bool ascending);
    void AddNonCloseSpots2Chain(int bufN, CHAIN_INFO* chain, int width, int height, float unused,
                                float gapFactor);
    void AddSideNonCloseContours(int bufN, bool bAngleAndCandidates, float refSlope, float gapFactor);
    void SortSpotsUpWard(SPOT_INFO* spots, int* list, int n);
    void SortSpotsBackWard(SPOT_INFO* spots, int* list, int n);
    void ConnectSemiChars_Chains(int bufN);
    void MergeDoubleDeckerChars(int bufN);
    int FindNearestFirstSpot(int bufN, int x0, int y0, int x1, int y1);
    int FindNearestChainSpots(int bufN, int spot, int x0, int y0, int x1, int y1, int& last);

    // Chain filters: each moves valid chains of the range firstChain..nChains-1 to a cancelling state.
    void Cancel_Internal_Chains(int bufN);
    void Cancel_Internal_Chains_Enhanced(int bufN, bool unused);
    void Cancel_BigOuter_Chains(int bufN);
    // histOut, when given, receives 190 values: the smoothed 64-bin histogram with two interpolated
    // values between neighbouring bins.
    void Cancel_SmallAndLowContrast_Chains(int bufN, int minChars, int minPop, int mode, float thrValue,
                                           int* histOut);
    void Cancel_SmallAndLowContrast_Chains_New(int bufN, int minChars, int minPop, int mode, float thrValue,
                                               int* histOut);
    void Cancel_LowContrastSamePlaceChains();
    void Cancel_Sloppy_Chains(int bufN, float maxSlope);
    void Cancel_Sloppy_Chains_Dif(int bufN, float maxDiff, float refSlope);
    bool DeleteNonStandartSlops_Chains(float refSlope, float maxDeg);
    void CancelSmallChainsInMiddleOfOtherChains(int bufN);
    // The chain's spots from first along NextInChain into list (at most capacity); a link that leads
    // back to a listed spot is cut. Returns the count, 0 for a negative first.
    int Get_Spots_List(int first, int* list, int capacity, SPOT_INFO* spots);
    bool isInternal(SPOT_INFO* spots, int* outer, int nOuter, int* inner, int nInner);

    // Spot filters and chain services.
    void CancelLowGradsSpots(int bufN, int& peak, int& threshold);
    void Cancel_Wide_and_Short_Spots(int bufN);
    void Replace_Internal_Spots_New(int bufN);
    // Iterates the chains cancelled as too sloped: bNext 0 starts over. Returns bNext, -1 at the end.
    int GetSlopedChain(int bNext, int bufN, int minChars, float minGrad, RECT& box, float& angle);
    int IsChain_Inverted(int bufN, int chain);
    int CountStartChains(int bufN);
    void Init_Buf(int bufN);
    void Build_SpotsAreaDistributionFunc();
    void BuildGradsHistogram(int bufN);
    void IncreaseByOpenChains(int bufN, int width, int height, float f, float minAvGrey);
    void CalcChainsColor(CImage& img);

    // ---- Image maps: integral image, local means, float conversions, level and edge maps -----------
    // Float images (32 bits, one float per pixel) for the integral-image thresholds and the illumination
    // maps (CContours_ImageMaps.cpp). These members use no field of the store. The maps take their size
    // from the map image; the other images must be at least that large and of the depths named.
    //
    // integral = the inclusive running sum of an 8-bit src as unsigned 32-bit values; other depths do
    // nothing. On a 1000 x 704 card band (ThresholdBench, one thread, a shared machine): 0.3 to 0.4 ms,
    // the serial running sum most of it (OpenCV's integral, vectorised: 0.08 to 0.09 ms).
    void IntegralImage(CImage& src, CImage& integral);
    // mean = float means of a (2 (size >> 1) + 1)-square window from an integral image, shrinking
    // symmetrically at the border; the first row and column take the window of the second one. About
    // 0.3 ms on the same band, whatever the window.
    void AvlImage(CImage& integral, CImage& mean, int size);
    // dst = src as floats for 8- and 16-bit src; other depths give an unfilled float image.
    void WORD2floatImg(CImage& src, CImage& dst);
    // dst = the low 8 bits of every float of a 32-bit src truncated toward zero (0 for values beyond
    // the 32-bit range); other depths give an unfilled 8-bit image.
    void float2ByteImg(CImage& src, CImage& dst);
    // profile[0 .. width - 1] = per column the typical depth of ink-like pixels below their mean, pooled
    // over 16-column bins within radius bins and smoothed over 15 columns; all 0 for an image narrower
    // than 16 pixels.
    void Av2Real_Dif_Map(CImage& real, CImage& average, float* profile, int radius);
    // True when b[index] >= a[index] + margin while one of the four neighbours (stride apart vertically)
    // has b < a + margin: a border pixel of the region where b is at least a + margin.
    bool IsEdgePix(float* a, float* b, int stride, int index, float margin);
    // Inside a two-pixel frame: map bits 1, 2, 4 for the borders of real >= average + m1, m2, m3, with
    // the gradient magnitude (16-bit) and direction (8-bit) of real at those pixels; map pixels without
    // a bit are raised to at least 16.
    void CreateEdgesMap(CImage& real, CImage& average, CImage& map, CImage& magnitude, CImage& direction,
                        float m1, float m2, float m3);
    // map = 64, 128, 192 or 255 as real lies below average + t3, + t2, + t1 or not.
    void CreateLowLevelsMap(CImage& real, CImage& average, CImage& map, float t1, float t2, float t3);
    // map = 10 where real < t + average - (gradient >> 1) (gradient 16-bit), else 240.
    void CreateLowLevelsMap_ByGrad(CImage& real, CImage& average, CImage& gradient, CImage& map, float t);
    // map = 192, 128, 64 or 0 as real lies above average - t3, - t2, - t1 or not.
    void CreateHighLowLevelsMap(CImage& real, CImage& average, CImage& map, float t1, float t2, float t3);

    // ---- Delimiters and pin dots ------------------------------------------------------------------
    // Fills the buffer's delimiter list from its small spots: dots (19, 20, 26), commas (22, 25) and minus
    // signs (24) beside or inside the valid chains, colons (21) and semicolons (23) from stacked pairs.
    // img is the 8-bit image the spots were taken from (bClamp first lowers its values above 247 to 247),
    // scale its enlargement (1, or 2 for a double-size image; 0 counts as 1), aspectFactor scales the
    // roundness threshold of dots. Spots found get the candidate's kind in Kind; candidates inside or
    // around another traced spot's box are dropped again and their spots get Kind 3.
    void MarkDelimitersCandidates(int bufN, CImage& img, int imgScale, bool bClamp, float aspectFactor);
    // Whether the spot stands apart from the other strong spots of its line (rows lineTop..lineBottom)
    // as a delimiter of this kind must.
    bool bIsItSeparateSpotInChain(int bufN, int spot, int kind, int lineTop, int lineBottom);
    // Always true: the place of a pixel check of minus signs.
    bool bIsItSeparatePerimeter(CImage& img, int& left, int& top, int& right, int& bottom);
    // Does nothing.
    void MarkStrudelsCandidates(int, CImage&, int, bool);
    // True for a chain of one spot whose Kind marks a delimiter (19 or more).
    bool IsItDelimiterChain(int bufN, int chain);
    // Paints the dots (kinds 19, 20, 26) into an 8-bit glyph image enlarged by the glyph scale and turned
    // by glyphSin / glyphCos about its centre: a 5 x 5 square without corners of value 9 each.
    void DrawDelimitersOnGlyphImg(int bufN, CImage& glyphImg);
    // Scans an 8-bit image for isolated dark dots a few pixels wide (dot-matrix pins) and adds each as a
    // delimiter candidate of kind 24 (bAsDelimiters) or as a closed spot of Kind 30 with a 12-step ring
    // path while the buffer has room. Other depths change nothing. The _0 form is an earlier, simpler
    // probe of the same scan. Speed: about 140 Mpixel/s (4.5 ms for a 1011 x 638 card).
    void FindAndAddPinDotsDelimiters(int bufN, CImage& img, bool bAsDelimiters);
    void FindAndAddPinDotsDelimiters_0(int bufN, CImage& img, bool bAsDelimiters);

    // ---- Quarter-turn rotation of a buffer --------------------------------------------------------
    // Turns what buffer buf holds by turns quarter turns clockwise (modulo 4; zero or negative turns, an
    // empty buffer and a buffer index outside 0..3 do nothing) as if its image, w wide and h high, had
    // been turned: spots with their paths, boxes, centres, counters, direction angles and feature
    // points, the table lines, chains, stored lines and delimiter candidates of buf, the barcode line
    // ends and, for buffer 0, the tag areas and barcode line records. Each spot counts its turns in
    // SF_TURNS. imgWidth and imgHeight are not changed: a caller that turns again passes the turned
    // size. Nothing is allocated and no path is traced again.
    void Rotate_Spots90ClockWise(int buf, int turns, int w, int h);
    // Turns the point (x, y) of an image w x h clockwise by t (1 to 3) quarter turns: t = 1 gives
    // (h - 1 - y, x), t = 2 (w - 1 - x, h - 1 - y), t = 3 (y, w - 1 - x). The integer forms compute in
    // 16 bits (the 8-bit form in 8 bits) and wrap; the 32-bit form sign-extends the 16-bit result.
    // Other t leave the point as it is.
    static void RotatePt90ClockWise(int t, INT16& x, INT16& y, int w, int h);
    static void RotatePt90ClockWise(int t, INT32& x, INT32& y, int w, int h);
    static void RotatePt90ClockWise(int t, UINT16& x, UINT16& y, int w, int h);
    static void RotatePt90ClockWise(int t, float& x, float& y, int w, int h);
    static void RotatePt90ClockWise(int t, BYTE& x, BYTE& y, int w, int h);

    // ---- Debug drawing and printing of chains ---------------------------------------------------
    // These change nothing in the store. Drawing is clipped to the image; chain walks through
    // NextInChain stop at a spot met before, at an index outside the buffer and after as many steps as
    // the buffer has spots.
    //
    // Every valid chain (Sel 1, Stat 1) from firstChain on: unless mode as a signed byte is negative, an
    // X at each spot centre (253 at the first, colour at the others) joined by lines in colour; mode 1
    // and mode 3 trace the chain's box; then the box framed in colour and the average top and bottom
    // lines along the chain's slope in colour + 1.
    void Draw_Characters_Chain(int buf, CImage& img, unsigned char colour, int mode);
    // Frames the box of every valid chain from firstChain on in colour (0x00RRGGBB on 24-bit images).
    void Draw_Full_Img_Chains(int buf, CImage& img, UINT32 colour);
    // The field boxes of the valid chains that are not vertical, for RGB inspection images: unless bit 7
    // of mode is set, an X in markColour at each spot centre at least 4 pixels inside the image, joined
    // in boxColour ^ 0xFFFFFF; mode & 127 traces the field box; the sloped box (LTRB) in boxColour; with
    // mode & 0x1000 the line-top and bottom lines parallel to its top edge (markColour on 8-bit images,
    // else 0xF0F040). Edges whose ends leave the image are not drawn.
    void Draw_Characters_Chain_Enhanced(int buf, CImage& img, UINT32 boxColour, int markColour, UINT32 mode);
    // 24-bit images only: every path pixel (the start, then one pixel per code) of the spots whose Kind is
    // kind (kind < 0: whose Flags share a bit with flagMask), in colourA when Area >= 1, else colourB.
    void Draw_Selected_Contours_24(int buf, int kind, int flagMask, CImage& img, RGBQUAD colourA,
                                   RGBQUAD colourB);
    // The vertical lines (Kind 14) of the line stores of all four buffers whose Spot is below limit.
    void Draw_Vlines(CImage& img, int limit, int colour);
    // Traces the points of a spot's path, one line per code with the point before the step and a last
    // line with the end point; a bad buffer or spot index traces nothing.
    void Print_Spot_Coords(int buf, int spot);
    // Traces every chain record of the buffer from 0 (also those before firstChain).
    void Print_All_Chains(int buf);
    // out becomes an 8-bit image of src's size holding, around the traced closed contours, a weighted
    // mean of the grey values of the 8-bit src along them (less a margin growing with the distance), 0
    // where no contour is near; src of another depth leaves out all 0. Each contour pixel spreads over a
    // 21 x 21 window centred on it, weights 64 / distance.
    void Draw_CloseContours_OnTimg_New(int buf, CImage& src, CImage& out);

    // ---- Trial rotation of chain geometry, point rotation and line fit --------------------------
    // A trial turn of the text lines of buffers 0 to 2: Keep_Chains_Info saves every chain record, the
    // spot boxes and the slope statistics of those buffers (a second call drops the first copy);
    // Rotate_Chains_Info turns the spot boxes by angle radians about (cx, cy), clamped to the image,
    // re-measures the chains and returns the mean AvSlope of the three buffers; Recover_Chains_Info
    // puts back all that was saved (chain records, spot boxes, slope statistics) and releases the copy.
    // Recover without a saved copy changes nothing. One save, turn and restore of 60 lines of 30 glyphs
    // (20 per buffer) takes about 0.5 ms, nearly all of it the re-measuring of the chains.
    void Keep_Chains_Info();
    void Recover_Chains_Info();
    float Rotate_Chains_Info(float angle, int cx, int cy);
    // Point turns with s = sin a, c = cos a about (cx, cy) (y downward: a positive angle turns
    // clockwise on the screen), clamped to 0 .. imgWidth - 1 and 0 .. imgHeight - 1. The integer forms
    // round each turned offset to the nearest pixel (halves upward) before adding the centre.
    void Rotate_Point(float s, float c, short& x, short& y, int cx, int cy);
    void Rotate_Point(float s, float c, float& x, float& y, float cx, float cy);
    void Rotate_Point_2_Point(float s, float c, float x, float y, float cx, float cy, float& outX,
                              float& outY);
    void Rotate_Point_2_Point(float s, float c, short x, short y, int cx, int cy, int& outX, int& outY);
    // Least-squares line y = slope x + offset through the points i < n with y[i] >= 0. Slope 1000 (a
    // vertical line) when the x do not spread; slope and offset 0 when no point is usable.
    void FindBestLine_LinarRegration(float* x, float* y, int n, float& slope, float& offset);

    // ---- Spanish layout rectangles -------------------------------------------------------------
    // Finds a ruled rectangle of W x H pixels (tolerance tol) in the line store of bufN. Returns 0 with
    // the corners (top-left, top-right, bottom-right, bottom-left) when more than 75 % of the outline was
    // found, -1 with all corners (0, 0) otherwise; P is the share found, x0, y0 the left and top of the
    // best candidate (0 when there is none). Each side keeps at most kMaxSpanishSideLines lines.
    static constexpr int kMaxSpanishSideLines = 64;
    int LocateSpanishRects(int bufN, int W, int H, int& x0, int& y0, float& P, F_POINT* corners, int tol);
    // Drops overlapping duplicates (the one nearer the rectangle's middle line cx or cy stays) from one
    // side's list of line-store indices, compacts it and returns the length the kept lines cover.
    int FilterSpanishRectsLines(int bufN, int* lines, int& count, int cx, int cy, int W, int H);
    // corners: three sets of four corners, one per buffer. Each corner must be confirmed by two sets
    // whose corners lie nearer than sqrt(1000) pixels; their midpoint goes into the first set. False at
    // the first corner that is not confirmed (the corners merged before it stay).
    bool bSelectBestSpanishRect(F_POINT* corners);

    // ---- Characters from spots -----------------------------------------------------------------
    // One left-to-right list of character boxes of a field from its chains in buffers 0 to 2 (chains[b]
    // negative or outside the buffer for none): boxes found in several buffers are merged, wrongly joined
    // pairs split, neighbours trimmed apart. Writes at most maxOut records (code 0, confidence 0.0625)
    // and returns their count; 0 without a chain.
    int LocateCharsFromSpots(RECT field, int chains[3], OCR_RES* out, int maxOut);

    // ---- Car-plate lines -----------------------------------------------------------------------
    // Marks the valid chains of buf at least minHeight high whose characters' minimum points give a
    // straight top and bottom line (Sel 1, lines and slopes set, box grown, chains inside the box merged
    // into the linked list); the others get Sel 0. Needs the buffer's min/max feature points and its spot
    // grid. Returns the number of chains marked in this call. About 30 us for ten lines of 30 characters.
    int ConnectChains_forPlates(int buf, int width, int height, float factor, int minHeight);

    // Spot boxes and slope statistics of a buffer saved beside pSavedChains by Keep_Chains_Info.
    struct SavedSpotBox {
        UINT16 Left, Right, Top, Bottom;
    };
    struct SavedChainState {
        INT32 chains = 0; // chain records in pSavedChains
        float avSlope = 0, contrastAv = 0, slopeWeight = 0;
        INT32 negSlopes = 0, posSlopes = 0;
        CVector<SavedSpotBox> boxes;
    };
    SavedChainState savedChainState[3];
    // ---- Line-store operations on chains and images ---------------------------------------------
    // Paints the thin dark vertical lines (Kind 14) of the stores of buffers 0 to 2 (buffer 0 alone under
    // the one-band switch) out of the 8-bit img: on each row where the line pixel is darker than the
    // pixels three columns to either side by 11 or more, the seven pixels between them become a ramp
    // from left to right. Lines shorter than minLen rows, or with an end within 4 columns of the left or
    // right border, are left; rows outside the image are not touched. Other depths: nothing. Speed:
    // about 190 million rule rows per second (0.14 ms for 40 rules over a 1011 x 638 card).
    void CleanVlines(CImage& img, int minLen);
    // Cuts the valid chains of buffers 0 to 2 where a stored vertical line crosses them (left part in
    // place, right part a new chain at the end of the buffer, itself examined later in the same pass).
    // A chain is left whole when the buffer has no room for another chain record. The flag is not read.
    void Separate_ChainsVLines(bool unused);
    // Adds a vertical line (by coordinates) beside every column of at least two valid chains of bufN
    // whose left ends, or whose right ends, line up along the text slope; height and width are those of
    // the image the chains were found in.
    void AddImaginaryVlines(int bufN, int height, int width);
    // Forms one column line from start down through the cells of grid (vlGridRows x vlGridCols cells of
    // kVLineCellPoints records each, row-major; the first record of a cell holds its count). start gets
    // line lineNo in every case, the points taken only when the line is stored; the line is stored in
    // bufN shifted by xOffset columns. True when a line of at least two points was stored.
    bool LocateVline(int bufN, int xOffset, VLINE_POINT* grid, VLINE_POINT* start, int lineNo, int row,
                     int column);
    static constexpr int kVLineCellPoints = 32;
    // Links the horizontal pieces (Kind 7) of a line-segmentation buffer, whose spots are stored in
    // order of their Top, into runs from left to right through PrevInChain / NextInChain. The first
    // spot of every run keeps the run's length (as a float) in GradAv; that of a run of 5 or more spots
    // gets Kind 10, and nHLineChains counts those runs. Speed: about 4.7 million pieces per second on a
    // drawn card of dashed rules and text strokes (0.7 ms for 3,300 pieces), 3.5 to 6 million on the
    // collected contours of card fronts.
    void Locate_HLines_Chains(int bufN);

    // ---- Data ------------------------------------------------------------------------------------
    INT32 maxSpotIdx[kBuffers] = {-1, -1, -1, -1};  // spot capacity - 1
    INT32 maxChainIdx[kBuffers] = {-1, -1, -1, -1}; // chain capacity - 1
    bool bMemReady = false;
    CVector<TABLE_LINE> tableLines[kBuffers];
    BYTE* pHeap[kBuffers] = {};
    INT32 heapInd[kBuffers] = {};
    INT32 heapLeft[kBuffers] = {};
    INT32 heapSize[kBuffers] = {};
    SPOT_INFO* pSpots[kBuffers] = {};
    // Three views of one feature-record array per buffer: [1] CORNER_POINT records, [2] PATH_MINMAX.
    void* pCorners[3][kBuffers] = {};
    INT32 nSpots[kBuffers] = {};
    // [0] spots given features, [1] CORNER_POINT records used, [2] PATH_MINMAX records used.
    INT32 nCorners[3][kBuffers] = {};
    INT32 cornerCap[kBuffers] = {};
    // First spot of each collection pass; the entry after the last pass holds the spot count.
    INT32 passFirstSpot[kBuffers][kPassEntries] = {};
    INT32 imgWidth = 0, imgHeight = 0;
    CHAIN_INFO* pChains[kBuffers] = {};
    // Saved chain geometry of buffers 0 to 2 (allocated with new[] while saved; the destructor releases
    // what is left).
    CHAIN_INFO* pSavedChains[kBuffers] = {};
    INT32 nChains[kBuffers] = {};
    INT32 firstChain[kBuffers] = {};
    INT32 nextSloppyChain[kBuffers] = {};
    INT32 nHLineChains = 0;

    // Barcode state: PDF417 candidate areas, the symbol's geometry and the codeword cell grid.
    INT32 barAreaCount = 0;
    INT32 barAreaSpot[10] = {};
    float barAreaDataLeft[10] = {};
    float barAreaDataRight[10] = {};
    float barAreaCwWidth[10] = {};
    BYTE barAreaReversed[10] = {};
    float barSide1Slope[10] = {}; // side lines of each 2D candidate
    float barSide1Intercept[10] = {};
    float barSide2Slope[10] = {};
    float barSide2Intercept[10] = {};
    float barSymbolEnds[4][10] = {}; // first and last boundary on side lines 1 and 2
    INT32 barSymbolRect[4] = {};     // left, right, top, bottom
    INT32 barRowCount = 0;           // row boundary lines, at most 99
    INT32 barColCount = 0;
    float barRowLines[100] = {};
    float barColLinesX[50] = {};
    float barColLinesSlope[50] = {};
    float barTopSlope = 0, barTopIntercept = 0;
    float barBotSlope = 0, barBotIntercept = 0;
    float barMeanSlope = 0;
    INT32 barGridRows = 0, barGridCols = 0;
    INT32 barHalfBand = 0;
    float barRowGeom[7] = {};
    CSafeArray<CSafeArray<BARCODE_CW_ITEM*>> barItems;
    // End points of the barcode line: y1, y2, x1, x2.
    float barLineEnds[4] = {};

    INT32 scale = 1;
    float scaleF = 1.0f;
    INT32 minHLineLen = 35;
    INT32 minVLineLen = 45;
    INT32 minChainLen = 0;       // minimum edge-chain length of the Canny follower
    void* pChainDebug = nullptr; // read only by the debug drawing of chains
    INT32 bReceiptMode = 0;      // set while receipts and shipping labels are searched
    INT32 workImgHeight = 0;     // working image height of the bank-check preparation
    float glyphSin = 0, glyphCos = 1;
    INT32 vlGridRows = 0, vlGridCols = 0;
    INT32 fieldBoxSpot = -1, fieldBoxArea = 0, fieldBoxBuf = -1;
    VLINE_INFO vLines[kBuffers][kMaxVLines] = {};
    INT32 nVLines[kBuffers] = {};
    INT32 nTagCands = 0;
    TAG_CANDIDATE tagCands[kMaxTagCands] = {};
    INT32 nLowTagCands = 0;
    TAG_CANDIDATE lowTagCands[kMaxTagCands] = {};
    CVector<CAND_SPOT_INFO> delimiters[kBuffers];
    float AvSlope[kBuffers] = {};
    float ContrastAv[kBuffers] = {};
    float SlopeWeight[kBuffers] = {};
    INT32 nNegSlopes[kBuffers] = {};
    INT32 nPosSlopes[kBuffers] = {};
    float m_AvSlope = 0;
    INT32 cornerByPointer = 0;
    INT32 cornerByIndex = 1;
    INT32 bInnerAreaWeight = 0;
    INT32 bRegisterByCenter = 0;
    BYTE bBarEdgesReady = 0; // buffer 0 already holds the image's edges
    INT32 funcMarker = 0;
    CStringArray* pBarDebugList = nullptr; // diagnostic lines of barcode reading, when set
    CVector<RECT> tagAoiRects;
    CVector<UINT32> tagCodes;
    CSort barcodeGrid1, barcodeGrid2;
    CVector<SLine> barLines;
    float barDominantSlope = 0;
    INT32 bComputeLinesOnly = 0;
    INT32 bBarSlopeFlag = 0; // |dominant bar slope| > 0.01

private:
    bool validBuf(int buf) const { return buf >= 0 && buf < kBuffers; }
    void releaseBuffers();
    // The smallest and largest x of the points of s's spot group (Level members linked by EndLink, the
    // points after each step, the last repeated) on rows yFrom..yTo; both -1 when there is none. The two
    // unnamed integers (image height and row length at the callers) are not read.
    void Get_Tag_X0X1(SPOT_INFO* spots, int s, int, int, int yFrom, int yTo, int& x0, int& x1);
    // Like Get_Tag_X0X1, over the stretch of path joined to the group's topmost point (the first point
    // with the smallest y): walked forward along the path and on into the members that follow (EndLink),
    // and backward to the members before (StartLink), each way while the rows stay in yFrom..yTo. Both -1
    // when the topmost point is outside these rows or the group has no point.
    void Get_UpperTag_X0X1(SPOT_INFO* spots, int s, int, int, int yFrom, int yTo, int& x0, int& x1);

    // Gives the tests the private operations that no public one reaches.
    friend struct CContoursPrivateAccess;
};

QUINDLE_API extern CContours mainContours;

// The delimiter candidate list of buffer bufN of mainContours. For a buffer index outside 0..3 an
// empty list of its own, emptied again at every such call.
QUINDLE_API CVector<CAND_SPOT_INFO>& GetDelimiters(int bufN);
