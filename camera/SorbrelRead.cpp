// Reading camera-scanner images: the camera data gives the factors to 300 DPI, the expected card rows,
// the device code and the sensor type; the image is resampled and handed to the crop and tilt.
#include "QuindleCameraImages.h"

#include "EntryGuard.h"

#include "camera/SorbrelCrop.h"

#include <cmath>
#include <cstdint>

namespace quindle::camera {

int SorbrelScannerClass(int deviceCode) {
    switch (deviceCode) {
    case 6:
    case 7:
        return 3;
    case 8:
        return 4;
    case 1:
    case 5:
        return 2;
    case 2:
    case 3:
    case 4:
        return 1;
    default:
        return 0;
    }
}

int SorbrelDeviceCode(double source) {
    if (!std::isfinite(source) || std::fabs(source) >= 9.0e18)
        return 0;
    const int64_t rounded =
        source > 0 ? static_cast<int64_t>(source + 0.5) : static_cast<int64_t>(source - 0.5);
    return static_cast<int>((rounded >> 5) & 31);
}

namespace {

// Pixels of the largest resampled image; beyond it (or for a size below one pixel) the factors are not
// applied.
constexpr double kMaxScaledPixels = double(1 << 28);

// v truncated towards zero and kept within [lo, hi]; lo for a value that is not a number.
int truncClamped(double v, int lo, int hi) {
    if (!(v >= lo))
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}

int readSorbrel(wchar_t* path, CImage& image, bool importFile, bool scaleTo300, int* top, int* bottom,
                bool detect, int* scannerClass) {
    ConfigParams& params = image.GetImageConfigParams();
    if (importFile && path)
        image.ImportFile(path);
    if (image.GetWidth() < 512 || image.GetHeight() < 255)
        return -5;
    CPCameraData* data = nullptr;
    if (!params.GetCamData(data) || !data)
        return 0;
    const int sensorType = params.GetCmosType() & 0xFF;
    const int deviceCode = SorbrelDeviceCode(data->deviceCodeSource);
    int rowTop = data->expectedTopRow, rowBottom = data->expectedBottomRow;
    if (rowTop >= 0 && rowBottom >= 0) {
        int mode = 2;
        if (scaleTo300) {
            const double hs = data->horizontalScale, vs = data->verticalScale;
            image.SetDPI(truncClamped(300.0 / hs + 0.5, 0, 1000000),
                         truncClamped(300.0 / vs + 0.5, 0, 1000000));
            const double newW = image.GetWidth() * hs, newH = image.GetHeight() * vs;
            if (newW >= 1 && newH >= 1 && newW * newH <= kMaxScaledPixels)
                image.Scale4Tulk(static_cast<int>(newW), static_cast<int>(newH));
            image.SetDPI(300, 300);
            rowTop = truncClamped(rowTop * vs + 0.5, INT32_MIN, INT32_MAX);
            rowBottom = truncClamped(rowBottom * vs + 0.5, INT32_MIN, INT32_MAX);
            mode = deviceCode == 1 ? 1 : 0;
        }
        CropAndTiltImage4Sorbrel(image, rowTop, rowBottom, mode, nullptr, &rowTop, &rowBottom, detect,
                                 sensorType, -1);
    }
    if (top)
        *top = rowTop;
    if (bottom)
        *bottom = rowBottom;
    if (scannerClass)
        *scannerClass = SorbrelScannerClass(deviceCode);
    return 0;
}

} // namespace

} // namespace quindle::camera

int fnQuindle_ReadSorbrelImg(wchar_t* path, CImage& image, bool importFile, bool scaleTo300, int* top,
                             int* bottom, bool detect, bool, bool, int* scannerClass) {
    return QUINDLE_GUARDED_ENTRY("ReadSorbrelImg", -5, [&] {
        return quindle::camera::readSorbrel(path, image, importFile, scaleTo300, top, bottom, detect,
                                            scannerClass);
    });
}
