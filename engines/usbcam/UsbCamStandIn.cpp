// Stand-in for the USB camera driver "UsbCam.dll" of the camera card scanner, for machines without the
// camera: the eleven driver entry points, serving frames of the chosen resolution (3 bytes per pixel,
// blue, green, red, rows packed bottom row first) drawn from image files or from a drawn calibration
// chart on a card. A test entry scripts failures and reads back a log of the driver calls.
//
// Frames come from the image files named in the environment variable USBCAM_FRAMES (separated by ':',
// served in turn, each scaled to the frame size) or set through UsbCamStandIn_SetSource; otherwise the
// drawn chart. Built twice: the second build (USBCAM_STANDIN_WITHOUT_NIGHT_MODE) lacks CamSetNightMode.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define USBCAM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Resolution {
    int width, height;
};
constexpr Resolution kResolutions[4] = {{2048, 1536}, {1024, 768}, {1024, 510}, {1024, 190}};

// What a call of an entry point returns when it is scripted to fail, and how many calls fail.
struct Failure {
    int remaining = 0;
    int result = 0;
};

struct Driver {
    std::mutex lock;
    bool initialised = false;
    int resolution = -1;
    unsigned frameCount = 0;
    std::string log;
    Failure init, setResolution, setFrameRate;
    // "" (drawn chart), "rows" (each row holds its own index) or image files.
    std::string pattern;
    std::vector<std::string> files;
    bool sourceRead = false;

    void readEnvironment() {
        if (sourceRead)
            return;
        sourceRead = true;
        if (const char* env = std::getenv("USBCAM_FRAMES"))
            setFiles(env);
    }
    void setFiles(const std::string& list) {
        files.clear();
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                files.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    void record(const char* entry, int value, bool withValue) {
        char line[64];
        if (withValue)
            std::snprintf(line, sizeof(line), "%s %d\n", entry, value);
        else
            std::snprintf(line, sizeof(line), "%s\n", entry);
        log += line;
    }
    // True when the scripted failure takes this call.
    static bool fails(Failure& f) {
        if (f.remaining <= 0)
            return false;
        --f.remaining;
        return true;
    }
};

// Never destroyed: the library ends the camera from its own global destructor at exit, which may run
// after the destructors of this module's statics (the module is kept loaded to the end, see CMakeLists).
Driver& driver() {
    static Driver& d = *new Driver;
    return d;
}

// Colour of cell (row, col) of the 9 x 9 chart: white diagonals, middle row and column, and in each
// quadrant two colours split by the diagonal.
void chartCell(int r, int c, uint8_t bgr[3]) {
    enum { White, Red, Green, Blue, Yellow };
    int k = White;
    if (!(c == r || c == 8 - r || r == 4 || c == 4)) {
        if (r < 4 && c < 4)
            k = c > r ? Yellow : Green;
        else if (r < 4)
            k = c < 8 - r ? Red : Blue;
        else if (c < 4)
            k = c < 8 - r ? Blue : Red;
        else
            k = c > r ? Green : Yellow;
    }
    static const uint8_t colours[5][3] = {
        {250, 250, 250}, {95, 95, 160}, {100, 140, 110}, {130, 90, 90}, {150, 250, 250}};
    std::memcpy(bgr, colours[k], 3);
}

// The drawn picture at (x, y), y from the top: a dark ground, a light card, and on it the chart of 9 x 9
// cells between dark lines.
void drawnPixel(int x, int y, int w, int h, uint8_t bgr[3]) {
    const int cardL = w / 14, cardR = w - w / 14, cardT = h / 5, cardB = h - h / 5;
    if (x < cardL || x >= cardR || y < cardT || y >= cardB) {
        bgr[0] = bgr[1] = bgr[2] = 40;
        return;
    }
    const int side = std::min(cardR - cardL, cardB - cardT) * 9 / 10;
    const int chartL = (w - side) / 2, chartT = (h - side) / 2;
    const int u = x - chartL, v = y - chartT;
    if (u < 0 || v < 0 || u >= side || v >= side) {
        bgr[0] = bgr[1] = bgr[2] = 230;
        return;
    }
    const int pitch = std::max(side / 9, 1);
    const int line = std::max(pitch / 12, 1);
    if (u % pitch < line || v % pitch < line || u >= 9 * pitch - line || v >= 9 * pitch - line) {
        bgr[0] = bgr[1] = bgr[2] = 30;
        return;
    }
    chartCell(std::min(v / pitch, 8), std::min(u / pitch, 8), bgr);
}

// Frame from an image file scaled to w x h; false when the file cannot be read.
bool fileFrame(const std::string& path, uint8_t* frame, int w, int h) {
    PIX* pix = pixRead(path.c_str());
    if (!pix)
        return false;
    PIX* rgb = pixConvertTo32(pix);
    pixDestroy(&pix);
    if (!rgb)
        return false;
    PIX* scaled = pixScaleToSize(rgb, w, h);
    pixDestroy(&rgb);
    if (!scaled)
        return false;
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r;
        uint8_t* out = frame + static_cast<size_t>(r) * w * 3;
        for (int x = 0; x < w; ++x) {
            l_int32 red = 0, green = 0, blue = 0;
            pixGetRGBPixel(scaled, x, y, &red, &green, &blue);
            out[3 * x] = static_cast<uint8_t>(blue);
            out[3 * x + 1] = static_cast<uint8_t>(green);
            out[3 * x + 2] = static_cast<uint8_t>(red);
        }
    }
    pixDestroy(&scaled);
    return true;
}

} // namespace

USBCAM_EXPORT int InitUsbCam() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.record("InitUsbCam", 0, false);
    if (Driver::fails(d.init))
        return d.init.result;
    d.initialised = true;
    d.readEnvironment();
    return 1;
}

USBCAM_EXPORT int EndUsbCam() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.record("EndUsbCam", 0, false);
    d.initialised = false;
    d.resolution = -1;
    return 1;
}

USBCAM_EXPORT bool CamSetResolution(int index) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.record("CamSetResolution", index, true);
    if (!d.initialised || index < 0 || index > 3 || Driver::fails(d.setResolution))
        return false;
    d.resolution = index;
    return true;
}

USBCAM_EXPORT bool CamSetFrameRate(int rate) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.record("CamSetFrameRate", rate, true);
    return d.initialised && !Driver::fails(d.setFrameRate);
}

// Fills the frame with the next picture of the chosen resolution; 0 (nothing written) before a
// resolution is set.
USBCAM_EXPORT int CaptureImage(uint8_t* frame) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.record("CaptureImage", 0, false);
    if (!frame || d.resolution < 0)
        return 0;
    const int w = kResolutions[d.resolution].width, h = kResolutions[d.resolution].height;
    const unsigned n = d.frameCount++;
    if (d.pattern == "rows") {
        // Buffer row r: bytes r & 255, r >> 8 and the frame number.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = frame + (static_cast<size_t>(r) * w + x) * 3;
                p[0] = static_cast<uint8_t>(r & 0xFF);
                p[1] = static_cast<uint8_t>(r >> 8);
                p[2] = static_cast<uint8_t>(n);
            }
        return 1;
    }
    if (!d.files.empty() && fileFrame(d.files[n % d.files.size()], frame, w, h))
        return 1;
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            drawnPixel(x, h - 1 - r, w, h, frame + (static_cast<size_t>(r) * w + x) * 3);
    return 1;
}

// The camera's picture controls: accepted and logged; the pictures do not change.
#define USBCAM_SETTING(name)                                                                                 \
    USBCAM_EXPORT bool name(int value) {                                                                     \
        Driver& d = driver();                                                                                \
        std::lock_guard<std::mutex> guard(d.lock);                                                           \
        d.record(#name, value, true);                                                                        \
        return d.initialised;                                                                                \
    }
USBCAM_SETTING(CamSetAgc)
USBCAM_SETTING(CamSetAec)
USBCAM_SETTING(CamSetAwb)
USBCAM_SETTING(CamSetBandingFilter)
USBCAM_SETTING(CamSetBrightness)
#ifndef USBCAM_STANDIN_WITHOUT_NIGHT_MODE
USBCAM_SETTING(CamSetNightMode)
#endif

// ---- Test entry --------------------------------------------------------------------------------------

// The next `failures` calls of the entry ("InitUsbCam", "CamSetResolution" or "CamSetFrameRate") fail;
// a failing InitUsbCam returns failResult (at most 0). Returns 0 for an unknown entry.
USBCAM_EXPORT int UsbCamStandIn_Script(const char* entry, int failures, int failResult) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    const std::string e = entry ? entry : "";
    Failure* f = e == "InitUsbCam"         ? &d.init
                 : e == "CamSetResolution" ? &d.setResolution
                 : e == "CamSetFrameRate"  ? &d.setFrameRate
                                           : nullptr;
    if (!f)
        return 0;
    f->remaining = failures;
    f->result = std::min(failResult, 0);
    return 1;
}

// The calls since the last reset, one line each ("CamSetResolution 1"). Valid until the next call.
USBCAM_EXPORT const char* UsbCamStandIn_Log() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    static std::string copy;
    copy = d.log;
    return copy.c_str();
}

// "rows", "chart" or "files:<path>:<path>..." as the frame source.
USBCAM_EXPORT void UsbCamStandIn_SetSource(const char* source) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    const std::string s = source ? source : "";
    d.sourceRead = true;
    d.files.clear();
    d.pattern.clear();
    if (s == "rows")
        d.pattern = s;
    else if (s.rfind("files:", 0) == 0)
        d.setFiles(s.substr(6));
}

// Back to the state at load: log, scripts and resolution cleared, the drawn chart as source.
USBCAM_EXPORT void UsbCamStandIn_Reset() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.initialised = false;
    d.resolution = -1;
    d.frameCount = 0;
    d.log.clear();
    d.init = d.setResolution = d.setFrameRate = Failure{};
    d.pattern.clear();
    d.files.clear();
    d.sourceRead = false;
}
