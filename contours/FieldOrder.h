// The field table: the fields of the last field ordering, one record per group of chains of the three
// colour planes, sorted from top to bottom. Rebuilt by CContours::TopDownLeftRight_FieldsCount and kept
// until its next call; the page-layout code reads the count and keeps its own mark in each record.
#pragma once

#include "WinTypes.h"

#include <type_traits>

struct FIELD_ORDER_INFO {
    INT32 chain[3]; // the field's chain in buffers 0, 1, 2; -1 for none
    float left;     // of the chain that opened the field; -1 marks a record not opened
    float top;      // TopYAtCenter of that chain: the sort key
    float right;
    float bottom; // BotYAtCenter of that chain
    float centreY;
    float slope;
    float count;
    float value;      // the ink's typical stroke width over the field's columns
    INT32 order;      // number of the record when it was opened
    BYTE dominant[4]; // ground class, then its mean red, green, blue
    BYTE contrast[4]; // ink class, then its mean red, green, blue
    INT32 mark;       // not written by the ordering
};

static_assert(std::is_trivially_copyable_v<FIELD_ORDER_INFO>, "field records are plain data");

constexpr int kMaxFieldOrder = 2048;

// Zero-initialised storage, usable before and after every global constructor.
extern FIELD_ORDER_INFO g_FieldOrder[kMaxFieldOrder];
extern INT32 nFieldOrder;
