// The shared store of the multi-line text builders: up to three readings (passes) of the same text, one
// per colour plane or cleaning, and the operations that combine them: distributing a pass over the text
// segments by position, sorting by centre, aligning the passes glyph by glyph with the most confident
// reading chosen (and a Hebrew letter pair that one pass splits fused back into one letter), taking out
// spaces too narrow to be word gaps, and the re-reading measure of an area.
#pragma once

#include "QuindleOcr.h"

constexpr int kPasses = 3;
// Glyphs a pass list, a segment's list of one pass and a merged segment hold, spaces included.
constexpr int kPassGlyphs = 500;
constexpr int kMaxSegments = 2048;

// The three pass lists of the field being merged and the builders' space unit (the mean normalised glyph
// width of the field). Process-wide; every builder run overwrites it.
struct PassStore {
    int count[kPasses];
    OCR_RES glyphs[kPasses][kPassGlyphs];
    float meanGlyphWidth;
};
extern PassStore g_passStore;

// One segment in one pass: its area in that pass (not owned; null when the segment has none there) and
// the glyphs distributed to it (an owned list of kPassGlyphs records, made on first use).
struct SegmentPass {
    AOI_INFO* area;
    OCR_RES* list;
    int count;
    int needsSort;
};
// 2,048 segments by three passes; the lists are released by ClearSegmentPasses and at unload.
struct SegmentPassTable {
    SegmentPass entries[kMaxSegments][kPasses];
    ~SegmentPassTable();
};
extern SegmentPassTable g_segmentPasses;

// Releases every list and clears every entry.
void ClearSegmentPasses();
// The list of a segment in a pass, made (empty) when it has none; null for indices out of range.
OCR_RES* SegmentPassList(int segment, int pass);

// The segment whose area in pass q (its line rectangle) covers the largest share of the record, both
// boxes inclusive: the first on ties, -1 when none covers any of it.
int BestSegmentFor(const OCR_RES& r, int q, int segments);
// Whether the gap between two neighbours of a space (next left - previous right + 1) is at most half the
// narrower of their inclusive widths: too narrow for a word gap.
bool IsNarrowGap(const OCR_RES& prev, const OCR_RES& next);

// The records whose code is not a space; 0 for a count below 1.
int CountNonSpace(const OCR_RES* records, int count);
// fnQuindle_fNeedReDoOcr of the records against the text line of the area (its plane and chain index);
// 0 for no area.
float NeedReDoOcrForArea(const AOI_INFO* area, const OCR_RES* records, int count);

// pair: two consecutive records a, b of one pass; other: a record c of another pass. When c is mem
// (U+05DE) with a confidence of at least 0.6 and (a, b) a pair a pass reads for it (zayin + nun, vav +
// nun, nun + nun, zayin + kaf), b becomes c's letter spanning both boxes (its left becomes a's): true.
bool FixHebrewPair(OCR_RES* pair, const OCR_RES& other);
// Aligns the record at cursors[p] of pass p with the records of the other passes that overlap it (each
// cursor moves past what it used) and chooses the most confident of them, the current pass on ties.
void AlignPasses(int p, int cursors[kPasses], int& outPass, int& outIndex);
// The pass whose record at its cursor lies leftmost (the lower pass on ties); -1 when all are done.
void FindLeftmostPass(const int cursors[kPasses], int& outPass);
// Ascending by the centre (left + right) / 2, exchanging whole records.
void SortByCentre(OCR_RES* records, int count);
void SortPass(int pass);
// Traces each record as "%4d) [%4d,%4d - %4d,%4d] - %03x  %8.6f\n".
void DumpRecords(const OCR_RES* records, int count);

// Distributes the records of the three passes over the first `segments` segments of the table, each to
// the segment whose area in that pass (its line rectangle) covers most of it. Records from firstNew[q]
// on are in glyph-scale pixels and are scaled up first; narrow spaces between letters or digits are
// dropped. The split form (for ABBYY) cuts overlapping neighbours apart and sorts the lists that need it.
void DistributeToSegments(OCR_RES* const results[kPasses], const int counts[kPasses],
                          const int firstNew[kPasses], int segments);
void DistributeToSegmentsSplit(OCR_RES* const results[kPasses], const int counts[kPasses],
                               const int firstNew[kPasses], int segments);
// Takes out the spaces of a field too narrow to be word gaps (between letters, or between digits): such
// a space gets code 127 and 10,000 more on its left and right, so that it sorts after the field's
// characters and the text assembly passes over it.
void RemoveNarrowSpaces(OCR_RES* const results[kPasses], const int counts[kPasses]);
