// Tesseract (engine type 6) started for a test: its driver works in a "tess" folder of the test's scratch
// folder, holding a link to the engines folder's "tesseract.exe", with English selected.
#pragma once

#include "QuindleOcr.h"
#include "support/ScratchDir.h"

#include "CString.h"

#include <filesystem>
#include <system_error>

// False when the folder cannot be made or the engine does not start.
inline bool StartTesseractIn(const ScratchDir& dir) {
    namespace fs = std::filesystem;
    const fs::path root = dir.path("").ToUtf8();
    std::error_code ec;
    fs::create_directories(root / "tess" / "configs", ec);
    fs::create_symlink(fs::path(QUINDLE_ENGINES_DIR) / "tesseract.exe", root / "tess" / "tesseract.exe", ec);
    if (ec || !fnQuindle_InitOcr(6, CString((root / "tess").string().c_str())))
        return false;
    fnQuindle_SelectOcrLanguage(0);
    return true;
}
