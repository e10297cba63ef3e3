// Hebrew date texts of the Israeli date fields: the Gregorian date of a sibling field converted with
// libhdate and written in the one of four usual spellings nearest to what was read.
#pragma once

#include "CString.h"
#include "QuindleOcr.h"

#include <vector>

// The day, month and year of a Gregorian date text (three digit runs; a two-digit year is of the 1900s);
// true when all three were read.
bool ParseDMY(CString text, int& day, int& month, int& year);
// Hebrew numerals: a day (15 and 16 as טו and טז), a year of 5700 .. 5799 (ת״ש .. תשצ״ט, with final
// letters and gershayim); the month name in libhdate's numbering (13 and 14 for Adar I and II).
CString HebrewDayNumeral(int day);
CString HebrewMonthName(int month);
CString HebrewYearNumeral(int year);
// Appends the four spellings of the Hebrew date of a Gregorian day: "D M Y", "D בM Y" and both with the
// day's geresh or gershayim (empty texts for a day numeral of neither one nor two letters). Nothing is
// appended for a day that the Gregorian month does not have.
void HebrewDateVariants(std::vector<CString>& variants, int day, int month, int year);
// Rewrites the Hebrew date field from the Gregorian text: the variant nearest to the field (above 50 %)
// in visual order. A year below 1940 or a date that does not exist leaves the field; true when it was
// replaced.
bool FixHebrewDateField(CString gregorian, CString& text, OCR_RES* res, int& n);
