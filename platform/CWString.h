// Fuzzy wide-string matching: the word-array string CWString, the result record CMatchRank and
// MatchWStrings, which pairs the characters of one string, in order, with equal characters of another
// that stand within 10 places of them.
#pragma once

#include "CString.h"
#include "MfcCollections.h"

// A wide string kept as its characters (16 bits each) followed by one terminating 0: the length is the
// word count less one. An empty string holds the terminator only.
class CWString : public CWordArray {
public:
    CWString();
    explicit CWString(CString text);
    CWString(const wchar_t* text);
    CWString(const CWString& other) = default;
    CWString& operator=(const CWString& other) = default;
    ~CWString() override = default;

    int GetLength() const { return GetSize() > 0 ? static_cast<int>(GetSize()) - 1 : 0; }
    // Character i (0 for an index outside the text).
    WORD At(int i) const { return i >= 0 && i < GetLength() ? GetAt(i) : 0; }

    // The characters of this string that do not occur in set, in order.
    CWString RemoveChars(CWString set) const;
    // The first n characters (all when the string is shorter).
    CWString Left(int n) const;
    // The last n characters.
    CWString Right(int n) const;
    // n characters from start (fewer at the end).
    CWString Mid(int start, int n) const;

private:
    void terminate() { Add(0); }
};

// The result of one match.
class CMatchRank {
public:
    CMatchRank() = default;
    virtual ~CMatchRank() = default;

    // 100 * hits / (hits + misses); 0 when nothing was paired.
    double GetPercent() const;

    int hits = 0;   // characters of the first string paired with the second
    int misses = 0; // characters of the first string left unpaired
    int extra = 0;  // characters of the second string left unpaired
    int first = -1; // aligned start, end and length: kept for the record's layout, set to -1, -1, 0
    int last = -1;
    int span = 0;
};

// Pairs the characters of a, in order, with equal characters of b at most 10 places from their own
// position, as many as possible, and fills rank. Strings longer than 30 characters are cut at their
// longest run of certain pairs and matched piece by piece. Not re-entrant: the work table is one global.
void MatchWStrings(const CWString& a, const CWString& b, CMatchRank* rank);
