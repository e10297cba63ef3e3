// The entry points of automatic detection on an image file or an image in memory.
#include "QuindleBanks.h"
#include "QuindleIdentify.h"

#include "identify/AutoDetect.h"
#include "identify/AutoDetectHandOver.h"
#include "identify/IdentifySettings.h"
#include "state/IdentifyGlobals.h"

#include "CImage.h"
#include "EntryGuard.h"

namespace {

constexpr int kIdMarksGroup = 15;

} // namespace

int fnQuindle_FindID(wchar_t* path, int group, int /*unused*/, int& rotation, CString& name) {
    return QUINDLE_GUARDED_ENTRY("FindID", -1, [&] {
        // A mark field is read while the areas of its card are being read: they stay.
        if (group != kIdMarksGroup)
            fnQuindle_Init_AOIs();
        CImage image;
        if (!path || !image.ImportFile(path))
            return -1;
        int tilt = g_nMachineType == 0 ? 1 : 0;
        if (group == kIdMarksGroup) {
            rotation = 0;
            tilt = 0;
        }
        int aux = 0;
        return AutoDetectIDCore(image, group, rotation, 0, tilt, name, aux, 10.0f);
    });
}

int fnQuindle_FindID_KeepImg(wchar_t* path, int group, int /*unused*/, int& rotation, CString& name) {
    return QUINDLE_GUARDED_ENTRY("FindID", -1, [&] {
        fnQuindle_Init_AOIs();
        CImage image;
        if (!path || !image.ImportFile(path))
            return -1;
        int aux = 0;
        const int r = AutoDetectIDCore(image, group, rotation, 0, 1, name, aux, 10.0f);
        g_findIdKeptImg = image;
        return r;
    });
}

int fnQuindle_FindID_Mem(CImage& image, int group, int /*unused*/, int& rotation, CString& name, int& aux) {
    return QUINDLE_GUARDED_ENTRY("FindID_Mem", -1, [&] {
        fnQuindle_Init_AOIs();
        return AutoDetectIDCore(image, group, rotation, 0, g_nConnectedDevice == 0 ? 1 : 0, name, aux, 10.0f);
    });
}
