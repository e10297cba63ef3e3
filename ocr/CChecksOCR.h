// The built-in reader of the magnetic-ink (E-13B) line of bank checks: per-stripe grey levels and an ink
// mask of the line band, a pitch and phase fitted to the gaps between characters, one cell per character,
// and a match of each cell against 14 grey templates by mean absolute difference. The templates come from
// the checks database, built once from a sheet of the 14 glyphs.
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CImage;

class CChecksOCR {
public:
    static constexpr int kClasses = 14;
    static constexpr int kTemplateWidth = 28;
    static constexpr int kTemplateHeight = 36;
    static constexpr int kTemplateBytes = kTemplateWidth * kTemplateHeight;
    // Cells of one band, and characters of one channel's reading.
    static constexpr int kMaxCells = 100;
    static constexpr int kMaxLineChars = 256;
    // A cell that no template could be laid on: it fails the trim (50) and the quality gate (40).
    static constexpr int kNoMatch = 1000000;
    // The sheet: glyph k at column kSheetLeft + kSheetStep * k, row kSheetTop.
    static constexpr int kSheetLeft = 8;
    static constexpr int kSheetTop = 8;
    static constexpr int kSheetStep = 36;
    static constexpr int kSheetMinWidth = kSheetLeft + kSheetStep * (kClasses - 1) + kTemplateWidth; // 504
    static constexpr int kSheetMinHeight = kSheetTop + kTemplateHeight;                              // 44
    // E-13B characters are 0.117 in high and 0.125 in apart: 35.1 and 37.5 pixels at 300 DPI, the
    // geometry of the reading's rules.
    static constexpr double kCharHeight300 = 0.117 * 300.0;
    static constexpr double kPitch300 = 0.125 * 300.0;
    // The pitch a band is brought to across: the whole number of columns nearest below kPitch300.
    static constexpr double kFitPitch = 37.0;
    // A band is scaled by at most this much either way (characters of 4 to 140 pixels).
    static constexpr double kMinBandScale = 0.25, kMaxBandScale = 8.0;

    // One class as stored: the template, top row first, and its dark-pixel (below 128) counts per column
    // and per row. Recognition uses the template only.
    struct ClassRecord {
        BYTE pixels[kTemplateBytes];
        uint32_t columnDark[kTemplateWidth];
        uint32_t rowDark[kTemplateHeight];
    };
    static constexpr size_t kRecordBytes = 1264;
    static constexpr size_t kFileBytes = 20 + kClasses * kRecordBytes; // 17,716

    // A character cell in band coordinates, all four sides inclusive, and how much better its class
    // matched than the next best (the quality gate's measure of a cell the database matches).
    struct Cell {
        int left, top, right, bottom;
        int margin = 0;
    };

    CChecksOCR();
    CChecksOCR(const CChecksOCR&) = delete;
    CChecksOCR& operator=(const CChecksOCR&) = delete;
    virtual ~CChecksOCR();

    // ---- Database (CChecksOCR.cpp)

    // 0 loaded; -1 the file cannot be opened; -2 not a checks database; -3 a font count other than 1, a
    // class count other than 14, or a file that ends before its last record. On any failure the templates
    // held before stay.
    int LoadDataBase(const wchar_t* path);
    // The file in the current format (magic 0x5355, the version, 1, 14, the records); false when it cannot
    // be written.
    bool SaveDataBase(const wchar_t* path) const;
    // The templates and dark counts from an 8-bit sheet of at least 504 x 44; false, with nothing changed,
    // for another sheet.
    bool BuildFromSheet(const CImage& sheet);

    // The records of a whole file held in memory, as LoadDataBase judges them (0, -2 or -3); records,
    // magic and version are written only on 0.
    static int ParseDataBase(const uint8_t* data, size_t size, ClassRecord* records, uint32_t& magic,
                             UINT16 version[4]);
    std::vector<uint8_t> SerializeDataBase() const;

    // ---- Geometry of a band (CChecksOCR_Scale.cpp)

    // What a band shows of its print, and the factors across and down that bring it to 300 DPI.
    // A stretch of band columns (left to right, inclusive) scaled by its own factors into the scaled
    // band's columns outLeft to outRight and outHeight rows, in the middle of the scaled band's rows.
    struct BandSegment {
        int left = 0, right = 0;
        double xScale = 1.0, yScale = 1.0;
        int outLeft = 0, outRight = 0, outHeight = 0;
    };
    struct BandGeometry {
        int charHeight = 0; // 0 when not measured
        double pitch = 0.0; // 0 when not measured
        double xScale = 1.0, yScale = 1.0;
        std::vector<BandSegment> segments; // the band's columns in order
        int scaledWidth = 0, scaledHeight = 0;
    };
    // The geometry of an 8-bit band as it is cut from the image (before any stretch), the ink taken as
    // the reading's mask takes it (fills the column levels). The character height is the median height
    // of the groups of ink near the upper quartile of all groups' heights (0 when the band holds fewer
    // than three); the pitch the lag at which the columns holding character ink repeat best, within 0.7
    // to 1.8 character heights (0 when it cannot be told). yScale brings the height to kCharHeight300,
    // xScale the pitch to kPitch300 (the height's factor when the pitch is not known): each is 1 for
    // print within a tenth of that size or an unknown height, else within kMinBandScale and
    // kMaxBandScale. Across and down are measured apart because crops and renders do not always keep
    // E-13B's proportions (a crop resized to a fixed height, a line set smaller at the full pitch).
    BandGeometry MeasureGeometry(const CImage& band);
    int MeasureCharHeight(const CImage& band);
    // The 8-bit band scaled by g into out (scaledWidth x scaledHeight).
    static void ScaleBand(const CImage& band, const BandGeometry& g, CImage& out);
    // The band column and row that column scaledX and row scaledY of the band scaled by g come from.
    static int BandColumn(const BandGeometry& g, int scaledX);
    static int BandRow(const BandGeometry& g, int scaledX, int scaledY);
    static const BandSegment* SegmentAt(const BandGeometry& g, int scaledX);
    static int SegmentTop(const BandGeometry& g, const BandSegment& seg);

    // ---- One band (CChecksOCR_Read.cpp)

    // The band of img read for rc (given at half resolution): doubled, 90 columns wider and 10 rows
    // taller on each side, widened to a multiple of 16 columns, then shifted to lie inside the image and
    // clipped where it is wider than the image; its rows are cut to the image and 10 rows beyond it.
    // False when nothing of it lies on the image.
    static bool BandRect(const RECT& rc, int imageWidth, int imageHeight, RECT& band);
    // Widens left..right (inclusive) to the next multiple of 16 columns, half of the extra columns (the
    // smaller half) on the left. The doubled rectangle with its two margins of 90 always has an odd
    // width, so every band is widened.
    static void WidenToStripes(int64_t& left, int64_t& right);
    // Reads an 8-bit band (stretched and smoothed in place) into at most maxChars characters with their
    // scores and boxes (chars holds maxChars + 1 and is terminated); answers the count. The kept cells
    // stay in the cell list.
    int ReadMicrLine(CImage& band, wchar_t* chars, int* scores, RECT* boxes, int maxChars);
    // What one colour channel of a band read.
    struct ChannelReading {
        wchar_t chars[kMaxLineChars + 1];
        int scores[kMaxLineChars];
        int margins[kMaxLineChars] = {};
        RECT boxes[kMaxLineChars];
        int count = 0;
    };
    // The text of a band from its channels' readings: the channel with the most characters (the first on
    // ties), each character replaced by the first overlapping one of another channel that scores strictly
    // better, a space before a box more than 28 columns right of the previous one, at most maxChars
    // characters and a terminating 0; answers the number written. 0, with text untouched, when fewer than
    // a third of all characters (or none) score below 40.
    static int AssembleText(const ChannelReading* reads, int nChannels, wchar_t* text, int maxChars);
    // Frames every kept cell in byte channel of the 24-bit img, the band lying at bandRect (turned by
    // half a turn when rotated) and read scaled by m_geometry.
    void DrawCells(CImage& img, const RECT& bandRect, bool rotated, int channel) const;

    void AllocColumnsMem(int width);
    void FreeColumnsMem();
    // Dark and light levels, threshold and gain of every column of the band, per stripe of 16 columns.
    void CalcColumnsLevels(const CImage& band);
    // Every 4-connected group of pixels below 128 with fewer than minSize pixels, or reaching from row 0
    // or 1 down to row height - 2 or below, becomes 250 (groups are gathered up to 36 x height pixels).
    static void RemoveSmallSpots(CImage& mask, int minSize);
    // Background and ink levels of the column ink counts; true when the band holds a line to read.
    bool CheckColumnsStatistics(int width);
    // Fits pitch and phase to the word starting at or after s0 and adds its cells; answers the word's
    // end column E.
    int LocateCharsCells(int s0, int width);
    // The gaps of a word of column counts ink (o to E - 1) whose best single pitch and phase gave gaps,
    // with sum / count its mean cost: replaced by a run that follows a changing pitch where one costs less.
    void followPitch(const int* ink, int o, int E, int pitch, int64_t sum, int count,
                     std::vector<int>& gaps) const;
    // The share of pixels below 128 in a cell's box of the band.
    static double CellInkShare(const CImage& band, const Cell& cell);
    // The weight of the print: the median, over the first n cells whose class is given (-1: none), of
    // a cell's ink share over its class template's; 1 when fewer than three cells, or fewer than half of
    // the n, have a class.
    double PrintWeight(const CImage& band, const int* classes, int n) const;
    // Thickens the print of the band, a pixel across or down at a time, while that brings its weight
    // nearer to 1, when it lies more than 0.15 below it; true when the band changed.
    bool MatchPrintWeight(CImage& band, const int* classes, int n) const;
    void FindCellsTopBottom(const CImage& mask, int firstCell);
    void ExtendShortCells();
    // The best class of a cell and its mean grey difference; kNoMatch (and the first class) when no
    // window position fits the band. margin, when given, takes the next best class's difference less
    // the best's (0 without a match).
    void RecognizeChar(const CImage& band, const Cell& cell, wchar_t& code, int& score,
                       int* margin = nullptr) const;

    // ---- State, in the order of the reader's record

    wchar_t m_codes[kClasses];
    ClassRecord m_records[kClasses];
    uint32_t m_magic;
    UINT16 m_version[4];

    // Per-column work arrays of one band (band width + 10 entries).
    std::vector<BYTE> m_darkLevel, m_lightLevel, m_threshold;
    std::vector<int> m_inkCount, m_gain;
    int m_columnsWidth = 0;

    Cell m_cells[kMaxCells];
    int m_nCells = 0;
    // How the band of the cells was scaled before it was read (MeasureGeometry); none by default.
    BandGeometry m_geometry;

    // The last fit and the column statistics.
    int m_pitch = 0, m_firstGap = 0, m_nGaps = 0, m_wordLimit = 0, m_background = 0, m_inkLevel = 0;
};

extern CChecksOCR g_checksOCR;
