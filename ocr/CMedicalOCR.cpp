// The medical database of the medical-card reader: its global reader, the scaled geometry, the loader,
// the writer, the builder from the two glyph sheets and the version reader.
#include "ocr/CMedicalOCR.h"

#include "QuindleOcrReaders.h"
#include "identify/DbVersion.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDbFile.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "GvkMisc.h"
#include "ImageAccess.h"
#include "InitOrder.h"
#include "MessageBox.h"
#include "Trace.h"

#include <cstring>

using namespace quindle::ocrdb;

// Fourth of the built-in readers, after the simple-font reader's place.
CMedicalOCR g_medicalOCR QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 4);

namespace {

// The order is a contract: class i has code i, digits first, then the letters in the order of
// their glyphs on the letters sheet. There are 32 codes because F, M, P and Q have no class, so a
// change here means a change of kLetters, of the sheet and of the file size.
constexpr wchar_t kClassCodes[] = L"0123456789ABCDEGHIJKLNORSTUVWXYZ";
constexpr const wchar_t* kNumbersSheet = L"\\fonts\\numbers_smooth.bmp";
constexpr const wchar_t* kLettersSheet = L"\\fonts\\letters_smooth.bmp";

void showBox(const wchar_t* format, const wchar_t* value, const wchar_t* caption) {
    CString text;
    text.Format(format, value);
    MessageBoxW(nullptr, text, caption, MB_ICONERROR);
}

// Packs the cells one after another, top row first and without row padding, which is the layout of
// m_digits, m_letters and the database file. Nothing is bounds-checked here, so SheetFits must
// have accepted the sheet. For letters, cell 2 is read from column 8 + 2 * 56 = 120 and written
// from byte 2 * 62 * 36 = 4,464.
void cutCells(const CImage& sheet, int step, int width, int height, int count, BYTE* out) {
    const quindle::imaging::RowTable<const BYTE> rows(sheet);
    for (int k = 0; k < count; ++k)
        for (int y = 0; y < height; ++y)
            std::memcpy(out + (size_t(k) * size_t(height) + size_t(y)) * size_t(width),
                        rows[CMedicalOCR::kSheetTop + y] + CMedicalOCR::kSheetLeft + step * k, size_t(width));
}

} // namespace

CMedicalOCR::Geometry CMedicalOCR::ScaledGeometry(int dpiX, int dpiY) {
    Geometry g;
    // The horizontal resolution alone selects full size: at 565 DPI or more the defaults stay,
    // with both factors 1, whatever dpiY is. A zero or negative resolution gives the same defaults
    // and so never reaches the divisions.
    if (dpiX >= kDpiX || dpiX <= 0 || dpiY <= 0)
        return g;
    // The factors are base over actual, so sizes are divided by them. At 300 DPI across, sx = 565
    // / 300 = 1.883, and a digit is 61 / 1.883 = 32.4 columns wide before rounding.
    g.sx = float(kDpiX) / float(dpiX);
    g.sy = float(kDpiY) / float(dpiY);
    auto across = [&](int v) { return gvkmisc::round(float(v) / g.sx); };
    auto down = [&](int v) { return gvkmisc::round(float(v) / g.sy); };
    g.digitWidth = across(kDigitWidth);
    g.digitHeight = down(kDigitHeight);
    g.letterWidth = across(kLetterWidth);
    g.letterHeight = down(kLetterHeight);
    g.gap = across(20);
    g.digitMargin = across(50);
    g.verticalMargin = down(10);
    // Pitches are summed from the rounded parts instead of being scaled themselves, so a gap and a
    // glyph fill a comb slot exactly, with no column over.
    g.digitPitch = g.digitWidth + g.gap;
    g.letterPitch = g.letterWidth + g.gap;
    return g;
}

CMedicalOCR::CMedicalOCR() : m_magic(kMagic) {
    // Copies the 32 codes without the literal's terminator, so m_codes is an array to index and
    // not a string.
    std::memcpy(m_codes, kClassCodes, sizeof(m_codes));
    // All bytes 0 (solid ink) until a database is loaded or built.
    std::memset(m_digits, 0, sizeof(m_digits));
    std::memset(m_letters, 0, sizeof(m_letters));
    std::memset(m_version, 0, sizeof(m_version));
    std::memset(m_cells, 0, sizeof(m_cells));
}

CMedicalOCR::~CMedicalOCR() = default;

// Leaves digits and letters untouched unless the result is kDbOk. The caller provides 61,610 bytes
// for digits and 49,104 for letters; together with the 20 bytes before them these make up
// kFileBytes.
int CMedicalOCR::ParseDataBase(const uint8_t* data, size_t size, BYTE* digits, BYTE* letters, uint32_t& magic,
                               UINT16 version[4]) {
    const size_t digitBytes = size_t(kDigits) * kDigitBytes, letterBytes = size_t(kLetters) * kLetterBytes;
    const uint8_t* body = nullptr;
    const int result = ParseOneFontDb(data, size, kDigits, digitBytes + letterBytes, magic, version, body);
    if (result != kDbOk)
        return result;
    // The body holds all digits and then all letters, the order in which SerializeDataBase writes
    // them.
    std::memcpy(digits, body, digitBytes);
    std::memcpy(letters, body + digitBytes, letterBytes);
    return kDbOk;
}

int CMedicalOCR::LoadDataBase(const wchar_t* path) {
    static constexpr DbLoadTraces kTraces = {
        L"Can not load MedOcrDB file: %s\n", L"Loading MedOcrDB file: %s\n",
        L"The requested file:%s is not an MedDatabase file\n", L"Wrong MedDatabase file Version\n"};
    return LoadDbFile(path, kFileBytes, kTraces, [&](const std::vector<uint8_t>& bytes) {
        // Read into a new set, so that a refused file leaves the templates held before.
        std::vector<BYTE> digits(sizeof(m_digits)), letters(sizeof(m_letters));
        uint32_t magic = 0;
        UINT16 version[4] = {};
        const int result =
            ParseDataBase(bytes.data(), bytes.size(), digits.data(), letters.data(), magic, version);
        if (result == kDbOk) {
            // Templates, magic and version are replaced together, and only once the whole file has
            // parsed, so they always belong to the same database.
            std::memcpy(m_digits, digits.data(), digits.size());
            std::memcpy(m_letters, letters.data(), letters.size());
            m_magic = magic;
            std::memcpy(m_version, version, sizeof(m_version));
            m_loaded = true;
        }
        return result;
    });
}

std::vector<uint8_t> CMedicalOCR::SerializeDataBase() const {
    std::vector<uint8_t> out;
    out.reserve(kFileBytes);
    AppendDbHeader(out, m_version, kDigits);
    // The two-dimensional arrays are contiguous, so one pointer to the first byte and the size of
    // the whole array cover every template.
    const BYTE* d = &m_digits[0][0];
    const BYTE* l = &m_letters[0][0];
    out.insert(out.end(), d, d + sizeof(m_digits));
    out.insert(out.end(), l, l + sizeof(m_letters));
    return out;
}

bool CMedicalOCR::SaveDataBase(const wchar_t* path) const {
    return WriteWholeFile(path, SerializeDataBase());
}

bool CMedicalOCR::SheetFits(const CImage& sheet, int minWidth, int minHeight) {
    return quindle::imaging::hasPixels(sheet, 8) && sheet.GetWidth() >= minWidth &&
           sheet.GetHeight() >= minHeight;
}

int CMedicalOCR::BuildFromSheets(const CImage& numbers, const CImage& letters) {
    // Both sheets are checked before the first cell is cut, so a bad letters sheet cannot leave
    // new digits beside old letters. m_version is not set here; a caller that saves the result
    // sets it afterwards.
    if (!SheetFits(numbers, kNumbersMinWidth, kNumbersMinHeight))
        return 1;
    if (!SheetFits(letters, kLettersMinWidth, kLettersMinHeight))
        return 2;
    cutCells(numbers, kDigitStep, kDigitWidth, kDigitHeight, kDigits, &m_digits[0][0]);
    cutCells(letters, kLetterStep, kLetterWidth, kLetterHeight, kLetters, &m_letters[0][0]);
    m_magic = kMagic;
    return 0;
}

// Works on the global reader itself: its templates and version are replaced before the file is
// written, and they stay replaced when the write fails. The version is parsed first, so a
// malformed one stops the work before any sheet is read.
void fnOCR_Create_MedOcr_DataBase(CString outPath, CString& version) {
    QUINDLE_GUARDED_ENTRY_VOID("Create_MedOcr_DataBase", [&] {
        CStopWatch watch;
        Trace(L"Create Med recognition Bank ...\n");
        UINT16 numbers[4];
        if (!ParseDbVersion(version, kVersionCommas, numbers)) {
            MessageBoxW(nullptr, L"File version error", L"MicR Creation", MB_ICONERROR);
            return;
        }
        CImage digitSheet, letterSheet;
        // The size test runs only after a successful import. A sheet that is too small or not
        // 8-bit gets the same message as one that cannot be read.
        if (!digitSheet.ImportFile(kNumbersSheet) ||
            !CMedicalOCR::SheetFits(digitSheet, CMedicalOCR::kNumbersMinWidth,
                                    CMedicalOCR::kNumbersMinHeight)) {
            showBox(L"Failed to read image file %s", kNumbersSheet, L"MicR Creation");
            return;
        }
        if (!letterSheet.ImportFile(kLettersSheet) ||
            !CMedicalOCR::SheetFits(letterSheet, CMedicalOCR::kLettersMinWidth,
                                    CMedicalOCR::kLettersMinHeight)) {
            showBox(L"Failed to read image file %s", kLettersSheet, L"Medical Creation");
            return;
        }
        // The result can be ignored because both sheets have just passed the same SheetFits tests.
        g_medicalOCR.BuildFromSheets(digitSheet, letterSheet);
        std::memcpy(g_medicalOCR.m_version, numbers, sizeof(numbers));
        if (!g_medicalOCR.SaveDataBase(outPath)) {
            showBox(L"Failed to open data file %s", outPath.GetString(), L"Med Creation");
            return;
        }
        Trace(L"MedOCR Creation Succeded\n");
        Trace(L"Total Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    });
}

// Asks the file at g_medicalDbPath and not m_version of the global reader, so the answer does not
// depend on a database having been loaded.
int ReadMedFileVersion(CString& version) {
    return QUINDLE_GUARDED_ENTRY("ReadMedFileVersion", 0,
                                 [&] { return ReadDbFileVersion(g_medicalDbPath, version); });
}
