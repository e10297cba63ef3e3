// The checks database of the magnetic-ink reader: its global reader, the loader, the writer, the
// builder from the glyph sheet and the version reader.
#include "ocr/CChecksOCR.h"

#include "QuindleOcrReaders.h"
#include "identify/DbVersion.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDbFile.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "InitOrder.h"
#include "MessageBox.h"
#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace quindle::ocrdb;

// The size is 1,008 template bytes plus 4 * 28 and 4 * 36 bytes of counts, 1,264 with no padding.
// A change to the template's width or height alters it and stops the build here, before kFileBytes
// and existing files fall out of step.
static_assert(sizeof(CChecksOCR::ClassRecord) == CChecksOCR::kRecordBytes, "a class record is 1,264 bytes");

// Second of the built-in readers, after the OCR-server client.
CChecksOCR g_checksOCR QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 2);

namespace {

// A character's position is its class number, so the order must match both the glyphs on the sheet
// and the records in the file.
constexpr wchar_t kClassCodes[] = L"0123456789:;<=";
constexpr const wchar_t* kSheetPath = L"\\fonts\\E13B_FullSet_Smooth.bmp";
constexpr const wchar_t* kCaption = L"MicR Creation";

void storeU32(const uint8_t* p, uint32_t* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = ReadU32(p + 4 * i);
}

} // namespace

CChecksOCR::CChecksOCR() : m_magic(kMagic) {
    // Copies the 14 codes without the literal's terminator: m_codes is a counted array, not a
    // string, and needs kClasses as its bound.
    std::memcpy(m_codes, kClassCodes, sizeof(m_codes));
    std::memset(m_records, 0, sizeof(m_records));
    std::memset(m_version, 0, sizeof(m_version));
    std::fill(std::begin(m_cells), std::end(m_cells), Cell{});
}

CChecksOCR::~CChecksOCR() = default;

int CChecksOCR::ParseDataBase(const uint8_t* data, size_t size, ClassRecord* records, uint32_t& magic,
                              UINT16 version[4]) {
    const uint8_t* p = nullptr;
    const int result = ParseOneFontDb(data, size, kClasses, kClasses * kRecordBytes, magic, version, p);
    if (result != kDbOk)
        return result;
    // p stands at the first record after the header. Within a record the column counts start at
    // byte 1,008 and the row counts at 1,120; class 13 starts 16,432 bytes after class 0.
    for (int k = 0; k < kClasses; ++k, p += kRecordBytes) {
        ClassRecord& r = records[k];
        std::memcpy(r.pixels, p, kTemplateBytes);
        storeU32(p + kTemplateBytes, r.columnDark, kTemplateWidth);
        storeU32(p + kTemplateBytes + 4 * kTemplateWidth, r.rowDark, kTemplateHeight);
    }
    return kDbOk;
}

int CChecksOCR::LoadDataBase(const wchar_t* path) {
    static constexpr DbLoadTraces kTraces = {
        L"Can not load ChecksOcrDB file: %s\n", L"Loading ChecksOcrDB file: %s\n",
        L"The requested file:%s is not an ChecksDatabase file\n", L"Wrong ChecksDatabase file Version\n"};
    return LoadDbFile(path, kFileBytes, kTraces, [&](const std::vector<uint8_t>& bytes) {
        // Read into a new set, so that a refused file leaves the templates held before.
        std::vector<ClassRecord> records(kClasses);
        uint32_t magic = 0;
        UINT16 version[4] = {};
        const int result = ParseDataBase(bytes.data(), bytes.size(), records.data(), magic, version);
        // Templates, magic and version change together, so m_version always belongs to the
        // templates held.
        if (result == kDbOk) {
            std::memcpy(m_records, records.data(), sizeof(m_records));
            m_magic = magic;
            std::memcpy(m_version, version, sizeof(m_version));
        }
        return result;
    });
}

// Writes the fields in the order ParseDataBase reads them; the two must change together. m_magic
// is not passed to the header, so the magic of a loaded file has no influence on the one written.
std::vector<uint8_t> CChecksOCR::SerializeDataBase() const {
    std::vector<uint8_t> out;
    out.reserve(kFileBytes);
    AppendDbHeader(out, m_version, kClasses);
    for (const ClassRecord& r : m_records) {
        out.insert(out.end(), r.pixels, r.pixels + kTemplateBytes);
        for (uint32_t v : r.columnDark)
            AppendU32(out, v);
        for (uint32_t v : r.rowDark)
            AppendU32(out, v);
    }
    return out;
}

bool CChecksOCR::SaveDataBase(const wchar_t* path) const {
    return WriteWholeFile(path, SerializeDataBase());
}

bool CChecksOCR::BuildFromSheet(const CImage& sheet) {
    // Every check comes before the first write to m_records, which is what keeps the old templates
    // when a sheet is refused.
    if (!quindle::imaging::hasPixels(sheet, 8) || sheet.GetWidth() < kSheetMinWidth ||
        sheet.GetHeight() < kSheetMinHeight)
        return false;
    const quindle::imaging::RowTable<const BYTE> rows(sheet);
    for (int k = 0; k < kClasses; ++k) {
        ClassRecord& r = m_records[k];
        // The counts are built up by increments and must start at zero on a rebuild; the pixels
        // are simply overwritten.
        std::memset(r.columnDark, 0, sizeof(r.columnDark));
        std::memset(r.rowDark, 0, sizeof(r.rowDark));
        // Glyph 13 starts at 8 + 36 * 13 = 476 and ends at column 503, hence the minimum width of
        // 504. Neighbouring glyphs are 8 columns apart.
        const int x0 = kSheetLeft + kSheetStep * k;
        for (int y = 0; y < kTemplateHeight; ++y) {
            const BYTE* src = rows[kSheetTop + y] + x0;
            BYTE* dst = r.pixels + y * kTemplateWidth;
            for (int x = 0; x < kTemplateWidth; ++x) {
                dst[x] = src[x];
                // A grey of 127 counts as dark and 128 does not. Each dark pixel goes into one
                // column and one row count, so both sets add up to the same total.
                if (src[x] < 128) {
                    ++r.columnDark[x];
                    ++r.rowDark[y];
                }
            }
        }
    }
    // m_version is left as it was; the caller sets it.
    m_magic = kMagic;
    return true;
}

void fnOCR_Load_MicrOcr_DataBase() {
    QUINDLE_GUARDED_ENTRY_VOID("Load_MicrOcr_DataBase", [&] { g_checksOCR.LoadDataBase(g_checksDbPath); });
}

// The version is parsed first, so a malformed one leaves g_checksOCR untouched. Once the sheet is
// built, the new templates are in use for reading even if the save then fails.
void fnOCR_Create_MicrOcr_DataBase(CString outPath, CString& version) {
    QUINDLE_GUARDED_ENTRY_VOID("Create_MicrOcr_DataBase", [&] {
        CStopWatch watch;
        Trace(L"Create MicR recognition Bank ...\n");
        UINT16 numbers[4];
        if (!ParseDbVersion(version, kVersionCommas, numbers)) {
            MessageBoxW(nullptr, L"File version error", kCaption, MB_ICONERROR);
            return;
        }
        CImage sheet;
        if (!sheet.ImportFile(kSheetPath) || !g_checksOCR.BuildFromSheet(sheet)) {
            CString text;
            text.Format(L"Failed to read image file %s", kSheetPath);
            MessageBoxW(nullptr, text, kCaption, MB_ICONERROR);
            return;
        }
        // This has to come before the save, because SerializeDataBase takes the version from
        // m_version.
        std::memcpy(g_checksOCR.m_version, numbers, sizeof(numbers));
        if (!g_checksOCR.SaveDataBase(outPath)) {
            CString text;
            text.Format(L"Failed to open data file %s", outPath.GetString());
            MessageBoxW(nullptr, text, kCaption, MB_ICONERROR);
            return;
        }
        Trace(L"MicR Creation Succeded\n");
        Trace(L"Total Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    });
}

// Asks the file on disk, not g_checksOCR.m_version, so the answer can differ from the templates in
// memory if the file has changed since the load.
int ReadChecksFileVersion(CString& version) {
    return QUINDLE_GUARDED_ENTRY("ReadChecksFileVersion", 0,
                                 [&] { return ReadDbFileVersion(g_checksDbPath, version); });
}
