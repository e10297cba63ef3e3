// The city and street list of the Israeli address fields and the address repair.
#include "correction/CityStreets.h"

#include "Trace.h"
#include "correction/CScramble.h"
#include "correction/IsraeliDataFiles.h"
#include "correction/IsraeliText.h"

#include <cstdint>

bool CopyScrambled(CString source, CString target) {
    FILE* in = OpenIsraeliFile(source, "rb");
    if (!in)
        return false;
    FILE* out = OpenIsraeliFile(target, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    uint8_t block[CScramble::kBufferBytes];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        CScramble scramble;
        scramble.Write(block, 1, got, out);
    }
    std::fclose(in);
    std::fclose(out);
    return true;
}

size_t ReadScrambledBlock(void* buffer, size_t size, size_t count, FILE* stream) {
    CScramble scramble;
    return scramble.Read(buffer, size, count, stream);
}

void SplitAtComma(const CString& line, CString& city, CString& street) {
    const int comma = line.Find(L',');
    if (comma < 0) {
        city.Empty();
        street.Empty();
        return;
    }
    city = line.Left(comma);
    street = line.Mid(comma + 1);
}

namespace {

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

void trimOneSpace(CString& s) {
    if (!s.IsEmpty() && s[0] == L' ')
        s = s.Mid(1);
    if (!s.IsEmpty() && s[s.GetLength() - 1] == L' ')
        s = s.Left(s.GetLength() - 1);
}

void groupLines(const std::vector<CString>& lines, std::vector<CityStreets>& list) {
    CityStreets current;
    for (const CString& line : lines) {
        CString city, street;
        SplitAtComma(line, city, street);
        if (!current.city.IsEmpty() && current.city != city) {
            list.push_back(current);
            current.city = city;
            current.streets.clear();
        } else if (current.city.IsEmpty()) {
            current.city = city;
        }
        current.streets.push_back(street);
    }
    if (!current.city.IsEmpty())
        list.push_back(current);
}

} // namespace

void SplitIsraeliAddress(const CString& lineIn, CString& city, CString& street, CString& houseNumber) {
    city.Empty();
    street.Empty();
    houseNumber.Empty();
    CString line(lineIn);
    if (line.Find(L"\x05D9"
                  L"91") >= 0 &&
        line.Find(L"\x05D0\x05D1\x05D9\x05D1") >= 0)
        line.Replace(L"\x05D9"
                     L"91",
                     L"\x05D9\x05E4\x05D5");
    line.Replace(L"9\x05EA\x05D7", L"\x05E4\x05EA\x05D7");

    const int length = line.GetLength();
    int end = -1, start = -1;
    for (int i = length - 1; i >= 0; --i) {
        if (isDigit(line[i])) {
            if (end < 0)
                end = (i + 1 < length && line[i + 1] != L' ') ? i + 1 : i;
        } else if (end >= 0) {
            start = i + 1;
            break;
        }
    }
    if (end >= 0 && start > 0) {
        houseNumber = line.Mid(start, end - start + 1);
        city = line.Mid(end + 1);
        street = line.Left(start - 1);
    } else {
        const int first = line.Find(L' ');
        if (first < 0)
            return;
        const int second = line.Find(L' ', first + 1);
        const int at = (second >= 0 && second != length - 1) ? second : first;
        city = line.Mid(at + 1);
        street = line.Left(at);
    }
    trimOneSpace(city);
    trimOneSpace(street);
}

int SamePositionCount(const CString& a, const CString& b) {
    const int shorter = std::min(a.GetLength(), b.GetLength());
    int same = 0;
    for (int i = 0; i < shorter; ++i)
        same += a[i] == b[i];
    return same;
}

int FindCity(const std::vector<CityStreets>& list, const CString& city, double threshold) {
    int best = -1;
    double bestPercent = 0;
    int bestExtra = 999999;
    for (size_t i = 0; i < list.size(); ++i) {
        int extra = 0;
        const double percent = PercentFound(list[i].city, city, &extra);
        if (percent >= bestPercent && percent > threshold && percent <= 100.0 && extra <= bestExtra) {
            best = static_cast<int>(i);
            bestPercent = percent;
            bestExtra = extra;
            if (percent == 100.0 && extra == 0)
                break;
        }
    }
    return best;
}

int FindStreet(const std::vector<CString>& streets, const CString& street, double threshold) {
    int best = -1;
    double bestPercent = 0;
    int bestExtra = 999999;
    int bestSame = 0;
    for (size_t i = 0; i < streets.size(); ++i) {
        int extra = 0;
        const double percent = PercentFound(streets[i], street, &extra);
        const int same = SamePositionCount(streets[i], street);
        if (percent >= bestPercent && percent > threshold && extra <= bestExtra && same >= bestSame) {
            best = static_cast<int>(i);
            bestPercent = percent;
            bestExtra = extra;
            bestSame = same;
            if (percent == 100.0 && extra == 0)
                break;
        }
    }
    return best;
}

void ParseCityList(const std::vector<std::vector<uint8_t>>& blocks, std::vector<CityStreets>& list) {
    Utf16LineDecoder decoder;
    std::vector<CString> lines;
    for (const auto& block : blocks)
        decoder.addBlock(block.data(), block.size(), lines);
    groupLines(lines, list);
}

void LoadCityList(const CString& path, int& copyPending, std::vector<CityStreets>& list) {
    if (!list.empty())
        return;
    const CString registered = ReadIsraeliSetting(L"CityStreetsFname");
    if (!registered.IsEmpty() && copyPending) {
        copyPending = 0;
        if (FILE* probe = OpenIsraeliFile(registered, "r")) {
            std::fclose(probe);
            if (!CopyScrambled(registered, path))
                Trace("Failed to created libdr5.lib ");
        }
    }
    FILE* file = OpenIsraeliFile(path, "rb");
    if (!file) {
        Trace(L"Failed to open libdr5! %s\n", path.GetString());
        return;
    }
    Utf16LineDecoder decoder;
    std::vector<CString> lines;
    uint8_t block[CScramble::kBufferBytes];
    size_t got;
    while ((got = ReadScrambledBlock(block, 1, sizeof block, file)) > 0)
        decoder.addBlock(block, got, lines);
    std::fclose(file);
    groupLines(lines, list);
}

bool RepairIsraeliAddress(const std::vector<CityStreets>& list, CString& text, OCR_RES* res, int& n) {
    if (list.empty())
        return false;
    CString line(text);
    if (!line.IsEmpty())
        line = line.Left(line.GetLength() - 1);
    if (!line.IsEmpty() && line[line.GetLength() - 1] == L' ')
        line = line.Left(line.GetLength() - 1);
    line = ReverseText(line);

    CString readCity, readStreet, house;
    SplitIsraeliAddress(line, readCity, readStreet, house);
    const int cityIndex = FindCity(list, readCity, 30);
    if (cityIndex < 0)
        return false;
    const CityStreets& found = list[static_cast<size_t>(cityIndex)];
    const int streetIndex = FindStreet(found.streets, readStreet, 30);
    if (streetIndex < 0 || readStreet.IsEmpty())
        return false;
    const CString& foundStreet = found.streets[static_cast<size_t>(streetIndex)];

    const TextMatch cityRank = MatchTexts(readCity, found.city);
    const TextMatch streetRank = MatchTexts(readStreet, foundStreet);
    if (cityRank.percent < 60 || streetRank.percent < 60 || cityRank.misses > 3 || streetRank.misses > 4 ||
        streetRank.extra > 3 || readCity == readStreet)
        return false;

    const wchar_t* const kRam = L" \x05E8\x05F4\x05DE ";
    CString rebuilt = ReverseText(found.city) + L" " + ReverseText(house) + L" ";
    if (text.Find(kRam) >= 0 && foundStreet.Find(kRam) < 0)
        rebuilt += kRam + 1;
    rebuilt += ReverseText(foundStreet);
    ReplaceFieldText(rebuilt, text, res, n);
    return true;
}
