// The country rows of the field correction: for each OCR engine flag, document group and dispatch state,
// the mark-to-letter pass and the letter fixers of the document's country in the order they run. Every
// fixer is called with its own exported parameter list, filled from the field under correction: the area
// index, the field image, the field name, the character set, the text, the glyph records, the count (by
// reference or its current value), the dispatcher's mask variable (so that a pass may set bits a later
// call reads), the scale and the dispatcher's copy of the field rectangle.
#include "correction/CountryDispatch.h"

#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"
#include "QuindleDocuments.h"

#include "correction/FieldTextCorrection.h"
#include "correction/GenericTextFixes.h"
#include "documents/PassportGlobals.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <cwchar>

// Reports the call to the recorder, then makes it. The name is the one the recorder sees.
#define QUINDLE_ROW_CALL(fixer, ...)                                                                         \
    do {                                                                                                     \
        NoteCountryDispatchCall(#fixer);                                                                     \
        fixer(__VA_ARGS__);                                                                                  \
    } while (0)

namespace {

constexpr int kFieldRecords = 512;
constexpr AOI_OperationMasks kMaskLetterShapes = kAoiOpShapeFixes; // 0x400
constexpr AOI_OperationMasks kMaskDigitShapes = kAoiOpDigitShapes; // 0x800
constexpr AOI_OperationMasks kMaskSplitTopBottom = 0x20000;

constexpr int kGroupUsa = 0, kGroupAmerica = 2, kGroupEurope = 3, kGroupAustralia = 4, kGroupAsia = 5,
              kGroupAfrica = 6, kGroupCards = 7, kGroupPassports = 10, kGroupMrzLines = 11;

bool named(const FieldUnderCorrection& f, const wchar_t* name) {
    return std::wcscmp(f.fieldName, name) == 0;
}

// The field's colour image as the location run wrote it: "<results folder><field>_color.bmp". Empty when
// it cannot be read; the fixers given it then take their grey-image or not-24-bit answer.
void loadColourImage(const FieldUnderCorrection& f, CImage& colour) {
    CString path = g_resultsFolder;
    path += FieldFileStem(f.fieldName);
    path += L"_color.bmp";
    colour.ImportFile(path);
}

// ---- ABBYY or Tesseract

int israel(FieldUnderCorrection& f) {
    NoteCountryDispatchCall("fnQuindle_FixIsrael_Results");
    return fnQuindle_FixIsrael_Results(f.area, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                                       f.mask)
               ? 1
               : 0;
}

// ---- US states (group 0)

int california(FieldUnderCorrection& f) {
    if (f.options != 0)
        QUINDLE_ROW_CALL(fnQuindle_AdjustSpace_Results, f.text, f.glyphs, f.count, kFieldRecords, f.options,
                         f.extra);
    QUINDLE_ROW_CALL(fnQuindle_FixCalifornia_Results, f.field, f.fieldName, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int florida(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixFlorida_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int indiana(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixIndiana_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int nebraska(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixNebraska_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

bool letterShapes(const FieldUnderCorrection& f) {
    return (f.mask & kMaskLetterShapes) != 0;
}

// Every glyph of a US field from the first to the last: a '3' that may be a 'J' or '1', an 'S' that may
// be a '5'. Only the record codes change.
int usGlyphShapes(FieldUnderCorrection& f) {
    for (int i = 0; i < f.count; ++i) {
        QUINDLE_ROW_CALL(Fix3_AsJor1, f.field, f.glyphs[i], f.mask);
        QUINDLE_ROW_CALL(FixS_As5, f.field, f.glyphs[i], f.mask);
    }
    return -1;
}

// ---- America (group 2)

int mexico(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddMexicoTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixMexico_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int dominican(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixDominican_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

int puertoRico(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixPuertoRico_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

// ---- European identity documents (group 3) and passports (group 10), by European country index

bool usaPassportName(const FieldUnderCorrection&) {
    return bContainsWStr(g_lastPassportTemplateName, L"USA");
}

int usa(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixUSA_Results, f.field, f.fieldName, f.text, f.glyphs, f.count);
    return -1;
}

int albania(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddAlbaniaChars_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     CString(f.enChars), f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixAlbania_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.mask);
    return -1;
}

int austria(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddAustriaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale, f.enChars, f.fieldName);
    QUINDLE_ROW_CALL(fnQuindle_FixAustria_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.scale,
                     f.mask);
    return -1;
}

int belgium(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddBelgicTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixBelgic_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.mask);
    return -1;
}

int bosnia(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddBosniaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixBosnia_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.mask);
    return -1;
}

// Croatia, Montenegro and Serbia: identity cards get the field fixer before the pass, passports the pass
// only.
int croatia(FieldUnderCorrection& f) {
    if (f.group == kGroupEurope)
        QUINDLE_ROW_CALL(fnQuindle_FixCroatia_Results, f.field, f.fieldName, f.text, f.glyphs, f.count,
                         f.mask);
    QUINDLE_ROW_CALL(fnQuindle_AddCroatiaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    return -1;
}

// Turkey and Cyprus. The sex field is decided by the colour of its colour image, which the location run
// wrote beside the grey field image; the grey image would always read as red-dominant.
int turkey(FieldUnderCorrection& f) {
    if (f.mask & kMaskSplitTopBottom)
        QUINDLE_ROW_CALL(fnQuindle_SplitTopBot, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                         f.mask);
    QUINDLE_ROW_CALL(fnQuindle_AddTurkeyTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixTurkey_OcrResults, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    QUINDLE_ROW_CALL(fnQuindle_FixTurkey_MeritalStatus, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    // The fixer answers only the field "C"; the colour image is read for that field alone.
    CImage colour;
    if (named(f, L"C"))
        loadColourImage(f, colour);
    QUINDLE_ROW_CALL(fnQuindle_FixTurkey_SexStatus, colour, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int czech(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixCzech_Results1, f.field, f.fieldName, f.text, f.glyphs, f.mask, f.count);
    QUINDLE_ROW_CALL(fnQuindle_AddCzechTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     CString(f.enChars), f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixCzech_Results, f.field, f.fieldName, f.text, f.glyphs, f.mask, f.count);
    return -1;
}

// Denmark and Norway: the letter fixer takes the field's origin in the document and the country index.
int norway(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddNorwayChars_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     CString(f.enChars), f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixNorway_Results, f.field, static_cast<int>(f.fieldRect.left),
                     static_cast<int>(f.fieldRect.top), f.text, f.glyphs, f.count, f.mask, f.scale, f.state);
    return -1;
}

int england(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixEngland_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.scale,
                     f.mask);
    return -1;
}

int estonia(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddEstoniaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    return -1;
}

// Finland and Sweden.
int sweden(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddSwidenTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixSweden_OcrResults, f.field, f.text, f.glyphs, f.count, f.mask);
    return -1;
}

int france(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddFranceTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixFrance_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.scale);
    return -1;
}

int germany(FieldUnderCorrection& f) {
    if (f.mask & kMaskLetterShapes)
        for (int i = 0; i < f.count; ++i)
            QUINDLE_ROW_CALL(Fix3_AsJor1, f.field, f.glyphs[i], f.mask);
    QUINDLE_ROW_CALL(fnQuindle_AddGETags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count, f.mask,
                     f.scale, f.enChars, f.fieldName);
    QUINDLE_ROW_CALL(fnQuindle_FixGermany_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.scale,
                     f.mask);
    return -1;
}

int holland(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddHollandTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale, f.enChars);
    QUINDLE_ROW_CALL(fnQuindle_FixHolland_OcrResults, f.area, f.field, f.fieldName, f.enChars, f.text,
                     f.glyphs, f.count, f.mask);
    return -1;
}

int hungary(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddHungaryTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale, f.enChars);
    QUINDLE_ROW_CALL(fnQuindle_FixHungary_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.scale);
    return -1;
}

int iceland(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddIslandTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale, f.enChars);
    QUINDLE_ROW_CALL(fnQuindle_FixIsland_OcrResults, f.area, f.field, f.fieldName, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int italy(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddItalyTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count, f.mask,
                     f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixItaly_OcrResults, f.area, f.field, f.fieldName, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int kosovo(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddKosovoTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixKosovo_OcrResults, f.area, f.field, f.fieldName, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

// Latvia: passports get the Latvian letter fixer, identity cards the Croatian field fixer.
int latvia(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddLatviaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    if (f.group == kGroupPassports)
        QUINDLE_ROW_CALL(fnQuindle_FixLatvia_Results, f.field, f.fieldName, f.text, f.glyphs, f.mask,
                         f.count);
    else
        QUINDLE_ROW_CALL(fnQuindle_FixCroatia_Results, f.field, f.fieldName, f.text, f.glyphs, f.count,
                         f.mask);
    return -1;
}

int lithuania(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddLithuaniaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixLithuania_OcrResults, f.area, f.field, f.fieldName, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

// Moldova and Romania.
int romania(FieldUnderCorrection& f) {
    if (f.mask & kMaskLetterShapes)
        for (int i = 0; i < f.count; ++i)
            QUINDLE_ROW_CALL(Fix3_Z_ByLowerHalf, f.field, f.glyphs[i], f.mask);
    QUINDLE_ROW_CALL(fnQuindle_AddRomaniaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.enChars, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixRomania_OcrResults, f.field, f.text, f.glyphs, f.count, f.mask, f.scale,
                     f.fieldName);
    return -1;
}

int poland(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddPolandTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.enChars, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixPoland_OcrResults, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

// Portugal and Angola.
int portugal(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddPortugalTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.enChars, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixPortugal_OcrResults, f.area, f.field, f.fieldName, f.enChars, f.text,
                     f.glyphs, f.count, f.mask);
    return -1;
}

int slovakia(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddSlovakiaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.enChars, f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixSlovakia_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.mask);
    return -1;
}

// Slovenia: the field fixer before the pass.
int slovenia(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixSlovenia_Results, f.area, f.field, f.fieldName, f.text, f.glyphs, f.mask,
                     f.count);
    QUINDLE_ROW_CALL(fnQuindle_AddSloveniaTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.enChars, f.scale);
    return -1;
}

int spain(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddSpainTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count, f.mask,
                     f.scale);
    QUINDLE_ROW_CALL(fnQuindle_FixSpain_OcrResults, f.area, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

int swiss(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddSwissTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count, f.mask,
                     f.scale, f.enChars, f.fieldName);
    QUINDLE_ROW_CALL(fnQuindle_FixSwiss_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.mask);
    return -1;
}

// State 54: a European document of no country of its own.
int generalEurope(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddGeneralTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    return -1;
}

// ---- Australia (group 4), Asia (group 5), Africa (group 6), general cards (group 7)

int australianCapital(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixCT_Results, f.field, f.fieldName, f.text, f.glyphs, f.count, f.mask);
    return -1;
}

int china(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixChina_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count);
    return -1;
}

int indonesia(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixIndonesia_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

int malaysia(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixMalaysia_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

// A Philippine driving licence: the last located template is one of the licence templates and the host
// said the location works in memory (the first device property).
bool philippineLicenceCase() {
    CString name;
    fnQuindle_GetLastTemplate(name);
    return bContainsWStr(name, L"_DL_") && g_bTemplateInMemory;
}

int philippines(FieldUnderCorrection& f) {
    const bool licenceNumber = philippineLicenceCase() && named(f, L"License");
    QUINDLE_ROW_CALL(fnQuindle_AddPhilippinesTags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    // The mask is read after the pass, which may have set bits of it.
    if (!licenceNumber && (f.mask & (kMaskLetterShapes | kMaskDigitShapes)))
        QUINDLE_ROW_CALL(fnQuindle_FixPhilippines_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                         f.count, f.mask);
    if (licenceNumber)
        QUINDLE_ROW_CALL(fnQuindle_Fix_DL_Philippines_Results, f.field, f.fieldName, f.enChars, f.text,
                         f.glyphs, f.count, f.mask);
    return -1;
}

bool qatarField(const FieldUnderCorrection& f) {
    return named(f, L"Expires") || named(f, L"Licence") || named(f, L"License") || named(f, L"ID_Number");
}

int qatar(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixQatar_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int singapore(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixSingapore_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

// Thailand: the fixer compares the grey field image with its colour image. The colour image is read
// only when the fixer is to run.
int thailand(FieldUnderCorrection& f) {
    if (!(f.mask & (kMaskLetterShapes | kMaskDigitShapes)))
        return -1;
    CImage colour;
    loadColourImage(f, colour);
    QUINDLE_ROW_CALL(fnQuindle_FixThailand_Results, f.field, colour, f.fieldName, f.enChars, f.text, f.glyphs,
                     f.count, f.mask);
    return -1;
}

// Maldives: the character set comes last in this fixer's parameter list.
int maldives(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixMaldives_Results, f.field, f.fieldName, f.text, f.glyphs, f.count,
                     f.enChars);
    return -1;
}

int morocco(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixMorocco_Results, f.field, f.fieldName, f.enChars, f.text, f.glyphs, f.count,
                     f.mask);
    return -1;
}

int operatorCard(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_AddT_Mobile_Tags_2_Results, f.area, f.fieldRect, f.text, f.glyphs, f.count,
                     f.mask, f.scale);
    return -1;
}

// ---- Machine-readable lines (group 11): the card kind guessed from the first line.

int mrzLine(FieldUnderCorrection& f) {
    QUINDLE_ROW_CALL(fnQuindle_FixMRZ_Results, f.fieldName, f.text, f.glyphs, f.count);
    return -1;
}

CountryDispatchRow tocr(std::vector<int> groups, std::vector<int> states, int (*run)(FieldUnderCorrection&),
                        bool (*condition)(const FieldUnderCorrection&) = nullptr) {
    return CountryDispatchRow{DispatchEngine::Tocr, std::move(groups), std::move(states), condition, run};
}

} // namespace

std::vector<CountryDispatchRow> BuildCountryDispatchRows() {
    const std::vector<int> europe{kGroupEurope, kGroupPassports};
    std::vector<CountryDispatchRow> rows;
    rows.reserve(64);

    // The Israeli fixer's result decides the dispatcher's second space adjustment.
    rows.push_back({DispatchEngine::AbbyyOrTesseract, {kGroupEurope}, {23}, nullptr, israel});
    rows.push_back({DispatchEngine::AbbyyOrTesseract,
                    {kGroupAsia},
                    {6, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25},
                    nullptr,
                    israel});

    rows.push_back(tocr({kGroupUsa}, {4}, california));
    rows.push_back(tocr({kGroupUsa}, {8}, florida));
    rows.push_back(tocr({kGroupUsa}, {13}, indiana));
    rows.push_back(tocr({kGroupUsa}, {26}, nebraska));
    rows.push_back(tocr({kGroupUsa}, {}, usGlyphShapes, letterShapes));

    rows.push_back(tocr({kGroupAmerica}, {1, 9, 18}, mexico));
    rows.push_back(tocr({kGroupAmerica}, {12}, dominican));
    rows.push_back(tocr({kGroupAmerica}, {22}, puertoRico));

    // Every European document and passport first answers whether it is a US passport.
    rows.push_back(tocr(europe, {}, usa, usaPassportName));
    rows.push_back(tocr(europe, {0}, albania));
    rows.push_back(tocr(europe, {2}, austria));
    rows.push_back(tocr(europe, {4}, belgium));
    rows.push_back(tocr(europe, {5}, bosnia));
    rows.push_back(tocr(europe, {7, 33, 39}, croatia));
    rows.push_back(tocr(europe, {8, 45}, turkey));
    rows.push_back(tocr(europe, {9}, czech));
    rows.push_back(tocr(europe, {10, 34}, norway));
    rows.push_back(tocr(europe, {11}, england));
    rows.push_back(tocr(europe, {12}, estonia));
    rows.push_back(tocr(europe, {13, 43}, sweden));
    rows.push_back(tocr(europe, {14}, france));
    rows.push_back(tocr(europe, {15}, germany));
    rows.push_back(tocr(europe, {18}, holland));
    rows.push_back(tocr(europe, {19}, hungary));
    rows.push_back(tocr(europe, {21}, iceland));
    rows.push_back(tocr(europe, {24}, italy));
    rows.push_back(tocr(europe, {25}, kosovo));
    rows.push_back(tocr(europe, {26}, latvia));
    rows.push_back(tocr(europe, {28}, lithuania));
    rows.push_back(tocr(europe, {32, 37}, romania));
    rows.push_back(tocr(europe, {35}, poland));
    rows.push_back(tocr(europe, {36}, portugal));
    rows.push_back(tocr(europe, {40}, slovakia));
    rows.push_back(tocr(europe, {41}, slovenia));
    rows.push_back(tocr(europe, {42}, spain));
    rows.push_back(tocr(europe, {44}, swiss));
    rows.push_back(tocr(europe, {54}, generalEurope));

    rows.push_back(tocr({kGroupAustralia}, {0}, australianCapital));

    rows.push_back(tocr({kGroupAsia}, {2}, china, letterShapes));
    rows.push_back(tocr({kGroupAsia}, {4}, indonesia));
    rows.push_back(tocr({kGroupAsia}, {27}, malaysia));
    rows.push_back(tocr({kGroupAsia}, {30}, philippines));
    rows.push_back(tocr({kGroupAsia}, {31}, qatar, qatarField));
    rows.push_back(tocr({kGroupAsia}, {33}, singapore));
    rows.push_back(tocr({kGroupAsia}, {34}, thailand));
    rows.push_back(tocr({kGroupAsia}, {48}, maldives));

    rows.push_back(tocr({kGroupAfrica}, {3}, morocco));
    rows.push_back(tocr({kGroupCards}, {19}, operatorCard));
    rows.push_back(tocr({kGroupMrzLines}, {}, mrzLine));
    return rows;
}
