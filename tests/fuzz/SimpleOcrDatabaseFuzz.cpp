// Fuzz target of the simple font reader's database loader, through a file as the reader's database path
// names it. Whatever the bytes: the loader answers 0, -2 or -3; what it accepted holds only counts the
// format allows, and written back it is a file of at most the bytes read that loads to the same glyphs;
// a refused file leaves the glyphs held before.
//
// Seeds (seeds/SimpleOcrDatabase/, written by quindle_fuzz_seeds with the database builder from a drawn
// font sheet): the built file and hostile ones (cut by one byte, 101 glyphs, 7 fonts, 11 segments, 100
// samples, 17 features).
#include "ocr/CSimpleOCR.h"

#include "CContours.h"

#include "Trace.h"

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void discardTrace(const char* text, void* /*context*/) {
    FUZZ_CHECK(text != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024)
        return -1;
    static const fuzz::ScratchFile file("simple_ocr_db_fuzz", "EngOcrDB.bin");
    static const auto reader = std::make_unique<CSimpleOCR>(&mainContours);
    const wchar_t* path = file.write(data, size);
    reader->FreeFontsData();
    reader->m_glyphCounts[9] = 1;
    reader->Glyph(9, 4, 0).code = 'H'; // what the reader holds before each load
    reader->m_loadedId = -1;

    SetTraceSink(discardTrace, nullptr);
    const int result = reader->LoadDataBase(path, CSimpleOCR::kRunId);
    SetTraceSink(nullptr, nullptr);

    FUZZ_CHECK(result == 0 || result == -2 || result == -3);
    if (result == 0) {
        const std::vector<uint8_t> written = reader->SerializeDataBase();
        FUZZ_CHECK(written.size() <= size);
        std::vector<OCR_GLYPH> again;
        int counts[CSimpleOCR::kFontSlots] = {};
        FUZZ_CHECK(CSimpleOCR::ParseDataBase(written.data(), written.size(), again, counts) == 0);
        for (int f = 0; f < CSimpleOCR::kFontSlots; ++f)
            FUZZ_CHECK(counts[f] == reader->m_glyphCounts[f]);
        FUZZ_CHECK(reader->m_glyphCounts[9] == 0);
        for (int f = 0; f < CSimpleOCR::kFonts; ++f)
            for (int s = 0; s < CSimpleOCR::kSizeClasses; ++s)
                for (int g = 0; g < reader->m_glyphCounts[f]; ++g) {
                    const OCR_GLYPH& glyph = reader->Glyph(f, s, g);
                    FUZZ_CHECK(glyph.segments.size() == glyph.nSegments);
                    for (const OCR_SEGMENT& seg : glyph.segments) {
                        FUZZ_CHECK(seg.nFeatures <= CSimpleOCR::kMaxFeatures);
                        FUZZ_CHECK(seg.samples.size() == size_t(seg.nSamples));
                    }
                }
    } else {
        FUZZ_CHECK(reader->m_glyphCounts[9] == 1 && reader->Glyph(9, 4, 0).code == 'H');
        FUZZ_CHECK(reader->m_loadedId == -1);
    }
    return 0;
}
