// The scripted OCR engine: one driver class whose objects answer from the engine's script.
#include "support/ScriptedOcrEngine.h"

#include "identify/AoiTable.h"
#include "ocr/StackedCopies.h"
#include "state/OcrFrontState.h"

#include "CImage.h"

#include <algorithm>
#include <stdexcept>

// Stands in for real OCR drivers and answers reads from queued readings. The engine registers make
// as the factory of the types it is given, and each driver made there holds a reference back to
// the engine. A read is first logged with its request and the front's current flags, then answered
// from the queue found by file path or image size. Counters, logs and queues live in the engine,
// so drivers must be destroyed before it.
class ScriptedOcrDriver : public OcrDriver {
public:
    ScriptedOcrDriver(ScriptedOcrEngine& engine, int type) : m_engine(engine), m_type(type) {}
    ~ScriptedOcrDriver() override { ++m_engine.destroyed; }

    void SetLanguages(int first, int second) override {
        m_lang0 = first;
        m_lang1 = second;
        ScriptedOcrCall c;
        c.kind = ScriptedOcrCall::Languages;
        c.type = m_type;
        c.lang0 = first;
        c.lang1 = second;
        m_engine.calls.push_back(c);
    }
    int ReadFile(const OcrRead& r) override {
        record(ScriptedOcrCall::File, r);
        // Indexing creates an empty queue for a path with no script, which answer() treats as an
        // unscripted read.
        return m_engine.answer(m_engine.m_files[std::wstring(r.file)], r);
    }
    int ReadImage(const OcrRead& r) override {
        record(ScriptedOcrCall::Image, r);
        // A null image is looked up as size 0 x 0.
        const int w = r.image ? r.image->GetWidth() : 0, h = r.image ? r.image->GetHeight() : 0;
        return m_engine.answer(m_engine.m_images[{w, h}], r);
    }
    bool EngineLoaded() const override { return m_type != kOcrAbbyy || m_engine.m_loaded; }
    bool PageRotation(int& rotation, float& skew) const override {
        // On false both outputs keep the caller's values.
        if (m_type != kOcrAbbyy || !m_engine.m_rotation)
            return false;
        rotation = m_engine.m_rotation->first;
        skew = m_engine.m_rotation->second;
        return true;
    }
    void ResetStatistics() override { ++m_engine.statisticsResets; }

private:
    // Runs before the answer is chosen, so a read that throws is still in the log.
    void record(ScriptedOcrCall::Kind kind, const OcrRead& r) {
        ScriptedOcrCall c;
        c.kind = kind;
        c.type = m_type;
        c.file = r.file;
        c.allowed = r.allowed;
        c.capacity = r.capacity;
        c.option = r.option;
        c.fromImage = r.fromImage;
        c.form = r.form;
        c.lang0 = m_lang0;
        c.lang1 = m_lang1;
        if (kind == ScriptedOcrCall::Image && r.image) {
            c.imageWidth = r.image->GetWidth();
            c.imageHeight = r.image->GetHeight();
        }
        c.secondFile = r.secondFile;
        c.secondImage = r.secondImage != nullptr;
        // These two are globals of the front, copied now because they may differ by the time a
        // test looks at the call.
        c.stackedCopies = g_nStackedCopies;
        c.templateProcess = g_bTemplateProcess;
        m_engine.calls.push_back(c);
    }

    ScriptedOcrEngine& m_engine;
    int m_type;
    int m_lang0 = -1, m_lang1 = -1;
};

ScriptedReading ScriptedReading::Of(const wchar_t* text, std::vector<OCR_RES> records) {
    ScriptedReading r;
    r.text = text;
    r.records = std::move(records);
    return r;
}

ScriptedReading ScriptedReading::Of(std::vector<OCR_RES> records) {
    ScriptedReading r;
    for (const OCR_RES& g : records)
        r.text.AppendChar(static_cast<wchar_t>(g.code));
    // Moved only after the loop above has read the codes.
    r.records = std::move(records);
    return r;
}

ScriptedReading ScriptedReading::Code(int result) {
    ScriptedReading r;
    r.result = result;
    return r;
}

ScriptedReading ScriptedReading::Throwing() {
    ScriptedReading r;
    r.throws = true;
    return r;
}

OCR_RES ScriptedGlyph(wchar_t c, int left, int right, float confidence, int top, int bottom) {
    OCR_RES g;
    g.code = static_cast<uint16_t>(c);
    g.confidence = confidence;
    g.left = static_cast<int16_t>(left);
    g.top = static_cast<int16_t>(top);
    g.right = static_cast<int16_t>(right);
    g.bottom = static_cast<int16_t>(bottom);
    return g;
}

ScriptedOcrEngine::ScriptedOcrEngine(std::initializer_list<int> types) {
    for (int type : types) {
        // A repeated type must be skipped: registering it twice would save this engine's own
        // factory as the previous one, and the destructor would then restore a factory whose
        // context is gone.
        if (type < 1 || type > kOcrMaxType || m_saved.count(type))
            continue;
        // The factory gets the address of this array element as its context, so it stays valid for
        // the engine's whole life.
        m_bindings[type] = {this, type};
        m_saved[type] = RegisterOcrDriver(type, &ScriptedOcrEngine::make, &m_bindings[type]);
    }
}

ScriptedOcrEngine::~ScriptedOcrEngine() {
    // Each delete runs a driver destructor that increments destroyed, so the slots are emptied
    // while the engine's members still exist.
    for (OcrDriver*& slot : g_ocrEngines) {
        delete slot;
        slot = nullptr;
    }
    for (int& entry : g_ocrLangEngine)
        entry = 0;
    g_nOcrType = 0;
    g_nLastWorkingOcrType = 0;
    g_nOcrLang[0] = kOcrLangEnglish;
    g_nOcrLang[1] = kOcrLangNone;
    g_ocrFolder.Empty();
    g_bLogicalOrder = false;
    g_bLocateCurrencies = false;
    for (const auto& [type, registration] : m_saved)
        RegisterOcrDriver(type, registration.factory, registration.context);
}

std::unique_ptr<OcrDriver> ScriptedOcrEngine::make(const CString& folder, void* context) {
    const Binding& b = *static_cast<Binding*>(context);
    ScriptedOcrEngine& e = *b.engine;
    // A refused type leaves no entry in made.
    if (std::find(e.m_refused.begin(), e.m_refused.end(), b.type) != e.m_refused.end())
        return nullptr;
    e.made.emplace_back(b.type, folder);
    return std::make_unique<ScriptedOcrDriver>(e, b.type);
}

void ScriptedOcrEngine::AnswerFile(const wchar_t* path, ScriptedReading reading) {
    m_files[std::wstring(path)].push_back(std::move(reading));
}

void ScriptedOcrEngine::AnswerImage(int width, int height, ScriptedReading reading) {
    m_images[{width, height}].push_back(std::move(reading));
}

void ScriptedOcrEngine::SetPageRotation(int rotation, float skew) {
    m_rotation = std::make_pair(rotation, skew);
}

void ScriptedOcrEngine::FillTypelessTocrSlot() {
    // This driver bypasses the factory, so it is not listed in made.
    delete g_ocrEngines[kOcrTypelessTocrSlot];
    g_ocrEngines[kOcrTypelessTocrSlot] = new ScriptedOcrDriver(*this, kOcrTypelessTocrSlot);
}

std::vector<ScriptedOcrCall> ScriptedOcrEngine::Reads() const {
    std::vector<ScriptedOcrCall> reads;
    for (const ScriptedOcrCall& c : calls)
        if (c.kind != ScriptedOcrCall::Languages)
            reads.push_back(c);
    return reads;
}

int ScriptedOcrEngine::answer(std::vector<ScriptedReading>& queue, const OcrRead& r) {
    if (queue.empty()) {
        if (r.text)
            r.text->Empty();
        return 0;
    }
    // Readings are used in order; the last one answers every later read.
    const ScriptedReading reading = queue.front();
    // The reading was copied first because erasing destroys the queue's front. With A and B
    // queued, three reads give A, B, B.
    if (queue.size() > 1)
        queue.erase(queue.begin());
    // The queue has already advanced, so a throwing reading followed by another fails one read
    // only. The caller's text is left as it was.
    if (reading.throws)
        throw std::runtime_error("scripted engine failure");
    if (r.text)
        *r.text = reading.text;
    // Records are cut to the caller's room: 3 scripted with capacity 2 gives 2, and a negative
    // capacity or null buffer gives 0.
    const int n = r.records ? std::min(static_cast<int>(reading.records.size()), std::max(r.capacity, 0)) : 0;
    std::copy(reading.records.begin(), reading.records.begin() + n, r.records);
    // Tests whether a result was set, not its value, so a scripted 0 also replaces the count.
    return reading.result ? *reading.result : n;
}
