// Text tools shared by the Israeli fixers.
#include "correction/IsraeliText.h"

#include "CWString.h"

#include <algorithm>

namespace {

bool isHebrewLetter(wchar_t c) {
    return c >= 0x05D0 && c <= 0x05EA;
}
bool isLatinLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

template <typename Keep> CString keepIf(const CString& s, Keep keep) {
    CString out;
    for (int i = 0; i < s.GetLength(); ++i)
        if (keep(s[i]))
            out.AppendChar(s[i]);
    return out;
}

} // namespace

CString DigitsOnly(const CString& s) {
    return keepIf(s, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

CString RemoveDashes(const CString& s) {
    return keepIf(s, [](wchar_t c) { return c != L'-'; });
}

CString ReverseText(const CString& s) {
    CString out(s);
    out.MakeReverse();
    return out;
}

CString FirstWord(const CString& s) {
    const int space = s.Find(L' ');
    return space < 0 ? s : s.Left(space);
}

CString HebrewLettersOnly(const CString& s) {
    return keepIf(s, isHebrewLetter);
}

bool HasHebrewLetter(const CString& s) {
    for (int i = 0; i < s.GetLength(); ++i)
        if (isHebrewLetter(s[i]))
            return true;
    return false;
}

bool HasLatinLetter(const CString& s) {
    for (int i = 0; i < s.GetLength(); ++i)
        if (isLatinLetter(s[i]))
            return true;
    return false;
}

double PercentFound(const CString& x, const CString& y, int* extra) {
    CMatchRank rank;
    MatchWStrings(CWString(x), CWString(y), &rank);
    if (extra)
        *extra = rank.extra;
    return rank.GetPercent();
}

TextMatch MatchTexts(const CString& x, const CString& y) {
    CMatchRank rank;
    MatchWStrings(CWString(x), CWString(y), &rank);
    return TextMatch{rank.GetPercent(), rank.hits, rank.misses, rank.extra};
}

// Passing newText by value lets it be cut without changing the caller's string, and keeps it
// intact if the caller passes the field's own text. A null res changes only text and n.
void ReplaceFieldText(CString newText, CString& text, OCR_RES* res, int& n) {
    if (newText.IsEmpty()) {
        text.Empty();
        n = 0;
        return;
    }
    if (newText.GetLength() > kIsraeliFieldRecords)
        newText = newText.Left(kIsraeliFieldRecords);
    const int newLength = newText.GetLength();
    // The old count is clamped before any record is read, so a negative n counts as no glyphs and
    // a large one does not lead the reads past the array.
    const int oldCount = std::clamp(n, 0, kIsraeliFieldRecords);
    if (res) {
        // The span the old glyphs covered, whatever order their records are in.
        int left = 0, right = -1;
        // Without old glyphs the model stays all zero and the span is 0..-1, so width is 0: new
        // records get zero confidence, top and bottom and a box at column 0.
        OCR_RES model{};
        if (oldCount > 0) {
            left = res[0].left;
            right = res[0].right;
            for (int i = 1; i < oldCount; ++i) {
                left = std::min<int>(left, res[i].left);
                right = std::max<int>(right, res[i].right);
            }
            model = res[oldCount - 1];
        }
        const int width = std::max(right - left + 1, 0);
        for (int i = 0; i < newLength; ++i) {
            if (i >= oldCount) {
                res[i].confidence = model.confidence;
                res[i].top = model.top;
                res[i].bottom = model.bottom;
            }
            res[i].code = static_cast<uint16_t>(newText[i]);
            // Multiplying before dividing spreads the remainder, so neighbouring boxes meet
            // without gaps and the last ends where the old span did. With left 100, width 10 and
            // three characters the boxes are 100..102, 103..105 and 106..109.
            const int from = left + width * i / newLength;
            const int to = left + width * (i + 1) / newLength - 1;
            res[i].left = static_cast<int16_t>(from);
            // With more characters than columns a share can be empty and `to` falls below `from`;
            // the box is then one column wide and may share that column with its neighbour.
            res[i].right = static_cast<int16_t>(std::max(from, to));
        }
    }
    n = newLength;
    text = newText;
}

bool MatchHebrewList(const std::vector<CString>& list, CString& text, OCR_RES* res, int& n,
                     double threshold) {
    int best = -1;
    double bestPercent = 0;
    int bestExtra = 999999;
    for (size_t i = 0; i < list.size(); ++i) {
        CString candidate = ReverseText(list[i]);
        // The return counts as a character of the entry. A four-letter entry is matched as five
        // characters, so a field text without a return cannot reach 100 percent.
        candidate.AppendChar(L'\r');
        int extra = 0;
        const double percent = PercentFound(candidate, text, &extra);
        // Both measures must hold, so list order matters. After an entry with 80 percent and 2
        // extra, one with 95 percent and 2 extra is passed over, while one with 80 percent and 1
        // extra takes its place.
        if (percent >= bestPercent && percent > threshold && percent <= 100.0 && extra < bestExtra) {
            best = static_cast<int>(i);
            bestPercent = percent;
            bestExtra = extra;
            if (percent == 100.0 && extra == 0)
                break;
        }
    }
    if (best < 0)
        return true;
    ReplaceFieldText(ReverseText(list[static_cast<size_t>(best)]), text, res, n);
    return false;
}
