// Glyph boxes on the ink: the recurrent engine's symbol boxes are only where its decoder fired, often a
// column or a whole letter away from the glyph and wider than it. An engine that answers one box per
// character (TOCR) is expected to box each glyph's own ink, so its stand-in cuts each word's ink into the
// word's characters and boxes them there.
#pragma once

#include "TessBackend.h"

#include <vector>

namespace quindle::engines {

// Makes every symbol one character: a ligature is spelt out ("ﬁ" gives 'f' and 'i'), a symbol holding
// several characters is cut into as many, side by side, and a combining mark joins the letter before it
// (a, e, i, o, u and their capitals with diaeresis, acute or grave become the precomposed letter; another
// mark is dropped).
void SplitSymbolsIntoCharacters(std::vector<Line>& lines);

// Refits the symbol boxes to the ink (grey below 128) of image. Per word, the inked column runs inside the
// word's box (over its line's rows) are shared out in order among the word's symbols: specks are dropped
// and runs closest together joined while there are more runs than symbols; a run holding several
// symbols is cut at the thinnest column near where the symbols' usual widths put the cut. Each symbol's
// box is then its columns' ink: of the row runs inside them, only the one holding the most ink, unless
// the character is written in several parts (i, j, accented letters, ':', '!', ...), so that marks
// standing apart above a base letter read without them are left out. Words without ink keep their
// boxes; word and line boxes are refitted to their symbols.
void FitSymbolsToInk(const GreyImage& image, std::vector<Line>& lines);

} // namespace quindle::engines
