// The simple font reader's database: its global reader, the glyph records of eight fonts at five size
// classes, and the file's writer and loader.
#include "ocr/CSimpleOCR.h"

#include "CContours.h"
#include "ocr/LeBytes.h"
#include "ocr/OcrDbFile.h"

#include "InitOrder.h"
#include "Trace.h"

#include <algorithm>

using namespace quindle::ocrdb;

// After the other built-in readers; it holds the address of the contour store, built before it.
CSimpleOCR g_simpleOCR QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 30)(&mainContours);

// The position in this list is the font's index, both in the saved file and in the candFonts that
// ClassifyGlyph fills. Changing the order changes the meaning of databases already saved.
const wchar_t* const CSimpleOCR::kFontSheets[kFonts] = {
    L"\\fonts\\BasicEng_Aharoni.bmp",       L"\\fonts\\BasicEng_Ariel.bmp",
    L"\\fonts\\BasicEng_BookAntiqua_B.bmp", L"\\fonts\\BasicEng_CenturyGothic.bmp",
    L"\\fonts\\BasicEng_CurierNew.bmp",     L"\\fonts\\BasicEng_David.bmp",
    L"\\fonts\\BasicEng_Ravvi.bmp",         L"\\fonts\\BasicEng_Tahoma.bmp"};

namespace {

// The largest file the loader reads: every glyph of every font with ten segments of 256 samples.
constexpr size_t kMaxFileBytes =
    6 + CSimpleOCR::kFonts * (4 + CSimpleOCR::kSizeClasses * CSimpleOCR::kMaxGlyphs *
                                      (CSimpleOCR::kGlyphRecordBytes +
                                       CSimpleOCR::kMaxSegments *
                                           (CSimpleOCR::kSegmentRecordBytes + 2 * CSimpleOCR::kMaxSamples)));

// A segment's sample count: its size class's for the main segment, half of it for the others, as the
// builder writes them.
bool samplesFit(int n, int sizeClass) {
    // Class 3 accepts 96 or 48. Zero and negative counts fail for every class the loader passes,
    // which lets readGlyph convert nSamples to an unsigned size afterwards.
    const int t = CSimpleOCR::SamplesOfClass(sizeClass);
    return n == t || n == t / 2;
}

// Mirrors writeGlyph field by field, each skip standing where the writer puts zeros, so the two
// must be changed together. A false result makes ParseDataBase reject the whole file.
bool readGlyph(ByteCursor& in, int sizeClass, OCR_GLYPH& g) {
    g.number = in.u16();
    g.code = in.u16();
    g.code2 = in.u16();
    g.left = in.u16(), g.right = in.u16(), g.top = in.u16(), g.bottom = in.u16();
    in.skip(2);
    g.relTop = in.f32(), g.relBottom = in.f32(), g.relHeight = in.f32(), g.relWidth = in.f32();
    g.nAbove = in.u16(), g.nBelow = in.u16();
    g.nSegments = in.u16();
    for (uint16_t& c : g.candCodes)
        c = in.u16();
    for (uint16_t& f : g.candFonts)
        f = in.u16();
    in.skip(2);
    for (float& s : g.candScores)
        s = in.f32();
    in.skip(8);
    // The segment count is checked before it sizes an allocation, so a damaged file cannot ask for
    // more than kMaxSegments records.
    if (!in.ok() || g.nSegments > CSimpleOCR::kMaxSegments)
        return false;
    g.segments.assign(g.nSegments, OCR_SEGMENT{});
    for (OCR_SEGMENT& s : g.segments) {
        s.left = in.u16(), s.right = in.u16(), s.top = in.u16(), s.bottom = in.u16();
        s.cx = in.u16(), s.cy = in.u16();
        in.skip(4);
        s.nPoints = in.u16();
        in.skip(2);
        s.area = in.u32();
        s.nSamples = in.i16();
        s.sizeClass = in.u16();
        s.nFeatures = in.u16();
        s.level = in.u16();
        for (OCR_FEATURE& f : s.features) {
            f.pos = in.f32(), f.step = in.f32(), f.dir = in.f32();
            f.type = in.i32();
        }
        in.skip(8);
        // Checked per segment, before any of its numbers is used: later code indexes features by
        // nFeatures and samples by nSamples.
        if (!in.ok() || s.nFeatures > CSimpleOCR::kMaxFeatures || !samplesFit(s.nSamples, sizeClass))
            return false;
    }
    for (OCR_SEGMENT& s : g.segments) {
        // Samples take two bytes each, so 256 of them need 512. Asking first avoids allocating for
        // data that is not there.
        if (!in.need(2 * static_cast<size_t>(s.nSamples)))
            return false;
        s.samples.resize(static_cast<size_t>(s.nSamples));
        for (int16_t& v : s.samples)
            v = in.i16();
    }
    return in.ok();
}

// Writes the headers of all segments first and then all their samples, the order in which
// readGlyph consumes them. Every feature slot is written, used or not, so a segment header has the
// same length whatever nFeatures is.
void writeGlyph(std::vector<uint8_t>& out, const OCR_GLYPH& g) {
    // The smaller of the two counts goes into the header and bounds both loops, so the stored
    // number agrees with the segments that follow even if the record's fields disagree.
    const size_t nSeg = std::min<size_t>(g.nSegments, g.segments.size());
    PutU16(out, g.number);
    PutU16(out, g.code);
    PutU16(out, g.code2);
    for (uint16_t v : {g.left, g.right, g.top, g.bottom})
        PutU16(out, v);
    PutZeros(out, 2);
    for (float v : {g.relTop, g.relBottom, g.relHeight, g.relWidth})
        PutF32(out, v);
    PutU16(out, g.nAbove);
    PutU16(out, g.nBelow);
    PutU16(out, static_cast<uint16_t>(nSeg));
    for (uint16_t c : g.candCodes)
        PutU16(out, c);
    for (uint16_t f : g.candFonts)
        PutU16(out, f);
    PutZeros(out, 2);
    for (float s : g.candScores)
        PutF32(out, s);
    PutZeros(out, 8);
    for (size_t k = 0; k < nSeg; ++k) {
        const OCR_SEGMENT& s = g.segments[k];
        for (uint16_t v : {s.left, s.right, s.top, s.bottom, s.cx, s.cy})
            PutU16(out, v);
        PutZeros(out, 4);
        PutU16(out, s.nPoints);
        PutZeros(out, 2);
        PutU32(out, s.area);
        // The vector's own size is stored, not nSamples, so that the count matches the samples
        // written at the end.
        PutU16(out, static_cast<uint16_t>(s.samples.size()));
        PutU16(out, s.sizeClass);
        PutU16(out, s.nFeatures);
        PutU16(out, s.level);
        for (const OCR_FEATURE& f : s.features) {
            PutF32(out, f.pos);
            PutF32(out, f.step);
            PutF32(out, f.dir);
            PutU32(out, static_cast<uint32_t>(f.type));
        }
        PutZeros(out, 8);
    }
    for (size_t k = 0; k < nSeg; ++k)
        for (int16_t v : g.segments[k].samples)
            PutU16(out, static_cast<uint16_t>(v));
}

} // namespace

// The record table gets its full size here, so any index of font slot, size class and glyph has a
// place before a database is loaded. ParseDataBase builds a table of the same size before it is
// swapped in.
CSimpleOCR::CSimpleOCR(CContours* contours)
    : m_pContours(contours), m_glyphs(static_cast<size_t>(kFontSlots) * kSizeClasses * kMaxGlyphs),
      m_dbPath(L"\\MyBin\\EngOcrDB.bin") {}

CSimpleOCR::~CSimpleOCR() = default;

// Empties the records but keeps the table's size, so Glyph can still be used to fill them. It does
// not touch m_loadedId, which CreateDataBase resets itself.
void CSimpleOCR::FreeFontsData() {
    for (OCR_GLYPH& g : m_glyphs)
        g = OCR_GLYPH{};
    std::fill(std::begin(m_glyphCounts), std::end(m_glyphCounts), 0);
}

// Expects the magic number, the font count and then, for each font, its glyph count and its glyphs
// size class by size class. Everything goes into local tables that are handed over at the end, so
// glyphs and counts keep their old content on any failure.
int CSimpleOCR::ParseDataBase(const uint8_t* data, size_t size, std::vector<OCR_GLYPH>& glyphs,
                              int counts[kFontSlots]) {
    ByteCursor in(data, size);
    const uint16_t magic = in.u16();
    if (!in.ok() || magic != kMagic)
        return kDbBadMagic;
    const uint32_t fonts = in.u32();
    if (!in.ok() || fonts != kFonts)
        return kDbWrongLayout;
    std::vector<OCR_GLYPH> read(static_cast<size_t>(kFontSlots) * kSizeClasses * kMaxGlyphs);
    int readCounts[kFontSlots] = {};
    for (int f = 0; f < kFonts; ++f) {
        const uint32_t count = in.u32();
        // Each glyph needs at least its record at every size.
        if (!in.ok() || count > kMaxGlyphs || !in.need(size_t(count) * kSizeClasses * kGlyphRecordBytes))
            return kDbWrongLayout;
        readCounts[f] = static_cast<int>(count);
        for (int s = 0; s < kSizeClasses; ++s)
            for (uint32_t g = 0; g < count; ++g)
                if (!readGlyph(in, s, read[index(f, s, static_cast<int>(g))]))
                    return kDbWrongLayout;
    }
    glyphs.swap(read);
    std::copy(readCounts, readCounts + kFontSlots, counts);
    return kDbOk;
}

// The id, not the path, decides whether anything is read: asking again for the loaded id returns 0
// at once, even with another path. A file that does not parse leaves the current glyphs and id in
// place, so the reader goes on with the database it had.
int CSimpleOCR::LoadDataBase(const wchar_t* path, int id) {
    if (id == m_loadedId)
        return 0;
    static constexpr DbLoadTraces kTraces = {L"Can not load EngOcrDB file: %s\n",
                                             L"Loading EngOcrDB file: %s\n",
                                             L"The requested file:%s is not an OcrDatabase file\n",
                                             L"Bad OcrDataBaseVersion: OcrDBase is not loaded !!\n"};
    const int result = LoadDbFile(path, kMaxFileBytes, kTraces, [&](const std::vector<uint8_t>& bytes) {
        std::vector<OCR_GLYPH> glyphs;
        int counts[kFontSlots] = {};
        const int parsed = ParseDataBase(bytes.data(), bytes.size(), glyphs, counts);
        // The members change only here, after the whole file has parsed, so glyphs and counts
        // always belong to the same database.
        if (parsed == kDbOk) {
            m_glyphs.swap(glyphs);
            std::copy(counts, counts + kFontSlots, m_glyphCounts);
            m_magic = kMagic;
        }
        return parsed;
    });
    if (result == 0)
        m_loadedId = id;
    return result;
}

// Must produce exactly the order ParseDataBase reads: a header of 6 bytes, then per font a count
// of 4 bytes and the glyphs with the size class as the outer loop.
std::vector<uint8_t> CSimpleOCR::SerializeDataBase() const {
    std::vector<uint8_t> out;
    PutU16(out, kMagic);
    PutU32(out, kFonts);
    for (int f = 0; f < kFonts; ++f) {
        // The count is bounded because the loader refuses a font with more than kMaxGlyphs, and
        // because Glyph is indexed with it below.
        const int count = std::clamp(m_glyphCounts[f], 0, kMaxGlyphs);
        PutU32(out, static_cast<uint32_t>(count));
        for (int s = 0; s < kSizeClasses; ++s)
            for (int g = 0; g < count; ++g)
                writeGlyph(out, Glyph(f, s, g));
    }
    return out;
}

bool CSimpleOCR::SaveDataBase(const wchar_t* path) const {
    if (WriteWholeFile(path, SerializeDataBase()))
        return true;
    // The substitute text keeps a null path from reaching the %s of the trace.
    Trace(L"Failed to Create SimpleOCR Data base file: %s\n", path ? path : L"");
    return false;
}
