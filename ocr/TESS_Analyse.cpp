// Tesseract run as a process: its working folder, whitelist file, argument array, the time limit, the
// text and box files it writes, and the Hebrew final-letter fixes.
#include "ocr/TESS_Analyse.h"

#include "identify/IdentifySettings.h"
#include "ocr/HebrewFinalLetters.h"
#include "ocr/OcrRecordFill.h"
#include "ocr/TesseractBoxFile.h"

#include "CImage.h"
#include "ProcessSpawn.h"
#include "QuindleOcr.h"
#include "TextCodec.h"
#include "Trace.h"
#include "WinFiles.h"
#include "WinPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr wchar_t kAlef = 0x05D0;

std::atomic<unsigned> s_fieldTimeLimitMs{kDefaultOcrFieldTimeLimitMs};

bool writableFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

// A new folder of the driver's own ("quindle_tess_" and six random characters, mode 0700) inside the
// results folder when the process can write that, else under the temporary folder; empty when neither
// takes one.
std::string makeWorkFolder() {
    std::string results = MapPath(g_resultsFolder.GetString());
    while (results.size() > 1 && results.back() == '/')
        results.pop_back();
    std::error_code ec;
    const std::string temp = std::filesystem::temp_directory_path(ec).string();
    for (const std::string& parent : {results, temp}) {
        if (!writableFolder(parent))
            continue;
        std::string pattern = parent + "/quindle_tess_XXXXXX";
        if (!mkdtemp(pattern.data()))
            continue;
        if (mkdir((pattern + "/configs").c_str(), 0700) == 0)
            return pattern;
        rmdir(pattern.c_str());
    }
    return std::string();
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openFile(const CString& path, const char* mode) {
    return FilePtr(std::fopen(MapPath(path.GetString()).c_str(), mode));
}

bool writeWhitelist(const CString& path, const wchar_t* allowed) {
    FilePtr f = openFile(path, "w");
    if (!f)
        return false;
    const std::string chars = WideToUtf8(allowed, std::wcslen(allowed));
    std::fputs("tessedit_char_whitelist ", f.get());
    std::fwrite(chars.data(), 1, chars.size(), f.get());
    return std::fclose(f.release()) == 0;
}

// The whole of "output.txt" without its line ends, decoded once (a piece-wise decoding would break a
// character cut at a piece boundary); false when the file is missing or longer than the bound (traced),
// which is never read past.
bool readText(const CString& path, CString& text) {
    FilePtr f = openFile(path, "r");
    if (!f)
        return false;
    std::string bytes;
    char piece[4096];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f.get())) > 0) {
        if (bytes.size() + n > static_cast<size_t>(TESS_Analyse::kMaxOutputBytes)) {
            Trace(L"TESS_Analyse: %s holds more than %ld bytes; the field is not read\n", path.GetString(),
                  TESS_Analyse::kMaxOutputBytes);
            return false;
        }
        bytes.append(piece, n);
    }
    std::wstring wide = Utf8ToWide(bytes);
    for (wchar_t c : wide)
        if (c != L'\r' && c != L'\n')
            text.AppendChar(c);
    return true;
}

// Record k covers the k-th of n equal slices of the image, from the top row to the height.
void setSliceBoxes(OCR_RES* records, int count, const CString& text, int width, int height) {
    const int n = text.GetLength();
    const long long s = n > 0 ? width / n : 0;
    for (int k = 0; k < count; ++k)
        SetOcrRecord(records[k], text.GetAt(k), 1.0f, s * k + 1, 0, s * (k + 1) - 1, height);
}

// A driver that has no working folder cannot write its whitelist: none is made, and the selection of
// the type reports false.
std::unique_ptr<OcrDriver> makeTesseract(const CString& folder, void*) {
    auto driver = std::make_unique<TESS_Analyse>(folder);
    if (!driver->HasWorkFolder())
        return nullptr;
    return driver;
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrTesseract, makeTesseract);

void fnQuindle_SetOcrFieldTimeLimit(unsigned milliseconds) {
    s_fieldTimeLimitMs = milliseconds;
}

unsigned fnQuindle_GetOcrFieldTimeLimit() {
    return s_fieldTimeLimitMs;
}

unsigned OcrFieldTimeLimit() {
    return s_fieldTimeLimitMs;
}

TESS_Analyse::TESS_Analyse(const CString& folder) : m_folder(folder) {
    const std::string work = makeWorkFolder();
    if (work.empty()) {
        Trace("TESS_Analyse: no working folder can be made (results folder and temporary folder)\n");
        return;
    }
    m_workFolder = CString(work.c_str());
    m_configPath = m_workFolder + L"/configs/enchars";
    m_ownsWorkFolder = true;
}

TESS_Analyse::TESS_Analyse(const CString& folder, const CString& workFolder)
    : m_folder(folder), m_workFolder(workFolder), m_configPath(workFolder + L"/configs/enchars") {}

TESS_Analyse::~TESS_Analyse() {
    if (!m_ownsWorkFolder)
        return;
    std::error_code ec;
    std::filesystem::remove_all(MapPath(m_workFolder.GetString()), ec);
}

void TESS_Analyse::SetLanguages(int first, int /*second*/) {
    SetLanguage(first);
}

int TESS_Analyse::ReadFile(const OcrRead& r) {
    CImage scratchImage;
    CString scratchText;
    return Analyse(r.file, r.allowed, r.text ? *r.text : scratchText, r.records,
                   r.image ? *r.image : scratchImage, r.fromImage, r.capacity, r.option);
}

int TESS_Analyse::Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                          CImage& image, bool /*flag*/, int capacity, bool /*flag2*/) {
    text.Empty();
    if (!file)
        file = L"";
    if (!allowed)
        allowed = L"";
    if (m_workFolder.IsEmpty() || !writeWhitelist(m_configPath, allowed))
        return -1;
    if (!openFile(CString(file), "rb"))
        return 0;

    const bool hebrew = std::wcschr(allowed, kAlef) != nullptr;
    const CString outputBase = m_workFolder + L"/output";
    const CString textPath = outputBase + L".txt";
    const CString boxPath = outputBase + L".rects.txt";
    std::vector<std::string> args = {MapPath(file), MapPath(outputBase.GetString())};
    if (hebrew) {
        args.push_back("-l");
        args.push_back("heb");
    }
    for (const char* a : {"-psm", "7", "-nobatch"})
        args.push_back(a);
    if (!hebrew)
        args.push_back(MapPath(m_configPath.GetString()));

    DeleteFileW(textPath.GetString());
    DeleteFileW(boxPath.GetString());
    const CString program = m_folder + L"/tesseract.exe";
    const unsigned limitMs = OcrFieldTimeLimit();
    // One field is read on one OpenMP thread, which the thread limit must say before the program's
    // OpenMP starts: given in its environment, the program need not start itself again to set it. A
    // limit the caller set is kept.
    const SpawnResult run = SpawnAndWaitWithEnvironment(
        MapPath(program.GetString()), args, EnvironmentWith({"OMP_THREAD_LIMIT=1"}, true), limitMs);
    if (!run.started)
        return -1;
    if (run.timedOut) {
        Trace(L"TESS_Analyse: %s took more than %u ms and was stopped; the field is not read\n", file,
              limitMs);
        DeleteFileW(textPath.GetString());
        DeleteFileW(boxPath.GetString());
        return -1;
    }

    return ReadTesseractOutput(outputBase, file, text, records, image, capacity);
}

int ReadTesseractOutput(const CString& outputBase, const wchar_t* file, CString& text, OCR_RES* records,
                        CImage& image, int capacity) {
    const CString textPath = outputBase + L".txt";
    const CString boxPath = outputBase + L".rects.txt";
    if (!readText(textPath, text))
        return -1;
    if (text.IsEmpty())
        return -1;
    DeleteFileW(textPath.GetString());

    image.ImportFile(file);
    const int n = text.GetLength();
    const int count = records ? std::max(0, std::min(n, capacity)) : 0;
    const int width = image.GetWidth(), height = image.GetHeight();
    setSliceBoxes(records, count, text, width, height);

    {
        FilePtr boxes = openFile(boxPath, "r");
        if (!boxes)
            return count;
        ReadTesseractBoxes(boxes.get(), text, records, count);
    }
    DeleteFileW(boxPath.GetString());

    FixHebrewFinalLetters(records, count, text);
    setSliceBoxes(records, count, text, width, height);
    return count;
}
