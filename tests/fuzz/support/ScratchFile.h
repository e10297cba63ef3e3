// One file in a folder of the fuzz process's own, removed at exit, for targets whose reader takes a path:
// each input is written over it before the reader opens it.
#pragma once

#include "fuzz/support/FuzzCheck.h"

#include "TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

class ScratchFile {
public:
    // prefix names the folder ("quindle_<prefix>_XXXXXX" in the temporary folder), name the file in it.
    ScratchFile(const char* prefix, const char* name) {
        std::string folder =
            (std::filesystem::temp_directory_path() / ("quindle_" + std::string(prefix) + "_XXXXXX"))
                .string();
        FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
        m_folder = folder;
        m_path = Utf8ToWide(folder + "/" + name);
        m_utf8 = folder + "/" + name;
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Writes the bytes as the whole file; the path to give the reader.
    const wchar_t* write(const uint8_t* data, size_t size) const {
        FILE* f = std::fopen(m_utf8.c_str(), "wb");
        FUZZ_CHECK(f != nullptr);
        FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
        FUZZ_CHECK(std::fclose(f) == 0);
        return m_path.c_str();
    }

    // The folder holding the file (no trailing '/').
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder, m_utf8;
    std::wstring m_path;
};

} // namespace fuzz
