// Command-line host: reads an identity card end to end through the library's exported interface. The
// general-cards templates (templates/Cards.dat beside the host) are located on the card, each text field
// the location wrote is read by Tesseract (engine type 6, the engines folder beside the host) and the
// card is written with the field boxes drawn on it. Prints the template, then each field's name, text and
// box; --json prints one JSON object instead.
//
//   quindle_readcard CARD OUT [--json] [--frame] [--barcodes] [--templates FILE]
//                             [--passport FILE | --mrz FILE]
//
// --passport reads the page as a passport through the passport template file FILE (its template found
// from the machine-readable zone, or the zone alone read with the built-in MRZ template); --mrz reads only
// the machine-readable lines, with the MRZ-line template file FILE. The fields are read as for a card.
//
// --barcodes arms the barcode reading of the location, and the results of the barcode store follow the
// fields (as "barcodes" in the JSON object: objects with "format", "text" and "kind").
// --frame first takes the image for a card on a scanner bed: it is turned upright and cropped to the
// card's frame. The field images go to a working folder of the host's own, removed at the end; the
// Tesseract driver writes its files into its engines folder, so that folder is a working one too,
// holding a link to the "tesseract.exe" of the engines folder.
#include "QuindleBarcodes.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "tools/CardFrame.h"

#include "CImage.h"
#include "CRect.h"
#include "CString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// AOI mask bit of picture, signature and barcode areas.
constexpr AOI_OperationMasks kPictureArea = 0x4000000;
constexpr int kReadCapacity = 256;

int usage() {
    std::fprintf(stderr,
                 "usage: quindle_readcard CARD OUT [--json] [--frame] [--barcodes] [--templates FILE]\n"
                 "                        [--passport FILE | --mrz FILE]\n");
    return 2;
}

std::string utf8(const CString& s) {
    return s.ToUtf8();
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int fieldIndexOf(const CString& name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (name.CompareNoCase(g_fieldNames[i]) == 0)
            return i;
    return -1;
}

struct FieldRead {
    std::string name, text;
    RECT box;
};

struct BarcodeRead {
    std::string format, text;
    int kind; // 1 read, 8 read with a failed check, 4 found but not read
};

// The working folder: the results folder of the field images and the Tesseract folder inside it.
struct WorkFolder {
    fs::path dir;
    ~WorkFolder() {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

bool makeWorkFolder(WorkFolder& work, const fs::path& engines) {
    char name[] = "/tmp/quindle_readcard_XXXXXX";
    if (!mkdtemp(name))
        return false;
    work.dir = name;
    std::error_code ec;
    fs::create_directories(work.dir / "results", ec);
    if (!ec)
        fs::create_directories(work.dir / "tess" / "configs", ec);
    if (!ec)
        fs::create_symlink(engines / "tesseract.exe", work.dir / "tess" / "tesseract.exe", ec);
    return !ec;
}

void drawBox(CImage& img, const RECT& r) {
    for (int k = 0; k < 2; ++k)
        img.FrameRectangle(r.left - k, r.top - k, r.right + k, r.bottom + k, 0x00C020C0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    bool json = false, frame = false, barcodes = false;
    int passportRegion = 0; // 10 passports, 11 MRZ lines only
    fs::path passportFile;
    const fs::path host = fs::canonical("/proc/self/exe").parent_path();
    fs::path templates = host / "templates" / "Cards.dat";
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--frame") == 0)
            frame = true;
        else if (std::strcmp(argv[i], "--barcodes") == 0)
            barcodes = true;
        else if (std::strcmp(argv[i], "--templates") == 0 && i + 1 < argc)
            templates = argv[++i];
        else if ((std::strcmp(argv[i], "--passport") == 0 || std::strcmp(argv[i], "--mrz") == 0) &&
                 i + 1 < argc) {
            passportRegion = argv[i][2] == 'p' ? 10 : 11;
            passportFile = argv[++i];
        } else
            return usage();
    }
    CImage card;
    if (!card.ImportFile(CString(argv[1])) || !card.DitherTo24Bit() || card.GetBitCount() != 24) {
        std::fprintf(stderr, "cannot read %s as a colour image\n", argv[1]);
        return 1;
    }
    CTemplateFile reader;
    CString version;
    STATES_LIST_ITEM* states = nullptr;
    int count = 0;
    if (passportRegion == 0 &&
        (!reader.ReadTemplateFile(CString(templates.c_str()), version, &states, count) || count < 1)) {
        std::fprintf(stderr, "cannot read the card templates %s\n", templates.c_str());
        return 1;
    }
    WorkFolder work;
    if (!makeWorkFolder(work, host / "engines")) {
        std::fprintf(stderr, "cannot make a working folder\n");
        return 1;
    }
    CString results((work.dir / "results").string().c_str());
    results += L"/";
    fnQuindle_Set_Results_Folder(results);
    if (!fnQuindle_InitOcr(6, CString((work.dir / "tess").string().c_str()))) {
        std::fprintf(stderr, "the Tesseract engine is not available in %s\n", (host / "engines").c_str());
        return 1;
    }
    fnQuindle_SelectOcrLanguage(0);

    std::string frameLine;
    if (frame)
        frameLine = quindle_tools::describeCardFrame(quindle_tools::cropToCardFrame(card));
    if (barcodes)
        fnQuindle_SetAutoComputeBarcodes(true);
    if (passportRegion != 0) {
        CString file(fs::absolute(passportFile).c_str()), none;
        fnQuindle_DoSet_IDTemplates_FullName(passportRegion, file, none, none, 0);
        int orient = 0;
        const int r = passportRegion == 10 ? fnQuindle_PassPorts_Mem(card, 0, 0, nullptr, nullptr)
                                           : fnQuindle_FindMRZlines_Mem(card, 0, orient);
        if (r == -9 || r == -10 || r == -2) {
            std::fprintf(stderr, "cannot read the page with the templates %s (%d)\n", passportFile.c_str(),
                         r);
            fnQuindle_CloseOcr();
            return 1;
        }
    } else {
        fnQuindle_LocateTemplate(card, &states[0], 0, 1, 0, nullptr, nullptr);
    }
    std::vector<BarcodeRead> symbols;
    if (barcodes) {
        CString code, type;
        int kind = 0;
        while (fnQuindle_GetNextBarcode(code, type, kind))
            symbols.push_back(BarcodeRead{utf8(type), utf8(code), kind});
    }
    CString templateName;
    const bool located = fnQuindle_GetLastTemplate(templateName) >= 0;

    std::vector<FieldRead> fields;
    for (int i = 0;; ++i) {
        CString path, name, chars;
        int fieldIndex = 0, plane = 0;
        RECT rect{};
        float gradient = 0.0f;
        CImage image;
        AOI_OperationMasks mask = 0;
        unsigned short flags4 = 0;
        if (fnQuindle_GetNext_AOI(i, path, name, chars, fieldIndex, plane, rect, gradient, image, mask,
                                  flags4, nullptr) < 0)
            break;
        const int index = fieldIndexOf(name);
        if ((mask & kPictureArea) || index < 0)
            continue;
        CString text;
        std::vector<OCR_RES> records(kReadCapacity);
        CRect box;
        fnQuindle_Analyse_Field(index, text, records.data(), kReadCapacity, CString(), box);
        text.Trim();
        fields.push_back(FieldRead{utf8(name), utf8(text), rect});
        drawBox(card, rect);
    }
    fnQuindle_CloseOcr();
    CTemplateMem().FreeStateList(states, count);
    delete[] states;
    const bool written = card.ExportFile(CString(argv[2]));

    if (json) {
        std::printf("{\"template\": %s, \"fields\": [",
                    jsonString(located ? utf8(templateName) : "").c_str());
        for (size_t i = 0; i < fields.size(); ++i) {
            const FieldRead& f = fields[i];
            std::printf("%s{\"name\": %s, \"text\": %s, \"box\": [%ld, %ld, %ld, %ld]}", i ? ", " : "",
                        jsonString(f.name).c_str(), jsonString(f.text).c_str(), static_cast<long>(f.box.left),
                        static_cast<long>(f.box.top), static_cast<long>(f.box.right),
                        static_cast<long>(f.box.bottom));
        }
        std::printf("]");
        if (barcodes) {
            std::printf(", \"barcodes\": [");
            for (size_t i = 0; i < symbols.size(); ++i)
                std::printf("%s{\"format\": %s, \"text\": %s, \"kind\": %d}", i ? ", " : "",
                            jsonString(symbols[i].format).c_str(), jsonString(symbols[i].text).c_str(),
                            symbols[i].kind);
            std::printf("]");
        }
        std::printf("}\n");
    } else {
        if (!frameLine.empty())
            std::printf("%s\n", frameLine.c_str());
        std::printf("template %s\n", located ? utf8(templateName).c_str() : "(none)");
        for (const FieldRead& f : fields)
            std::printf("%-16s \"%s\"  left %ld  top %ld  right %ld  bottom %ld\n", f.name.c_str(),
                        f.text.c_str(), static_cast<long>(f.box.left), static_cast<long>(f.box.top),
                        static_cast<long>(f.box.right), static_cast<long>(f.box.bottom));
        for (const BarcodeRead& b : symbols)
            std::printf("barcode %s \"%s\"  kind %d\n", b.format.c_str(), b.text.c_str(), b.kind);
    }
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return located ? 0 : 3;
}
