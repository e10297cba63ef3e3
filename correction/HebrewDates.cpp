// Hebrew date texts of the Israeli date fields, over libhdate's Gregorian conversion.
#include "correction/HebrewDates.h"

#include "correction/IsraeliText.h"

#include <hdate.h>

namespace {

// Turns a Gregorian date text into Hebrew spellings and has the closest one replace what was read.
// FixHebrewDateField parses the text with ParseDMY and passes the numbers to HebrewDateVariants,
// which checks the date, converts it through libhdate and joins the day, month and year texts. The
// numerals are built from the letter tables by decimal digit, tens before units, with 15 and 16 as
// exceptions. A date that fails the check shows up as an empty variant list, not as an error.
constexpr wchar_t kGeresh = 0x05F3;
constexpr wchar_t kGershayim = 0x05F4;

// The letters of 1 .. 9 and of 10 .. 90 by tens.
constexpr wchar_t kUnits[10] = {0, 0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8};
constexpr wchar_t kTens[10] = {0, 0x05D9, 0x05DB, 0x05DC, 0x05DE, 0x05E0, 0x05E1, 0x05E2, 0x05E4, 0x05E6};

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Keeps the table index in range: anything outside 0 to 9 becomes 0, for which the callers write
// no letter.
int digitValue(int v) {
    return v >= 0 && v <= 9 ? v : 0;
}

int runValue(const CString& run) {
    int v = 0;
    // Once v passes 100000000 further digits are dropped, so the largest result is 1000000009,
    // which fits an int.
    for (int i = 0; i < run.GetLength(); ++i)
        v = v > 100000000 ? v : v * 10 + (run[i] - L'0');
    return v;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool isGregorianDay(int d, int m, int y) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || y < 1)
        return false;
    // The leap test adds 1 to February's 28, so 29 February 2000 passes and 29 February 1900
    // fails.
    return d <= kDays[m - 1] + (m == 2 && isLeap(y));
}

} // namespace

// A non-digit closes a run and stores it as day or month; the third run is still in run after the
// loop and becomes the year. "12.05.48" gives 12, 5 and 1948.
bool ParseDMY(CString text, int& day, int& month, int& year) {
    day = month = year = -1;
    CString run;
    int runs = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (isDigit(text[i])) {
            run.AppendChar(text[i]);
            continue;
        }
        if (run.IsEmpty())
            continue;
        if (runs == 2)
            break;
        (runs == 0 ? day : month) = runValue(run);
        ++runs;
        run.Empty();
    }
    year = runValue(run);
    // Counts digits, not the value: "48" becomes 1948, but "0048" stays 48.
    if (run.GetLength() == 2)
        year += 1900;
    return day != -1 && month != -1 && year != -1;
}

CString HebrewDayNumeral(int d) {
    if (d == 15)
        return CString(L"\x05D8\x05D5");
    if (d == 16)
        return CString(L"\x05D8\x05D6");
    const int tens = digitValue(d / 10), units = digitValue(d % 10);
    CString out;
    if (tens)
        out.AppendChar(kTens[tens]);
    if (units)
        out.AppendChar(kUnits[units]);
    return out;
}

CString HebrewMonthName(int m) {
    // Ordered by libhdate's month numbers, from Tishri as 1 to Elul as 12, so the entries must not
    // be rearranged.
    static const wchar_t* const kNames[14] = {L"\x05EA\x05E9\x05E8\x05D9",
                                              L"\x05D7\x05E9\x05D5\x05DF",
                                              L"\x05DB\x05E1\x05DC\x05D5",
                                              L"\x05D8\x05D1\x05EA",
                                              L"\x05E9\x05D1\x05D8",
                                              L"\x05D0\x05D3\x05E8",
                                              L"\x05E0\x05D9\x05E1\x05DF",
                                              L"\x05D0\x05D9\x05D9\x05E8",
                                              L"\x05E1\x05D9\x05D5\x05DF",
                                              L"\x05EA\x05DE\x05D5\x05D6",
                                              L"\x05D0\x05D1",
                                              L"\x05D0\x05DC\x05D5\x05DC",
                                              L"\x05D0\x05D3\x05E8 \x05D0",
                                              L"\x05D0\x05D3\x05E8 \x05D1"};
    return m >= 1 && m <= 14 ? CString(kNames[m - 1]) : CString();
}

CString HebrewYearNumeral(int y) {
    const int tens = digitValue((y - 5700) / 10), units = digitValue((y - 5700) % 10);
    // These two letters stand for 400 + 300; the thousands are not written. 5784 adds the letters
    // for 80 and 4.
    CString out(L"\x05EA\x05E9");
    if (tens)
        out.AppendChar(kTens[tens]);
    if (units)
        out.AppendChar(kUnits[units]);
    const int last = out.GetLength() - 1;
    // A final form arises when a tens letter ends the year: 5740 ends in 0x05DE, which becomes
    // 0x05DD.
    switch (out[last]) {
    case 0x05DE:
        out.SetAt(last, 0x05DD);
        break;
    case 0x05E0:
        out.SetAt(last, 0x05DF);
        break;
    case 0x05DB:
        out.SetAt(last, 0x05DA);
        break;
    case 0x05E4:
        out.SetAt(last, 0x05E3);
        break;
    case 0x05E6:
        out.SetAt(last, 0x05E5);
        break;
    default:
        break;
    }
    // 15 and 16 are written 9 + 6 and 9 + 7, as in the day numerals.
    out.Replace(L"\x05EA\x05E9\x05D9\x05D4", L"\x05EA\x05E9\x05D8\x05D5");
    out.Replace(L"\x05EA\x05E9\x05D9\x05D5", L"\x05EA\x05E9\x05D8\x05D6");
    // Must follow the replacements, since the mark would split the letter pairs they search for.
    out.Insert(out.GetLength() - 1, kGershayim);
    return out;
}

void HebrewDateVariants(std::vector<CString>& variants, int day, int month, int year) {
    // libhdate takes a day it cannot place (0, or past the month's end) as today or as a later day:
    // only dates that exist are converted.
    if (!isGregorianDay(day, month, year))
        return;
    hdate_struct h{};
    hdate_set_gdate(&h, day, month, year);
    const CString d = HebrewDayNumeral(h.hd_day), m = HebrewMonthName(h.hd_mon),
                  y = HebrewYearNumeral(h.hd_year);
    const CString v1 = d + L" " + m + L" " + y;
    const CString v2 = d + L" \x05D1" + m + L" " + y;
    CString v3, v4;
    if (d.GetLength() == 1 || d.GetLength() == 2) {
        const wchar_t mark = d.GetLength() == 1 ? kGeresh : kGershayim;
        v3 = v1;
        // Both texts begin with the day numeral, so index 1 falls after a single letter or between
        // two.
        v3.Insert(1, mark);
        v4 = v2;
        v4.Insert(1, mark);
    }
    variants.push_back(v1);
    variants.push_back(v2);
    variants.push_back(v3);
    variants.push_back(v4);
}

bool FixHebrewDateField(CString gregorian, CString& text, OCR_RES* res, int& n) {
    int day = 0, month = 0, year = 0;
    ParseDMY(gregorian, day, month, year);
    // From 1940 on the Hebrew year is at least 5700, as HebrewYearNumeral needs. A month that was
    // not read stays -1 and is refused by isGregorianDay.
    if (year < 1940)
        return false;
    std::vector<CString> variants;
    HebrewDateVariants(variants, day, month, year);
    return !MatchHebrewList(variants, text, res, n, 50);
}
