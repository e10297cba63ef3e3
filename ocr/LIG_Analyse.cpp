// The Ligature driver: library session, TIFF copy of the field, the request of each call and the result.
#include "ocr/LIG_Analyse.h"

#include "ocr/LigatureResult.h"

#include "identify/IdentifySettings.h"

#include "AppDir.h"
#include "CImage.h"
#include "GdiObject.h"
#include "Trace.h"
#include "WinPath.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace quindle::lig_request;

// The entries the driver calls; a library without one of them is not used.
constexpr int kCalled[] = {kLiInitLib, kLiCloseLib, kLiGetImage, kLiOCR, kLiGetText, kLiGetError};

// A request record, cleared, filled field by field.
struct Request {
    // The zero fill matters: a field that no put writes goes to the engine as 0.
    uint8_t bytes[kLigRequestBytes] = {};
    // The type given to put sets how many bytes are written, so callers name it:
    // put<uint16_t>(kImageCount, 1) writes two bytes, while a bare int would write four and run
    // into whatever follows. Copying by memcpy lets a field lie at an offset that is not aligned
    // for its type.
    template <typename T> void put(size_t offset, T v) { std::memcpy(bytes + offset, &v, sizeof v); }
    template <typename T> T get(size_t offset) const {
        T v;
        std::memcpy(&v, bytes + offset, sizeof v);
        return v;
    }
};

// The extension is compared with its dot and without regard to case, so ".TIF" passes.
bool isTiffPath(const CString& ext) {
    return ext.CompareNoCase(L".tif") == 0 || ext.CompareNoCase(L".tiff") == 0;
}

std::unique_ptr<OcrDriver> makeLigature(const CString& folder, void*) {
    return std::make_unique<LIG_Analyse>(folder);
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrLigature, makeLigature);

// Goes in stages: load the library, find its entries, allocate the low memory, open the session.
// m_initialised becomes 1 only after the last stage, and Analyse returns 0 without it, so a failed
// stage shows up as reads without a result.
LIG_Analyse::LIG_Analyse(const CString& folder) : m_folder(folder) {
    const CString path = (folder.IsEmpty() ? GetApplicationDir() : folder) + L"\\limngr32.dll";
    m_module = LoadLibraryW(path.GetString());
    if (m_module) {
        Trace(L"Ligature OCR loaded, %s.\n", path.GetString());
        // A library that lacks a needed entry is freed here and m_module is cleared, so the test
        // below covers both this case and a library that was not found.
        if (!resolve()) {
            FreeLibrary(m_module);
            m_module = nullptr;
        }
    } else {
        Trace(L"%s not found - Ligature OCR loading failed.\n", path.GetString());
    }
    if (!m_module)
        return;
    // Must exist before the first call(), which writes its outcome into this block on success and
    // on failure alike. Requests carry 32-bit addresses, hence the low memory.
    m_errorText = LowAddressBlock(kLigErrorTextBytes);
    // The engine keeps its folders for the session: their texts live as long as the driver.
    m_folderText = LowAddressWideText(CString(MapPath(folder.GetString()).c_str()).GetString());
    m_tempFolderText = LowAddressWideText(CString(MapPath(g_resultsFolder.GetString()).c_str()).GetString());
    if (!m_errorText.data() || !m_folderText.data() || !m_tempFolderText.data()) {
        Trace("Ligature OCR main DLLs failed to load, %s.\n", "no memory below 4 GiB");
        return;
    }
    Request init;
    init.put<uint16_t>(kCommand, kInitialise);
    init.put<uint32_t>(kFolder, m_folderText.address32());
    Trace(L"Ligature OCR, set temp directory '%s'.\n", g_resultsFolder.GetString());
    init.put<uint32_t>(kTempFolder, m_tempFolderText.address32());
    // On success call() has put "OK" into m_errorText, and on failure the engine's message; the
    // traces below print that text.
    if (call(kLiInitLib, init.bytes)) {
        m_initialised = 1;
        if (!m_textBuffer.data())
            m_textBuffer = LowAddressBlock(kLigTextBufferBytes);
        Trace("Ligature OCR initialized %s.\n", reinterpret_cast<const char*>(m_errorText.data()));
        if (!m_textBuffer.data())
            m_initialised = 0;
    } else {
        Trace("Ligature OCR main DLLs failed to load, %s.\n",
              reinterpret_cast<const char*>(m_errorText.data()));
    }
}

// The session is closed while the library is still loaded, since the close request runs code
// inside it. The library itself is freed even when no session was opened.
LIG_Analyse::~LIG_Analyse() {
    if (m_initialised) {
        Request close;
        close.put<uint16_t>(kCommand, kClose);
        call(kLiCloseLib, close.bytes);
        m_initialised = 0;
        DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(m_imageHandle)));
        m_imageHandle = 0;
        m_textBuffer = LowAddressBlock();
    }
    if (m_module)
        FreeLibrary(m_module);
}

bool LIG_Analyse::resolve() {
    const char* missing = nullptr;
    if (ResolveEntryPoints(m_module, kLigEntryNames, kLigEntryCount, m_entries, kCalled, std::size(kCalled),
                           &missing))
        return true;
    Trace("Ligature OCR lacks %s - not used\n", missing);
    return false;
}

int32_t LIG_Analyse::callEntry(LigEntry entry, uint8_t* request) const {
    return reinterpret_cast<LigEntryFn>(m_entries[entry])(request);
}

// An entry reports success with a non-zero value. On failure the same request record is used again
// to fetch the message, so its kErrorText field is overwritten and the caller should not reuse the
// record.
bool LIG_Analyse::call(LigEntry entry, uint8_t* request) {
    char* error = reinterpret_cast<char*>(m_errorText.data());
    if (callEntry(entry, request) != 0) {
        std::strcpy(error, "OK");
        return true;
    }
    // Emptied first, so that an earlier message or "OK" is not traced if the engine writes
    // nothing.
    error[0] = 0;
    const uint32_t address = m_errorText.address32();
    std::memcpy(request + kErrorText, &address, sizeof address);
    callEntry(kLiGetError, request);
    error[kLigErrorTextBytes - 1] = 0;
    Trace("Ligature OCR error, %s\n", error);
    return false;
}

// Maps the program's language number to the engine's language value. A number without a case gives
// 2, the same as language 0: 5, for example, returns 2.
uint16_t LIG_Analyse::LanguageBits(int lang) {
    switch (lang) {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 64;
    case 4:
        return 8;
    case 7:
        return 32;
    case 8:
        return 128;
    case 9:
        return 1024;
    case 11:
        return 16;
    case 15:
        return 512;
    case 16:
        return 256;
    case 26:
        return kLigLanguageHebrew;
    default:
        return 2;
    }
}

// Takes effect at the next Analyse, which hands the value to the engine and also to the result
// parser.
void LIG_Analyse::SetLanguage(int lang) {
    m_languageBits = LanguageBits(lang);
}

// Only the first language is used; the request's second language field is filled from
// m_secondLanguage, which this call leaves alone.
void LIG_Analyse::SetLanguages(int first, int /*second*/) {
    SetLanguage(first);
}

// Analyse takes the text and image by reference, so a caller that passes null for either gets a
// local object that is dropped on return.
int LIG_Analyse::ReadFile(const OcrRead& r) {
    CImage scratchImage;
    CString scratchText;
    return Analyse(r.file, r.allowed, r.text ? *r.text : scratchText, r.records,
                   r.image ? *r.image : scratchImage, r.option, r.capacity);
}

// Runs load, recognise and fetch text in that order, each with its own request record, and stops
// with 0 at the first that fails. The return value is otherwise that of ParseLigatureResult.
int LIG_Analyse::Analyse(const wchar_t* file, const wchar_t* /*allowed*/, CString& text, OCR_RES* records,
                         CImage& /*image*/, bool /*spare*/, int capacity) {
    if (!m_module || !m_initialised)
        return 0;
    const CWinPath path(file ? file : L"");
    if (isTiffPath(path.GetExt())) {
        m_imageFile = file;
    } else {
        // The copy lies beside the source under the same base name: C:\scan\field.bmp becomes
        // C:\scan\field.tif.
        m_imageFile = path.GetDrive() + path.GetDir() + path.GetBaseFileName() + L".tif";
        CImage copy;
        if (!copy.ImportFile(file))
            return 0;
        copy.DitherTo1Bit();
        if (!copy.ExportFile(m_imageFile.GetString()))
            return 0;
    }
    Trace(L"\nLIG_Analyse, %s\n", m_imageFile.GetString());

    // The engine opens the file itself: it gets the path as the file system takes it.
    const LowAddressBlock imageText = LowAddressWideText(CString(MapPath(m_imageFile.GetString()).c_str()));
    if (!imageText.data())
        return 0;
    Request load;
    load.put<uint16_t>(kLoadMode, 1);
    load.put<uint32_t>(kImageFile, imageText.address32());
    load.put<uint16_t>(kImageCount, 1);
    load.put<uint32_t>(kImageHandle, 0);
    load.put<uint16_t>(kLoadPages, 1);
    if (!call(kLiGetImage, load.bytes))
        return 0;
    // The previous image is deleted only once a new load has succeeded; after a failed load the
    // member still holds it, for the next read or the destructor to delete.
    if (m_imageHandle)
        DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(m_imageHandle)));
    // The engine returns the handle in the field that was sent as 0.
    m_imageHandle = load.get<uint32_t>(kImageHandle);
    if (!m_imageHandle)
        return 0;

    Request ocr;
    ocr.put<uint16_t>(kImageCount, 1);
    ocr.put<uint32_t>(kImageHandle, m_imageHandle);
    ocr.put<uint32_t>(kRecogniseMode, 0x40000);
    ocr.put<uint16_t>(kRecogniseExtra, 0);
    // Bit value 4 is set in every request; with m_optionA the field is 0x2004, with both options
    // 0xA004, which still fits 16 bits.
    ocr.put<uint16_t>(kOptions,
                      static_cast<uint16_t>(4 + (m_optionA ? 0x2000 : 0) + (m_optionB ? 0x8000 : 0)));
    ocr.put<uint32_t>(kLanguages, m_languageBits);
    ocr.put<uint16_t>(kSecondLanguage, m_secondLanguage);
    if (!call(kLiOCR, ocr.bytes))
        return 0;

    Request get;
    get.put<uint16_t>(kTextStart, 0);
    get.put<uint16_t>(kTextFormat, kLigFormatRecords);
    get.put<uint16_t>(kTextKind, 2);
    get.put<uint32_t>(kTextBuffer, m_textBuffer.address32());
    get.put<uint32_t>(kTextRoom, kLigTextRoom);
    if (!call(kLiGetText, get.bytes))
        return 0;
    // The engine writes the format it delivered over the one requested, so the field is read again
    // before the buffer is interpreted.
    const uint16_t format = get.get<uint16_t>(kTextFormat);
    if (format == kLigFormatRecords)
        return ParseLigatureResult(m_textBuffer.data(), m_textBuffer.size(), m_languageBits, text, records,
                                   capacity);
    // Plain text is only traced: the caller's text and records stay as they were and the result is
    // 0.
    if (format == kLigFormatPlain || format == kLigFormatPlain2003) {
        // The text and the one byte after it, as far as the buffer goes.
        const size_t length = std::min<size_t>(get.get<uint32_t>(kTextRoom), kLigTextRoom);
        const std::string plain(reinterpret_cast<const char*>(m_textBuffer.data()), length + 1);
        Trace("%s\n", plain.c_str());
    }
    return 0;
}
