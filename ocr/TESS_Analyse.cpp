// Tesseract run as a process: whitelist file, argument array, the text and box files it writes, and the
// Hebrew final-letter fixes.
#include "ocr/TESS_Analyse.h"

#include "ocr/HebrewFinalLetters.h"
#include "ocr/OcrRecordFill.h"
#include "ocr/TesseractBoxFile.h"

#include "CImage.h"
#include "ProcessSpawn.h"
#include "TextCodec.h"
#include "WinFiles.h"
#include "WinPath.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kAlef = 0x05D0;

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
// character cut at a piece boundary).
bool readText(const CString& path, CString& text) {
    FilePtr f = openFile(path, "r");
    if (!f)
        return false;
    std::string bytes;
    char piece[4096];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f.get())) > 0)
        bytes.append(piece, n);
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

std::unique_ptr<OcrDriver> makeTesseract(const CString& folder, void*) {
    return std::make_unique<TESS_Analyse>(folder);
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrTesseract, makeTesseract);

TESS_Analyse::TESS_Analyse(const CString& folder)
    : m_folder(folder), m_configPath(folder + L"/configs/enchars") {}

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
    if (!writeWhitelist(m_configPath, allowed))
        return -1;
    if (!openFile(CString(file), "rb"))
        return 0;

    const bool hebrew = std::wcschr(allowed, kAlef) != nullptr;
    const CString outputBase = m_folder + L"/output";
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
    // One field is read on one OpenMP thread, which the thread limit must say before the program's
    // OpenMP starts: given in its environment, the program need not start itself again to set it. A
    // limit the caller set is kept.
    if (!SpawnAndWait(MapPath(program.GetString()), args, EnvironmentWith({"OMP_THREAD_LIMIT=1"}, true))
             .started)
        return -1;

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
