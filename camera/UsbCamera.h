// Live capture from the USB camera driver "UsbCam.dll": the driver library with its eleven entry points
// (resolved all or none) and the camera object that starts the camera step by step at a resolution
// chosen from the host's size and copies frames into images.
#pragma once

#include "CImage.h"
#include "DynamicLibrary.h"

#include <cstdint>

// The driver library. Loading resolves every entry point or none.
class CUsbCamDriver {
public:
    typedef int (*IntFn)();
    typedef int (*CaptureFn)(uint8_t* frame);
    typedef bool (*SetFn)(int value);

    CUsbCamDriver() = default;
    ~CUsbCamDriver() { Unload(); }
    CUsbCamDriver(const CUsbCamDriver&) = delete;
    CUsbCamDriver& operator=(const CUsbCamDriver&) = delete;

    // 0 when loaded (or already loaded), -2 when the library is not found, -3 when an entry point is
    // missing (the library is unloaded again), -1 when loading threw.
    int Load();
    void Unload();
    bool IsLoaded() const { return m_module != nullptr; }

    IntFn InitUsbCam = nullptr;
    IntFn EndUsbCam = nullptr;
    CaptureFn CaptureImage = nullptr;
    SetFn CamSetAgc = nullptr;
    SetFn CamSetAec = nullptr;
    SetFn CamSetAwb = nullptr;
    SetFn CamSetBandingFilter = nullptr;
    SetFn CamSetBrightness = nullptr;
    SetFn CamSetFrameRate = nullptr;
    SetFn CamSetNightMode = nullptr;
    SetFn CamSetResolution = nullptr;

private:
    void clearEntries();
    HMODULE m_module = nullptr;
};

// One camera. Constructed with a driver it loads it; without one it is never available.
class CUsbCamera {
public:
    // The frame buffer holds the largest frame with room to spare.
    static constexpr size_t kFrameBytes = 0xC00000;

    explicit CUsbCamera(CUsbCamDriver* driver);
    // Ends a started capture, unloads the driver and frees the frame buffer.
    ~CUsbCamera();
    CUsbCamera(const CUsbCamera&) = delete;
    CUsbCamera& operator=(const CUsbCamera&) = delete;

    // Resolution index for a requested size: 0 (2048 x 1536) from 1501 x 1201, else 3 (1024 x 190)
    // below width 901, else 1 (1024 x 768) above height 600, else 3 below height 451, else 2 (1024 x 510).
    static int ResolutionIndex(int width, int height);

    // Steps the start-up from where it stopped (initialise, resolution, frame rate, ready); 1 once running.
    int Start(int width, int height);
    // 1 when the resolution is now i (the driver is asked only for a new one), 0 otherwise.
    int SetResolution(int index);
    int StartLive(int width, int height);
    void StopLive();
    // Starts the camera if needed and copies the next frame into image, re-made to the frame size at 24
    // bits; buffer row r becomes image row height - 1 - r.
    void GetNextImage(CImage& image, int width, int height);

    int32_t m_height = 0;
    int32_t m_width = 0;
    int32_t m_resolution = -1;
    int32_t m_state = 0; // 0 not started, 1 initialised, 2 resolution set, 3 frame rate set, 4 ready
    int32_t m_available = 0;
    int32_t m_started = 0;
    int32_t m_running = 0;
    uint8_t* m_frame = nullptr;

private:
    CUsbCamDriver* m_driver;
};

// The driver library of the process and the two cameras of the exported function sets: the driver's
// (fnOVT_) and one without a driver (fnVORN_).
extern CUsbCamDriver g_usbCamDriver;
extern CUsbCamera g_ovtCamera;
extern CUsbCamera g_vornCamera;
