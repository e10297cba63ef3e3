// The built-in reader of medical insurance cards: numbers and the holder's name printed in one fixed
// typeface at a fixed pitch. Digit and letter templates cut at 565 x 570 DPI are scaled to the card's
// resolution; a field is cut into cells by fitting a comb (the column profile the character layout
// gives) to its column profile, each cell is bounded by a second comb down its rows, and matched against
// the binarised templates with a penalty growing with the distance of stray ink from their strokes.
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include "CImage.h"
#include "QuindleOcr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMedicalOCR {
public:
    static constexpr int kDigits = 10;
    static constexpr int kLetters = 22;
    static constexpr int kClasses = kDigits + kLetters;
    // Templates at the base resolution.
    static constexpr int kDpiX = 565;
    static constexpr int kDpiY = 570;
    static constexpr int kDigitWidth = 61, kDigitHeight = 101;
    static constexpr int kLetterWidth = 36, kLetterHeight = 62;
    static constexpr int kDigitBytes = kDigitWidth * kDigitHeight;                             // 6,161
    static constexpr int kLetterBytes = kLetterWidth * kLetterHeight;                          // 2,232
    static constexpr size_t kFileBytes = 20 + kDigits * kDigitBytes + kLetters * kLetterBytes; // 110,734
    // The sheets: digit d at column 8 + 81d, letter k at 8 + 56k, both from row 8.
    static constexpr int kSheetLeft = 8, kSheetTop = 8, kDigitStep = 81, kLetterStep = 56;
    static constexpr int kNumbersMinWidth = kSheetLeft + kDigitStep * (kDigits - 1) + kDigitWidth;    // 798
    static constexpr int kNumbersMinHeight = kSheetTop + kDigitHeight;                                // 109
    static constexpr int kLettersMinWidth = kSheetLeft + kLetterStep * (kLetters - 1) + kLetterWidth; // 1,220
    static constexpr int kLettersMinHeight = kSheetTop + kLetterHeight;                               // 70
    static constexpr int kMaxCells = 100;
    static constexpr int kMaxChannelChars = 256;
    // The score of a cell no template could be laid on, and the start of every class's best score.
    static constexpr float kNoMatch = -10000.0f;
    // Cells scoring at most this are empty.
    static constexpr float kEmptyScore = 0.1f;
    static constexpr int kVerticalCombMargin = 6;

    // The scaled geometry: factors (1 when the horizontal resolution is 565 DPI or more) and sizes.
    struct Geometry {
        float sx = 1.0f, sy = 1.0f; // for the sizes and the cell matcher
        int digitWidth = kDigitWidth, digitHeight = kDigitHeight;
        int letterWidth = kLetterWidth, letterHeight = kLetterHeight;
        int gap = 20, digitMargin = 50, verticalMargin = 10;
        int digitPitch = 81, letterPitch = 56;
    };
    static Geometry ScaledGeometry(int dpiX, int dpiY);

    // One class ready for matching: ink mask (0 ink, 250 background), its ink count and the distance of
    // each pixel from the template's ink (0 on ink and on enclosed background).
    struct Prepared {
        int width = 0, height = 0;
        std::vector<BYTE> mask;
        std::vector<uint8_t> distance;
        int ink = 0;
    };

    struct Cell {
        int left, top, right, bottom;
    };

    CMedicalOCR();
    CMedicalOCR(const CMedicalOCR&) = delete;
    CMedicalOCR& operator=(const CMedicalOCR&) = delete;
    ~CMedicalOCR();

    // ---- Database (CMedicalOCR.cpp)

    // 0 loaded (the loaded flag is set); -1 the file cannot be opened; -2 not a medical database; -3 a
    // font count other than 1, a digit count other than 10, or a file that ends before its last letter.
    // On a failure the templates held before stay.
    int LoadDataBase(const wchar_t* path);
    bool SaveDataBase(const wchar_t* path) const;
    std::vector<uint8_t> SerializeDataBase() const;
    static int ParseDataBase(const uint8_t* data, size_t size, BYTE* digits, BYTE* letters, uint32_t& magic,
                             UINT16 version[4]);
    // The templates from the two 8-bit sheets: 0 built; 1 the numbers sheet is not 8-bit or smaller than
    // 798 x 109; 2 the letters sheet is not 8-bit or smaller than 1,220 x 70 (nothing changes then).
    int BuildFromSheets(const CImage& numbers, const CImage& letters);
    // An 8-bit sheet of at least the given size.
    static bool SheetFits(const CImage& sheet, int minWidth, int minHeight);

    // ---- Templates (CMedicalOCR_Templates.cpp)

    void FreeTemplates();
    // Binarises (at 565 DPI and more) or scales the templates to the geometry of dpiX x dpiY, with their
    // distance maps and, at full resolution, the enclosed background of the letters.
    void PrepareTemplates(int dpiX, int dpiY);
    // Distance from ink by the ring search (rings of radius 1 to height - 1 sampled at 8r points; the
    // height where no ring meets ink), each search starting at the Euclidean distance less one. About
    // 9 ms for the 32 templates at 565 DPI and 1.6 ms at 300 DPI (OpenCV's exact distanceTransform: 1.3
    // and 0.4 ms); the whole preparation 23 and 2 ms.
    static void DistanceMap(Prepared& t);
    // Sets the distance of the enclosed background runs of every row of a letter to 0.
    static void ClearEnclosedRuns(Prepared& t);

    // ---- Cells (CMedicalOCR_Cells.cpp)

    void AllocFieldMem(const CImage& band, bool name);
    void FreeFieldMem();
    void BuildDigitsComb(int width, int height, bool name);
    void EstimateNameWords(int width, int height);
    void BuildLettersComb();
    std::vector<int> BuildWordComb(int letters) const;
    void LocateCells(int width, int height, bool name);
    void FindCellsTopBottom(const CImage& band);

    // ---- Reading (CMedicalOCR_Read.cpp)

    // The best class of a cell in the binarised work image and its score; kNoMatch (and the set's first
    // class) when the window starts too near the band's right edge.
    void RecognizeCell(const Cell& cell, bool name, wchar_t& code, float& score) const;
    // Reads one 8-bit channel of a field into at most maxChars characters with scores and boxes; answers
    // the count.
    int ReadChannel(const CImage& band, const wchar_t* fieldName, wchar_t* chars, float* scores, RECT* boxes,
                    int maxChars);

    // What one colour channel of a field read.
    struct ChannelReading {
        wchar_t chars[kMaxChannelChars + 1];
        float scores[kMaxChannelChars];
        RECT boxes[kMaxChannelChars];
        int count = 0;
    };
    // The field's text from its channels' readings: the channel with the most characters (the first on
    // ties), each character replaced by the first overlapping one of another channel that scores higher,
    // a space (with this box across and the previous one down) before a box more than spaceGap columns
    // right of the previous one. Characters are written over text from position 0 and into res (code and
    // box), at most maxRes; answers their number. 0, writing nothing, when no character scores above 0.1.
    static int AssembleText(const ChannelReading* reads, int nChannels, int spaceGap, CString& text,
                            OCR_RES* res, int maxRes);
    // Drops the cells before the first and after the last that score above 0.1, moving the rest to the
    // front of the four arrays; answers how many are left.
    static int TrimEmptyEnds(wchar_t* chars, float* scores, RECT* boxes, Cell* cells, int n);

    // ---- State, in the order of the reader's record

    wchar_t m_codes[kClasses];
    BYTE m_digits[kDigits][kDigitBytes];
    BYTE m_letters[kLetters][kLetterBytes];
    Geometry m_geometry;
    float m_sx = 1.0f, m_sy = 1.0f; // 565 / dpiX and 570 / dpiY of the preparation

    std::vector<int> m_columnProfile;
    int m_fieldWidth = 0;
    std::vector<int> m_horizontalComb;
    std::vector<int> m_verticalComb;
    int m_digitCount = 0;
    int m_wordCount = 0;
    int m_lettersPerWord[4] = {};
    int m_nameLetters = 0;
    Cell m_cells[kMaxCells];
    int m_nCells = 0;
    int m_fieldTop = 0;

    bool m_loaded = false;
    float m_preparedSx = 0.0f, m_preparedSy = 0.0f;
    Prepared m_prepared[kClasses];
    CImage m_work;

    uint32_t m_magic;
    UINT16 m_version[4];
    int m_nChars = 0;
};

extern CMedicalOCR g_medicalOCR;
