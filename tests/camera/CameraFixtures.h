// Shared pieces of the camera-calibration tests: a private drive for the diagnostic files, the
// calibration object put back to its state at load, and a chart grid of cells with given corners.
#pragma once

#include "camera/CVornCam_Utils.h"

#include "WinPath.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace camera_fixtures {

// Drive-rooted paths ("\results\x.jpg", "c:\VornLogDir\y.bmp") land in a temporary folder of the test,
// with the folders the calibration writes into already made.
class ScratchDrive {
public:
    explicit ScratchDrive(const char* name)
        : m_dir(std::filesystem::temp_directory_path() /
                (std::string("quindle_camera_") + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_dir);
        for (const char* sub : {"results", "Results", "VornLogDir"})
            std::filesystem::create_directories(m_dir / sub);
        SetPathBase(m_dir.wstring().c_str());
    }
    ~ScratchDrive() {
        SetPathBase(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    std::filesystem::path file(const char* folder, const char* name) const { return m_dir / folder / name; }
    bool exists(const char* folder, const char* name) const {
        return std::filesystem::exists(file(folder, name));
    }

private:
    std::filesystem::path m_dir;
};

// The process-wide calibration state as loading leaves it (tests of one process share it).
inline void resetCalibration() {
    CVornCam_Utils& cam = g_VornCamUtils;
    cam.m_colorsError = 0.0f;
    cam.m_bChartLocated = false;
    std::memset(cam.m_cells, 0, sizeof cam.m_cells);
    std::memset(cam.m_idealCells, 0, sizeof cam.m_idealCells);
    std::memset(cam.m_classColors, 0, sizeof cam.m_classColors);
    std::memset(cam.m_classErrors, 0, sizeof cam.m_classErrors);
    cam.m_patches.RemoveAll();
    cam.m_xScale = cam.m_yScale = 0.544f;
    cam.m_frameRect = RECT{100, 100, 100, 100};
    const PIX_COLOR defaults[kColorClasses] = {{0, 0, 0},      {250, 250, 250}, {100, 100, 100},
                                               {160, 95, 95},  {110, 140, 100}, {90, 90, 130},
                                               {250, 250, 150}};
    std::memcpy(g_calibRefColors, defaults, sizeof defaults);
    g_calibLineSlope = g_calibCellHeight = 0.0f;
    for (int i = 0; i < 3; ++i)
        g_calibChannelErrors[i] = g_calibChannelRatios[i] = 0.0f;
    g_calibDumpCounter = 0;
}

// The calibration at load with every cell centre at (-7, -7), so that an untouched grid is recognised.
inline void markCells() {
    resetCalibration();
    for (CALIB_CELL& c : g_VornCamUtils.m_cells)
        c.centre = SPoint{-7.0f, -7.0f};
}

inline bool cellsUntouched() {
    for (const CALIB_CELL& c : g_VornCamUtils.m_cells)
        if (c.centre.x != -7.0f || c.centre.y != -7.0f)
            return false;
    return true;
}

// Every cell measured exactly at its class's reference colour.
inline void cellsAtReferenceColours() {
    for (int i = 0; i < kChartCells; ++i) {
        const PIX_COLOR& ref = g_calibRefColors[g_calibChartMap[i]];
        g_VornCamUtils.m_cells[i].red = ref.red;
        g_VornCamUtils.m_cells[i].green = ref.green;
        g_VornCamUtils.m_cells[i].blue = ref.blue;
    }
}

// A cell (or rectangle) with the given corners and its centre.
inline CALIB_CELL cellFromBox(float left, float top, float right, float bottom) {
    CALIB_CELL c;
    std::memset(&c, 0, sizeof c);
    c.corners[kTopLeft] = SPoint{left, top};
    c.corners[kBottomLeft] = SPoint{left, bottom};
    c.corners[kTopRight] = SPoint{right, top};
    c.corners[kBottomRight] = SPoint{right, bottom};
    c.centre = PatchCentre(c);
    return c;
}

} // namespace camera_fixtures
