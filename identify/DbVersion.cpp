// The version text of the bank and database builders and its display form.
#include "identify/DbVersion.h"

#include "MfcCollections.h"
#include "Tokens.h"

namespace quindle::ocrdb {

// Reads a version text into four 16-bit numbers and formats such numbers back as text. The parser
// collects into a local array, so the caller's version changes only after all four tokens pass.
bool ParseDbVersion(const wchar_t* text, const wchar_t* separators, UINT16 version[4]) {
    if (!text)
        return false;
    CStringArray tokens;
    if (SplitToTokens(text, tokens, separators) != 4)
        return false;
    UINT16 numbers[4];
    for (int i = 0; i < 4; ++i) {
        const CString& token = tokens[i];
        long value = -1;
        bool inDigits = false, digitsDone = false;
        for (int k = 0; k < token.GetLength(); ++k) {
            const wchar_t c = token[k];
            if (c == L' ') {
                digitsDone = digitsDone || inDigits;
                inDigits = false;
                continue;
            }
            if (c < L'0' || c > L'9')
                return false;
            if (!digitsDone) {
                // A blank closes the first run of digits: "12 34" gives 1, then 12, and the 3 and
                // 4 are only checked to be digits.
                value = (inDigits ? value * 10 : 0) + (c - L'0');
                // Tested after each digit, so value never exceeds 655359 and cannot overflow.
                if (value > 0xFFFF)
                    return false;
                inDigits = true;
            }
        }
        // Still -1 when the token held only blanks.
        if (value < 0)
            return false;
        numbers[i] = static_cast<UINT16>(value);
    }
    for (int i = 0; i < 4; ++i)
        version[i] = numbers[i];
    return true;
}

CString FormatDbVersion(const UINT16 version[4]) {
    CString text;
    text.Format(L"%d, %d, %d, %d", version[0], version[1], version[2], version[3]);
    return text;
}

} // namespace quindle::ocrdb
