// The text lines of the three colour planes as the template matcher reads and writes them: the chain
// records of buffers 0 to 2 of the contour store, with the matcher's own values kept in the record's
// spare words.
#pragma once

#include "CContours.h"
#include "ContourRecords.h"

constexpr int kMatcherPlanes = 3;

// Line states the matcher reads and writes (CHAIN_INFO::Stat).
constexpr UINT8 kLineNotInUse = 0;
constexpr UINT8 kLineValid = 1;
constexpr UINT8 kLineDiscarded = 3; // absorbed by another line or dropped as a duplicate
constexpr UINT8 kLineNested = 4;    // a small duplicate inside a stronger line of the same field
constexpr UINT8 kLineMatched = 5;

// Usable byte values (CHAIN_INFO::Sel) beside 1 usable.
constexpr INT16 kUseSetAside = 0;
constexpr INT16 kUseNested = 3;
constexpr INT16 kUseExcluded = 6;
constexpr INT16 kUseThreeFields = 7; // covers three stacked fields; left whole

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
// The saved average top and bottom (StretchChainsToFieldEdges keeps the values before stretching).
inline INT16& lineSavedTop(CHAIN_INFO& c) {
    return c.Reserved2[0];
}
inline INT16& lineSavedBottom(CHAIN_INFO& c) {
    return c.Reserved2[1];
}

// A line record of the box l..r, t..b: averages, inner extents, end tops and bottoms and the middle
// positions on the box, height and width measures as the chain measuring gives them, no spots and no
// links, usable, state 0.
inline CHAIN_INFO lineOfBox(int l, int t, int r, int b) {
    CHAIN_INFO c{};
    c.FirstSpot = c.LastSpot = -1;
    c.LinkedChain = -1;
    c.Reserved1[0] = c.Reserved1[1] = c.Reserved1[2] = -1;
    c.Left = static_cast<INT16>(l);
    c.Right = static_cast<INT16>(r);
    c.Top = c.avTopY = c.LineTop = static_cast<INT16>(t);
    c.Bottom = c.avBotY = c.LineBottom = static_cast<INT16>(b);
    c.LTRB[0] = c.LTRB[2] = static_cast<INT16>(t);
    c.LTRB[1] = c.LTRB[3] = static_cast<INT16>(b);
    c.AvHeight = static_cast<INT16>(b - t);
    c.AvWidth = static_cast<INT16>(r - l);
    c.CenterX = 0.5f * static_cast<float>(l + r);
    c.TopYAtCenter = c.TopModeYAtCenter = static_cast<float>(t);
    c.BotYAtCenter = c.BotModeYAtCenter = static_cast<float>(b);
    c.Sel = 1;
    return c;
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
// Appends a copy of line `from` of plane p when the table has room; the new index, or -1.
inline int appendLine(int p, const CHAIN_INFO& from) {
    if (p < 0 || p >= kMatcherPlanes || !mainContours.pChains[p])
        return -1;
    const int n = mainContours.nChains[p] < 0 ? 0 : mainContours.nChains[p];
    if (n > mainContours.maxChainIdx[p])
        return -1;
    const CHAIN_INFO copy = from; // from may live in the table itself
    mainContours.pChains[p][n] = copy;
    mainContours.nChains[p] = n + 1;
    return n;
}
