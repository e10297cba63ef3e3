// Command-line host: reads an identity card end to end through the library's exported interface. The
// general-cards templates (templates/Cards.dat beside the host) are located on the card, each text field
// the location wrote is read by an OCR engine and corrected, and the card is written with the field boxes
// drawn on it when a template was found. Prints the template with its document type and selection
// quality (or "template (none)", exit code 3), then each field's name, corrected text and box; --json
// prints one JSON object instead.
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
// all at once, and OUT receives the page the library worked on when a template fitted. Prints the number
// of fields read and each field's name and text.
//
//   quindle_readcard CARD OUT [--json] [--frame] [--barcodes] [--no-validate] [--templates FILE]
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
// The card's template is validated: the title words its template names must be read on the card, or the
// choice is undone and the card reported as of no known template ("template (none)", no fields, exit 3);
// --no-validate keeps every choice. The location works on a copy of the templates, so that its colour
// search can also try the card at other scales (0.8 to 1.175).
//
// --barcodes arms the barcode reading of the location, and the results of the barcode store follow the
// fields (as "barcodes" in the JSON object: objects with "format", "text" and "kind").
// --frame first takes the image for a card on a scanner bed: it is turned upright and cropped to the
// card's frame, and the frame is printed with the card's turn (positive counter-clockwise; "frame" in
// the JSON object). The field images go to a working folder of the host's own, removed however the host
// ends (tools/HostCommand.h); the engines are run from the engines folder beside the host, which nothing
// writes into (the Tesseract driver keeps its files in the results folder).
#include "CardFrame.h"
#include "HostCommand.h"
#include "QuindleBarcodes.h"
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"

#include "AnsiCodePage.h"
#include "CImage.h"
#include "CRect.h"
#include "CString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quindle_tools;

// AOI mask bit of picture, signature and barcode areas.
constexpr AOI_OperationMasks kPictureArea = 0x4000000;
constexpr int kReadCapacity = 256;
// Engine types of the OCR front.
constexpr int kEngineTocrServer = 1;
constexpr int kEngineTesseract = 6;

std::string utf8(const CString& s) {
    return s.ToUtf8();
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

// The working folder, holding the results folder of the field images.
bool makeWorkFolder(WorkFolder& work) {
    if (!work.create("quindle_readcard"))
        return false;
    std::error_code ec;
    fs::create_directories(work.path() / "results", ec);
    return !ec;
}

void drawBox(CImage& img, const RECT& r) {
    for (int k = 0; k < 2; ++k)
        img.FrameRectangle(r.left - k, r.top - k, r.right + k, r.bottom + k, 0x00C020C0);
}

constexpr int kVehicleRecords = 2048;

// The template list read from the template file, freed on every way out.
struct TemplateList {
    STATES_LIST_ITEM* states = nullptr;
    int count = 0;
    ~TemplateList() {
        CTemplateMem().FreeStateList(states, count);
        delete[] states;
    }
};

// The vehicle-document mode: the kind's state of the list read, the records printed, the page written
// when a template of the kind was found.
int readVehicleDocument(const HostCommand& args, CImage& page, STATES_LIST_ITEM* states, int count, int kind,
                        bool json, const char* out) {
    if (kind >= count)
        return args.fail(kExitBadInput, "the vehicle-document templates hold no state for kind %d", kind);
    // The host's templates are used as they are: normalised here as the library prepares its own.
    for (int t = 0; t < states[kind].nTemplates; ++t)
        CTemplateMem().NormalizeFields(&states[kind].Templates[t]);
    std::vector<OCR_SEG_RESULTS> records(kVehicleRecords);
    const int n = fnQuindle_DVLATemplate(page, &states[kind], kind, 0, 1, records.data());
    const bool written = n >= 0 && page.ExportFile(CString(out));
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
    if (n < 0)
        return kExitNothingFound;
    return written ? kExitRead : args.fail(kExitBadInput, "cannot write %s", out);
}

// The bank-check mode: the check prepared (framed, turned upright, its text lines cut at full resolution)
// and its magnetic-ink line read in the upper and lower bands; the line printed, the check written.
int readCheckMicr(const HostCommand& args, CImage& check, const fs::path& database, bool json,
                  const char* out) {
    std::string why;
    if (!inputReadable(database.string(), why))
        return args.fail(kExitBadInput, "cannot read the checks database %s: %s", database.c_str(),
                         why.c_str());
    CString path(fs::absolute(database).c_str());
    fnQuindle_Set_ChecksBank_FullName(path);
    ANALYSE_PARAMS options;
    std::memset(options.flags, 0, sizeof(options.flags));
    options.flags[4] = true; // no band images
    options.value1 = options.value2 = 0;
    options.factor1 = options.factor2 = 1.5f;
    options.value3 = 0.0f;
    CImage full;
    if (fnQuindle_ChecksAnalyse(check, full, &options) != 0)
        return args.fail(kExitBadInput, "cannot prepare the check");
    // One segment per text line of the table of areas of interest (2,048 at most).
    std::vector<OCR_SEG_RESULTS> segments(2048);
    CString micr;
    int rotation = 0;
    fnQuindle_FillSegmentsInfo(segments.data(), full, true, micr, rotation);
    const std::string line = utf8(micr);
    if (json)
        std::printf("{\"micr\": %s, \"turned\": %s}\n", jsonString(line).c_str(),
                    rotation ? "true" : "false");
    else
        std::printf("micr %s\n", line.c_str());
    if (!full.ExportFile(CString(out)))
        return args.fail(kExitBadInput, "cannot write %s", out);
    return micr.IsEmpty() ? kExitNothingFound : kExitRead;
}

} // namespace

int main(int argc, char** argv) {
    HostCommand args(
        "quindle_readcard",
        {"quindle_readcard CARD OUT [--json] [--frame] [--barcodes] [--no-validate] [--templates FILE]",
         "                 [--passport FILE | --mrz FILE] [--engine tesseract|tocr]",
         "                 [--group N] [--state N]",
         "quindle_readcard PAGE OUT --vehicle KIND [--json] [--templates FILE]",
         "quindle_readcard CHECK OUT --micr [--json] [--templates FILE]"},
        "Reads an identity card end to end: finds its template, reads and corrects its fields, "
        "and\nwrites the card with the field boxes drawn on it to OUT. The vehicle-document kinds: "
        "0 UK V5,\n1 UK SORN, 2 UK de-registration, 3 German V5, 4 Israeli VE, 5 USA Georgia. --micr reads\n"
        "a bank check's magnetic-ink line instead.");
    bool json = false, frame = false, barcodes = false, noValidate = false, micr = false;
    std::string templatesArg, passportArg, mrzArg;
    int vehicleKind = -1, engineChoice = 0, group = -1, state = -1;
    args.flag("--json", "print one JSON object instead of lines", json);
    args.flag("--frame", "first crop a card lying on a scanner bed to its frame", frame);
    args.flag("--micr", "read a bank check's magnetic-ink (E-13B) line", micr);
    args.flag("--barcodes", "read the card's barcodes too", barcodes);
    args.flag("--no-validate", "keep the template found even when its title words are not read on the card",
              noValidate);
    args.text("--templates", "FILE", "read this template file (default templates/Cards.dat or DVLA.dat)",
              templatesArg);
    args.text("--passport", "FILE", "read a passport page with the passport templates FILE", passportArg);
    args.text("--mrz", "FILE", "read only the machine-readable lines, with the MRZ-line templates FILE",
              mrzArg);
    args.number("--vehicle", "KIND", "read a vehicle registration document of this kind (0 to 5)", 0, 5,
                vehicleKind);
    args.choice("--engine", "the OCR engine (default tesseract)", {"tesseract", "tocr"}, engineChoice);
    args.number("--group", "N", "the document group whose rules correct the fields", 0, 99999, group);
    args.number("--state", "N", "the document state whose rules correct the fields", 0, 99999, state);
    std::vector<std::string> paths;
    if (!args.parse(argc, argv, paths) || !args.expect(paths, {"CARD", "OUT"}))
        return args.exitCode();
    if (!passportArg.empty() && !mrzArg.empty())
        return args.usageError("--passport and --mrz exclude each other");
    const int passportRegion = !passportArg.empty() ? 10
                               : !mrzArg.empty()    ? 11
                                                    : 0; // 10 passports, 11 MRZ lines
    const fs::path passportFile = passportRegion == 10 ? passportArg : mrzArg;
    const int engine = engineChoice == 1 ? kEngineTocrServer : kEngineTesseract;
    // A vehicle document is read with Tesseract; passports and vehicle documents set their own group.
    if (vehicleKind >= 0 && (frame || barcodes || passportRegion != 0 || engine != kEngineTesseract))
        return args.usageError(
            "--vehicle reads with Tesseract alone, without --frame, --barcodes, --passport "
            "or --mrz");
    if ((vehicleKind >= 0 || passportRegion != 0) && (group >= 0 || state >= 0))
        return args.usageError("--group and --state are for a card read");
    if (micr && (vehicleKind >= 0 || passportRegion != 0 || frame || barcodes))
        return args.usageError("--micr reads a check alone, without --vehicle, --passport, --mrz, --frame "
                               "or --barcodes");
    const char* const out = paths[1].c_str();
    std::string why;
    if (!imageOutputWritable(out, why))
        return args.fail(kExitBadInput, "cannot write %s: %s", out, why.c_str());
    const fs::path host = fs::canonical("/proc/self/exe").parent_path();
    const fs::path templates = !templatesArg.empty() ? fs::path(templatesArg)
                               : micr                ? host / "ChecksDB.bin"
                                      : host / "templates" / (vehicleKind >= 0 ? "DVLA.dat" : "Cards.dat");
    CImage card;
    int bitsRead = 0;
    if (!readImage(paths[0], card, bitsRead, why))
        return args.fail(kExitBadInput, "cannot read %s: %s", paths[0].c_str(), why.c_str());
    if (!card.DitherTo24Bit() || card.GetBitCount() != 24)
        return args.fail(kExitBadInput, "cannot read %s as a colour image", paths[0].c_str());
    if (micr)
        return readCheckMicr(args, card, templates, json, out);
    CTemplateFile reader;
    CString version;
    TemplateList list;
    if (passportRegion == 0) {
        if (!inputReadable(templates.string(), why))
            return args.fail(kExitBadInput, "cannot read the templates %s: %s", templates.c_str(),
                             why.c_str());
        // The vehicle-document templates beside the host are written in the Hebrew code page (the Israeli
        // kind's character sets are Hebrew); the code page of later conversions stays as it was.
        const unsigned codePage = GetAnsiCodePage();
        if (vehicleKind >= 0 && templatesArg.empty())
            SetAnsiCodePage(1255);
        const bool read =
            reader.ReadTemplateFile(CString(templates.c_str()), version, &list.states, list.count);
        SetAnsiCodePage(codePage);
        if (!read || list.count < 1)
            return args.fail(kExitBadInput, "%s is no template file this build reads", templates.c_str());
    }
    WorkFolder work;
    if (!makeWorkFolder(work))
        return args.fail(kExitBadInput, "cannot make a working folder in the temporary folder: %s",
                         std::strerror(errno));
    CString results((work.path() / "results").string().c_str());
    results += L"/";
    fnQuindle_Set_Results_Folder(results);
    const fs::path engineFolder = host / "engines";
    if (!fnQuindle_InitOcr(engine, CString(engineFolder.string().c_str())))
        return args.fail(kExitBadInput, "the %s engine is not available in %s",
                         engine == kEngineTesseract ? "Tesseract" : "TOCR", (host / "engines").c_str());
    fnQuindle_SelectOcrLanguage(0);
    if (vehicleKind >= 0) {
        const int code = readVehicleDocument(args, card, list.states, list.count, vehicleKind, json, out);
        fnQuindle_CloseOcr();
        return code;
    }

    CardFrame cardFrame;
    if (frame)
        cardFrame = cropToCardFrame(card);
    if (barcodes)
        fnQuindle_SetAutoComputeBarcodes(true);
    if (passportRegion != 0) {
        CString file(fs::absolute(passportFile).c_str()), none;
        fnQuindle_DoSet_IDTemplates_FullName(passportRegion, file, none, none, 0);
        int orient = 0;
        const int r = passportRegion == 10 ? fnQuindle_PassPorts_Mem(card, 0, 0, nullptr, nullptr)
                                           : fnQuindle_FindMRZlines_Mem(card, 0, orient);
        if (r == -9 || r == -10 || r == -2) {
            fnQuindle_CloseOcr();
            return args.fail(kExitBadInput, "cannot read the page with the templates %s (%d)",
                             passportFile.c_str(), r);
        }
    } else {
        // The document's group and state choose how marks are searched during the location and which
        // country rows correct the fields.
        fnQuindle_SetGroupNo_stateNum(group, state);
        fnQuindle_SetDeviceProperties(true, false);
        fnOCR_SetTemplateValidationParams(noValidate ? 0 : 1, noValidate ? 0 : 1);
        fnQuindle_LocateTemplate(card, &list.states[0], 0, 1, 0, nullptr, nullptr);
    }
    std::vector<BarcodeRead> symbols;
    if (barcodes) {
        CString code, type;
        int kind = 0;
        while (fnQuindle_GetNextBarcode(code, type, kind))
            symbols.push_back(BarcodeRead{utf8(type), utf8(code), kind});
    }
    CString templateName, templateType;
    float quality = 0.0f;
    const bool located = fnQuindle_GetLastTemplate(templateName) >= 0;
    fnQuindle_GetLastTemplateType(templateType);
    fnQuindle_GetLastTemplateQuality(quality);

    std::vector<FieldRead> fields;
    // Under TOCR a negative result is the engine's failure (the OCR server gone, silent or busy with
    // another process), never an empty field.
    int failedReads = 0, failure = 0;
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
        const int read = fnQuindle_Analyse_Field(index, text, records.data(), kReadCapacity, CString(), box);
        if (engine == kEngineTocrServer && read < 0) {
            ++failedReads;
            failure = read;
        }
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
    // OUT shows what was read: nothing is written when no template was found.
    const bool written = located && card.ExportFile(CString(out));

    if (json) {
        std::printf("{\"template\": %s, \"type\": %s, \"quality\": %.3f, ",
                    jsonString(located ? utf8(templateName) : "").c_str(),
                    jsonString(located ? utf8(templateType) : "").c_str(), static_cast<double>(quality));
        if (frame)
            std::printf("\"frame\": %s, ", cardFrameJson(cardFrame).c_str());
        std::printf("\"fields\": [");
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
        if (frame)
            std::printf("%s\n", describeCardFrame(cardFrame).c_str());
        if (located)
            std::printf("template %s  type %s  quality %.3f\n", utf8(templateName).c_str(),
                        utf8(templateType).c_str(), static_cast<double>(quality));
        else
            std::printf("template (none)\n");
        for (const FieldRead& f : fields)
            std::printf("%-16s \"%s\"  left %ld  top %ld  right %ld  bottom %ld\n", f.name.c_str(),
                        f.text.c_str(), static_cast<long>(f.box.left), static_cast<long>(f.box.top),
                        static_cast<long>(f.box.right), static_cast<long>(f.box.bottom));
        for (const BarcodeRead& b : symbols)
            std::printf("barcode %s \"%s\"  kind %d\n", b.format.c_str(), b.text.c_str(), b.kind);
    }
    if (!located)
        return kExitNothingFound;
    if (!written)
        return args.fail(kExitBadInput, "cannot write %s", out);
    if (failedReads > 0)
        return args.fail(kExitBadInput, "%d fields not read: the TOCR engine failed (%d)", failedReads,
                         failure);
    return kExitRead;
}
