// The ABBYY engine ("FREngine.dll") as the ABBYY driver drives it: the two exports of the module and one
// reference-counted interface per object the driver asks for, with the calls it makes on each. These are
// the library's own declarations of what passes, not the engine's headers; the engine stand-in is built
// from the same header. Every call answers an HRESULT, negative meaning failure; an object handed out
// through a T** carries one reference for the caller.
#pragma once

#include "OleAuto.h"

namespace quindle::abbyy {

// Block kinds of a layout.
constexpr int kBlockText = 0;
constexpr int kBlockTable = 2;

// The excluded-characters selector of a text language.
constexpr int kLetterSetExcluded = 1;

struct IImage;
struct IImageDocument;
struct IOpenImageParams;
struct IDocumentParams;
struct ILayout;
struct IBlocks;
struct IBlock;
struct IRegion;
struct ITextBlock;
struct ITableBlock;
struct IBlockRecognitionParams;
struct IText;
struct IParagraphs;
struct IParagraph;
struct ICharParams;
struct ICharVariant;
struct ILanguageNames;
struct ILanguageCombiner;
struct ITextLanguage;
struct IPredefinedLanguages;
struct IPredefinedLanguage;
struct IBaseLanguage;
struct IProcessingParams;
struct IRecognitionParams;
struct IAnalysisParams;

#define ABBYY_INTERFACE(name)                                                                                \
protected:                                                                                                   \
    ~name() = default;                                                                                       \
                                                                                                             \
public:

struct IEngine : IUnknown {
    ABBYY_INTERFACE(IEngine)
    // The module of the engine's messages, and a text the engine answers about it (freed by the caller).
    virtual HRESULT LoadMessages(BSTR module) = 0;
    virtual HRESULT GetMessagesText(BSTR* text) = 0;
    virtual HRESULT CreateOpenImageParams(IOpenImageParams** params) = 0;
    // Opens an image file; callback and flags are unused (null and 0).
    virtual HRESULT OpenImageFile(BSTR path, IOpenImageParams* params, void* callback, int flags,
                                  IImageDocument** document) = 0;
    virtual HRESULT CreateDocumentParams(IDocumentParams** params) = 0;
    virtual HRESULT CreateLayout(ILayout** layout) = 0;
    // Two or more languages: a collection of names, and the object that makes them one text language.
    virtual HRESULT CreateLanguageNames(ILanguageNames** names) = 0;
    virtual HRESULT CreateLanguageCombiner(ILanguageCombiner** combiner) = 0;
    // One language: a new text language built from a predefined one.
    virtual HRESULT CreateTextLanguage(ITextLanguage** language) = 0;
    virtual HRESULT GetPredefinedLanguages(IPredefinedLanguages** languages) = 0;
    virtual HRESULT CreateProcessingParams(IProcessingParams** params) = 0;
    virtual HRESULT CreateBlock(int kind, IBlock** block) = 0;
    // Page analysis: fills the layout with the blocks found. flags is 0.
    virtual HRESULT AnalyseLayout(IImageDocument* document, IProcessingParams* params, ILayout* layout,
                                  int flags) = 0;
    // Recognises the text of the layout's blocks.
    virtual HRESULT Recognise(IImageDocument* document, IRecognitionParams* params, ILayout* layout) = 0;
    virtual HRESULT CreateCharParams(ICharParams** params) = 0;
};

struct IOpenImageParams : IUnknown {
    ABBYY_INTERFACE(IOpenImageParams)
    // Options 0 to 2 of the image opening.
    virtual HRESULT SetOption(int which, int value) = 0;
};

struct IDocumentParams : IUnknown {
    ABBYY_INTERFACE(IDocumentParams)
    virtual HRESULT SetValue(int value) = 0;
};

struct IImageDocument : IUnknown {
    ABBYY_INTERFACE(IImageDocument)
    virtual HRESULT GetImage(IImage** image) = 0;
    // The page rotation code found by the page analysis (0 none) and the skew angle.
    virtual HRESULT GetRotation(int* code) = 0;
    virtual HRESULT GetSkew(double* angle) = 0;
};

struct IImage : IUnknown {
    ABBYY_INTERFACE(IImage)
    virtual HRESULT GetWidth(int* width) = 0;
    virtual HRESULT GetHeight(int* height) = 0;
};

struct ILayout : IUnknown {
    ABBYY_INTERFACE(ILayout)
    virtual HRESULT GetBlocks(IBlocks** blocks) = 0;
};

struct IBlocks : IUnknown {
    ABBYY_INTERFACE(IBlocks)
    virtual HRESULT GetCount(int* count) = 0;
    virtual HRESULT GetItem(int index, IBlock** block) = 0;
    virtual HRESULT Add(IBlock* block) = 0;
    virtual HRESULT Remove(int index) = 0;
};

struct IBlock : IUnknown {
    ABBYY_INTERFACE(IBlock)
    virtual HRESULT GetKind(int* kind) = 0;
    virtual HRESULT SetName(BSTR name) = 0;
    virtual HRESULT GetRegion(IRegion** region) = 0;
    // The block as a text block (kind 0) or a table block (kind 2); failing for another kind.
    virtual HRESULT GetTextBlock(ITextBlock** text) = 0;
    virtual HRESULT GetTableBlock(ITableBlock** table) = 0;
};

struct IRegion : IUnknown {
    ABBYY_INTERFACE(IRegion)
    // Adds an inclusive-exclusive rectangle left, top, right, bottom in image pixels.
    virtual HRESULT AddRect(int left, int top, int right, int bottom) = 0;
};

// A text block, or one cell of a table block.
struct ITextBlock : IUnknown {
    ABBYY_INTERFACE(ITextBlock)
    virtual HRESULT GetRecognitionParams(IBlockRecognitionParams** params) = 0;
    virtual HRESULT GetText(IText** text) = 0;
};

struct ITableBlock : IUnknown {
    ABBYY_INTERFACE(ITableBlock)
    virtual HRESULT GetCellCount(int* count) = 0;
    virtual HRESULT GetCell(int index, ITextBlock** cell) = 0;
};

struct IBlockRecognitionParams : IUnknown {
    ABBYY_INTERFACE(IBlockRecognitionParams)
    virtual HRESULT SetTextLanguage(ITextLanguage* language) = 0;
    // Switches 0 to 2 of the block's recognition.
    virtual HRESULT SetSwitch(int which, int value) = 0;
};

struct IText : IUnknown {
    ABBYY_INTERFACE(IText)
    virtual HRESULT GetParagraphs(IParagraphs** paragraphs) = 0;
};

struct IParagraphs : IUnknown {
    ABBYY_INTERFACE(IParagraphs)
    virtual HRESULT GetCount(int* count) = 0;
    virtual HRESULT GetItem(int index, IParagraph** paragraph) = 0;
};

struct IParagraph : IUnknown {
    ABBYY_INTERFACE(IParagraph)
    // The number of characters and their text (one unit per character).
    virtual HRESULT GetLength(int* length) = 0;
    virtual HRESULT GetText(BSTR* text) = 0;
    // Fills params with the character at index.
    virtual HRESULT GetCharParams(int index, ICharParams* params) = 0;
};

struct ICharParams : IUnknown {
    ABBYY_INTERFACE(ICharParams)
    virtual HRESULT GetLeft(int* v) = 0;
    virtual HRESULT GetTop(int* v) = 0;
    virtual HRESULT GetRight(int* v) = 0;
    virtual HRESULT GetBottom(int* v) = 0;
    // The character's recognised variant; S_OK with null when it has none.
    virtual HRESULT GetVariant(ICharVariant** variant) = 0;
};

struct ICharVariant : IUnknown {
    ABBYY_INTERFACE(ICharVariant)
    // 0 (sure) to 255; above 255 the character is not to be taken.
    virtual HRESULT GetRating(int* rating) = 0;
};

struct ILanguageNames : IUnknown {
    ABBYY_INTERFACE(ILanguageNames)
    virtual HRESULT Add(BSTR name) = 0;
};

struct ILanguageCombiner : IUnknown {
    ABBYY_INTERFACE(ILanguageCombiner)
    virtual HRESULT Combine(ILanguageNames* names, ITextLanguage** language) = 0;
};

struct ITextLanguage : IUnknown {
    ABBYY_INTERFACE(ITextLanguage)
    virtual HRESULT CopyFrom(IBaseLanguage* language) = 0;
    virtual HRESULT SetName(BSTR name) = 0;
    // The languages it is built from.
    virtual HRESULT GetBaseLanguages(IUnknown** languages) = 0;
    // A set of characters by its selector (kLetterSetExcluded: characters never read).
    virtual HRESULT SetLetterSet(int selector, BSTR letters) = 0;
};

struct IPredefinedLanguages : IUnknown {
    ABBYY_INTERFACE(IPredefinedLanguages)
    // The language of that name; failing when the engine has none.
    virtual HRESULT Find(BSTR name, IPredefinedLanguage** language) = 0;
};

struct IPredefinedLanguage : IUnknown {
    ABBYY_INTERFACE(IPredefinedLanguage)
    virtual HRESULT GetBaseLanguage(IBaseLanguage** language) = 0;
};

struct IBaseLanguage : IUnknown {
    ABBYY_INTERFACE(IBaseLanguage)
};

struct IProcessingParams : IUnknown {
    ABBYY_INTERFACE(IProcessingParams)
    virtual HRESULT GetRecognitionParams(IRecognitionParams** params) = 0;
    virtual HRESULT SetRecognitionParams(IRecognitionParams* params) = 0;
    virtual HRESULT GetAnalysisParams(IAnalysisParams** params) = 0;
    // The recognition settings the page analysis applies to the blocks it finds.
    virtual HRESULT GetPageRecognitionParams(IRecognitionParams** params) = 0;
};

struct IRecognitionParams : IUnknown {
    ABBYY_INTERFACE(IRecognitionParams)
    // Values 0 and 1 of the recognition.
    virtual HRESULT SetValue(int which, int value) = 0;
    virtual HRESULT SetTextLanguage(ITextLanguage* language) = 0;
};

struct IAnalysisParams : IUnknown {
    ABBYY_INTERFACE(IAnalysisParams)
    virtual HRESULT SetValue(int value) = 0;
};

#undef ABBYY_INTERFACE

// The module's exports. GetEngineObject starts the engine with the three start-up values and hands out
// the engine object; DeinitializeEngine ends it once the engine object is released (a failure may leave
// error information on the thread).
typedef HRESULT (*GetEngineObjectFn)(BSTR key, BSTR parameter, int32_t flags, IEngine** engine);
typedef HRESULT (*DeinitializeEngineFn)();
constexpr const char* kGetEngineObjectEntry = "GetEngineObject";
constexpr const char* kDeinitializeEngineEntry = "DeinitializeEngine";

} // namespace quindle::abbyy
