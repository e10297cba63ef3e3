// A scratch folder that drive-rooted paths resolve against while the object lives, where the database
// builders find their glyph sheets (in its "fonts" folder).
#pragma once

#include "CImage.h"
#include "WinPath.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <string>
#include <vector>

class SheetFolder {
public:
    SheetFolder() { SetPathBase(m_dir.path("").GetString()); }
    ~SheetFolder() { SetPathBase(nullptr); }
    SheetFolder(const SheetFolder&) = delete;
    SheetFolder& operator=(const SheetFolder&) = delete;

    bool putSheet(const CImage& sheet, const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(m_dir.path("fonts").ToUtf8()));
        return sheet.ExportFile(m_dir.path("fonts/" + name));
    }
    CString path(const std::string& name) const { return m_dir.path(name); }
    bool exists(const std::string& name) const { return m_dir.exists(name); }
    std::vector<uint8_t> read(const std::string& name) const { return m_dir.read(name); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const { m_dir.write(name, bytes); }
    void makeFolder(const std::string& name) const {
        std::filesystem::create_directories(std::filesystem::path(m_dir.path(name).ToUtf8()));
    }

private:
    ScratchDir m_dir;
};
