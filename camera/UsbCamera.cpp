// Live capture through the USB camera driver: the driver is loaded with the library, the camera is
// started at the first request (driver set-up, resolution, frame rate), and each frame request copies
// the driver's bottom-up frame into a 24-bit image.
#include "camera/UsbCamera.h"

#include "EntryGuard.h"
#include "InitOrder.h"
#include "QuindleCameraImages.h"
#include "Trace.h"

#include <cstring>

namespace {

struct Resolution {
    int width, height;
};
// The position in this table is the index that ResolutionIndex returns and that the driver
// receives, so the order must not change.
constexpr Resolution kResolutions[4] = {{2048, 1536}, {1024, 768}, {1024, 510}, {1024, 190}};
static_assert(2048 * 1536 * 3 <= CUsbCamera::kFrameBytes, "the largest frame fits the buffer");

} // namespace

// Must be constructed before g_ovtCamera, whose constructor already calls Load on it. Destruction
// runs in reverse, so the camera can still reach the driver when it shuts down.
CUsbCamDriver g_usbCamDriver QUINDLE_INIT_ORDER(QUINDLE_ORDER_CAMERA + 2);
CUsbCamera g_ovtCamera QUINDLE_INIT_ORDER(QUINDLE_ORDER_CAMERA + 3)(&g_usbCamDriver);
CUsbCamera g_vornCamera QUINDLE_INIT_ORDER(QUINDLE_ORDER_CAMERA + 4)(nullptr);

void CUsbCamDriver::clearEntries() {
    InitUsbCam = EndUsbCam = nullptr;
    CaptureImage = nullptr;
    CamSetAgc = CamSetAec = CamSetAwb = CamSetBandingFilter = CamSetBrightness = nullptr;
    CamSetFrameRate = CamSetNightMode = CamSetResolution = nullptr;
}

int CUsbCamDriver::Load() {
    if (m_module)
        return 0;
    try {
        m_module = LoadLibraryW(L"UsbCam.dll");
        if (!m_module)
            return -2;
        auto resolve = [&](auto& entry, const char* name) {
            entry =
                reinterpret_cast<std::remove_reference_t<decltype(entry)>>(GetProcAddress(m_module, name));
            return entry != nullptr;
        };
        // The single & is deliberate in effect: unlike &&, it evaluates each operand, so no lookup
        // is skipped after a failed one.
        const bool all =
            resolve(InitUsbCam, "InitUsbCam") & resolve(EndUsbCam, "EndUsbCam") &
            resolve(CaptureImage, "CaptureImage") & resolve(CamSetAgc, "CamSetAgc") &
            resolve(CamSetAec, "CamSetAec") & resolve(CamSetAwb, "CamSetAwb") &
            resolve(CamSetBandingFilter, "CamSetBandingFilter") &
            resolve(CamSetBrightness, "CamSetBrightness") & resolve(CamSetFrameRate, "CamSetFrameRate") &
            resolve(CamSetNightMode, "CamSetNightMode") & resolve(CamSetResolution, "CamSetResolution");
        if (!all) {
            // A module left in place here would make the next Load return 0 with entry points
            // still null.
            Unload();
            return -3;
        }
        return 0;
    } catch (const wchar_t*) {
        Unload();
        return -1;
    }
}

// May be called repeatedly: the camera's destructor calls it first and the driver's own destructor
// again, when the module is already null.
void CUsbCamDriver::Unload() {
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    clearEntries();
}

// m_available is decided here once; the other methods test it, or the state that depends on it,
// before they use the driver.
CUsbCamera::CUsbCamera(CUsbCamDriver* driver) : m_driver(driver) {
    if (m_driver && m_driver->Load() == 0)
        m_available = 1;
}

CUsbCamera::~CUsbCamera() {
    if (m_driver && m_driver->IsLoaded()) {
        // EndUsbCam has to run before Unload, which sets that pointer to null.
        if (m_started)
            m_driver->EndUsbCam();
        m_driver->Unload();
    }
    delete[] m_frame;
    m_frame = nullptr;
}

// The order of the tests matters: 1600 x 1200 misses the first by one row and gets 1, while 800 x
// 1300 gets 3 because the width is tested before the height.
int CUsbCamera::ResolutionIndex(int width, int height) {
    if (width >= 1501 && height >= 1201)
        return 0;
    if (width < 901)
        return 3;
    if (height > 600)
        return 1;
    if (height < 451)
        return 3;
    return 2;
}

int CUsbCamera::SetResolution(int index) {
    if (!m_available || index < 0 || index > 3)
        return 0;
    if (index == m_resolution)
        return 1;
    // The index is taken only once the driver accepted it: a failed change must be asked for again, not
    // mistaken for the current resolution (which would leave the camera without a frame buffer).
    if (!m_driver->CamSetResolution(index)) {
        Trace("SetCamResolution Failed !!!\n");
        return 0;
    }
    m_resolution = index;
    // Allocated once at the size for the largest frame, so a later change of resolution keeps the
    // same buffer.
    if (!m_frame)
        m_frame = new uint8_t[kFrameBytes];
    m_width = kResolutions[index].width;
    m_height = kResolutions[index].height;
    return 1;
}

// A failed step leaves m_state where it is, so the next call resumes there: if the resolution is
// refused, m_state stays 1 and InitUsbCam is not called again. Once the camera runs, the requested
// size is no longer looked at.
int CUsbCamera::Start(int width, int height) {
    if (!m_available)
        return 0;
    if (m_running)
        return 1;
    const int index = ResolutionIndex(width, height);
    if (m_state == 4) {
        m_running = 0;
        return 0;
    }
    while (m_state < 4) {
        bool ok = true;
        switch (m_state) {
        case 0:
            ok = m_driver->InitUsbCam() > 0;
            break;
        case 1:
            ok = SetResolution(index) != 0;
            break;
        case 2:
            ok = m_driver->CamSetFrameRate(0);
            break;
        // State 3 needs no driver call and simply advances to 4.
        default:
            break;
        }
        if (!ok)
            break;
        ++m_state;
    }
    m_running = m_state == 4;
    return m_running;
}

// The result is m_started, not that of Start, so live mode is reported only with a loaded driver
// and a running camera.
int CUsbCamera::StartLive(int width, int height) {
    Start(width, height);
    if (m_driver && m_driver->IsLoaded() && m_running)
        m_started = 1;
    return m_started;
}

// Only the flag drops. The driver is not called and m_state and m_running stay, so the next
// StartLive succeeds at once.
void CUsbCamera::StopLive() {
    if (m_available)
        m_started = 0;
}

void CUsbCamera::GetNextImage(CImage& image, int width, int height) {
    if (!m_available)
        return;
    Start(width, height);
    if (image.GetWidth() != m_width || image.GetHeight() != m_height || image.GetBitCount() != 24)
        image.Reallocate(m_width, m_height, 24);
    // The size is checked again after Reallocate, because the copy below writes m_height rows of
    // m_width pixels and would overrun a smaller image.
    if (!m_running || !m_frame || image.GetWidth() != m_width || image.GetHeight() != m_height)
        return;
    m_driver->CaptureImage(m_frame);
    const size_t rowBytes = static_cast<size_t>(m_width) * 3;
    // Source rows are packed, 1024 pixels taking 3072 bytes, whereas each target address comes
    // from the image, so no row spacing is assumed there. With 768 rows, buffer row 0 lands in
    // image row 767.
    for (int r = 0; r < m_height; ++r)
        std::memcpy(image.GetPtrXY(0, m_height - 1 - r), m_frame + r * rowBytes, rowBytes);
}

int fnOVT_StartLive(int width, int height) {
    return QUINDLE_GUARDED_ENTRY("OVT_StartLive", 0, [&] { return g_ovtCamera.StartLive(width, height); });
}

void fnOVT_StopLive() {
    g_ovtCamera.StopLive();
}

void fnOVT_GetNextImage(CImage& image, int width, int height) {
    QUINDLE_GUARDED_ENTRY_VOID("OVT_GetNextImage", [&] { g_ovtCamera.GetNextImage(image, width, height); });
}

// Without a driver m_available stays 0, so Start gives up at once and this returns 0.
int fnVORN_StartLive(int width, int height) {
    return QUINDLE_GUARDED_ENTRY("VORN_StartLive", 0, [&] { return g_vornCamera.StartLive(width, height); });
}

void fnVORN_StopLive() {
    g_vornCamera.StopLive();
}

// The image is left untouched, as GetNextImage returns before it reaches Reallocate.
void fnVORN_GetNextImage(CImage& image, int width, int height) {
    QUINDLE_GUARDED_ENTRY_VOID("VORN_GetNextImage", [&] { g_vornCamera.GetNextImage(image, width, height); });
}
