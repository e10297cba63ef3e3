// The A4 page reader: the page is made grey, stretched, binarised against a level map from its edges,
// written into the working folder and read as one field; a page the engine found rotated is turned
// upright.
#include "documents/Quindle_A4OCR.h"

#include "CContours.h"
#include "QuindleBanks.h"
#include "QuindleImaging.h"
#include "QuindleOcr.h"
#include "documents/Quindle_Tables.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "imaging/edges/Canny.h"
#include "ocr/OcrDriver.h"
#include "ocr/TextBuilders.h"
#include "state/OcrFrontState.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <string>

namespace {

// The page reader follows more contours than the card pipelines (4,000).
constexpr int kPageSpots = 5000;
constexpr int kPageChains = 2048;
// Pages above this size keep the small-image path of the edge follower.
constexpr int kBigPageWidth = 2200;
constexpr int kBigPageHeight = 3000;
constexpr float kStretchFraction = 0.02f;
constexpr int kStretchLevel = 255;
constexpr BYTE kLevelMapStart = 128;

double ms(const CStopWatch& w) {
    return w.ElapsedMicro() / 1000.0;
}

void edgesIntoStore(CImage& page, CImage& work1, CImage& work2, uint32_t* counters) {
    g_Canny.m_nMaxSpots = kPageSpots;
    if (page.GetWidth() > kBigPageWidth && page.GetHeight() > kBigPageHeight)
        g_Canny.m_bBigImage = false;
    mainContours.ReInitializMem(kPageSpots, kPageChains);
    g_Canny.Edges2Contours(page, work1, work2, 0, counters, 5, 16, 1, 0, false, true, 4);
    Trace("Total Spots for Lines = %d\n", static_cast<int>(mainContours.nSpots[0]));
    Trace("Heap Ind:  %d\n", static_cast<int>(mainContours.heapInd[0]));
    Trace("Left Heap: %d\n", static_cast<int>(mainContours.heapLeft[0]));
}

// The text orientation of the edges in buffer 0 against the rotation bank of the engine's script, all
// four turns allowed. A page found turned by t quarter turns is replaced by its copy from before the edge
// run turned back upright, and its edges are found again. Returns t.
int uprightTurns(CImage& page, const CImage& copy, CImage& work1, CImage& work2, uint32_t* counters) {
    const bool hebrew = g_nOcrType == kOcrAbbyy;
    CompareIDs.m_imgWidth = page.GetWidth();
    CompareIDs.m_imgHeight = page.GetHeight();
    CompareIDs.m_maxPerimeter = page.GetWidth() + page.GetHeight();
    CompareIDs.LoadRotationBank(hebrew ? g_hebRotBankPath : g_engRotBankPath,
                                hebrew ? kOcrLangHebrew : kOcrLangEnglish);
    static const int kAllTurns[4] = {1, 1, 1, 1};
    const int t =
        CompareIDs.FindTextOrientation(1, kAllTurns, hebrew ? kOcrLangHebrew : kOcrLangEnglish, nullptr);
    if (t == 0)
        return 0;
    Trace("Rotate Image - %3d\n", (4 - t) * 90);
    page = copy;
    page.Rotate90ClockWise(4 - t);
    edgesIntoStore(page, work1, work2, counters);
    return t;
}

// Printable ASCII without space, backquote, vertical bar and tilde; ABBYY also reads Hebrew letters.
std::wstring pageCharacters() {
    std::wstring allowed;
    for (wchar_t c = 0x21; c <= 0x7D; ++c)
        if (c != L'`' && c != L'|')
            allowed += c;
    if (OcrLangEngineType(kOcrLangEnglish) == kOcrAbbyy)
        allowed += kAbbyyHebrewLetters;
    return allowed;
}

} // namespace

void Quindle_A4OCR::Prepare(CImage& page, CImage& work1, CImage& work2, uint32_t* counters, int& rotation,
                            CString& fileName, bool force) {
    CStopWatch watch;
    fnQuindle_InitOcrStatistics();
    double cannyMs = 0.0, rotationMs = 0.0;
    if (g_nOcrType == kOcrAbbyy && !force) {
        rotation = 0;
    } else {
        const CImage upright = page;
        m_nWidth = page.GetWidth();
        m_nHeight = page.GetHeight();
        edgesIntoStore(page, work1, work2, counters);
        cannyMs = ms(watch);
        if (rotation != 0)
            rotation = uprightTurns(page, upright, work1, work2, counters);
        rotationMs = ms(watch) - cannyMs;
        CImage levelMap(page.GetWidth(), page.GetHeight(), 8);
        levelMap.Set(kLevelMapStart);
        Quindle_Tables& tables = GlobalTables();
        tables.BuildEdgeLevelMap(0, page, levelMap, 15, 640, 20, 240, 100, 40.0f);
        tables.BinarizeByLevelMap(page, levelMap);
    }
    fileName.Format(L"%s\\A4page.bmp", g_resultsFolder.GetString());
    page.ExportFile(fileName);
    Trace("Canny            Time = %8.3f\n", cannyMs);
    Trace("AutoRotation     Time = %8.3f\n", rotationMs);
    Trace("Timage           Time = %8.3f\n", ms(watch));
}

int fnOCR_OCR_A4(CImage& page, CString& text, OCR_RES* records, int& rotation, int capacity) {
    text.Empty();
    rotation = 0;
    if (!page.GetBits() || (page.GetBitCount() != 8 && page.GetBitCount() != 24) ||
        (!records && capacity > 0))
        return 0;
    CStopWatch watch;
    g_bTemplateProcess = false;
    if (page.GetBitCount() == 24)
        page.ColorToGray();
    fnQuindle_HistogramStratch(page, kStretchFraction, kStretchLevel);
    Quindle_A4OCR work;
    CImage work1, work2;
    uint32_t counters[256] = {};
    CString file;
    work.Prepare(page, work1, work2, counters, rotation, file, true);
    const double prepareMs = ms(watch);
    const std::wstring allowed = pageCharacters();
    const int n =
        fnQuindle_Analyse_File(file, allowed.c_str(), text, records, page, false, capacity, false, nullptr);
    const double readMs = ms(watch) - prepareMs;
    float skew = 0.0f;
    fnQuindle_GetOcr_RotAndSkewAngs(rotation, skew);
    if (rotation != 0) {
        Trace("Image Rotation = %d\n", rotation);
        page.Rotate90ClockWise(4 - rotation);
    }
    Trace("Quindle       Time = %8.3f\n", prepareMs);
    Trace("Ocr              Time = %8.3f\n", readMs);
    Trace("Total            Time = %8.3f\n", ms(watch));
    return n;
}
