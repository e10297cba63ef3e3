// Shared pieces of the engine-driver tests: a scratch folder per test (drivers write into their OCR
// folder, and tests run in parallel), the engines folders of the build, the stand-ins' control records,
// and drawn field images.
#pragma once

#include "CImage.h"
#include "CString.h"
#include "DynamicLibrary.h"
#include "QuindleOcr.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ocrtest {

namespace fs = std::filesystem;

inline std::string EnginesDir() {
    return QUINDLE_ENGINES_DIR;
}

inline std::string PartialEnginesDir() {
    return QUINDLE_PARTIAL_ENGINES_DIR;
}

inline CString Wide(const std::string& utf8) {
    return CString(utf8.c_str());
}

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quindle_ocr_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    CString wide() const { return Wide(m_path); }
    CString wideFile(const std::string& name) const { return Wide(file(name)); }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The stand-in module at path, loaded for the test (the driver's own load of the same file gives the
// same module), with its control record reset.
template <typename Control> class StandIn {
public:
    StandIn(const std::string& path, const char* entry) {
        m_module = LoadLibraryW(Wide(path).GetString());
        if (!m_module)
            return;
        typedef Control* (*ControlFn)();
        if (auto fn = GetProcAddressAs<ControlFn>(m_module, entry))
            m_control = fn();
        if (m_control)
            m_control->Reset();
    }
    ~StandIn() {
        if (m_control)
            m_control->Reset();
        if (m_module)
            FreeLibrary(m_module);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    Control* operator->() const { return m_control; }
    Control& get() const { return *m_control; }
    explicit operator bool() const { return m_control != nullptr; }

private:
    HMODULE m_module = nullptr;
    Control* m_control = nullptr;
};

// A text drawn in DejaVu Sans (or the Hebrew face) as an 8-bit field image.
inline CImage DrawnField(const wchar_t* text, int pixelSize = 40, const char* font = kDejaVuSansFont) {
    CImage image;
    EXPECT_TRUE(RenderText(text, font, pixelSize, image)) << "font " << font;
    return image;
}

inline std::wstring TextOf(const CString& s) {
    return std::wstring(s.GetString());
}

} // namespace ocrtest

#define QUINDLE_SKIP_WITHOUT_FONT(font)                                                                      \
    do {                                                                                                     \
        if (!FontAvailable(font))                                                                            \
            GTEST_SKIP() << "font " << (font) << " not installed";                                           \
    } while (0)
