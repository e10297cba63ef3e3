// The document pipelines' side of the table of areas of interest: the line and band adders' shared
// filling, the marking of enclosed short lines and the cap on line records.
#pragma once

#include "QuindleIdentify.h"

// Line records a pipeline keeps at most, so that its three band records still fit the table of 2048.
constexpr int kMaxLineAois = 2045;
// Record kinds the document pipelines store.
constexpr int kAoiLine = 0;
constexpr int kAoiBand = 2;
constexpr int kAoiTallLine = 3;
constexpr int kAoiEnclosedLine = 4;

// Every record with fewer than 3 characters whose area lies inside (borders included) the area of
// another record of the same buffer gets kind kAoiEnclosedLine.
void MarkEnclosedShortLines();
// The record count capped at kMaxLineAois.
void CapLineAois();
