// Corrections of vav, yod and final nun in a Hebrew line from the character boxes: engines confuse the
// three narrow strokes, which differ mainly in where they end against the base line of the other letters.
#pragma once

#include "CString.h"
#include "QuindleOcr.h"

// Corrects records 0 .. count - 1 and the characters of text at the same indices together (text holds
// at least count characters; record k is character k). Boxes have y growing downward.
//  1. A final nun after a character other than a space or a hyphen-minus becomes vav (a final letter
//     only ends a word).
//  2. Against the letters of the line that stand on the base line (Base flag of the letter table),
//     every other one j counting with the tolerance d = 0.2 x its height: raised when the letter ends
//     more than d above j's bottom, sunk when it reaches more than d below it.
//     A final nun that is not sunk against more than half of them becomes vav, and yod when it is raised
//     against more than half. A vav sunk against more than half that starts a word becomes final nun,
//     and yod when it is raised against at least 0.4 of them (so a vav with no base-line letter to
//     compare is taken for yod).
// The counts of a letter are taken when it is reached, over the characters as corrected so far.
void FixHebrewFinalLetters(OCR_RES* records, int count, CString& text);
