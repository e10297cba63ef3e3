// Command-line host: reads an identity card end to end through the library's exported interface. The
// general-cards templates (templates/Cards.dat beside the host) are located on the card, each text field
// the location wrote is read by an OCR engine and corrected, and the card is written with the field boxes
// drawn on it. Prints the template, then each field's name, corrected text and box; --json prints one
// JSON object instead.
//
// --engine chooses the OCR engine: "tesseract" (the default: engine type 6, "tesseract.exe" of the
// engines folder beside the host) or "tocr" (engine type 1: TOCR inside the OCR server
// "Drumvale32.exe" beside the library, which loads the TOCR library of the engines folder). Under TOCR
// the country rows of the correction run for the document's group and state; --group and --state name
// them for a card (the location then searches the marks the way that country's fixers expect), for
// example --engine tocr --group 3 --state 15 for a German card. After every field is read, each is handed
// back through the linked-field pass, which completes the fields of an Israeli document from one another.
//
// --vehicle reads a vehicle registration document of the kind (0 UK V5, 1 UK SORN, 2 UK de-registration,
// 3 German V5, 4 Israeli VE, 5 USA Georgia) with the kind's state of the vehicle-document templates
// (templates/DVLA.dat beside the host, or FILE): the page is turned upright when needed, its fields read
// all at once, and OUT receives the page the library worked on. Prints the number of fields read and
// each field's name and text.
//
//   quindle_readcard CARD OUT [--json] [--frame] [--barcodes] [--templates FILE]
//                             [--passport FILE | --mrz FILE] [--engine tesseract|tocr]
//                             [--group N] [--state N]
//   quindle_readcard PAGE OUT --vehicle KIND [--json] [--templates FILE]
//
// --micr reads the magnetic-ink (E-13B) line of a bank check with the library's own reader, its database
// the checks database FILE of --templates or "ChecksDB.bin" beside the host (quindle_ocr_sheets writes
// one); no OCR engine runs. Prints the line, OUT receives the check upright at full resolution.
//
//   quindle_readcard CHECK OUT --micr [--json] [--templates FILE]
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
#include "QuindleCorrection.h"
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
// Engine types of the OCR front.
constexpr int kEngineTocrServer = 1;
constexpr int kEngineTesseract = 6;

// A non-negative decimal number, or -1.
int indexArgument(const char* s) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    return end != s && *end == 0 && v >= 0 && v < 100000 ? static_cast<int>(v) : -1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quindle_readcard CARD OUT [--json] [--frame] [--barcodes] [--templates FILE]\n"
                 "                        [--passport FILE | --mrz FILE] [--engine tesseract|tocr]\n"
                 "                        [--group N] [--state N]\n"
                 "       quindle_readcard PAGE OUT --vehicle KIND [--json] [--templates FILE]\n"
                 "       quindle_readcard CHECK OUT --micr [--json] [--templates FILE]\n");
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
    int index; // in g_fieldNames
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

constexpr int kVehicleRecords = 2048;

// The vehicle-document mode: the kind's state of the list read, the records printed, the page written.
int readVehicleDocument(CImage& page, STATES_LIST_ITEM* states, int count, int kind, bool json,
                        const char* out) {
    if (kind >= count) {
        std::fprintf(stderr, "the vehicle-document templates hold no state for kind %d\n", kind);
        return 1;
    }
    // The host's templates are used as they are: normalised here as the library prepares its own.
    for (int t = 0; t < states[kind].nTemplates; ++t)
        CTemplateMem().NormalizeFields(&states[kind].Templates[t]);
    std::vector<OCR_SEG_RESULTS> records(kVehicleRecords);
    const int n = fnQuindle_DVLATemplate(page, &states[kind], kind, 0, 1, records.data());
    const bool written = page.ExportFile(CString(out));
    if (json) {
        std::printf("{\"kind\": %d, \"result\": %d, \"fields\": [", kind, n);
        for (int i = 0; i < n; ++i)
            std::printf("%s{\"name\": %s, \"text\": %s}", i ? ", " : "",
                        jsonString(utf8(records[i].fieldName)).c_str(),
                        jsonString(utf8(records[i].text)).c_str());
        std::printf("]}\n");
    } else {
        std::printf(n >= 0 ? "vehicle kind %d: %d fields\n" : "vehicle kind %d: not read (%d)\n", kind, n);
        for (int i = 0; i < n; ++i)
            std::printf("%-16s \"%s\"\n", utf8(records[i].fieldName).c_str(), utf8(records[i].text).c_str());
    }
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return n >= 0 ? 0 : 3;
}

} // namespace

// The bank-check mode: the check prepared (framed, turned upright, its text lines cut at full resolution)
// and its magnetic-ink line read in the upper and lower bands; the line printed, the check written.
int readCheckMicr(CImage& check, const fs::path& database, bool json, const char* out) {
    if (!fs::exists(database)) {
        std::fprintf(stderr, "cannot find the checks database %s\n", database.c_str());
        return 1;
    }
    CString path(fs::absolute(database).c_str());
    fnQuindle_Set_ChecksBank_FullName(path);
    ANALYSE_PARAMS options;
    std::memset(options.flags, 0, sizeof(options.flags));
    options.flags[4] = true; // no band images
    options.value1 = options.value2 = 0;
    options.factor1 = options.factor2 = 1.5f;
    options.value3 = 0.0f;
    CImage full;
    if (fnQuindle_ChecksAnalyse(check, full, &options) != 0) {
        std::fprintf(stderr, "cannot prepare the check\n");
        return 1;
    }
    // One segment per text line of the table of areas of interest (2,048 at most).
    std::vector<OCR_SEG_RESULTS> segments(2048);
    CString micr;
    int rotation = 0;
    fnQuindle_FillSegmentsInfo(segments.data(), full, true, micr, rotation);
    const std::string line = utf8(micr);
    if (json)
        std::printf("{\"micr\": %s, \"turned\": %s}\n", jsonString(line).c_str(), rotation ? "true" : "false");
    else
        std::printf("micr %s\n", line.c_str());
    if (!full.ExportFile(CString(out))) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return micr.IsEmpty() ? 2 : 0;
}

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    bool json = false, frame = false, barcodes = false, micr = false;
    int passportRegion = 0; // 10 passports, 11 MRZ lines only
    fs::path passportFile;
    int vehicleKind = -1;
    int engine = kEngineTesseract;
    int group = -1, state = -1;
    const fs::path host = fs::canonical("/proc/self/exe").parent_path();
    fs::path templates;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--micr") == 0)
            micr = true;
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
        } else if (std::strcmp(argv[i], "--vehicle") == 0 && i + 1 < argc)
            vehicleKind = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc) {
            const char* name = argv[++i];
            if (std::strcmp(name, "tesseract") == 0)
                engine = kEngineTesseract;
            else if (std::strcmp(name, "tocr") == 0)
                engine = kEngineTocrServer;
            else
                return usage();
        } else if ((std::strcmp(argv[i], "--group") == 0 || std::strcmp(argv[i], "--state") == 0) &&
                   i + 1 < argc) {
            const int v = indexArgument(argv[i + 1]);
            if (v < 0)
                return usage();
            (argv[i][2] == 'g' ? group : state) = v;
            ++i;
        } else
            return usage();
    }
    // A vehicle document is read with Tesseract; passports and vehicle documents set their own group.
    if (vehicleKind >= 0 &&
        (frame || barcodes || passportRegion != 0 || vehicleKind > 5 || engine != kEngineTesseract))
        return usage();
    if ((vehicleKind >= 0 || passportRegion != 0) && (group >= 0 || state >= 0))
        return usage();
    if (micr && (vehicleKind >= 0 || passportRegion != 0 || frame || barcodes))
        return usage();
    if (templates.empty())
        templates = micr ? host / "ChecksDB.bin" : host / "templates" / (vehicleKind >= 0 ? "DVLA.dat" : "Cards.dat");
    CImage card;
    if (!card.ImportFile(CString(argv[1])) || !card.DitherTo24Bit() || card.GetBitCount() != 24) {
        std::fprintf(stderr, "cannot read %s as a colour image\n", argv[1]);
        return 1;
    }
    if (micr)
        return readCheckMicr(card, templates, json, argv[2]);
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
    // Tesseract works in the host's folder (its link to "tesseract.exe"); TOCR reads the field image
    // files where the location wrote them and is loaded from the engines folder itself.
    const fs::path engineFolder = engine == kEngineTesseract ? work.dir / "tess" : host / "engines";
    if (!fnQuindle_InitOcr(engine, CString(engineFolder.string().c_str()))) {
        std::fprintf(stderr, "the %s engine is not available in %s\n",
                     engine == kEngineTesseract ? "Tesseract" : "TOCR", (host / "engines").c_str());
        return 1;
    }
    fnQuindle_SelectOcrLanguage(0);
    if (vehicleKind >= 0) {
        const int code = readVehicleDocument(card, states, count, vehicleKind, json, argv[2]);
        fnQuindle_CloseOcr();
        CTemplateMem().FreeStateList(states, count);
        delete[] states;
        return code;
    }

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
        // The document's group and state choose how marks are searched during the location and which
        // country rows correct the fields.
        fnQuindle_SetGroupNo_stateNum(group, state);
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
        fields.push_back(FieldRead{utf8(name), utf8(text), rect, index});
        drawBox(card, rect);
    }
    // Every field is read: each is taken back once, completed from the others where its document's
    // rules do that, and the pending readings are dropped before the next document.
    for (FieldRead& f : fields) {
        CString text;
        std::vector<OCR_RES> records(kReadCapacity);
        CRect box;
        fnQuindle_Fix_Linked_Field(f.index, text, records.data(), kReadCapacity, CString(), box);
        text.Trim();
        if (!text.IsEmpty())
            f.text = utf8(text);
    }
    fnQuindle_ClearLinkedFields();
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
