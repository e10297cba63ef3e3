// Writers of the sources of the Israeli data files: UTF-16LE city and street lists and ID-number CSVs
// as an installation registers them (byte-order mark, CR LF or CR line ends, blocks ended early by
// U+FFFF), and a scratch folder with the registry values set for the fixer objects made inside it.
#pragma once

#include "CRegKeyMFC.h"
#include "correction/IsraeliDataFiles.h"
#include "correction/Quindle_IDNumberDBAccess.h"
#include "support/ScratchDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace israeli_data {

// UTF-16LE code units of text.
inline std::vector<uint8_t> utf16(const std::wstring& text) {
    std::vector<uint8_t> out;
    for (wchar_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return out;
}

struct ListStyle {
    bool bom = true;         // U+FEFF first
    bool lineFeed = true;    // CR LF, or CR alone
    bool finalReturn = true; // the last line ends in CR
};

// The lines, each "city,street" (or any text), in a list file.
inline std::vector<uint8_t> listBytes(const std::vector<std::wstring>& lines, ListStyle style = {}) {
    std::wstring text;
    if (style.bom)
        text += wchar_t(0xFEFF);
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || style.finalReturn)
            text += style.lineFeed ? L"\r\n" : L"\r";
    }
    return utf16(text);
}

// The data of each block followed by U+FFFF and filler bytes up to the next 1024-byte boundary: each
// block's text ends at the U+FFFF. Each piece must be shorter than 1022 bytes.
inline std::vector<uint8_t> blocksEndedByFFFF(const std::vector<std::vector<uint8_t>>& pieces) {
    std::vector<uint8_t> out;
    for (const auto& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
        out.push_back(0xFF);
        out.push_back(0xFF);
        while (out.size() % 1024 != 0)
            out.push_back(static_cast<uint8_t>('Z'));
    }
    return out;
}

// A name of `length` letters drawn from the alphabet's Hebrew part by seed.
inline std::wstring hebrewName(unsigned seed, int length) {
    std::wstring s;
    for (int i = 0; i < length; ++i)
        s += kIsraeliNameAlphabet[(seed / (i + 1) + 7u * i) % 27u];
    return s;
}

struct CsvRecord {
    std::wstring id, name1, name2, date;
};

inline std::vector<uint8_t> csvBytes(const std::vector<CsvRecord>& records, ListStyle style = {}) {
    std::vector<std::wstring> lines{L"ID,NAME1,NAME2,BIRTH"};
    for (const CsvRecord& r : records)
        lines.push_back(r.id + L"," + r.name1 + L"," + r.name2 + L"," + r.date);
    return listBytes(lines, style);
}

// count records with the IDs first, first + step, ... and generated names and dates.
inline std::vector<CsvRecord> generatedRecords(int count, long long first = 100000000, long long step = 7) {
    std::vector<CsvRecord> out;
    for (int i = 0; i < count; ++i) {
        const unsigned seed = 2654435761u * static_cast<unsigned>(i + 1);
        out.push_back({std::to_wstring(first + step * i), hebrewName(seed, 2 + i % 5),
                       hebrewName(seed >> 3, 3 + i % 4),
                       std::to_wstring(1 + i % 28) + L"/" + std::to_wstring(1 + i % 12) + L"/" +
                           std::to_wstring(1940 + i % 60)});
    }
    return out;
}

// A scratch folder that is the data folder of the fixer objects made while it lives, with the two
// registry values cleared at both ends.
class DataFolder : public ScratchDir {
public:
    DataFolder() {
        clearSources();
        const CString folder = path("");
        CString withSlash = folder;
        if (withSlash.IsEmpty() || withSlash[withSlash.GetLength() - 1] != L'/')
            withSlash += L"/";
        SetIsraeliDataFolderForTests(withSlash.GetString());
    }
    ~DataFolder() {
        SetIsraeliDataFolderForTests(nullptr);
        clearSources();
    }
    static void clearSources() {
        SetSettingValue(HKEY_LOCAL_MACHINE, kIsraeliSourcesKey, L"CityStreetsFname", nullptr);
        SetSettingValue(HKEY_LOCAL_MACHINE, kIsraeliSourcesKey, L"IDDBName", nullptr);
    }
    // Writes the source and registers it.
    void registerCityList(const std::vector<uint8_t>& bytes, const std::string& name = "cities.txt") const {
        write(name, bytes);
        SetSettingValue(HKEY_LOCAL_MACHINE, kIsraeliSourcesKey, L"CityStreetsFname", path(name).GetString());
    }
    void registerIdCsv(const std::vector<uint8_t>& bytes, const std::string& name = "ids.csv") const {
        write(name, bytes);
        SetSettingValue(HKEY_LOCAL_MACHINE, kIsraeliSourcesKey, L"IDDBName", path(name).GetString());
    }
};

} // namespace israeli_data
