// libtesseract behind the stand-ins: engines per language, the grey image handed over as bytes, and the
// result walk by symbols sorted into visual order. The image files and texts are TessImage.cpp's.
#include "TessBackend.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <map>
#include <memory>

namespace quindle::engines {

namespace {

tesseract::TessBaseAPI* engineFor(const std::string& language) {
    static std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> engines;
    auto it = engines.find(language);
    if (it != engines.end())
        return it->second.get();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The data folder of the installed engine (TESSDATA_PREFIX when set).
    if (api->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        return engines.emplace(language, nullptr).first->second.get();
    api->SetVariable("debug_file", "/dev/null");
    return engines.emplace(language, std::move(api)).first->second.get();
}

Box boxAt(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level) {
    Box b;
    int right = 0, bottom = 0;
    // Tesseract's boxes end one past the last pixel.
    if (it.BoundingBox(level, &b.left, &b.top, &right, &bottom)) {
        b.right = right - 1;
        b.bottom = bottom - 1;
    }
    return b;
}

std::wstring textAt(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level) {
    std::unique_ptr<char[]> utf8(it.GetUTF8Text(level));
    return utf8 ? DecodeUtf8(utf8.get()) : std::wstring();
}

bool byLeft(const Box& a, const Box& b) {
    return a.left < b.left;
}

// Sets variables on an engine and puts back the values they had when it ends.
class VariablesScope {
public:
    VariablesScope(tesseract::TessBaseAPI& api, const std::vector<std::pair<std::string, std::string>>& set)
        : m_api(api) {
        for (const auto& [name, value] : set) {
            std::string old;
            if (m_api.GetVariableAsString(name.c_str(), &old))
                m_saved.emplace_back(name, old);
            m_api.SetVariable(name.c_str(), value.c_str());
        }
    }
    ~VariablesScope() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            m_api.SetVariable(it->first.c_str(), it->second.c_str());
    }
    VariablesScope(const VariablesScope&) = delete;
    VariablesScope& operator=(const VariablesScope&) = delete;

private:
    tesseract::TessBaseAPI& m_api;
    std::vector<std::pair<std::string, std::string>> m_saved;
};
} // namespace

bool Recognise(const GreyImage& image, const Options& options, std::vector<Line>& lines) {
    lines.clear();
    tesseract::TessBaseAPI* api = engineFor(options.language);
    if (!api)
        return false;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height)
        return true;
    // An empty whitelist would let Tesseract allow every character: no character allowed reads nothing.
    if (options.useWhitelist && options.whitelist.empty())
        return true;
    api->SetVariable("tessedit_char_whitelist",
                     options.useWhitelist ? EncodeUtf8(options.whitelist).c_str() : "");
    api->SetVariable("lstm_choice_mode", options.alternatives ? "2" : "0");
    // The read's own variables hold for this read only: the engine is kept for later reads (of other
    // callers, in a resident recogniser), which must not inherit them.
    const VariablesScope scope(*api, options.variables);
    api->SetPageSegMode(static_cast<tesseract::PageSegMode>(options.pageSegMode));
    api->SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
    api->SetSourceResolution(image.dpi);
    if (api->Recognize(nullptr) != 0)
        return true;

    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it)
        return true;
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    do {
        if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
            lines.emplace_back();
            lines.back().box = boxAt(*it, RIL_TEXTLINE);
        }
        if (lines.empty())
            continue;
        if (it->IsAtBeginningOf(RIL_WORD)) {
            lines.back().words.emplace_back();
            lines.back().words.back().box = boxAt(*it, RIL_WORD);
        }
        if (lines.back().words.empty())
            continue;
        Symbol s;
        s.text = textAt(*it, RIL_SYMBOL);
        if (s.text.empty())
            continue;
        s.box = boxAt(*it, RIL_SYMBOL);
        s.confidence = std::clamp(it->Confidence(RIL_SYMBOL) / 100.0f, 0.0f, 1.0f);
        if (options.alternatives) {
            tesseract::ChoiceIterator choice(*it);
            do {
                if (const char* t = choice.GetUTF8Text()) {
                    std::wstring alt = DecodeUtf8(t);
                    if (!alt.empty() && alt != s.text)
                        s.alternatives.push_back(alt);
                }
            } while (choice.Next());
        }
        lines.back().words.back().symbols.push_back(std::move(s));
    } while (it->Next(RIL_SYMBOL));

    // Visual order: the iterator walks right-to-left text in its logical order.
    for (Line& line : lines) {
        std::erase_if(line.words, [](const Word& w) { return w.symbols.empty(); });
        for (Word& w : line.words)
            if (!options.readingOrderInWords)
                std::stable_sort(w.symbols.begin(), w.symbols.end(),
                                 [](const Symbol& a, const Symbol& b) { return byLeft(a.box, b.box); });
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const Word& a, const Word& b) { return byLeft(a.box, b.box); });
    }
    std::erase_if(lines, [](const Line& l) { return l.words.empty(); });
    return true;
}

} // namespace quindle::engines
