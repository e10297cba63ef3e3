// Splitting a text into the tokens that lie between separator characters.
#include "Tokens.h"

#include <cwchar>

// Runs of separators are skipped as one, so no empty token arises: "a,,b," split at "," gives "a"
// and "b". Old contents of tokens are dropped even when text is null.
int SplitToTokens(const wchar_t* text, CStringArray& tokens, const wchar_t* separators) {
    tokens.RemoveAll();
    if (!text)
        return 0;
    const wchar_t* seps = separators ? separators : L"";
    const wchar_t* p = text;
    while (*p) {
        const size_t skip = std::wcsspn(p, seps);
        p += skip;
        if (!*p)
            break;
        const size_t len = std::wcscspn(p, seps);
        tokens.Add(CString(p, static_cast<int>(len)));
        p += len;
    }
    return static_cast<int>(tokens.GetSize());
}
