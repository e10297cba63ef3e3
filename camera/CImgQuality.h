// The camera scanner's stripe record: per-column stripe values of the last three analysed images, from
// which the need for a new calibration is judged.
#pragma once

#include "CImage.h"
#include "CStopWatch.h"

#include <cstdint>
#include <memory>

class CImgQuality {
public:
    static constexpr int kSlots = 3;
    static constexpr int kColumns = 2048;

    CImgQuality();
    virtual ~CImgQuality() = default;
    CImgQuality(const CImgQuality&) = delete;
    CImgQuality& operator=(const CImgQuality&) = delete;

    // Counts, per column, the rows where the column is a one-pixel ridge or trough of the row's bytes
    // and stores count * 256 / height for the first 2048 columns into the next slot. 8- and 24-bit
    // images; others leave the slots as they are.
    void AnalyseImage(const CImage& image);
    // Every slot value and the slot index back to 0.
    void Clear();
    // Sum over the columns of m^4, m the mean of the column's three slot values / 256; at most 1.
    float Quality();

    int32_t m_columnStats[kSlots][kColumns];
    int32_t m_slot;

private:
    std::unique_ptr<CStopWatch> m_analysisTimer;
    std::unique_ptr<CStopWatch> m_qualityTimer;
};

// The library's stripe record, alive from load to unload.
extern CImgQuality g_ImgQuality;
