// Control record of the Ligature OCR stand-in ("limngr32.dll"), found by its test entry
// "LigatureStandInControlRecord". Without a script the stand-in recognises the image with libtesseract
// (the Hebrew model for the language bits 32768) and answers in format 1990; Hebrew lines run right to
// left, letters as code-page bytes 0x80 to 0x9A with the flag 1.
#pragma once

#include "StandInLog.h"

#include "LigatureApi.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quindle::engines {

struct LigatureStandInControl {
    StandInLog log;
    // Each call's request record as the engine received it.
    std::vector<std::pair<std::string, std::array<uint8_t, kLigRequestBytes>>> requests;
    std::string errorText = "stand-in failure";
    // The texts the address fields pointed at: the folders of the session, the last image file.
    std::wstring folder, tempFolder, imageFile;
    // When set, LiGetText delivers these bytes in this format (and, for a plain text, this length).
    bool scripted = false;
    std::vector<uint8_t> result;
    uint16_t format = kLigFormatRecords;
    uint32_t plainLength = 0;
    // LiGetImage succeeds without giving a handle.
    bool noHandle = false;

    // The bytes of the last request of the entry; null when it was not called.
    const std::array<uint8_t, kLigRequestBytes>* Last(const std::string& entry) const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->first == entry)
                return &it->second;
        return nullptr;
    }

    void Reset() {
        log.Clear();
        requests.clear();
        errorText = "stand-in failure";
        folder.clear();
        tempFolder.clear();
        imageFile.clear();
        scripted = false;
        result.clear();
        format = kLigFormatRecords;
        plainLength = 0;
        noHandle = false;
    }
};

typedef LigatureStandInControl* (*LigatureStandInControlFn)();
constexpr const char* kLigatureStandInControlEntry = "LigatureStandInControlRecord";

} // namespace quindle::engines
