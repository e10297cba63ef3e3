// The text lines of the three colour planes as the template matcher reads and writes them: the chain
// records of buffers 0 to 2 of the contour store, with the matcher's own values kept in the record's
// spare words.
#pragma once

#include "contours/CContours.h"
#include "contours/ContourRecords.h"

constexpr int kMatcherPlanes = 3;

// Line states the matcher reads and writes (CHAIN_INFO::Stat).
constexpr UINT8 kLineValid = 1;
constexpr UINT8 kLineDiscarded = 3;
constexpr UINT8 kLineMatched = 5;

// CHAIN_INFO::ChainFlags bits of the matcher: taken by the bank-check grouping; a line of the special
// kind (light on dark) that only some fields accept; a line made up by the matcher.
constexpr UINT16 kLineTaken = 0x2;
constexpr UINT16 kLineSpecialKind = CF_INVERS;
constexpr UINT16 kLineMadeUp = CF_FROM_TEMPLATE;

// The usable byte (1 usable), the field index and the links to the same line in each plane (-1 none).
inline bool lineUsable(const CHAIN_INFO& c) {
    return c.Sel == 1;
}
// Valid and usable: the lines that grade templates and anchor their offsets.
inline bool lineCounts(const CHAIN_INFO& c) {
    return c.Stat == kLineValid && c.Sel == 1;
}
inline INT16& lineFieldIndex(CHAIN_INFO& c) {
    return c.Reserved3;
}
inline INT16 lineFieldIndex(const CHAIN_INFO& c) {
    return c.Reserved3;
}
inline INT16& lineLink(CHAIN_INFO& c, int plane) {
    return c.Reserved1[plane];
}
inline INT16 lineLink(const CHAIN_INFO& c, int plane) {
    return c.Reserved1[plane];
}
inline int lineWidth(const CHAIN_INFO& c) {
    return c.Right - c.Left + 1;
}
inline int lineHeight(const CHAIN_INFO& c) {
    return c.Bottom - c.Top + 1;
}

// The line table of plane p (0 to 2) of the global store: its records and count (0 for a buffer without
// storage; a count beyond the capacity is read as the capacity).
struct PlaneLines {
    CHAIN_INFO* lines;
    int count;
};
inline PlaneLines planeLines(int p) {
    if (p < 0 || p >= kMatcherPlanes || !mainContours.pChains[p])
        return {nullptr, 0};
    int n = mainContours.nChains[p];
    n = n < 0 ? 0 : n;
    const int cap = mainContours.maxChainIdx[p] + 1;
    return {mainContours.pChains[p], n < cap ? n : cap};
}
