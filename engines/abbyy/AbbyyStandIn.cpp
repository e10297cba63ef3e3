// "FREngine.dll" stand-in: the engine object and the objects the ABBYY driver asks of it, each
// reference-counted and counted while alive, with libtesseract reading the text blocks. Every call is
// logged and may be made to fail through the control record; a failing "DeinitializeEngine" can leave a
// description as the thread's error information.
#include "AbbyyStandIn.h"

#include "../TessBackend.h"

#include "ABBYY_Alphabets.h"
#include "ABBYY_Engine.h"

#include <algorithm>
#include <cmath>
#include <memory>

// The library exports the thread's error information; a process without it gets no description.
#pragma weak SetErrorInfo

using namespace quindle::engines;
using namespace quindle::abbyy;

namespace {

// The state shared by the objects below: they log to it, take their answers from it and count
// themselves in it. AnalyseLayout and Recognise read the script from it, and Recognise writes back
// what it was asked to read. The counters are plain integers changed without a lock, so calls are
// expected from one thread at a time.
AbbyyStandInControl s_control;

// Logs the call first and then looks up its answer, so a call made to fail still appears in the
// log. The answer is looked up by name alone, so an injected failure applies whatever the
// arguments. Callers test the result before they touch their data, which keeps a failed call free
// of side effects.
HRESULT call(const std::string& name, const std::string& args = std::string()) {
    s_control.log.calls.push_back(args.empty() ? name : name + " " + args);
    return s_control.log.Answer(name, S_OK);
}

// An object of the engine: one reference at birth, freed at the last release, counted while alive.
template <typename I> class Counted : public I {
public:
    explicit Counted(bool engine = false) : m_engine(engine) {
        // The conditional yields the counter itself, not a copy, so the increment lands in the
        // control record. The destructor makes the same choice, which is why m_engine must not
        // change during the object's life.
        ++(m_engine ? s_control.liveEngines : s_control.liveObjects);
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    // Virtual because Release deletes through Counted; the derived object's strings and shared
    // pointers are freed on that path.
    virtual ~Counted() { --(m_engine ? s_control.liveEngines : s_control.liveObjects); }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because m_refs no longer exists once the object has deleted
        // itself.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

private:
    // Starts at 1: the creator owns that reference and passes it to the caller through handOut,
    // without an extra AddRef.
    ULONG m_refs = 1;
    bool m_engine;
};

// Passes a new object's first reference to the caller. With no place to put it, the object is
// released, which frees it and takes it off the live count, so a null out pointer leaks nothing.
// Callers name the interface type explicitly because object and out must agree on T.
template <typename T> HRESULT handOut(T* object, T** out) {
    if (!out) {
        object->Release();
        return E_POINTER;
    }
    *out = object;
    return S_OK;
}

std::wstring wide(BSTR s) {
    return WideFromBstr(s);
}

// The log and the image loader take UTF-8, so names and paths go through here, while the stored
// data keeps the wide form.
std::string narrow(BSTR s) {
    return EncodeUtf8(WideFromBstr(s));
}

// The length is passed explicitly, so a zero unit inside the string doesn't cut it short. The
// caller owns the returned string.
BSTR bstrOf(const std::u16string& s) {
    return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}

BSTR bstrOf(const std::wstring& s) {
    std::u16string units;
    // One 16-bit unit per wchar_t, so the string keeps its length and character indexes still
    // match.
    for (wchar_t c : s)
        units += static_cast<char16_t>(c);
    return bstrOf(units);
}

// --- The data behind the objects; objects are views holding shared pointers to it.

struct LanguageData {
    std::vector<std::wstring> names;
    std::wstring name;
    std::wstring excluded;
};
using LanguagePtr = std::shared_ptr<LanguageData>;

// One character as the driver sees it, either copied from a script or built from a Tesseract
// symbol. A false variant makes GetVariant hand out a null pointer, so the rating is then out of
// reach.
struct CharData {
    char16_t code = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int rating = 0;
    bool variant = true;
};

struct ParagraphData {
    std::vector<CharData> chars;
};

// A text block or a table cell.
struct TextData {
    // Null until a language is set; recogniseBlock then reads as if given a language without names
    // or excluded letters.
    LanguagePtr language;
    int switches[3] = {};
    std::vector<ParagraphData> paragraphs;
};
using TextPtr = std::shared_ptr<TextData>;

struct BlockData {
    int kind = 0;
    std::wstring name;
    // Each entry is left, top, right, bottom in page pixels. An empty list stands for the whole
    // page.
    std::vector<std::array<int, 4>> rects;
    // Stays -1 for a block made by CreateBlock or by an analysis without a script; Recognise then
    // picks a script block itself.
    int script = -1; // the scripted block the analysis made it from
    // Decides the page segmentation mode in recogniseBlock.
    bool analysed = false;
    TextPtr text = std::make_shared<TextData>();
    // Filled by a scripted analysis, one entry per scripted cell; a block from CreateBlock has
    // none.
    std::vector<TextPtr> cells;
};
using BlockPtr = std::shared_ptr<BlockData>;

struct LayoutData {
    std::vector<BlockPtr> blocks;
};
using LayoutPtr = std::shared_ptr<LayoutData>;

struct DocumentData {
    GreyImage grey;
};
using DocumentPtr = std::shared_ptr<DocumentData>;

struct RecognitionData {
    LanguagePtr language;
    int values[2] = {};
};
using RecognitionPtr = std::shared_ptr<RecognitionData>;

struct ProcessingData {
    // Two separate sets of settings: recognition can be replaced through SetRecognitionParams,
    // while page supplies the language AnalyseLayout gives to the blocks it makes.
    RecognitionPtr recognition = std::make_shared<RecognitionData>();
    RecognitionPtr page = std::make_shared<RecognitionData>();
    int analysisValue = 0;
};
using ProcessingPtr = std::shared_ptr<ProcessingData>;

// Copies the script's characters into the block's own data, so a later Reset of the control record
// doesn't disturb paragraphs already handed out.
ParagraphData paragraphOf(const AbbyyScriptParagraph& p) {
    ParagraphData out;
    for (const AbbyyScriptChar& c : p.chars)
        out.chars.push_back({c.code, c.left, c.top, c.right, c.bottom, c.rating, c.variant});
    return out;
}

std::vector<ParagraphData> paragraphsOf(const std::vector<AbbyyScriptParagraph>& ps) {
    std::vector<ParagraphData> out;
    for (const AbbyyScriptParagraph& p : ps)
        out.push_back(paragraphOf(p));
    return out;
}

// --- Recognition with libtesseract.

std::string tessLanguage(const std::vector<std::wstring>& names) {
    // Hebrew must match by exact name; other names count as English. {"English", "Hebrew"} gives
    // "eng+heb", {"Hebrew"} gives "heb", and an empty list falls back to "eng".
    bool eng = false, heb = false;
    for (const std::wstring& n : names)
        (n == L"Hebrew" ? heb : eng) = true;
    if (heb && eng)
        return "eng+heb";
    return heb ? "heb" : "eng";
}

// The base characters the excluded set leaves, and the space, which the engine always reads.
std::wstring allowedBy(const std::wstring& excluded) {
    // The space is put in before the exclusion test, so excluding it has no effect. With "A"
    // excluded, the result is the space and both alphabets without "A".
    std::wstring allowed = L" ";
    for (const wchar_t* alphabet : {kAbbyyLatinAlphabet, kAbbyyHebrewAlphabet})
        for (const wchar_t* p = alphabet; *p; ++p)
            if (excluded.find(*p) == std::wstring::npos)
                allowed += *p;
    return allowed;
}

bool isHebrew(wchar_t c) {
    // The Unicode Hebrew block; alef, U+05D0, falls inside it.
    return c >= 0x0590 && c <= 0x05FF;
}

// One paragraph per text line: its characters, and a space over each gap between words; a line holding
// Hebrew is given right to left, in its logical order, as the engine gives it.
std::vector<ParagraphData> paragraphsFromLines(const std::vector<Line>& lines, int dx, int dy) {
    // The recognised boxes are relative to the cropped region, so dx and dy move them back to page
    // coordinates: with dx 100, a symbol at 12 is reported at 112.
    std::vector<ParagraphData> out;
    for (const Line& line : lines) {
        ParagraphData p;
        // Gathered over the whole line, since the order can be settled only when its last word has
        // been added.
        bool hebrew = false;
        for (size_t w = 0; w < line.words.size(); ++w) {
            const Word& word = line.words[w];
            // The space reaches from the end of one word to the start of the next and takes the
            // height of the line. With words ending at 40 and starting at 50, it spans 40 to 50
            // before dx is added. Its rating of 0 is what a fully confident symbol would get.
            if (w)
                p.chars.push_back({u' ', line.words[w - 1].box.right + dx, line.box.top + dy,
                                   word.box.left + dx, line.box.bottom + dy, 0, true});
            for (const Symbol& s : word.symbols) {
                // Turns confidence into a scale running the other way: 1.0 gives 0, 0.8 gives 51
                // and 0.0 gives 255. The clamp below keeps a confidence outside 0 to 1 within the
                // same range.
                const int rating = static_cast<int>(std::lround(255.0f * (1.0f - s.confidence)));
                // A symbol with several characters gives one entry for each, all sharing its box
                // and rating, so the paragraph's text and its character indexes stay in step.
                for (wchar_t c : s.text) {
                    hebrew = hebrew || isHebrew(c);
                    p.chars.push_back({static_cast<char16_t>(c), s.box.left + dx, s.box.top + dy,
                                       s.box.right + dx, s.box.bottom + dy, std::clamp(rating, 0, 255),
                                       true});
                }
            }
        }
        // Whole entries are swapped, so each character keeps its own box and rating when its
        // position in the text changes.
        if (hebrew)
            std::reverse(p.chars.begin(), p.chars.end());
        out.push_back(std::move(p));
    }
    return out;
}

// Crops the block's area out of the page, reads the crop and replaces the block's paragraphs.
// Being a free function, it reaches the library's Recognise; inside EngineObj that name would find
// the member instead.
void recogniseBlock(const GreyImage& page, BlockData& block) {
    const LanguageData empty;
    const LanguageData& lang = block.text->language ? *block.text->language : empty;
    int left = 0, top = 0, right = page.width, bottom = page.height;
    if (!block.rects.empty()) {
        // Starting from the first corner lets the loop grow the box to hold all rectangles.
        // Rectangles 10 to 50 and 40 to 90 give 10 to 90, so a gap between rectangles is read as
        // well.
        left = right = block.rects[0][0];
        top = bottom = block.rects[0][1];
        for (const auto& r : block.rects) {
            left = std::min(left, r[0]);
            top = std::min(top, r[1]);
            right = std::max(right, r[2]);
            bottom = std::max(bottom, r[3]);
        }
    }
    // left is clamped before right because it is the lower limit for right; this keeps the width
    // from going negative. On a page 100 wide, 90 to 120 becomes 90 to 100, and 120 to 150 becomes
    // an empty strip at 100. The vertical pair works the same way.
    left = std::clamp(left, 0, page.width);
    right = std::clamp(right, left, page.width);
    top = std::clamp(top, 0, page.height);
    bottom = std::clamp(bottom, top, page.height);
    GreyImage region;
    region.width = right - left;
    region.height = bottom - top;
    region.dpi = page.dpi;
    region.pixels.resize(static_cast<size_t>(region.width) * region.height);
    // Rows are copied one by one because the page's rows are page.width apart while the region's
    // are packed at its own width.
    for (int y = 0; y < region.height; ++y)
        std::copy_n(page.pixels.data() + static_cast<size_t>(top + y) * page.width + left, region.width,
                    region.pixels.data() + static_cast<size_t>(y) * region.width);
    Options options;
    options.language = tessLanguage(lang.names);
    // A block the driver laid out itself is one block of text; a block of the page analysis is read
    // with Tesseract's own page segmentation.
    options.pageSegMode = block.analysed ? 3 : 6;
    // With a combined language no whitelist is set, so its excluded letters don't limit the
    // reading.
    if (lang.names.size() <= 1) {
        options.useWhitelist = true;
        options.whitelist = allowedBy(lang.excluded);
    }
    std::vector<Line> lines;
    Recognise(region, options, lines);
    // left and top are passed after clamping, since they are where the crop really starts on the
    // page.
    block.text->paragraphs = paragraphsFromLines(lines, left, top);
}

// --- Objects.

class LanguageObj : public Counted<ITextLanguage> {
public:
    explicit LanguageObj(LanguagePtr d) : m_d(std::move(d)) {}
    HRESULT CopyFrom(IBaseLanguage* language) override;
    HRESULT SetName(BSTR name) override {
        HRESULT hr = call("TextLanguage::SetName", narrow(name));
        if (SUCCEEDED(hr))
            m_d->name = wide(name);
        return hr;
    }
    HRESULT GetBaseLanguages(IUnknown** languages) override;
    HRESULT SetLetterSet(int selector, BSTR letters) override {
        HRESULT hr = call("TextLanguage::SetLetterSet", std::to_string(selector));
        // Other selectors are logged and answered but store nothing. A new set replaces the
        // earlier one.
        if (SUCCEEDED(hr) && selector == kLetterSetExcluded)
            m_d->excluded = wide(letters);
        return hr;
    }
    const LanguagePtr& data() const { return m_d; }

private:
    LanguagePtr m_d;
};

class BaseLanguageObj : public Counted<IBaseLanguage> {
public:
    explicit BaseLanguageObj(std::wstring name) : m_name(std::move(name)) {}
    const std::wstring& name() const { return m_name; }

private:
    std::wstring m_name;
};

HRESULT LanguageObj::CopyFrom(IBaseLanguage* language) {
    // Takes the name from the base language and replaces the list of names with that single entry;
    // the language's own name and its excluded letters stay as they were. A null pointer or a
    // foreign object fails the cast and gives E_INVALIDARG.
    HRESULT hr = call("TextLanguage::CopyFrom");
    if (FAILED(hr))
        return hr;
    auto* base = dynamic_cast<BaseLanguageObj*>(language);
    if (!base)
        return E_INVALIDARG;
    m_d->names.assign(1, base->name());
    return S_OK;
}

HRESULT LanguageObj::GetBaseLanguages(IUnknown** languages) {
    HRESULT hr = call("TextLanguage::GetBaseLanguages");
    if (FAILED(hr))
        return hr;
    // Hands out one base language even for a combined one: the first of its names, or an empty
    // name when it has none.
    return handOut<IUnknown>(new BaseLanguageObj(m_d->names.empty() ? std::wstring() : m_d->names[0]),
                             languages);
}

class PredefinedLanguageObj : public Counted<IPredefinedLanguage> {
public:
    explicit PredefinedLanguageObj(std::wstring name) : m_name(std::move(name)) {}
    HRESULT GetBaseLanguage(IBaseLanguage** language) override {
        HRESULT hr = call("PredefinedLanguage::GetBaseLanguage");
        // A new object is made at each call, so the caller owns a separate reference each time.
        return FAILED(hr) ? hr : handOut<IBaseLanguage>(new BaseLanguageObj(m_name), language);
    }

private:
    std::wstring m_name;
};

class PredefinedLanguagesObj : public Counted<IPredefinedLanguages> {
public:
    HRESULT Find(BSTR name, IPredefinedLanguage** language) override {
        HRESULT hr = call("PredefinedLanguages::Find", narrow(name));
        if (FAILED(hr))
            return hr;
        // No list of known languages is kept: a name that isn't empty is found, and tessLanguage
        // later decides how it is read.
        if (wide(name).empty())
            return E_INVALIDARG;
        return handOut<IPredefinedLanguage>(new PredefinedLanguageObj(wide(name)), language);
    }
};

class LanguageNamesObj : public Counted<ILanguageNames> {
public:
    HRESULT Add(BSTR name) override {
        HRESULT hr = call("LanguageNames::Add", narrow(name));
        // Names keep their order and may repeat. Order matters to GetBaseLanguages, which gives
        // the first one.
        if (SUCCEEDED(hr))
            m_names.push_back(wide(name));
        return hr;
    }
    std::vector<std::wstring> m_names;
};

class LanguageCombinerObj : public Counted<ILanguageCombiner> {
public:
    HRESULT Combine(ILanguageNames* names, ITextLanguage** language) override {
        HRESULT hr = call("LanguageCombiner::Combine");
        if (FAILED(hr))
            return hr;
        // The cast gets from the interface to the names; a null or foreign list is refused before
        // anything is created.
        auto* n = dynamic_cast<LanguageNamesObj*>(names);
        if (!n)
            return E_INVALIDARG;
        auto d = std::make_shared<LanguageData>();
        // Copied, so adding to the list afterwards doesn't change the combined language.
        d->names = n->m_names;
        return handOut<ITextLanguage>(new LanguageObj(d), language);
    }
};

class RecognitionParamsObj : public Counted<IRecognitionParams> {
public:
    explicit RecognitionParamsObj(RecognitionPtr d) : m_d(std::move(d)) {}
    HRESULT SetValue(int which, int value) override {
        HRESULT hr = call("RecognitionParams::SetValue", std::to_string(which) + " " + std::to_string(value));
        // An index outside 0 and 1 is still answered with success but stores nothing, which keeps
        // the write inside the array.
        if (SUCCEEDED(hr) && which >= 0 && which < 2)
            m_d->values[which] = value;
        return hr;
    }
    HRESULT SetTextLanguage(ITextLanguage* language) override {
        HRESULT hr = call("RecognitionParams::SetTextLanguage");
        if (FAILED(hr))
            return hr;
        auto* l = dynamic_cast<LanguageObj*>(language);
        // Shares the language's data rather than the object, so the caller may release the
        // language right after. A null pointer or a foreign object clears the setting.
        m_d->language = l ? l->data() : nullptr;
        return S_OK;
    }
    const RecognitionPtr& data() const { return m_d; }

private:
    RecognitionPtr m_d;
};

class AnalysisParamsObj : public Counted<IAnalysisParams> {
public:
    // Holds the whole processing data, which keeps the value's home alive even if the caller
    // releases the processing parameters first.
    explicit AnalysisParamsObj(ProcessingPtr d) : m_d(std::move(d)) {}
    HRESULT SetValue(int value) override {
        HRESULT hr = call("AnalysisParams::SetValue", std::to_string(value));
        if (SUCCEEDED(hr))
            m_d->analysisValue = value;
        return hr;
    }

private:
    ProcessingPtr m_d;
};

class ProcessingParamsObj : public Counted<IProcessingParams> {
public:
    ProcessingParamsObj() : m_d(std::make_shared<ProcessingData>()) {}
    HRESULT GetRecognitionParams(IRecognitionParams** params) override {
        HRESULT hr = call("ProcessingParams::GetRecognitionParams");
        // The object handed out is a view on the same data, so values set through it take effect
        // without a call to SetRecognitionParams.
        return FAILED(hr) ? hr
                          : handOut<IRecognitionParams>(new RecognitionParamsObj(m_d->recognition), params);
    }
    HRESULT SetRecognitionParams(IRecognitionParams* params) override {
        HRESULT hr = call("ProcessingParams::SetRecognitionParams");
        if (FAILED(hr))
            return hr;
        // From here on both objects share the settings passed in, while views handed out earlier
        // stay tied to the old ones. An object of another kind is ignored and the answer is still
        // success.
        if (auto* p = dynamic_cast<RecognitionParamsObj*>(params))
            m_d->recognition = p->data();
        return S_OK;
    }
    HRESULT GetAnalysisParams(IAnalysisParams** params) override {
        HRESULT hr = call("ProcessingParams::GetAnalysisParams");
        return FAILED(hr) ? hr : handOut<IAnalysisParams>(new AnalysisParamsObj(m_d), params);
    }
    HRESULT GetPageRecognitionParams(IRecognitionParams** params) override {
        HRESULT hr = call("ProcessingParams::GetPageRecognitionParams");
        // The language set through this view is what AnalyseLayout gives to the blocks it finds,
        // so it has to be set before the analysis.
        return FAILED(hr) ? hr : handOut<IRecognitionParams>(new RecognitionParamsObj(m_d->page), params);
    }
    const ProcessingPtr& data() const { return m_d; }

private:
    ProcessingPtr m_d;
};

class CharVariantObj : public Counted<ICharVariant> {
public:
    explicit CharVariantObj(int rating) : m_rating(rating) {}
    HRESULT GetRating(int* rating) override {
        HRESULT hr = call("CharVariant::GetRating");
        if (SUCCEEDED(hr) && rating)
            *rating = m_rating;
        return hr;
    }

private:
    int m_rating;
};

// A reusable holder: the driver creates one through the engine and Paragraph::GetCharParams
// overwrites its contents for each character. The values are a copy, so they survive a later
// recognition.
class CharParamsObj : public Counted<ICharParams> {
public:
    HRESULT GetLeft(int* v) override { return get("CharParams::GetLeft", m_c.left, v); }
    HRESULT GetTop(int* v) override { return get("CharParams::GetTop", m_c.top, v); }
    HRESULT GetRight(int* v) override { return get("CharParams::GetRight", m_c.right, v); }
    HRESULT GetBottom(int* v) override { return get("CharParams::GetBottom", m_c.bottom, v); }
    HRESULT GetVariant(ICharVariant** variant) override {
        HRESULT hr = call("CharParams::GetVariant");
        if (FAILED(hr))
            return hr;
        // Checked apart from the null variant below: a missing out pointer is an error, while a
        // character without a variant is a success with a null result.
        if (!variant)
            return E_POINTER;
        *variant = m_c.variant ? new CharVariantObj(m_c.rating) : nullptr;
        return S_OK;
    }
    CharData m_c;

private:
    static HRESULT get(const char* name, int value, int* out) {
        // The name passed in serves both as the log entry and as the key for an injected answer,
        // so each side of the box can be made to fail separately.
        HRESULT hr = call(name);
        if (SUCCEEDED(hr) && out)
            *out = value;
        return hr;
    }
};

class ParagraphObj : public Counted<IParagraph> {
public:
    ParagraphObj(TextPtr text, int index) : m_text(std::move(text)), m_index(index) {}
    HRESULT GetLength(int* length) override {
        HRESULT hr = call("Paragraph::GetLength");
        if (SUCCEEDED(hr) && length)
            *length = static_cast<int>(chars().size());
        return hr;
    }
    HRESULT GetText(BSTR* text) override {
        HRESULT hr = call("Paragraph::GetText");
        if (FAILED(hr))
            return hr;
        if (!text)
            return E_POINTER;
        // One unit is added per character entry, spaces included, so position i in this text is
        // the character GetCharParams(i) describes.
        std::u16string s;
        for (const CharData& c : chars())
            s += c.code;
        *text = bstrOf(s);
        return S_OK;
    }
    HRESULT GetCharParams(int index, ICharParams* params) override {
        HRESULT hr = call("Paragraph::GetCharParams", std::to_string(index));
        if (FAILED(hr))
            return hr;
        auto* p = dynamic_cast<CharParamsObj*>(params);
        // Valid indexes run from 0 to length - 1. The same error answers a bad index and a holder
        // that isn't a CharParamsObj.
        if (!p || index < 0 || index >= static_cast<int>(chars().size()))
            return E_INVALIDARG;
        p->m_c = chars()[index];
        return S_OK;
    }

private:
    // Looked up again at each call, so the object shows the paragraphs of the latest recognition.
    // The index was checked when Paragraphs::GetItem made the object; fetch paragraphs again after
    // another Recognise, which may leave fewer.
    const std::vector<CharData>& chars() const { return m_text->paragraphs[m_index].chars; }
    TextPtr m_text;
    int m_index;
};

class ParagraphsObj : public Counted<IParagraphs> {
public:
    // Shares the text data, so the paragraphs stay readable after the block and layout objects are
    // released.
    explicit ParagraphsObj(TextPtr text) : m_text(std::move(text)) {}
    HRESULT GetCount(int* count) override {
        HRESULT hr = call("Paragraphs::GetCount");
        if (SUCCEEDED(hr) && count)
            *count = static_cast<int>(m_text->paragraphs.size());
        return hr;
    }
    HRESULT GetItem(int index, IParagraph** paragraph) override {
        HRESULT hr = call("Paragraphs::GetItem", std::to_string(index));
        if (FAILED(hr))
            return hr;
        if (index < 0 || index >= static_cast<int>(m_text->paragraphs.size()))
            return E_INVALIDARG;
        return handOut<IParagraph>(new ParagraphObj(m_text, index), paragraph);
    }

private:
    TextPtr m_text;
};

class TextObj : public Counted<IText> {
public:
    explicit TextObj(TextPtr text) : m_text(std::move(text)) {}
    HRESULT GetParagraphs(IParagraphs** paragraphs) override {
        HRESULT hr = call("Text::GetParagraphs");
        // The list is a live view: before recognition it is empty, and it fills once Recognise has
        // run.
        return FAILED(hr) ? hr : handOut<IParagraphs>(new ParagraphsObj(m_text), paragraphs);
    }

private:
    TextPtr m_text;
};

class BlockRecognitionParamsObj : public Counted<IBlockRecognitionParams> {
public:
    explicit BlockRecognitionParamsObj(TextPtr text) : m_text(std::move(text)) {}
    HRESULT SetTextLanguage(ITextLanguage* language) override {
        HRESULT hr = call("BlockRecognitionParams::SetTextLanguage");
        if (FAILED(hr))
            return hr;
        auto* l = dynamic_cast<LanguageObj*>(language);
        // A block takes its language from here or from the analysis. The data is shared, so the
        // language object itself may be released.
        m_text->language = l ? l->data() : nullptr;
        return S_OK;
    }
    HRESULT SetSwitch(int which, int value) override {
        HRESULT hr =
            call("BlockRecognitionParams::SetSwitch", std::to_string(which) + " " + std::to_string(value));
        // An index outside 0 to 2 stores nothing though the call succeeds. The values are only
        // passed on to the record of recognised blocks and don't affect the reading.
        if (SUCCEEDED(hr) && which >= 0 && which < 3)
            m_text->switches[which] = value;
        return hr;
    }

private:
    TextPtr m_text;
};

class TextBlockObj : public Counted<ITextBlock> {
public:
    // Serves text blocks and table cells alike, as both keep their contents in a TextData.
    explicit TextBlockObj(TextPtr text) : m_text(std::move(text)) {}
    HRESULT GetRecognitionParams(IBlockRecognitionParams** params) override {
        HRESULT hr = call("TextBlock::GetRecognitionParams");
        return FAILED(hr) ? hr
                          : handOut<IBlockRecognitionParams>(new BlockRecognitionParamsObj(m_text), params);
    }
    HRESULT GetText(IText** text) override {
        HRESULT hr = call("TextBlock::GetText");
        return FAILED(hr) ? hr : handOut<IText>(new TextObj(m_text), text);
    }

private:
    TextPtr m_text;
};

class TableBlockObj : public Counted<ITableBlock> {
public:
    explicit TableBlockObj(BlockPtr block) : m_block(std::move(block)) {}
    HRESULT GetCellCount(int* count) override {
        HRESULT hr = call("TableBlock::GetCellCount");
        if (SUCCEEDED(hr) && count)
            *count = static_cast<int>(m_block->cells.size());
        return hr;
    }
    HRESULT GetCell(int index, ITextBlock** cell) override {
        HRESULT hr = call("TableBlock::GetCell", std::to_string(index));
        if (FAILED(hr))
            return hr;
        if (index < 0 || index >= static_cast<int>(m_block->cells.size()))
            return E_INVALIDARG;
        // A cell is handed out as a text block of its own, so its language and paragraphs are
        // reached in the same way as a block's.
        return handOut<ITextBlock>(new TextBlockObj(m_block->cells[index]), cell);
    }

private:
    BlockPtr m_block;
};

class RegionObj : public Counted<IRegion> {
public:
    explicit RegionObj(BlockPtr block) : m_block(std::move(block)) {}
    HRESULT AddRect(int left, int top, int right, int bottom) override {
        HRESULT hr = call("Region::AddRect", std::to_string(left) + " " + std::to_string(top) + " " +
                                                 std::to_string(right) + " " + std::to_string(bottom));
        // Rectangles add up across calls and are stored as given; fitting them to the page is left
        // to recogniseBlock.
        if (SUCCEEDED(hr))
            m_block->rects.push_back({left, top, right, bottom});
        return hr;
    }

private:
    BlockPtr m_block;
};

class BlockObj : public Counted<IBlock> {
public:
    explicit BlockObj(BlockPtr block) : m_block(std::move(block)) {}
    HRESULT GetKind(int* kind) override {
        HRESULT hr = call("Block::GetKind");
        if (SUCCEEDED(hr) && kind)
            *kind = m_block->kind;
        return hr;
    }
    HRESULT SetName(BSTR name) override {
        HRESULT hr = call("Block::SetName", narrow(name));
        if (SUCCEEDED(hr))
            m_block->name = wide(name);
        return hr;
    }
    HRESULT GetRegion(IRegion** region) override {
        HRESULT hr = call("Block::GetRegion");
        return FAILED(hr) ? hr : handOut<IRegion>(new RegionObj(m_block), region);
    }
    HRESULT GetTextBlock(ITextBlock** text) override {
        HRESULT hr = call("Block::GetTextBlock");
        if (FAILED(hr))
            return hr;
        // The kind is tested after the injected answer, so an injected failure wins over E_FAIL.
        // It guards the driver against reading a table as text, although each block carries a text
        // member.
        if (m_block->kind != kBlockText)
            return E_FAIL;
        return handOut<ITextBlock>(new TextBlockObj(m_block->text), text);
    }
    HRESULT GetTableBlock(ITableBlock** table) override {
        HRESULT hr = call("Block::GetTableBlock");
        if (FAILED(hr))
            return hr;
        if (m_block->kind != kBlockTable)
            return E_FAIL;
        return handOut<ITableBlock>(new TableBlockObj(m_block), table);
    }
    const BlockPtr& data() const { return m_block; }

private:
    BlockPtr m_block;
};

class BlocksObj : public Counted<IBlocks> {
public:
    explicit BlocksObj(LayoutPtr layout) : m_layout(std::move(layout)) {}
    HRESULT GetCount(int* count) override {
        HRESULT hr = call("Blocks::GetCount");
        if (SUCCEEDED(hr) && count)
            *count = static_cast<int>(m_layout->blocks.size());
        return hr;
    }
    HRESULT GetItem(int index, IBlock** block) override {
        HRESULT hr = call("Blocks::GetItem", std::to_string(index));
        if (FAILED(hr))
            return hr;
        if (index < 0 || index >= static_cast<int>(m_layout->blocks.size()))
            return E_INVALIDARG;
        return handOut<IBlock>(new BlockObj(m_layout->blocks[index]), block);
    }
    HRESULT Add(IBlock* block) override {
        HRESULT hr = call("Blocks::Add");
        if (FAILED(hr))
            return hr;
        auto* b = dynamic_cast<BlockObj*>(block);
        if (!b)
            return E_INVALIDARG;
        // The layout shares the block's data, so a region or language set after adding still
        // counts. Adding the same block twice gives two entries over one set of data.
        m_layout->blocks.push_back(b->data());
        return S_OK;
    }
    HRESULT Remove(int index) override {
        HRESULT hr = call("Blocks::Remove", std::to_string(index));
        if (FAILED(hr))
            return hr;
        if (index < 0 || index >= static_cast<int>(m_layout->blocks.size()))
            return E_INVALIDARG;
        // Later blocks move down by one: after removing 1 of 0, 1, 2, the old 2 answers to 1.
        // Remove from the end when taking out several. A BlockObj already handed out keeps its
        // data.
        m_layout->blocks.erase(m_layout->blocks.begin() + index);
        return S_OK;
    }

private:
    LayoutPtr m_layout;
};

class LayoutObj : public Counted<ILayout> {
public:
    // A new layout is empty; it is filled by AnalyseLayout or through Blocks::Add.
    LayoutObj() : m_layout(std::make_shared<LayoutData>()) {}
    HRESULT GetBlocks(IBlocks** blocks) override {
        HRESULT hr = call("Layout::GetBlocks");
        return FAILED(hr) ? hr : handOut<IBlocks>(new BlocksObj(m_layout), blocks);
    }
    const LayoutPtr& data() const { return m_layout; }

private:
    LayoutPtr m_layout;
};

class ImageObj : public Counted<IImage> {
public:
    explicit ImageObj(DocumentPtr d) : m_d(std::move(d)) {}
    HRESULT GetWidth(int* width) override {
        HRESULT hr = call("Image::GetWidth");
        if (SUCCEEDED(hr) && width)
            *width = m_d->grey.width;
        return hr;
    }
    HRESULT GetHeight(int* height) override {
        HRESULT hr = call("Image::GetHeight");
        if (SUCCEEDED(hr) && height)
            *height = m_d->grey.height;
        return hr;
    }

private:
    DocumentPtr m_d;
};

class ImageDocumentObj : public Counted<IImageDocument> {
public:
    explicit ImageDocumentObj(DocumentPtr d) : m_d(std::move(d)) {}
    HRESULT GetImage(IImage** image) override {
        HRESULT hr = call("ImageDocument::GetImage");
        return FAILED(hr) ? hr : handOut<IImage>(new ImageObj(m_d), image);
    }
    HRESULT GetRotation(int* code) override {
        HRESULT hr = call("ImageDocument::GetRotation");
        // The rotation comes from the control record and isn't measured. Like the skew below, it
        // is read at the time of the call, so a change shows on a document already open.
        if (SUCCEEDED(hr) && code)
            *code = s_control.rotation;
        return hr;
    }
    HRESULT GetSkew(double* angle) override {
        HRESULT hr = call("ImageDocument::GetSkew");
        if (SUCCEEDED(hr) && angle)
            *angle = s_control.skew;
        return hr;
    }
    const DocumentPtr& data() const { return m_d; }

private:
    DocumentPtr m_d;
};

class OpenImageParamsObj : public Counted<IOpenImageParams> {
public:
    HRESULT SetOption(int which, int value) override {
        // The option is logged and not stored, and OpenImageFile doesn't look at it.
        return call("OpenImageParams::SetOption", std::to_string(which) + " " + std::to_string(value));
    }
};

class DocumentParamsObj : public Counted<IDocumentParams> {
public:
    HRESULT SetValue(int value) override { return call("DocumentParams::SetValue", std::to_string(value)); }
};

class ErrorInfoObj : public Counted<IErrorInfo> {
public:
    explicit ErrorInfoObj(const std::wstring& text) : m_text(text) {}
    HRESULT GetDescription(BSTR* description) override {
        // Works without call(), so reading the description leaves no trace in the log and can't be
        // made to fail by a script.
        if (!description)
            return E_POINTER;
        *description = bstrOf(m_text);
        return S_OK;
    }

private:
    std::wstring m_text;
};

void recordRecognised(const LayoutData& layout) {
    // The record describes the latest recognition alone. It copies the settings, so later changes
    // to the blocks don't alter it.
    s_control.recognised.clear();
    for (const BlockPtr& b : layout.blocks) {
        AbbyyBlockSeen seen;
        seen.kind = b->kind;
        seen.name = b->name;
        seen.rects = b->rects;
        // A table is represented by its first cell: that cell's language and switches are
        // recorded, and those of the other cells are not.
        const TextData& t = b->cells.empty() ? *b->text : *b->cells[0];
        if (t.language) {
            seen.languages = t.language->names;
            seen.languageName = t.language->name;
            seen.excluded = t.language->excluded;
        }
        std::copy(std::begin(t.switches), std::end(t.switches), seen.switches);
        s_control.recognised.push_back(seen);
    }
}

class EngineObj : public Counted<IEngine> {
public:
    // The true argument counts the engine in liveEngines, apart from the objects it creates.
    EngineObj() : Counted<IEngine>(true) {}
    HRESULT LoadMessages(BSTR module) override { return call("Engine::LoadMessages", narrow(module)); }
    HRESULT GetMessagesText(BSTR* text) override {
        HRESULT hr = call("Engine::GetMessagesText");
        if (FAILED(hr))
            return hr;
        if (!text)
            return E_POINTER;
        *text = bstrOf(u"Engine messages loaded");
        return S_OK;
    }
    HRESULT CreateOpenImageParams(IOpenImageParams** params) override {
        HRESULT hr = call("Engine::CreateOpenImageParams");
        return FAILED(hr) ? hr : handOut<IOpenImageParams>(new OpenImageParamsObj, params);
    }
    HRESULT OpenImageFile(BSTR path, IOpenImageParams*, void*, int, IImageDocument** document) override {
        const std::string file = narrow(path);
        HRESULT hr = call("Engine::OpenImageFile", file);
        if (FAILED(hr))
            return hr;
        // The document holds the pixels in shared data, so images taken from it stay usable after
        // the document object is released. If loading fails the data is freed on return and no
        // object is created.
        auto d = std::make_shared<DocumentData>();
        if (!LoadGreyImage(file, d->grey))
            return E_INVALIDARG;
        return handOut<IImageDocument>(new ImageDocumentObj(d), document);
    }
    HRESULT CreateDocumentParams(IDocumentParams** params) override {
        HRESULT hr = call("Engine::CreateDocumentParams");
        return FAILED(hr) ? hr : handOut<IDocumentParams>(new DocumentParamsObj, params);
    }
    HRESULT CreateLayout(ILayout** layout) override {
        HRESULT hr = call("Engine::CreateLayout");
        return FAILED(hr) ? hr : handOut<ILayout>(new LayoutObj, layout);
    }
    HRESULT CreateLanguageNames(ILanguageNames** names) override {
        HRESULT hr = call("Engine::CreateLanguageNames");
        return FAILED(hr) ? hr : handOut<ILanguageNames>(new LanguageNamesObj, names);
    }
    HRESULT CreateLanguageCombiner(ILanguageCombiner** combiner) override {
        HRESULT hr = call("Engine::CreateLanguageCombiner");
        return FAILED(hr) ? hr : handOut<ILanguageCombiner>(new LanguageCombinerObj, combiner);
    }
    HRESULT CreateTextLanguage(ITextLanguage** language) override {
        HRESULT hr = call("Engine::CreateTextLanguage");
        // Starts with no names and no excluded letters; CopyFrom and the setters fill it.
        return FAILED(hr)
                   ? hr
                   : handOut<ITextLanguage>(new LanguageObj(std::make_shared<LanguageData>()), language);
    }
    HRESULT GetPredefinedLanguages(IPredefinedLanguages** languages) override {
        HRESULT hr = call("Engine::GetPredefinedLanguages");
        return FAILED(hr) ? hr : handOut<IPredefinedLanguages>(new PredefinedLanguagesObj, languages);
    }
    HRESULT CreateProcessingParams(IProcessingParams** params) override {
        HRESULT hr = call("Engine::CreateProcessingParams");
        return FAILED(hr) ? hr : handOut<IProcessingParams>(new ProcessingParamsObj, params);
    }
    HRESULT CreateBlock(int kind, IBlock** block) override {
        HRESULT hr = call("Engine::CreateBlock", std::to_string(kind));
        if (FAILED(hr))
            return hr;
        auto b = std::make_shared<BlockData>();
        // The kind is stored unchecked; BlockObj compares it later when a text or table view is
        // asked for. The block belongs to no layout until Blocks::Add.
        b->kind = kind;
        return handOut<IBlock>(new BlockObj(b), block);
    }
    HRESULT AnalyseLayout(IImageDocument* document, IProcessingParams* params, ILayout* layout,
                          int flags) override {
        HRESULT hr = call("Engine::AnalyseLayout", std::to_string(flags));
        if (FAILED(hr))
            return hr;
        auto* doc = dynamic_cast<ImageDocumentObj*>(document);
        auto* lay = dynamic_cast<LayoutObj*>(layout);
        auto* proc = dynamic_cast<ProcessingParamsObj*>(params);
        // Tested before the layout is cleared, so a call with a wrong object leaves the existing
        // blocks in place.
        if (!doc || !lay || !proc)
            return E_INVALIDARG;
        const GreyImage& grey = doc->data()->grey;
        std::vector<BlockPtr>& blocks = lay->data()->blocks;
        blocks.clear();
        const auto addBlock = [&](int kind, int script) {
            auto b = std::make_shared<BlockData>();
            b->kind = kind;
            b->script = script;
            b->analysed = true;
            // Each block found covers the full page, whatever a script says: a 640 by 480 page
            // gives 0, 0, 640, 480.
            b->rects.push_back({0, 0, grey.width, grey.height});
            // The blocks found take the recognition settings of the page.
            b->text->language = proc->data()->page->language;
            blocks.push_back(b);
            return b;
        };
        if (s_control.scripted) {
            for (size_t i = 0; i < s_control.blocks.size(); ++i) {
                // The script index is remembered so that Recognise can still find the right
                // contents after the driver has removed or reordered blocks.
                BlockPtr b = addBlock(s_control.blocks[i].kind, static_cast<int>(i));
                // Each cell gets its own empty text without a language; the page's language goes
                // to the block's text and not to its cells.
                for (size_t c = 0; c < s_control.blocks[i].cells.size(); ++c)
                    b->cells.push_back(std::make_shared<TextData>());
            }
        } else {
            // Without a script the analysis finds one text block over the whole page and leaves
            // the splitting into lines to Tesseract.
            addBlock(kBlockText, -1);
        }
        return S_OK;
    }
    HRESULT Recognise(IImageDocument* document, IRecognitionParams*, ILayout* layout) override {
        HRESULT hr = call("Engine::Recognise");
        if (FAILED(hr))
            return hr;
        auto* doc = dynamic_cast<ImageDocumentObj*>(document);
        auto* lay = dynamic_cast<LayoutObj*>(layout);
        if (!doc || !lay)
            return E_INVALIDARG;
        // Recorded before the reading starts, so the settings are kept for blocks the loop below
        // skips as well.
        recordRecognised(*lay->data());
        for (const BlockPtr& b : lay->data()->blocks) {
            if (!s_control.scripted) {
                // Without a script, blocks of other kinds are not read and keep the paragraphs
                // they had.
                if (b->kind == kBlockText)
                    recogniseBlock(doc->data()->grey, *b);
                continue;
            }
            int script = b->script;
            // A block the driver laid out takes the first text block of the script. If the script
            // is table, text, text, the index is 1, and several such blocks receive the same
            // contents.
            if (script < 0)
                for (size_t i = 0; i < s_control.blocks.size() && script < 0; ++i)
                    if (s_control.blocks[i].kind == kBlockText)
                        script = static_cast<int>(i);
            // Skips a block when the script has no text block to offer, or when it has become
            // shorter since the analysis; its paragraphs then stay unchanged.
            if (script < 0 || script >= static_cast<int>(s_control.blocks.size()))
                continue;
            const AbbyyScriptBlock& s = s_control.blocks[script];
            b->text->paragraphs = paragraphsOf(s.paragraphs);
            // Stops at the shorter of the two lists, so a script changed after the analysis can't
            // index past either one.
            for (size_t c = 0; c < b->cells.size() && c < s.cells.size(); ++c)
                b->cells[c]->paragraphs = paragraphsOf(s.cells[c]);
        }
        return S_OK;
    }
    HRESULT CreateCharParams(ICharParams** params) override {
        HRESULT hr = call("Engine::CreateCharParams");
        return FAILED(hr) ? hr : handOut<ICharParams>(new CharParamsObj, params);
    }
};

} // namespace

QUINDLE_STANDIN_EXPORT AbbyyStandInControl* AbbyyStandInControlRecord() {
    // The caller gets the live record, not a copy: a script or answer set through it takes effect
    // from the next call. It remains owned by the library.
    return &s_control;
}

QUINDLE_STANDIN_EXPORT HRESULT GetEngineObject(BSTR key, BSTR parameter, int32_t flags, IEngine** engine) {
    // Only the flags go to the log; the key and the parameter are kept in their own fields.
    HRESULT hr = call("GetEngineObject", std::to_string(flags));
    if (FAILED(hr))
        return hr;
    if (!engine)
        return E_POINTER;
    // Stored once the injected answer and the pointer test have passed, so a refused start leaves
    // the earlier values.
    s_control.startupKey = WideFromBstr(key);
    s_control.startupParameter = WideFromBstr(parameter);
    s_control.startupFlags = flags;
    *engine = new EngineObj;
    return S_OK;
}

QUINDLE_STANDIN_EXPORT HRESULT DeinitializeEngine() {
    // Called for the log entry; the answer it returns is dropped, because the result is taken from
    // deinitResult.
    call("DeinitializeEngine");
    const HRESULT hr = s_control.deinitResult;
    // The address test is needed because SetErrorInfo is a weak symbol: in a process that doesn't
    // provide it the address is null, and calling it would crash.
    if (FAILED(hr) && !s_control.deinitDescription.empty() && &SetErrorInfo) {
        ErrorInfoObj* info = new ErrorInfoObj(s_control.deinitDescription);
        SetErrorInfo(0, info);
        // SetErrorInfo takes a reference of its own, so this drops ours and leaves the thread as
        // the owner. Until the thread's error information is fetched or replaced, the object
        // remains counted in liveObjects.
        info->Release();
    }
    return hr;
}
