// A scratch folder for the files of one test, removed with it. Its name holds no region name, so the
// template loader's state-count check stays silent unless a test names a region in a file name.
#pragma once

#include "CString.h"
#include "TextCodec.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class ScratchDir {
public:
    ScratchDir() {
        static std::atomic<int> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("qtpl_" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1)));
        std::filesystem::create_directories(m_dir);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    CString path(const std::string& name) const {
        return CString(Utf8ToWide((m_dir / name).string()).c_str());
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(m_dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> read(const std::string& name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_dir / name); }
    void remove(const std::string& name) const { std::filesystem::remove(m_dir / name); }

private:
    std::filesystem::path m_dir;
};
