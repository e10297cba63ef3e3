// The road of a host that cut an MRZ line itself (a camera app does): through the exported interface only,
// the crop is written as the field image "InfoLine<k+1>.bmp" of the results folder, handed in as an area of
// interest with fnQuindle_Add_AOI, and read with fnQuindle_Analyse_Field in the MRZ-lines group (11).
#pragma once

#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "CImage.h"
#include "CString.h"

#include <cwchar>
#include <vector>

namespace mrz_host {

constexpr const wchar_t* kMrzChars = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";

inline int fieldIndexOf(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (std::wcscmp(g_fieldNames[i], name) == 0)
            return i;
    return -1;
}

// Reads crop as line k (0 to 2) of a zone; resultsFolder ends with a '/'. The text without spaces.
inline CString ReadLine(const CString& resultsFolder, CImage& crop, int k) {
    wchar_t name[] = L"InfoLine1";
    name[8] = static_cast<wchar_t>(L'1' + (k < 0 ? 0 : k > 2 ? 2 : k));
    CString path = resultsFolder;
    path += name;
    path += L".bmp";
    CString text;
    if (!crop.ExportFile(path))
        return text;
    fnQuindle_Init_AOIs();
    CImage colour(crop);
    RECT rect{0, 0, crop.GetWidth() - 1, crop.GetHeight() - 1};
    fnQuindle_Add_AOI(rect, 0, 0, path, name, kMrzChars, 0, 0, 0.0f, crop, colour, 1.0f, 0, nullptr);
    fnQuindle_SetGroupNo_stateNum(11, 0);
    std::vector<OCR_RES> chars(512);
    fnQuindle_Analyse_Field(fieldIndexOf(name), text, chars.data(), 512, CString(kMrzChars));
    text.Remove(L' ');
    return text;
}

} // namespace mrz_host
