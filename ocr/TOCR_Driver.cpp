// The TOCR drivers' shared steps: load, initialisation, job set-up, the job, the results and their
// conversion.
#include "ocr/TOCR_Driver.h"

#include "ocr/TOCR_Convert.h"

#include "AppDir.h"
#include "CImage.h"
#include "CRegKeyMFC.h"
#include "QuindleColour.h"
#include "QuindleOcr.h"
#include "Trace.h"
#include "WinPath.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Runs one engine job per field and turns the engine's result buffer into text and records.
// Construction loads and initialises the engine, which sets the ready flag that a read checks
// first. ReadFile and ReadImage go through readWith to TextRead or GlyphRead, and both of these
// end in read, which fills the job structure, starts the job, waits, fetches the results and
// converts them. The job structure, file name, status and result buffer are members reused from
// read to read, so one driver can carry only one read at a time.
constexpr const wchar_t* kSettingsKey = L"SOFTWARE\\Belmarst\\Pelrune";
constexpr const wchar_t* kStartupValue = L"TOCRStartupData";

constexpr const char* kClassCharacters[] = {"0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                            "abcdefghijklmnopqrstuvwxyz", "-+=.,:;'\"/", "!?@#$%^&*()[]{}<>"};

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

} // namespace

TocrDriver::TocrDriver(std::unique_ptr<TocrEngine> engine, CString& classFolder, const CString& folder,
                       TocrDriverRules rules)
    : m_engine(std::move(engine)), m_classFolder(classFolder), m_rules(rules) {
    // The member is a reference to a string outside the driver, so this changes the folder for
    // whatever else refers to it. load builds its path from it and has to come after.
    m_classFolder = folder;
    load();
    if (m_engine->IsLoaded())
        initialise();
}

TocrDriver::~TocrDriver() {
    releaseResults();
    // An engine found unreachable is not waited for once more.
    if (m_engine->IsLoaded() && !m_engine->Unreachable()) {
        // Shutdown calls into the engine, so it has to precede Unload.
        m_engine->Shutdown(TOCRJOBNO_DEFAULT);
        m_engine->Unload();
    }
}

void TocrDriver::load() {
    const CString path = (m_classFolder.IsEmpty() ? GetApplicationDir() : m_classFolder) + L"\\TOCRRdll.dll";
    try {
        if (m_engine->Load(path)) {
            Trace(L"OCR loaded, %s\n", path.GetString());
            return;
        }
    } catch (...) {
        // An exception during loading ends like a plain failure: the engine is released, IsLoaded
        // decides in the constructor, and initialisation is skipped.
        m_engine->Unload();
    }
    Trace(L"%s not found - OCR did not loaded\n", path.GetString());
}

// The ready flag is dropped first and set again only when every step succeeds, so a failed repeat
// leaves the driver refusing reads.
int TocrDriver::initialise() {
    m_ready = false;
    if (!m_engine->IsLoaded())
        return m_lastResult = kNotLoaded;
    if (m_engine->SetErrorMode(TOCRJOBNO_DEFAULT, TOCRERRORMODE_NONE) != 0)
        return m_lastResult = -1;
    uint8_t startup[kTocrStartupBytes];
    StartupData(startup);
    m_jobNo = 0;
    const int r = m_engine->Initialise(&m_jobNo, startup);
    // The two rules differ only for negative results: -5 counts as success when only positive
    // results fail, but gives -2 when any non-zero one does. A result of 3 fails under both.
    m_lastResult = (m_rules.anyNonZeroInitFails ? r != 0 : r > 0) ? kJobNotStarted : 0;
    m_ready = m_lastResult == 0;
    return m_lastResult;
}

void TocrDriver::shutdownAll() {
    m_engine->Shutdown(TOCRJOBNO_DEFAULT);
}

void TocrDriver::StartupData(uint8_t out[kTocrStartupBytes]) {
    std::memset(out, 0, kTocrStartupBytes);
    CString value;
    if (!CRegKeyMFC(HKEY_LOCAL_MACHINE, kSettingsKey).read(kStartupValue, L"", value))
        return;
    if (value.GetLength() != static_cast<int>(2 * kTocrStartupBytes))
        return;
    // Decoded into a local array and copied only once every digit proved valid, so a bad digit
    // leaves the output all zero rather than half filled. The digits "1F" give 1 << 4 | 15 = 31.
    uint8_t bytes[kTocrStartupBytes];
    for (size_t i = 0; i < kTocrStartupBytes; ++i) {
        const int hi = hexDigit(value[static_cast<int>(2 * i)]),
                  lo = hexDigit(value[static_cast<int>(2 * i + 1)]);
        if (hi < 0 || lo < 0)
            return;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    std::memcpy(out, bytes, sizeof bytes);
}

// Only the part after the last dot counts: "a.b.tif" is a TIFF job, while "scan.tiff" and a name
// without a dot are DIB jobs.
int32_t TocrDriver::JobTypeOf(const wchar_t* file) {
    const CString name(file);
    const int dot = name.ReverseFind(L'.');
    if (dot < 0)
        return TOCRJOBTYPE_DIBFILE;
    CString ext = name.Mid(dot + 1);
    ext.MakeUpper();
    return ext.Compare(L"TIF") == 0 ? TOCRJOBTYPE_TIFFFILE : TOCRJOBTYPE_DIBFILE;
}

void TocrDriver::SetProcessOptions(TOCRPROCESSOPTIONS& options, const wchar_t* allowed, int classBits) {
    std::memset(&options, 0, sizeof options);
    options.StructId = TOCRPROCESSOPTIONS_STRUCTID;
    for (int16_t& flag : options.DisableCharacter)
        flag = 1;
    const wchar_t* p = allowed ? allowed : L"";
    // Only a leading "&" is the lexicon switch; a later one is an ordinary allowed character.
    // "&A&" sets LexOff and then enables codes 65 and 38.
    if (*p == L'&') {
        options.LexOff = 1;
        ++p;
    }
    // The mask keeps the index within 256 codes, so characters with equal low bytes share a flag:
    // U+05D0 enables code 0xD0.
    for (; *p; ++p)
        options.DisableCharacter[static_cast<uint32_t>(*p) & 0xFF] = 0;
    // Classes add to the allowed characters and never take any away; classBits 5 (1 + 4) enables
    // digits and small letters.
    for (int bit = 0; bit < 5; ++bit)
        if (classBits & (1 << bit))
            for (const char* c = kClassCharacters[bit]; *c; ++c)
                options.DisableCharacter[static_cast<uint8_t>(*c)] = 0;
}

// Passes the code through, so callers can return it directly. Clearing m_ready also keeps the
// trace to one line per loss of the engine.
int TocrDriver::failed(int code) {
    if (m_engine->Unreachable() && m_ready) {
        m_ready = false;
        Trace("TOCR: the engine cannot be reached; no field is read until it is loaded again.\n");
    }
    return code;
}

void TocrDriver::releaseResults() {
    delete[] m_results;
    m_results = nullptr;
}

int TocrDriver::TextRead(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                         CImage& image, bool fromImage, int capacity) {
    return read(file, allowed, text, records, image, fromImage, capacity, OcrReadForm::Text);
}

int TocrDriver::GlyphRead(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                          CImage& image, bool fromImage, int capacity) {
    return read(file, allowed, text, records, image, fromImage, capacity, OcrReadForm::Glyphs);
}

int TocrDriver::readWith(const OcrRead& r, bool fromImage) {
    CImage placeholder;
    CString scratch;
    CImage& image = r.image ? *r.image : placeholder;
    CString& text = r.text ? *r.text : scratch;
    // GlyphRead is virtual, so a derived driver's override is also reached from here; TextRead is
    // not.
    return r.form == OcrReadForm::Text
               ? TextRead(r.file, r.allowed, text, r.records, image, fromImage, r.capacity)
               : GlyphRead(r.file, r.allowed, text, r.records, image, fromImage, r.capacity);
}

int TocrDriver::ReadFile(const OcrRead& r) {
    return readWith(r, r.fromImage);
}

int TocrDriver::ReadImage(const OcrRead& r) {
    return readWith(r, true);
}

int TocrDriver::read(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                     CImage& image, bool fromImage, int capacity, OcrReadForm form) {
    // An engine that failed to load was never initialised, so its reads end here with -7 and do
    // not reach the -3 below.
    if (!m_ready)
        return kNotReady;
    if (!m_engine->IsLoaded())
        return kNotLoaded;

    std::memset(&m_jobInfo, 0, sizeof m_jobInfo);
    m_jobInfo.StructId = TOCRJOBINFO_STRUCTID;
    m_inputFile[0] = '\0';
    if (fromImage) {
        CopyImage2ClipBoard(image);
        m_jobInfo.JobType = TOCRJOBTYPE_DIBCLIPBOARD;
    } else {
        m_jobInfo.JobType = JobTypeOf(file);
        // The engine opens the file itself, by the name as the file system takes it; a name that does
        // not fit the job's name field is not cut short into another file's.
        const std::string name = MapPath(file ? file : L"");
        // The terminator needs a byte of its own, so a name exactly as long as the field is
        // refused too.
        if (name.size() >= kTocrInputFileBytes)
            return kJobNotStarted;
        std::memcpy(m_inputFile, name.c_str(), name.size() + 1);
    }
    // The job holds a pointer to the name, not a copy, which is why the name lives in a member
    // that outlasts this call.
    m_jobInfo.InputFile = m_inputFile;
    m_jobInfo.PageNo = 0;
    SetProcessOptions(m_jobInfo.ProcessOptions, allowed);
    // Returns before this point leave the caller's text as it was; later failures leave it empty.
    text.Empty();

    if (m_engine->DoJob(m_jobNo, &m_jobInfo) != 0)
        return failed(kJobNotStarted);
    if (m_engine->WaitForJob(m_jobNo, &m_jobStatus) != 0) {
        if (m_engine->Unreachable())
            return failed(kWaitFailed);
        // The failed wait is reported whatever the new initialisation gives. If that fails as
        // well, m_ready stays false and the next read answers kNotReady.
        if (form == OcrReadForm::Text && m_rules.reinitialiseAfterFailedTextWait) {
            shutdownAll();
            initialise();
        }
        return kWaitFailed;
    }
    if (m_jobStatus != TOCRJOBSTATUS_DONE)
        return kJobNotDone;

    m_resultsSize = 0;
    // Results take two calls: without a buffer the engine reports the size, then it fills a buffer
    // of that size.
    if (m_engine->GetJobResults(m_jobNo, &m_resultsSize, nullptr, 0) != 0)
        return failed(kSizeNotRead);
    if (m_resultsSize < 1 || m_resultsSize > kMaxResultsBytes)
        return kJobNotDone;
    m_results = new (std::nothrow) uint8_t[static_cast<size_t>(m_resultsSize)]();
    if (!m_results)
        return kJobNotDone;
    // A separate variable takes the second call's size, so m_resultsSize stays the true length of
    // the buffer for the bounds below.
    int32_t written = m_resultsSize;
    if (m_engine->GetJobResults(m_jobNo, &written, m_results, m_resultsSize) != 0) {
        releaseResults();
        return failed(kResultsNotRead);
    }

    // The header's item count is the engine's word: no item beyond the buffer is read.
    size_t items = 0;
    if (static_cast<size_t>(m_resultsSize) >= kTocrResultsHeaderBytes) {
        TOCRRESULTSHEADER header;
        std::memcpy(&header, m_results, sizeof header);
        // Whole items that fit behind the header. If the header claims 10 and there is room for 3,
        // 3 are converted; a negative count gives none.
        const size_t room =
            (static_cast<size_t>(m_resultsSize) - kTocrResultsHeaderBytes) / kTocrResultItemBytes;
        items = header.NumItems > 0 ? std::min(static_cast<size_t>(header.NumItems), room) : 0;
    }
    int n = 0;
    if (items > 0 && records && capacity > 0) {
        const uint8_t* first = m_results + kTocrResultsHeaderBytes;
        n = form == OcrReadForm::Text
                ? TocrTextConversion(first, items, text, records, capacity)
                : TocrGlyphConversion(first, items, text, records, capacity, m_rules.wideGlyphText);
    }
    m_resultIndex = n;
    releaseResults();
    return n;
}
