// The city and street list of the Israeli address fields ("libdr5.lib", a scrambled copy of the
// registered list) and the address repair that rebuilds a read line from it.
#pragma once

#include "CString.h"
#include "QuindleOcr.h"

#include <cstddef>
#include <cstdio>
#include <vector>

// One city of the list with its streets, in file order and reading order.
struct CityStreets {
    CString city;
    std::vector<CString> streets;
};

// Copies source into target through the scrambler, in blocks of up to 1024 bytes; true when both
// files opened.
bool CopyScrambled(CString source, CString target);
// One scrambled read on a fresh scrambler; the number of items read.
size_t ReadScrambledBlock(void* buffer, size_t size, size_t count, FILE* stream);
// City before the first comma, street after it; a line without a comma gives two empty texts.
void SplitAtComma(const CString& line, CString& city, CString& street);
// Splits an address line in reading order into city, street and house number.
void SplitIsraeliAddress(const CString& line, CString& city, CString& street, CString& houseNumber);
// Index of the nearest city (equal scores go to the later one), or -1.
int FindCity(const std::vector<CityStreets>& list, const CString& city, double threshold);
// Index of the nearest street, or -1.
int FindStreet(const std::vector<CString>& streets, const CString& street, double threshold);
// Positions below the shorter length where both texts hold the same character.
int SamePositionCount(const CString& a, const CString& b);

// Fills list from the file at path when it is empty: the registered list "CityStreetsFname" is first
// copied there once per process (copyPending is cleared at the first try). A missing file traces and
// leaves the list empty, so the next address field tries again.
void LoadCityList(const CString& path, int& copyPending, std::vector<CityStreets>& list);
// Decodes an unscrambled list (the blocks as read) into cities with their streets.
void ParseCityList(const std::vector<std::vector<uint8_t>>& blocks, std::vector<CityStreets>& list);
// Rebuilds the field (visual order, carriage return at its end) from the nearest city and street;
// true when it was rebuilt.
bool RepairIsraeliAddress(const std::vector<CityStreets>& list, CString& text, OCR_RES* res, int& n);
