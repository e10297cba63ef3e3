// A scripted OCR engine for tests of everything that reads through the OCR front: it becomes the driver
// factory of any engine types, answers file reads by image path and image reads by image size with
// scripted text and records, a negative code or an exception, can report an ABBYY page rotation or an
// engine that did not load, and records every call.
//
//     ScriptedOcrEngine engine({kOcrTesseract});
//     engine.AnswerFile(L"/r/Name.bmp", ScriptedReading::Of(L"AB", {box('A', 0, 10), box('B', 12, 20)}));
//     fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr"));
//     ... read ...; engine.calls holds what the drivers were asked.
//
// The destructor destroys the engine objects, restores the factories it replaced and puts the OCR
// front's selection back as it was at load (no engine, languages 0 and 32).
#pragma once

#include "QuindleOcr.h"
#include "ocr/OcrDriver.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct ScriptedReading {
    CString text;
    std::vector<OCR_RES> records;
    std::optional<int> result; // answered instead of the record count (a driver's failure code)
    bool throws = false;       // the read throws instead of answering

    static ScriptedReading Of(const wchar_t* text, std::vector<OCR_RES> records);
    // The text is the records' codes.
    static ScriptedReading Of(std::vector<OCR_RES> records);
    static ScriptedReading Code(int result);
    static ScriptedReading Throwing();
};

// A record with code c over columns left..right, rows top..bottom.
OCR_RES ScriptedGlyph(wchar_t c, int left, int right, float confidence = 0.9f, int top = 0, int bottom = 20);

struct ScriptedOcrCall {
    enum Kind { Languages, File, Image } kind = File;
    int type = 0; // the engine type whose driver was called (0: the typeless TOCR slot)
    CString file;
    CString allowed;
    int capacity = 0;
    bool option = false; // ABBYY's single-block flag, the flag of RTK, Ligature and Tesseract
    bool fromImage = false;
    OcrReadForm form = OcrReadForm::Text;
    int lang0 = -1, lang1 = -1; // the languages last given to the driver (-1 before any)
    int imageWidth = 0, imageHeight = 0;
    CString secondFile;
    bool secondImage = false;
    // The stacked-copies count and the template-process flag while the read ran.
    int stackedCopies = 1;
    bool templateProcess = false;
};

class ScriptedOcrEngine {
public:
    explicit ScriptedOcrEngine(std::initializer_list<int> types = {1, 2, 3, 4, 5, 6, 7});
    ~ScriptedOcrEngine();
    ScriptedOcrEngine(const ScriptedOcrEngine&) = delete;
    ScriptedOcrEngine& operator=(const ScriptedOcrEngine&) = delete;

    // Readings of a path (or of an image size) are answered in the order given, the last one repeating;
    // an unscripted read answers 0 records and leaves the text empty.
    void AnswerFile(const wchar_t* path, ScriptedReading reading);
    void AnswerImage(int width, int height, ScriptedReading reading);
    // The page rotation the ABBYY drivers report.
    void SetPageRotation(int rotation, float skew);
    // Whether the ABBYY drivers report their engine loaded (true unless set).
    void SetEngineLoaded(bool loaded) { m_loaded = loaded; }
    // The factory of type answers null (a driver that cannot be made).
    void Refuse(int type) { m_refused.push_back(type); }
    // Puts a scripted driver into the typeless TOCR slot, which only tests fill.
    void FillTypelessTocrSlot();

    // File and image reads only, in call order.
    std::vector<ScriptedOcrCall> Reads() const;

    std::vector<ScriptedOcrCall> calls;
    std::vector<std::pair<int, CString>> made; // type and folder of each driver made
    int destroyed = 0;
    int statisticsResets = 0;
    CString typelessTag = CString(L"typeless"); // the folder of the typeless driver

private:
    friend class ScriptedOcrDriver;
    // The context of one type's factory.
    struct Binding {
        ScriptedOcrEngine* engine = nullptr;
        int type = 0;
    };
    static std::unique_ptr<OcrDriver> make(const CString& folder, void* context);
    int answer(std::vector<ScriptedReading>& queue, const OcrRead& r);

    Binding m_bindings[kOcrMaxType + 1];
    std::map<int, OcrDriverRegistration> m_saved;
    std::map<std::wstring, std::vector<ScriptedReading>> m_files;
    std::map<std::pair<int, int>, std::vector<ScriptedReading>> m_images;
    std::vector<int> m_refused;
    std::optional<std::pair<int, float>> m_rotation;
    bool m_loaded = true;
};
