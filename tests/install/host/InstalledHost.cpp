// A host application built outside the source tree against the installed library: it counts the text
// lines of a page through the exported segmentation and prints the count; with --engines it reads the
// page's first line through each OCR engine of the installed tree and prints what each read.
//
//   installed_host PAGE [--engines FOLDER]
#include "QuindleContours.h"
#include "QuindleOcr.h"

#include "CContours.h"

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const wchar_t* kAllowed = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";

// The valid chains of buffer 0 after the page's segmentation and the same-line join: one per text line.
std::vector<RECT> textLines(CImage& page) {
    CImage plane(page);
    Image_Segmentation_Col(plane, 0, 128);
    for (int round = 0; round < 4; ++round)
        if (!mainContours.ConnectChains_OfSameLine(0, 1, 0.8f, 0.5f))
            break;
    std::vector<RECT> lines;
    for (int i = 0; i < mainContours.nChains[0]; ++i) {
        const CHAIN_INFO& c = mainContours.pChains[0][i];
        if (c.Stat == kChainValid)
            lines.push_back(RECT{c.Left, c.Top, c.Right, c.Bottom});
    }
    std::sort(lines.begin(), lines.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    return lines;
}

std::string narrow(const CString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += static_cast<char>(s.GetAt(i) < 128 ? s.GetAt(i) : '?');
    return out;
}

// Reads the field file through the engine of the type, made for the folder; the VORN library, which
// the library imports from its own folder, reads the field image.
bool readWith(int type, const std::string& folder, const std::string& file, CImage& field) {
    if (!fnQuindle_InitOcr(type, CString(folder.c_str()))) {
        std::printf("engine %d: not available\n", type);
        return false;
    }
    fnQuindle_SelectOcrLanguage(0);
    CString text;
    OCR_RES records[128];
    const int n = fnQuindle_Analyse_File(CString(file.c_str()), kAllowed, text, records, field, false, 128,
                                         false, nullptr);
    fnQuindle_CloseOcr();
    std::printf("engine %d: %d \"%s\"\n", type, n, narrow(text).c_str());
    return n > 0;
}

// The first line cut from the page with a white margin, read by the Tesseract process, RTK, Ligature
// and VORN (each one, whatever the others gave). The Tesseract driver writes its configuration and
// output into its folder, so it gets a working folder of its own holding a link to the installed
// "tesseract.exe".
bool readFirstLine(CImage& page, const RECT& line, const std::string& engines) {
    namespace fs = std::filesystem;
    char work[] = "/tmp/installed_host_XXXXXX";
    if (!mkdtemp(work))
        return false;
    const fs::path dir = work;
    const std::string file = (dir / "Line1.bmp").string();
    const fs::path tess = dir / "tess";
    std::error_code ec;
    fs::create_directories(tess / "configs", ec);
    if (!ec)
        fs::create_symlink(fs::path(engines) / "tesseract.exe", tess / "tesseract.exe", ec);
    CImage field;
    bool ok =
        !ec &&
        page.Crop(RECT{line.left - 12, line.top - 12, line.right + 12, line.bottom + 12}, 255, &field) &&
        field.ExportFile(CString(file.c_str()));
    if (ok) {
        for (const auto& [type, folder] : {std::pair{6, tess.string()}, std::pair{4, engines},
                                           std::pair{5, engines}, std::pair{7, engines}})
            ok = readWith(type, folder, file, field) && ok;
    }
    fs::remove_all(dir, ec);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--engines") == 0)) {
        std::fprintf(stderr, "usage: installed_host PAGE [--engines FOLDER]\n");
        return 2;
    }
    CImage page;
    if (!page.ImportFile(CString(argv[1])) || !page.ColorToGray(0)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<RECT> lines = textLines(page);
    std::printf("%d\n", static_cast<int>(lines.size()));
    if (argc == 4)
        return !lines.empty() && readFirstLine(page, lines.front(), argv[3]) ? 0 : 1;
    return 0;
}
