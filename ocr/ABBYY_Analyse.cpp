// The ABBYY driver: loading and unloading "FREngine.dll", the recognition languages and the text language
// of a run, the run itself (image, layout, recognition) and the reading of the layout into records,
// which the post-processing then works on.
#include "ocr/ABBYY_Analyse.h"

#include "ABBYY_Alphabets.h"
#include "ABBYY_Engine.h"
#include "ocr/StackedCopies.h"

#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "CImage.h"
#include "CRegKeyMFC.h"
#include "CStopWatch.h"
#include "DynamicLibrary.h"
#include "InitOrder.h"
#include "OleAuto.h"
#include "Trace.h"
#include "WinPath.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>

using namespace quindle::abbyy;

CString g_abbyyFolder QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 30);

namespace {

// One engine per process, whichever driver object loaded it.
HMODULE s_module = nullptr;
IEngine* s_engine = nullptr;
// The recognition languages of the next run (null: empty slot).
BSTR s_languages[2] = {};
// Page rotation code and skew of the last run.
int s_rotation = 0;
double s_skew = 0.0;
// The driver objects alive that loaded the engine.
int s_engineUsers = 0;

void freeLanguages() {
    for (BSTR& name : s_languages) {
        SysFreeString(name);
        name = nullptr;
    }
}

constexpr int kMaxPath = 260;
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Belmarst\\Pelrune\\ABBYY";

constexpr const char* kLanguageNames[] = {
    "English",    "French",         "German",     "GermanLuxembourg",
    "Spanish",    "Greek",          "Hungarian",  "Italian",
    "Dutch",      "Norwegian",      "Polish",     "PortugueseStandard",
    "Romanian",   "Russian",        "Croatian",   "Slovak",
    "Swedish",    "Turkish",        "Slovenian",  "Belarusian",
    "Catalan",    "Estonian",       "Indonesian", "Latvian",
    "Lithuanian", "Ukrainian",      "Hebrew",     "Irish",
    "Latin",      "GaelicScottish", "Romany",
};
static_assert(std::size(kLanguageNames) == 31, "language codes 0 to 30");
constexpr int kHebrewCode = 26;

std::unique_ptr<OcrDriver> makeAbbyy(const CString& folder, void*) {
    return std::make_unique<ABBYY_Analyse>(folder);
}

CString setting(const wchar_t* name) {
    CString value;
    CRegKeyMFC(HKEY_LOCAL_MACHINE, kSettingsKey).read(name, L"", value);
    return value;
}

BSTR bstrOf(const CString& s) {
    return BstrFromWide(s.GetString(), static_cast<size_t>(s.GetLength()) + 1);
}

// The engine's rotation codes as the library reports them.
int mapRotation(int code) {
    switch (code) {
    case 1:
        return 3;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

bool unloadEngine() {
    if (!s_module)
        return true;
    if (s_engine) {
        s_engine->Release();
        s_engine = nullptr;
    }
    HRESULT result = 0;
    if (auto deinit = GetProcAddressAs<DeinitializeEngineFn>(s_module, kDeinitializeEngineEntry)) {
        result = deinit();
        if (result == 0) {
            FreeLibrary(s_module);
            s_module = nullptr;
            return true;
        }
        IErrorInfo* info = nullptr;
        if (result < 0 && GetErrorInfo(0, &info) == S_OK && info) {
            BStr description;
            info->GetDescription(description.Out());
            info->Release();
            Trace("%s\n", AnsiFromBstr(description.Get()).c_str());
        }
    }
    Trace("DeInitValue = %d\n", static_cast<int>(result));
    return false;
}

bool loadEngine() {
    if (s_engine)
        return true;
    if (!s_module) {
        const CString path = g_abbyyFolder + L"\\FREngine.dll";
        if (path.GetLength() >= kMaxPath)
            return false;
        s_module = LoadLibraryExW(path.GetString(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!s_module)
            return false;
    }
    if (auto get = GetProcAddressAs<GetEngineObjectFn>(s_module, kGetEngineObjectEntry)) {
        // The start-up values come from the settings; the key is a licence and is never traced.
        BStr key(bstrOf(setting(L"StartupKey"))), parameter(bstrOf(setting(L"StartupParameter")));
        const int32_t flags =
            static_cast<int32_t>(std::wcstol(setting(L"StartupFlags").GetString(), nullptr, 10));
        if (get(key.Get(), parameter.Get(), flags, &s_engine) == 0 && s_engine)
            return true;
    }
    unloadEngine();
    return false;
}

// A failed engine call ends the run.
#define ABBYY_CHECK(call)                                                                                    \
    do {                                                                                                     \
        if (FAILED(call))                                                                                    \
            return false;                                                                                    \
    } while (0)

bool setBlockLanguage(ITextBlock* block, ITextLanguage* language) {
    ComPtr<IBlockRecognitionParams> params;
    ABBYY_CHECK(block->GetRecognitionParams(params.Out()));
    ABBYY_CHECK(params->SetTextLanguage(language));
    for (int s = 0; s < 3; ++s)
        ABBYY_CHECK(params->SetSwitch(s, 1));
    return true;
}

OCR_RES charRecord(int code, float confidence, int left, int top, int right, int bottom) {
    const auto i16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    return OCR_RES{static_cast<uint16_t>(code), confidence, i16(left), i16(top), i16(right), i16(bottom)};
}

// The records of one text block (or table cell): its paragraphs' characters, each paragraph ended by a
// CR record, while the array has room for one more than capacity - 1 leaves.
bool readText(IEngine* engine, ITextBlock* block, OCR_RES* records, int capacity, int& count) {
    ComPtr<IText> text;
    ABBYY_CHECK(block->GetText(text.Out()));
    ComPtr<IParagraphs> paragraphs;
    ABBYY_CHECK(text->GetParagraphs(paragraphs.Out()));
    int n = 0;
    ABBYY_CHECK(paragraphs->GetCount(&n));
    for (int p = 0; p < n; ++p) {
        ComPtr<IParagraph> paragraph;
        ABBYY_CHECK(paragraphs->GetItem(p, paragraph.Out()));
        ComPtr<ICharParams> params;
        ABBYY_CHECK(engine->CreateCharParams(params.Out()));
        int length = 0;
        ABBYY_CHECK(paragraph->GetLength(&length));
        BStr chars;
        ABBYY_CHECK(paragraph->GetText(chars.Out()));
        const int held = static_cast<int>(SysStringLen(chars.Get()));
        for (int k = 0; k < length; ++k) {
            ABBYY_CHECK(paragraph->GetCharParams(k, params.Get()));
            int left = 0, top = 0, right = 0, bottom = 0;
            ABBYY_CHECK(params->GetLeft(&left));
            ABBYY_CHECK(params->GetTop(&top));
            ABBYY_CHECK(params->GetRight(&right));
            ABBYY_CHECK(params->GetBottom(&bottom));
            ComPtr<ICharVariant> variant;
            ABBYY_CHECK(params->GetVariant(variant.Out()));
            float confidence = 0.0f;
            if (variant) {
                int rating = 0;
                ABBYY_CHECK(variant->GetRating(&rating));
                if (rating > 255)
                    confidence = -1.0f;
                else if (rating >= 0)
                    confidence = 1.0f - rating / 255.0f;
            }
            // A count beyond the paragraph's text gives no character.
            const int code = k < held ? chars.Get()[k] : 0;
            if (count < capacity - 1 && confidence >= 0.0f && code != '\r' && code != '\n' && k < held)
                records[count++] = charRecord(code, confidence, left, top, right, bottom);
        }
        if (count < capacity - 1)
            records[count++] = charRecord('\r', 1.0f, 0, 0, 0, 0);
    }
    return true;
}

// Calls visit with each text of a block of the given kind: a text block itself, every cell of a table
// block; a block of another kind has none. False when an engine call or visit fails.
template <typename Visit> bool forEachText(IBlock* block, int kind, Visit visit) {
    if (kind == kBlockText) {
        ComPtr<ITextBlock> text;
        ABBYY_CHECK(block->GetTextBlock(text.Out()));
        return visit(text.Get());
    }
    if (kind == kBlockTable) {
        ComPtr<ITableBlock> table;
        ABBYY_CHECK(block->GetTableBlock(table.Out()));
        int cells = 0;
        ABBYY_CHECK(table->GetCellCount(&cells));
        for (int c = 0; c < cells; ++c) {
            ComPtr<ITextBlock> cell;
            ABBYY_CHECK(table->GetCell(c, cell.Out()));
            if (!visit(cell.Get()))
                return false;
        }
    }
    return true;
}

bool readLayout(IEngine* engine, IBlocks* blocks, OCR_RES* records, int capacity, int& count) {
    int n = 0;
    ABBYY_CHECK(blocks->GetCount(&n));
    for (int i = 0; i < n; ++i) {
        ComPtr<IBlock> block;
        ABBYY_CHECK(blocks->GetItem(i, block.Out()));
        int kind = 0;
        ABBYY_CHECK(block->GetKind(&kind));
        if (!forEachText(block.Get(), kind,
                         [&](ITextBlock* text) { return readText(engine, text, records, capacity, count); }))
            return false;
    }
    return true;
}

// The text language of a run: two languages combined without restriction, or the one language of slot
// 0 named "VORN" with the field's excluded characters.
bool buildTextLanguage(IEngine* engine, const wchar_t* allowed, ComPtr<ITextLanguage>& language) {
    const int slots = (s_languages[0] != nullptr) + (s_languages[1] != nullptr);
    if (slots == 2) {
        ComPtr<ILanguageNames> names;
        ABBYY_CHECK(engine->CreateLanguageNames(names.Out()));
        for (BSTR name : s_languages)
            if (name)
                ABBYY_CHECK(names->Add(name));
        ComPtr<ILanguageCombiner> combiner;
        ABBYY_CHECK(engine->CreateLanguageCombiner(combiner.Out()));
        ABBYY_CHECK(combiner->Combine(names.Get(), language.Out()));
        return true;
    }
    ABBYY_CHECK(engine->CreateTextLanguage(language.Out()));
    ComPtr<IPredefinedLanguages> predefined;
    ABBYY_CHECK(engine->GetPredefinedLanguages(predefined.Out()));
    ComPtr<IPredefinedLanguage> found;
    ABBYY_CHECK(predefined->Find(s_languages[0], found.Out()));
    ComPtr<IBaseLanguage> base;
    ABBYY_CHECK(found->GetBaseLanguage(base.Out()));
    ABBYY_CHECK(language->CopyFrom(base.Get()));
    BStr name(BstrFromAnsi("VORN"));
    ABBYY_CHECK(language->SetName(name.Get()));
    ComPtr<IUnknown> bases;
    ABBYY_CHECK(language->GetBaseLanguages(bases.Out()));
    BStr excluded(bstrOf(ABBYY_Analyse::ExcludedCharacters(allowed)));
    ABBYY_CHECK(language->SetLetterSet(kLetterSetExcluded, excluded.Get()));
    return true;
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrAbbyy, makeAbbyy);

int g_nStackedCopies = 1;

ABBYY_Analyse::ABBYY_Analyse(const CString& folder) {
    g_abbyyFolder = folder;
    m_loaded = false;
    m_count = 0;
    m_narrowRatio = kDefaultNarrowRatio;
    // The slots are process-wide: a driver still alive (the selection makes the new driver before it
    // destroys the old one) may hold names in them, which are freed rather than lost.
    freeLanguages();
    m_loaded = loadEngine();
    if (m_loaded)
        ++s_engineUsers;
}

ABBYY_Analyse::~ABBYY_Analyse() {
    freeLanguages();
    // The engine is one per process: it is unloaded with the last driver that uses it, so that a driver
    // made while another was alive keeps reading after the other goes.
    if (m_loaded)
        --s_engineUsers;
    if (s_engineUsers == 0)
        unloadEngine();
}

const char* ABBYY_Analyse::LanguageName(int code) {
    return code >= 0 && code < static_cast<int>(std::size(kLanguageNames)) ? kLanguageNames[code] : nullptr;
}

CString ABBYY_Analyse::LanguageSlot(int slot) {
    if (slot < 0 || slot > 1 || !s_languages[slot])
        return CString();
    return CString(WideFromBstr(s_languages[slot]).c_str());
}

bool ABBYY_Analyse::ModuleLoaded() {
    return s_module != nullptr;
}

CString ABBYY_Analyse::ExcludedCharacters(const wchar_t* allowed) {
    const wchar_t* a = allowed ? allowed : L"";
    CString excluded;
    for (const wchar_t* alphabet : {kAbbyyLatinAlphabet, kAbbyyHebrewAlphabet})
        for (const wchar_t* p = alphabet; *p; ++p)
            if (!std::wcschr(a, *p))
                excluded.AppendChar(*p);
    for (const wchar_t* p = kAbbyyExtraExcluded; *p && excluded.GetLength() < kAbbyyExcludedLimit; ++p)
        excluded.AppendChar(*p);
    return excluded;
}

void ABBYY_Analyse::SetLanguages(int first, int second) {
    m_hebrew = false;
    const int codes[2] = {first, second};
    for (int slot = 0; slot < 2; ++slot) {
        SysFreeString(s_languages[slot]);
        s_languages[slot] = nullptr;
        if (slot == 1 && second == first)
            continue;
        const char* name = LanguageName(codes[slot]);
        if (!name)
            continue;
        s_languages[slot] = BstrFromAnsi(name);
        m_hebrew = m_hebrew || codes[slot] == kHebrewCode;
    }
}

bool ABBYY_Analyse::PageRotation(int& rotation, float& skew) const {
    rotation = s_rotation;
    skew = static_cast<float>(s_skew);
    return true;
}

void ABBYY_Analyse::ResetStatistics() {
    m_narrowRatio = kDefaultNarrowRatio;
    m_broadSum = m_broadMean = m_broadCount = 0.0f;
    m_narrowSum = m_narrowMean = m_narrowCount = 0.0f;
}

int ABBYY_Analyse::ReadFile(const OcrRead& r) {
    CImage scratchImage;
    CString scratchText;
    return Analyse(r.file, r.allowed, r.text ? *r.text : scratchText, r.records,
                   r.image ? *r.image : scratchImage, r.fromImage, r.capacity, r.option);
}

int ABBYY_Analyse::Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                           CImage& image, bool /*spare*/, int capacity, bool singleBlock) {
    if (!m_loaded || !s_engine)
        return 0;
    CStopWatch watch;
    m_capacity = records ? capacity : 0;
    s_rotation = 0;
    s_skew = 0.0;
    const wchar_t* path = file ? file : L"";
    const int result = run(path, allowed ? allowed : L"", text, records, image, singleBlock);
    Trace(L"ABBYY Ocr: %30s - Time = %8.3f\n", path, watch.ElapsedMicro() / 1000.0);
    return result;
}

#undef ABBYY_CHECK
#define ABBYY_CHECK(call)                                                                                    \
    do {                                                                                                     \
        if (FAILED(call))                                                                                    \
            return kEngineCallFailed;                                                                        \
    } while (0)

int ABBYY_Analyse::run(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                       CImage& image, bool singleBlock) {
    IEngine* engine = s_engine;
    {
        BStr messages(BstrFromAnsi("OCR Messages"));
        ABBYY_CHECK(engine->LoadMessages(messages.Get()));
        BStr answer;
        ABBYY_CHECK(engine->GetMessagesText(answer.Out()));
    }
    ComPtr<IOpenImageParams> openParams;
    ABBYY_CHECK(engine->CreateOpenImageParams(openParams.Out()));
    ABBYY_CHECK(openParams->SetOption(0, 0));
    ABBYY_CHECK(openParams->SetOption(1, 0));
    ABBYY_CHECK(openParams->SetOption(2, 1));

    // The engine opens the file itself: it gets the path as the file system takes it.
    const CString mapped(MapPath(file).c_str());
    BStr path(bstrOf(mapped));
    ComPtr<IImageDocument> document;
    ABBYY_CHECK(engine->OpenImageFile(path.Get(), openParams.Get(), nullptr, 0, document.Out()));
    ComPtr<IImage> pageImage;
    ABBYY_CHECK(document->GetImage(pageImage.Out()));
    int width = 0, height = 0;
    ABBYY_CHECK(pageImage->GetWidth(&width));
    ABBYY_CHECK(pageImage->GetHeight(&height));

    ComPtr<IDocumentParams> documentParams;
    ABBYY_CHECK(engine->CreateDocumentParams(documentParams.Out()));
    ABBYY_CHECK(documentParams->SetValue(65535));
    ComPtr<ILayout> layout;
    ABBYY_CHECK(engine->CreateLayout(layout.Out()));

    ComPtr<ITextLanguage> language;
    if (!buildTextLanguage(engine, allowed, language))
        return kEngineCallFailed;

    ComPtr<IProcessingParams> processing;
    ABBYY_CHECK(engine->CreateProcessingParams(processing.Out()));
    ComPtr<IRecognitionParams> recognition;
    ABBYY_CHECK(processing->GetRecognitionParams(recognition.Out()));
    ABBYY_CHECK(recognition->SetValue(0, -1));
    ABBYY_CHECK(recognition->SetValue(1, 3));
    ABBYY_CHECK(processing->SetRecognitionParams(recognition.Get()));

    if (singleBlock) {
        // The whole image less a 3-pixel margin is one text block; no page analysis, so no rotation.
        ComPtr<IBlock> block;
        ABBYY_CHECK(engine->CreateBlock(kBlockText, block.Out()));
        BStr name(BstrFromAnsi("MainBlock"));
        ABBYY_CHECK(block->SetName(name.Get()));
        ComPtr<IRegion> region;
        ABBYY_CHECK(block->GetRegion(region.Out()));
        ABBYY_CHECK(region->AddRect(3, 3, width - 3, height - 3));
        ComPtr<IBlocks> blocks;
        ABBYY_CHECK(layout->GetBlocks(blocks.Out()));
        ABBYY_CHECK(blocks->Add(block.Get()));
    } else {
        ComPtr<IAnalysisParams> analysis;
        ABBYY_CHECK(processing->GetAnalysisParams(analysis.Out()));
        ABBYY_CHECK(analysis->SetValue(-1));
        ComPtr<IRecognitionParams> pageRecognition;
        ABBYY_CHECK(processing->GetPageRecognitionParams(pageRecognition.Out()));
        ABBYY_CHECK(pageRecognition->SetTextLanguage(language.Get()));
        ABBYY_CHECK(engine->AnalyseLayout(document.Get(), processing.Get(), layout.Get(), 0));
        int code = 0;
        ABBYY_CHECK(document->GetRotation(&code));
        s_rotation = mapRotation(code);
        double skew = 0.0;
        ABBYY_CHECK(document->GetSkew(&skew));
        s_skew = skew;
    }

    // Text blocks and the cells of tables are read in the field's language; other blocks go.
    ComPtr<IBlocks> blocks;
    ABBYY_CHECK(layout->GetBlocks(blocks.Out()));
    int blockCount = 0;
    ABBYY_CHECK(blocks->GetCount(&blockCount));
    for (int i = blockCount - 1; i >= 0; --i) {
        ComPtr<IBlock> block;
        ABBYY_CHECK(blocks->GetItem(i, block.Out()));
        int kind = 0;
        ABBYY_CHECK(block->GetKind(&kind));
        if (kind == kBlockText || kind == kBlockTable) {
            if (!forEachText(block.Get(), kind,
                             [&](ITextBlock* target) { return setBlockLanguage(target, language.Get()); }))
                return kEngineCallFailed;
        } else {
            ABBYY_CHECK(blocks->Remove(i));
        }
    }

    ABBYY_CHECK(engine->Recognise(document.Get(), recognition.Get(), layout.Get()));
    image.ImportFile(file);

    m_count = 0;
    int count = 0;
    if (!readLayout(engine, blocks.Get(), records, m_capacity, count))
        return kEngineCallFailed;
    m_count = count;

    OrderLines(records);
    GlyphStatistics(records);
    VerifyHebrewGlyphs(image, records, allowed);
    if (fnQuindle_IsItTemplateProcess())
        CheckMissingChars(image, records, file, allowed);
    RemoveDisallowed(records, allowed);
    if (g_nStackedCopies > 1)
        MergeStackedCopies(records, image.GetHeight(), g_nStackedCopies);

    text.Empty();
    for (int i = 0; i < m_count; ++i)
        text.AppendChar(static_cast<wchar_t>(records[i].code));
    return m_count;
}
