// The RTK driver: loading and entry points, the page pipeline, the walk of the page result with its
// character filter, and the box fix.
#include "ocr/RTK_Analyse.h"

#include "ocr/OcrRecordFill.h"

#include "identify/IdentifySettings.h"

#include "AnsiCodePage.h"
#include "AppDir.h"
#include "CImage.h"
#include "InitOrder.h"
#include "Trace.h"
#include "WinPath.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

// Runs a page through RTK.dll and turns the engine's page result into text and glyph records. The
// constructor loads the library, resolves its entry points and creates a client. ReadFile goes
// through Analyse, which has recognise take the file through the engine's steps and walkPage
// follow the linked blocks, lines, words and characters of the result. Once constructed, a loaded
// m_module stands for resolved entry points and m_clientReady for a created client; Analyse checks
// both before it calls the engine. The language bit is kept and sent again at each recognition.
CString g_rtkFolder QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 20);

namespace {

// The entries the driver calls; a library without one of them is not used.
constexpr int kCalled[] = {
    kRTKClientCreate,
    kRTKClientDestroy,
    kRTKClientLanguageSet,
    kRTKClientPageTotalGet,
    kRTKClientPageDelete,
    kRTKClientPageInsert,
    kRTKClientPageNLock,
    kRTKClientPageNUnlock,
    kRTKPageImageGet,
    kRTKImageFileRead,
    kRTKImageSizeGet,
    kRTKPageBWImageConvert,
    kRTKClientLocateMethodSet,
    kRTKClientLocatePicturesSet,
    kRTKPageStyleSet,
    kRTKClientInverseDetectionSet,
    kRTKPageLocate,
    kRTKPageLocateStatusGet,
    kRTKPageInfoExportInit,
    kRTKPageRgnTotalGet,
    kRTKClientRecognizeMethodSet,
    kRTKPageRecognize,
    kRTKPageREPageGet,
};

// Copies the bytes instead of casting the pointer, as a field at a byte offset into an engine
// record need not be aligned for its type.
template <typename T> T readField(const uint8_t* record, size_t offset) {
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

const uint8_t* readPointer(const uint8_t* record, size_t offset) {
    return readField<const uint8_t*>(record, offset);
}

std::unique_ptr<OcrDriver> makeRtk(const CString& folder, void*) {
    return std::make_unique<RTK_Analyse>(folder);
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrRtk, makeRtk);

RTK_Analyse::RTK_Analyse(const CString& folder) {
    g_rtkFolder = folder;
    m_client = nullptr;
    const CString path = (folder.IsEmpty() ? GetApplicationDir() : folder) + L"\\RTK.dll";
    m_module = LoadLibraryW(path.GetString());
    if (!m_module) {
        Trace(L"%s not found - RTK6.0 OCR did not loaded\n", path.GetString());
        return;
    }
    Trace(L"RTK6.0 OCR loaded, %s\n", path.GetString());
    // A library that lacks a needed entry is unloaded at once, so later calls can use those
    // entries without testing for null.
    if (!resolve()) {
        FreeLibrary(m_module);
        m_module = nullptr;
        return;
    }
    Trace(L"RTK_Init set temp directory '%s'.\n", g_resultsFolder.GetString());
    m_languageBit = 1;
    m_clientReady = true;
    // If the client cannot be created the library stays loaded, and Analyse answers kNotReady
    // instead of kNotLoaded.
    if (reinterpret_cast<RtkClientCreateFn>(m_entries[kRTKClientCreate])(&m_client) != 0) {
        m_clientReady = false;
        Trace("RTK_Init failed.\n");
    }
}

RTK_Analyse::~RTK_Analyse() {
    if (!m_module)
        return;
    m_clientReady = false;
    // The code that destroys the client lives in the library, so this has to come before the
    // unload.
    reinterpret_cast<RtkClientFn>(m_entries[kRTKClientDestroy])(m_client);
    FreeLibrary(m_module);
}

bool RTK_Analyse::resolve() {
    const char* missing = nullptr;
    if (ResolveEntryPoints(m_module, kRtkEntryNames, kRtkEntryCount, m_entries, kCalled, std::size(kCalled),
                           &missing))
        return true;
    Trace("RTK6.0 OCR lacks %s - not used\n", missing);
    return false;
}

// Each result is a single bit, and a number not listed falls back to 1: 9 gives 256, 3 gives 1.
int RTK_Analyse::LanguageBit(int lang) {
    switch (lang) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 4:
        return 16;
    case 7:
        return 8;
    case 8:
        return 128;
    case 9:
        return 256;
    case 11:
        return 32;
    case 15:
        return 64;
    case 16:
        return 512;
    default:
        return 1;
    }
}

void RTK_Analyse::SetLanguage(int lang) {
    m_languageBit = LanguageBit(lang);
    if (m_module && m_clientReady)
        reinterpret_cast<RtkClientLanguageSetFn>(m_entries[kRTKClientLanguageSet])(
            m_client, static_cast<uint32_t>(m_languageBit), static_cast<uint32_t>(m_languageBit));
}

void RTK_Analyse::SetLanguages(int first, int /*second*/) {
    SetLanguage(first);
}

int RTK_Analyse::ReadFile(const OcrRead& r) {
    CImage scratchImage;
    CString scratchText;
    return Analyse(r.file, r.allowed, r.text ? *r.text : scratchText, r.records,
                   r.image ? *r.image : scratchImage, false, r.capacity, r.option);
}

// Returns the number of records stored, or the code of the step that stopped it. With
// skipRecognition set, the result comes from the page that an earlier run left in m_page, so such
// a run must have succeeded first.
int RTK_Analyse::Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                         CImage& /*image*/, bool skipRecognition, int capacity, bool fixBoxes) {
    if (!m_module)
        return kNotLoaded;
    if (!m_clientReady)
        return kNotReady;
    std::memset(m_allowed, 0, sizeof m_allowed);
    // The table covers codes 0 to 255, so wider characters are ignored. With a null or empty list
    // no entry is set, and FilterChar then keeps the codes it does not drop as unprintable.
    for (const wchar_t* p = allowed; p && *p; ++p)
        if (static_cast<unsigned>(*p) < 256)
            m_allowed[*p] = true;
    text.Empty();
    if (!skipRecognition) {
        const int rc = recognise(file ? file : L"");
        if (rc != 0)
            return rc;
    }
    m_pageResult = static_cast<const uint8_t*>(
        reinterpret_cast<RtkPageResultGetFn>(m_entries[kRTKPageREPageGet])(m_page));
    // Without a record buffer, the capacity of 0 keeps walkPage from writing through the null
    // pointer. The text is still built, and the result is 0.
    if (!records)
        capacity = 0;
    return walkPage(text, records, capacity, fixBoxes);
}

int RTK_Analyse::recognise(const wchar_t* file) {
    const auto call = [this](RtkEntry e) { return m_entries[e]; };
    // A return of 0 means the step has to be called again; any other value ends the loop. The
    // callers below compare that value with the step's done code and treat the rest as failure.
    const auto pageStep = [&](RtkEntry e) {
        uint16_t rc;
        while ((rc = reinterpret_cast<RtkPageStepFn>(call(e))(m_page, m_client)) == 0) {
        }
        return rc;
    };
    const auto clientValue = [&](RtkEntry e, uint16_t v) {
        return reinterpret_cast<RtkClientValueFn>(call(e))(m_client, v);
    };

    const uint16_t pages = reinterpret_cast<RtkClientFn>(call(kRTKClientPageTotalGet))(m_client);
    for (uint16_t i = 0; i < pages; ++i)
        reinterpret_cast<RtkClientIndexFn>(call(kRTKClientPageDelete))(m_client, i);
    if (reinterpret_cast<RtkClientIndexFn>(call(kRTKClientPageInsert))(m_client, 0) != 0)
        return kStepFailed;
    // Fills m_page, which the later page calls need. On success the page is left locked, as
    // Analyse and walkPage read its result after this method returns.
    if (reinterpret_cast<RtkClientPageNLockFn>(call(kRTKClientPageNLock))(m_client, 0, &m_page) != 0)
        return kStepFailed;
    m_pageImage = reinterpret_cast<RtkPageImageGetFn>(call(kRTKPageImageGet))(m_page);
    // The engine opens the file itself: it gets the path as the file system takes it.
    const CString path(MapPath(file).c_str());
    if (reinterpret_cast<RtkImageFileReadFn>(call(kRTKImageFileRead))(m_pageImage, path.GetString(), 0, 0) !=
        0) {
        // The inserted page is unlocked and then deleted, so that a file the engine cannot read
        // does not leave its page in the client.
        reinterpret_cast<RtkClientIndexFn>(call(kRTKClientPageNUnlock))(m_client, 0);
        reinterpret_cast<RtkClientIndexFn>(call(kRTKClientPageDelete))(m_client, 0);
        return kStepFailed;
    }
    uint16_t size[6] = {};
    reinterpret_cast<RtkImageSizeGetFn>(call(kRTKImageSizeGet))(m_pageImage, &size[0], &size[1], &size[2],
                                                                &size[3], &size[4], &size[5]);
    if (size[4] == 1 && size[5] == 1)
        return kStepFailed;
    if (pageStep(kRTKPageBWImageConvert) != kRtkConvertDone)
        return kStepFailed;
    clientValue(kRTKClientLocateMethodSet, 2);
    clientValue(kRTKClientLocatePicturesSet, 5);
    reinterpret_cast<RtkPageValueFn>(call(kRTKPageStyleSet))(m_page, 17);
    clientValue(kRTKClientInverseDetectionSet, 0);
    if (pageStep(kRTKPageLocate) != kRtkLocateDone)
        return kStepFailed;
    // A page with nothing located gets its own code, so a caller can tell it from a failed step.
    if (reinterpret_cast<RtkPageFn>(call(kRTKPageLocateStatusGet))(m_page) == 0)
        return kNothingLocated;
    if (reinterpret_cast<RtkNoArgFn>(call(kRTKPageInfoExportInit))() != 0)
        return kStepFailed;
    reinterpret_cast<RtkPageFn>(call(kRTKPageRgnTotalGet))(m_page);
    clientValue(kRTKClientRecognizeMethodSet, 131);
    reinterpret_cast<RtkClientLanguageSetFn>(call(kRTKClientLanguageSet))(
        m_client, static_cast<uint32_t>(m_languageBit), static_cast<uint32_t>(m_languageBit));
    if (pageStep(kRTKPageRecognize) != kRtkRecognizeDone)
        return kStepFailed;
    return 0;
}

int RTK_Analyse::walkPage(CString& text, OCR_RES* records, int capacity, bool fixBoxes) {
    using namespace quindle::rtk_layout;
    int n = 0;
    const uint8_t* page = m_pageResult;
    m_substitutes = page ? readPointer(page, kPageSubstitutes) : nullptr;
    m_blockCount = page ? readField<uint16_t>(page, kPageBlockCount) : 0;
    const uint8_t* block = page ? readPointer(page, kPageFirstBlock) : nullptr;
    const auto add = [&](unsigned code, float confidence, long long l, long long t, long long r,
                         long long b) {
        // A full buffer stops the records but not the text, so n is the number stored and may be
        // less than the number found.
        if (n < capacity)
            SetOcrRecord(records[n++], code, confidence, l, t, r, b);
    };
    // The stored count and a null link both end the walk, so a chain shorter than its count is not
    // followed past its end. The loops over lines, words and characters keep the same rule.
    for (int bi = 0; bi < m_blockCount && block; ++bi, block = readPointer(block, kBlockNext)) {
        const int lines = readField<uint16_t>(block, kBlockLineCount);
        const uint8_t* line = readPointer(block, kBlockFirstLine);
        for (int li = 0; li < lines && line; ++li, line = readPointer(line, kLineNext)) {
            int prev = 0;
            const int words = readField<uint16_t>(line, kLineWordCount);
            const uint8_t* word = readPointer(line, kLineFirstWord);
            for (int wi = 0; wi < words && word; ++wi, word = readPointer(word, kWordNext)) {
                const int left = readField<int16_t>(word, kWordLeft),
                          top = readField<int16_t>(word, kWordTop);
                const int right = readField<int16_t>(word, kWordRight);
                const int bottom = readField<int16_t>(word, kWordBottom);
                const int spaces = readField<uint8_t>(word, kWordSpaces);
                // With the previous word ending at 100, the next starting at 131 and two spaces
                // between, the width is (131 - 100 - 2) / 3 = 9, giving boxes 101-110 and 110-119.
                // The minimum of 1 keeps a box from collapsing or turning inside out where words
                // touch or overlap.
                const int width = std::max(1, (left - prev - 2) / (spaces + 1));
                int x = prev + 1;
                for (int s = 0; s < spaces; ++s, x += width) {
                    text += L' ';
                    add(L' ', 0.01f, x, top, x + width, bottom);
                }
                prev = right;
                const int chars = readField<uint16_t>(word, kWordCharCount);
                const uint8_t* ch = readPointer(word, kWordFirstChar);
                for (int ci = 0; ci < chars && ch; ++ci, ch = readPointer(ch, kCharNext)) {
                    const uint16_t code = readField<uint16_t>(ch, kCharCode);
                    const uint8_t* subs =
                        m_substitutes ? m_substitutes + readField<uint16_t>(ch, kCharSubstitutes) : nullptr;
                    const uint16_t c = FilterChar(code, subs, m_allowed);
                    if (c == 0)
                        continue;
                    const int rating = readField<uint8_t>(ch, kCharRating);
                    // A lower rating means a higher confidence: 0 gives 1.0, 64 gives 0.75 and 255
                    // about 0.004.
                    add(c, static_cast<float>((256 - rating) * 0.00390625), readField<int16_t>(ch, kCharLeft),
                        readField<int16_t>(ch, kCharTop), readField<int16_t>(ch, kCharRight),
                        readField<int16_t>(ch, kCharBottom));
                    // The text gets the low byte converted from the ANSI code page, while the
                    // record keeps the full code, so the two can differ outside ASCII.
                    const char low = static_cast<char>(c & 0xFF);
                    text += CString(AnsiToWide(&low, 1));
                }
            }
            add(L'\r', 0.0f, 0, 0, 0, 0);
        }
    }
    if (fixBoxes)
        FixBoxes(records, n);
    return n;
}

// The order of the tests matters: code 149 and the line ends pass whatever the list says, and
// unprintable codes are dropped before the list is asked. Then an allowed code stands, else the
// first allowed substitute replaces it, else the code is kept although not allowed. With digits
// alone allowed, the letter O with substitutes Q and 0 becomes 0.
uint16_t RTK_Analyse::FilterChar(uint16_t code, const uint8_t* substitutes, const bool allowed[256]) {
    if (code == 149 || code == L'\n' || code == L'\r')
        return code;
    if (code < 32 || code == 126 || code == 127)
        return 0;
    if (code < 256 && allowed[code])
        return code;
    for (size_t i = 0; substitutes && i < quindle::rtk_layout::kMaxSubstitutes && substitutes[i]; ++i)
        if (allowed[substitutes[i]])
            return substitutes[i];
    return code;
}

void RTK_Analyse::FixBoxes(OCR_RES* records, int count) {
    const auto isMark = [](const OCR_RES& r) { return r.code == L'\r' || r.code == L' '; };
    for (int k = 0; k + 1 < count; ++k) {
        OCR_RES& a = records[k];
        OCR_RES& b = records[k + 1];
        // Spaces have estimated boxes and line ends empty ones, so neither may move the edge of a
        // glyph.
        if (isMark(a) || isMark(b))
            continue;
        const int widest = std::max(a.right - a.left, b.right - b.left);
        const int heightA = a.bottom - a.top, heightB = b.bottom - b.top;
        if (widest == 0 || heightA == 0 || heightB == 0)
            continue;
        const double h = static_cast<double>(a.right - b.left) / widest;
        const double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        // Amounts to the overlap over the smaller height, so a low glyph beside a tall one still
        // counts as level with it: 8 shared rows with heights 20 and 10 give 0.8.
        const double v = std::max(overlap / heightA, overlap / heightB);
        if (h < 0.25 && v >= 0.7) {
            // Puts the border halfway: for 10-32 and 30-50, h is 2 / 22 = 0.09 and m is 31, giving
            // 10-30 and 31-50. Boxes standing apart have a negative h and are widened until they
            // meet: a right edge of 20 and a left edge of 26 become 22 and 23.
            const int m = a.right - static_cast<int>(std::floor((a.right - b.left) / 2.0));
            a.right = quindle::saturateToInt16(m - 1);
            b.left = quindle::saturateToInt16(m);
        }
    }
}
