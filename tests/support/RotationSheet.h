// The glyph sheet of the Latin rotation bank: the alphabet of the bank with i and j dotless, so that
// every character is one contour with its holes.
#pragma once

#include "QuindleBanks.h"
#include "QuindleIdentify.h"

#include "identify/IdentifySettings.h"

#include "identify/RotationAlphabets.h"
#include "support/ScratchDir.h"
#include "tools/render/TextRender.h"

#include "CImage.h"
#include "WinPath.h"

#include <filesystem>
#include <string>

inline std::wstring latinSheetText() {
    const char* a = quindle::banks::RotationAlphabet(0).characters;
    std::wstring text;
    for (int i = 0; i < kRotAlphabetSize; ++i) {
        if (i)
            text += L' ';
        text += a[i] == 'i' ? L'\u0131' : a[i] == 'j' ? L'\u0237' : wchar_t(a[i]);
    }
    return text;
}

// The Latin rotation bank built in dir, which stands for the library's own folder from then on: the sheet
// rendered in DejaVu Sans Bold as "Fonts/basicABC24_ForRot_Bold.bmp", the bank written as
// "MyBin/EngRotDB.bin" and named in the settings. The caller puts back the path base and the bank name.
// False when the font is missing or the bank is not written.
inline bool BuildLatinRotationBankIn(const ScratchDir& dir) {
    const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    CImage sheet;
    if (!FontAvailable(bold) || !RenderText(latinSheetText().c_str(), bold, 40, sheet, 20))
        return false;
    SetPathBase(dir.path("").GetString());
    std::filesystem::create_directories(dir.path("Fonts").ToUtf8());
    std::filesystem::create_directories(dir.path("MyBin").ToUtf8());
    if (!sheet.ExportFile(dir.path("Fonts/basicABC24_ForRot_Bold.bmp").GetString()))
        return false;
    CompareIDs.ReleaseRotationBank();
    CString version = L"2, 0, 1, 7";
    fnQuindle_Create_Rotation_Bank(version, 0);
    CString bank = L"\\MyBin\\EngRotDB.bin";
    fnQuindle_Set_RotBank_FullName(bank);
    return dir.exists("MyBin/EngRotDB.bin");
}

// The Latin rotation bank, built in a scratch folder that stands for the library's own folder while the
// scope lives; the path base, the bank name and an empty bank object come back at its end.
struct LatinRotationBankScope {
    ScratchDir dir;
    CString oldBase = GetPathBase();
    CString oldBank = g_engRotBankPath;
    bool ok = false;
    LatinRotationBankScope() { ok = BuildLatinRotationBankIn(dir); }
    ~LatinRotationBankScope() {
        CompareIDs.ReleaseRotationBank();
        g_engRotBankPath = oldBank;
        SetPathBase(oldBase.GetString());
    }
    LatinRotationBankScope(const LatinRotationBankScope&) = delete;
    LatinRotationBankScope& operator=(const LatinRotationBankScope&) = delete;
};
