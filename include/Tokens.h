// Splitting a text into the tokens that lie between separator characters.
#pragma once

#include "MfcCollections.h"
#include "QuindleExport.h"

// Empties tokens, then adds in order every run of characters of text that holds none of the separator
// characters. Empty tokens are not kept: separators next to each other, or at the start or end of the
// text, give nothing, as the framework's own Tokenize does ("1,,2" gives "1" and "2"; a version text
// "1,2,,3" therefore counts three numbers, not four with an empty one). Blanks are kept inside a token
// unless they are separators. A null or empty separator set gives the whole text as one token; a null or
// empty text gives none. Returns the number of tokens.
QUINDLE_API int SplitToTokens(const wchar_t* text, CStringArray& tokens, const wchar_t* separators);
