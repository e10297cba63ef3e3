// Command-line host: writes a template file (".dat") from a text description of its states, templates,
// fields and sdk records (the format is described in TemplateText.h), reads the file back and checks it
// against the description; or prints the description of an existing file. The file is written as a new
// one beside OUTPUT and takes its place only once it reads back as described: a failed write or check
// leaves OUTPUT as it was.
//
//   quindle_template DESCRIPTION.txt OUTPUT.dat [--compact] [--code-page N]
//   quindle_template --dump INPUT.dat [--code-page N]
#include "tools/TemplateText.h"

#include "AnsiCodePage.h"
#include "QuindleTemplates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: quindle_template DESCRIPTION.txt OUTPUT.dat [--compact] [--code-page N]\n"
                         "       quindle_template --dump INPUT.dat [--code-page N]\n");
    return 2;
}

void freeList(STATES_LIST_ITEM* list, int count) {
    CTemplateMem().FreeStateList(list, count);
    delete[] list;
}

int dump(const char* path) {
    CTemplateFile reader;
    CString version;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    if (!reader.ReadTemplateFile(CString(path), version, &list, count)) {
        std::fprintf(stderr, "cannot read template file: %s\n", path);
        return 1;
    }
    std::fputs(quindle_tools::describeTemplates(list, count, version).c_str(), stdout);
    freeList(list, count);
    return 0;
}

// A new empty file beside out, with the mode out has (or a new file would have), which the caller
// removes or renames; empty when none can be made.
std::string reserveBeside(const std::string& out) {
    std::string path = out + ".XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return std::string();
    struct stat st {};
    mode_t mode = 0;
    if (stat(out.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const bool ok = fchmod(fd, mode) == 0;
    close(fd);
    if (!ok) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

// Writes the file at writePath and reads it back; messages name shownPath, the file it is for.
int writeChecked(const char* descriptionPath, const char* writePath, const char* shownPath, bool compact) {
    std::ifstream in(descriptionPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read description: %s\n", descriptionPath);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    quindle_tools::TemplateDescription description;
    std::string error;
    if (!quindle_tools::parseTemplateDescription(text.str(), description, error)) {
        std::fprintf(stderr, "%s: %s\n", descriptionPath, error.c_str());
        return 1;
    }
    int count = 0;
    STATES_LIST_ITEM* list = description.buildList(count);
    CTemplateFile file;
    CString version(description.version.c_str());
    const bool written =
        file.WriteTemplateFile(CString(writePath), version, list, count, compact ? 1 : 0) == 1;
    int templates = 0, fields = 0;
    for (int s = 0; s < count; ++s)
        for (int t = 0; t < list[s].nTemplates; ++t, ++templates)
            fields += list[s].Templates[t].nFields;
    std::string expected = quindle_tools::describeTemplates(list, count, version);
    freeList(list, count);
    if (!written) {
        std::fprintf(stderr, "cannot write %s (version \"%s\")\n", shownPath,
                     WideToUtf8(description.version).c_str());
        return 1;
    }
    std::printf("wrote %s: %d states, %d templates, %d fields, version %s\n", shownPath, count, templates,
                fields, WideToUtf8(description.version).c_str());
    if (compact)
        return 0; // the reader takes full files only

    // Read back: the file must describe what was written (the reader sets bit 9 of a state's flags to
    // its bit 8, so those are compared as the reader gives them).
    CString readVersion;
    STATES_LIST_ITEM* back = nullptr;
    int backCount = 0;
    if (!file.ReadTemplateFile(CString(writePath), readVersion, &back, backCount)) {
        std::fprintf(stderr, "the written file does not read back\n");
        return 1;
    }
    quindle_tools::TemplateDescription again;
    std::string againError;
    quindle_tools::parseTemplateDescription(expected, again, againError);
    for (quindle_tools::TemplateTextState& s : again.states)
        s.record.Flags = static_cast<UINT16>((s.record.Flags & ~0x0200) | ((s.record.Flags & 0x0100) << 1));
    int againCount = 0;
    STATES_LIST_ITEM* adjusted = again.buildList(againCount);
    const bool same = quindle_tools::describeTemplates(adjusted, againCount, version) ==
                      quindle_tools::describeTemplates(back, backCount, version);
    freeList(adjusted, againCount);
    freeList(back, backCount);
    if (!same) {
        std::fprintf(stderr, "the written file reads back differently\n");
        return 1;
    }
    return 0;
}

// Writes and checks into a file of its own beside outPath, and renames it over outPath only then.
int write(const char* descriptionPath, const char* outPath, bool compact) {
    const std::string temporary = reserveBeside(outPath);
    if (temporary.empty()) {
        std::fprintf(stderr, "cannot write %s: no new file can be made beside it\n", outPath);
        return 1;
    }
    const int result = writeChecked(descriptionPath, temporary.c_str(), outPath, compact);
    if (result != 0 || std::rename(temporary.c_str(), outPath) != 0) {
        unlink(temporary.c_str());
        if (result == 0)
            std::fprintf(stderr, "cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool compact = false, dumpMode = false;
    const char* paths[2] = {nullptr, nullptr};
    int nPaths = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--compact") == 0) {
            compact = true;
        } else if (std::strcmp(argv[i], "--dump") == 0) {
            dumpMode = true;
        } else if (std::strcmp(argv[i], "--code-page") == 0 && i + 1 < argc) {
            if (!SetAnsiCodePage(static_cast<unsigned>(std::atoi(argv[++i]))))
                return usage();
        } else if (nPaths < 2) {
            paths[nPaths++] = argv[i];
        } else {
            return usage();
        }
    }
    if (dumpMode)
        return nPaths == 1 && !compact ? dump(paths[0]) : usage();
    return nPaths == 2 ? write(paths[0], paths[1], compact) : usage();
}
