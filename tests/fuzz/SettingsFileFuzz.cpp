// The settings-file loader, through a file as a host would give it. Whatever the bytes, the loader
// takes at most one value per line and every trace it writes is formatted; the store is emptied after
// each input, so that values do not pile up across runs.
#include "CRegKeyMFC.h"
#include "TextCodec.h"
#include "Trace.h"

#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void discardTrace(const char* text, void* /*context*/) {
    FUZZ_CHECK(text != nullptr);
}

// One file in a folder of this process's own, removed at exit.
const std::string& settingsPath() {
    static const std::string path = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "quindle_settings_fuzz_XXXXXX").string();
        FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
        static std::string removeAtExit = folder;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return folder + "/settings.txt";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = settingsPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(std::fclose(f) == 0);

    SetTraceSink(discardTrace, nullptr);
    const int taken = LoadSettingsFile(Utf8ToWide(path).c_str());
    SetTraceSink(nullptr, nullptr);
    size_t lines = size > 0 ? 1 : 0;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (size > size_t(kMaxSettingsFileBytes))
        FUZZ_CHECK(taken == -1);
    else
        FUZZ_CHECK(taken >= 0 && size_t(taken) <= lines);
    ClearSettings();
    return 0;
}
