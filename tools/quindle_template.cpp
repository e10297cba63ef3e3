// Command-line host: writes a template file (".dat") from a text description of its states, templates,
// fields and sdk records (the format is described in TemplateText.h), reads the file back and checks it
// against the description; or prints the description of an existing file.
//
//   quindle_template DESCRIPTION.txt OUTPUT.dat [--compact] [--code-page N]
//   quindle_template --dump INPUT.dat [--code-page N]
#include "HostCommand.h"
#include "TemplateText.h"

#include "AnsiCodePage.h"
#include "QuindleTemplates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using quindle_tools::kExitBadInput;
using quindle_tools::kExitRead;

void freeList(STATES_LIST_ITEM* list, int count) {
    CTemplateMem().FreeStateList(list, count);
    delete[] list;
}

int dump(const quindle_tools::HostCommand& args, const std::string& path) {
    CTemplateFile reader;
    CString version;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    std::string why;
    if (!quindle_tools::inputReadable(path, why))
        return args.fail(kExitBadInput, "cannot read %s: %s", path.c_str(), why.c_str());
    if (!reader.ReadTemplateFile(CString(path.c_str()), version, &list, count))
        return args.fail(kExitBadInput, "%s is no template file this build reads", path.c_str());
    std::fputs(quindle_tools::describeTemplates(list, count, version).c_str(), stdout);
    freeList(list, count);
    return kExitRead;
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
int writeChecked(const quindle_tools::HostCommand& args, const char* descriptionPath, const char* writePath,
                 const char* shownPath, bool compact) {
    std::ifstream in(descriptionPath, std::ios::binary);
    if (!in) {
        return args.fail(kExitBadInput, "cannot read %s", descriptionPath);
    }
    std::stringstream text;
    text << in.rdbuf();
    quindle_tools::TemplateDescription description;
    std::string error;
    if (!quindle_tools::parseTemplateDescription(text.str(), description, error)) {
        return args.fail(kExitBadInput, "%s: %s", descriptionPath, error.c_str());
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
        return args.fail(kExitBadInput, "cannot write %s (version \"%s\")", shownPath,
                         WideToUtf8(description.version).c_str());
    }
    std::printf("wrote %s: %d states, %d templates, %d fields, version %s\n", shownPath, count, templates,
                fields, WideToUtf8(description.version).c_str());
    if (compact)
        return kExitRead; // the reader takes full files only

    // Read back: the file must describe what was written (the reader sets bit 9 of a state's flags to
    // its bit 8, so those are compared as the reader gives them).
    CString readVersion;
    STATES_LIST_ITEM* back = nullptr;
    int backCount = 0;
    if (!file.ReadTemplateFile(CString(writePath), readVersion, &back, backCount)) {
        return args.fail(kExitBadInput, "the written file %s does not read back", shownPath);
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
        return args.fail(kExitBadInput, "the written file %s reads back differently", shownPath);
    }
    return kExitRead;
}

// Writes and checks into a file of its own beside outPath, and renames it over outPath only then.
int write(const quindle_tools::HostCommand& args, const char* descriptionPath, const char* outPath,
          bool compact) {
    const std::string temporary = reserveBeside(outPath);
    if (temporary.empty())
        return args.fail(kExitBadInput, "cannot write %s: no new file can be made beside it", outPath);
    const int result = writeChecked(args, descriptionPath, temporary.c_str(), outPath, compact);
    if (result != quindle_tools::kExitRead || std::rename(temporary.c_str(), outPath) != 0) {
        unlink(temporary.c_str());
        if (result == quindle_tools::kExitRead)
            return args.fail(kExitBadInput, "cannot write %s", outPath);
        return result;
    }
    return quindle_tools::kExitRead;
}

} // namespace

int main(int argc, char** argv) {
    using namespace quindle_tools;
    HostCommand args("quindle_template",
                     {"quindle_template DESCRIPTION.txt OUTPUT.dat [--compact] [--code-page N]",
                      "quindle_template --dump INPUT.dat [--code-page N]"},
                     "Writes a template file from its text description and checks that it reads back, or "
                     "prints\nthe description of a template file.");
    bool compact = false, dumpMode = false;
    int codePage = 0;
    args.flag("--compact", "write the compact form (not read back)", compact);
    args.flag("--dump", "print the description of INPUT.dat", dumpMode);
    args.number("--code-page", "N", "Windows code page of the strings (1250 to 1258; default 1252)", 1250,
                1258, codePage);
    std::vector<std::string> paths;
    if (!args.parse(argc, argv, paths))
        return args.exitCode();
    if (dumpMode && compact)
        return args.usageError("--compact writes a file; --dump reads one");
    if (!args.expect(paths, dumpMode ? std::vector<const char*>{"INPUT.dat"}
                                     : std::vector<const char*>{"DESCRIPTION.txt", "OUTPUT.dat"}))
        return args.exitCode();
    if (codePage && !SetAnsiCodePage(static_cast<unsigned>(codePage)))
        return args.fail(kExitBadInput, "code page %d is not available on this system", codePage);
    std::string why;
    if (dumpMode)
        return dump(args, paths[0]);
    if (!inputReadable(paths[0], why))
        return args.fail(kExitBadInput, "cannot read %s: %s", paths[0].c_str(), why.c_str());
    if (!outputWritable(paths[1], why))
        return args.fail(kExitBadInput, "cannot write %s: %s", paths[1].c_str(), why.c_str());
    return write(args, paths[0].c_str(), paths[1].c_str(), compact);
}
