// Hills and valleys of grey lines: extremum and dark-run finders over a pointer, a sample count and a
// step, filters of the found records, row-band sums, and the binarisation of a line half way between
// neighbouring hill and valley levels (ink 10, paper 248).
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// One extreme or one dark run of a line. Records of one line are in line order.
struct PROFILE_EXTREMUM {
    union {
        INT32 pos;  // sample index of the extreme or centre of a dark run; the memory offset of the sample
                    // from the line's base for FindLineExtrema8 and FindLineExtrema16
        float posF; // the run centre of FindDarkRunsF
    };
    UINT16 width;  // run length of a dark run; 1 for an extreme
    UINT16 index;  // sample index along the line
    UINT16 level;  // sample value at the extreme
    UINT16 sector; // not written by the finders; the minima-zone marking keeps a direction sector here
    INT32 kind;    // kHillExtremum, kValleyExtremum or kCancelledExtremum
};
static_assert(sizeof(PROFILE_EXTREMUM) == 16, "PROFILE_EXTREMUM is 4 + 4 x 2 + 4 bytes");

constexpr INT32 kHillExtremum = 3;
constexpr INT32 kValleyExtremum = 4;
constexpr INT32 kCancelledExtremum = 5;

// Every finder writes at most one record per sample into out and sets *count.
//
// Runs of samples below threshold, as valleys: pos = (start + end) / 2 with end the first sample at or
// above threshold after the run, width the run length. A run still open at the last sample is not
// written.
void FindDarkRuns(const unsigned char* p, int n, int step, int threshold, PROFILE_EXTREMUM* out, int* count);
void FindDarkRunsF(const unsigned char* p, int n, int step, int threshold, PROFILE_EXTREMUM* out, int* count);
// Strict turns of the line: a valley where a fall turns into a rise, a hill where a rise turns into a
// fall, placed on the last sample of a flat extreme; the first and last run of the line give none.
void FindProfileExtrema(const unsigned char* p, int n, int step, PROFILE_EXTREMUM* out, int* count);
// The same turns placed on the middle of their flat run; sample k is base[start + k step], index is k and
// pos its memory offset start + k step.
void FindLineExtrema8(const unsigned char* base, int start, int step, int n, PROFILE_EXTREMUM* out,
                      int* count);
void FindLineExtrema16(const unsigned short* base, int start, int step, int n, PROFILE_EXTREMUM* out,
                       int* count);

// Valleys less than minDepth below both neighbouring records become cancelled (the end records take
// their one neighbour twice).
void CancelShallowValleys(PROFILE_EXTREMUM* recs, int n, int minDepth);
// Neighbouring records closer in level than minDiff are cancelled in pairs; the scan skips the record
// after a cancelled pair and never examines the last record.
void CancelFlatPairs(PROFILE_EXTREMUM* recs, int n, int minDiff);
// dst[(pos + j) step] &= mask for the width samples of every valley (pos + width must lie in dst).
void MaskValleys(PROFILE_EXTREMUM* recs, int n, unsigned char* dst, int step, unsigned char mask);
// Binarises line[0 .. len - 1] in place against a threshold that runs through the mid-levels of
// neighbouring uncancelled records, linearly between their mid-positions, plus offset; thr[i] receives
// the threshold of sample i. The last sample keeps its value and gets no threshold. With fewer than
// three records (counting from the first uncancelled one) every sample is cut at 128.
void BinarizeBetweenExtrema(PROFILE_EXTREMUM* recs, int n, unsigned char* line, int len, float* thr,
                            int offset);

// sum[x] = the sum of rows y0 .. y0 + nRows - 1 of an 8-bit image at column x < width (y0 below 0 taken
// as 0; the first row always; rows and columns outside the image add nothing).
void SumRowBand(CImage& img, unsigned int* sum, int y0, int width, int nRows);
// out[x] = (a[x] + b[x]) >> 3, the mean of two bands of four rows.
void MeanOfTwoBands8(unsigned char* out, unsigned int* a, unsigned int* b, int n);
// out[x] = (a[x] + b[x]) / d.
void MeanOfTwoBands(unsigned char* out, unsigned int* a, unsigned int* b, int n, int d);

// The half of CutLines_ByVallys that does not depend on the offset: the extrema of the profile of row y
// of an 8-bit image (the mean of the four rows above it and the four from it on), neighbours of nearly
// one level cancelled in pairs. recs has room for the image width; returns the number written (0 for
// another depth or a row outside the image). BinarizeBetweenExtrema of a copy of the row against them,
// with thresholds for the whole width, is the cut of CutLines_ByVallys at any offset.
int RowCutExtrema(CImage& img, int y, PROFILE_EXTREMUM* recs);
// Its second half, from the two band sums (SumRowBand of the four rows above and of the four from the
// row on, width columns): for a caller that slides the bands down a block of rows.
int BandCutExtrema(unsigned int* above, unsigned int* below, int width, PROFILE_EXTREMUM* recs);
