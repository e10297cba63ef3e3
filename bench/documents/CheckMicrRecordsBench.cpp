// The bank-check pipeline's line variant on real E-13B lines: each line of ../shared/data/micr/real whose
// first and last characters are digits or the transit and on-us symbols (which stand as tall as the
// digits) is printed low on a drawn, tinted check, the check is analysed, and the line records on the
// line's ink are counted per colour band. A host wants the line as one record; "in_pieces" is the share of
// lines that come out in two records or more in some band, "lines" their number. Arg 0 reads the measuring
// part of the lines (tools/sheets/RealLineSets.h), Arg 1 the tuning part; the time is per check.
#include "QuindleDocuments.h"

#include "support/DrawnCheck.h"
#include "tools/sheets/RealLineSets.h"

#include "CImage.h"
#include "QuindleOcr.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool tallGlyph(char c) {
    return (c >= '0' && c <= '9') || c == 'A' || c == 'C';
}

void BM_CheckMicrLineRecords(benchmark::State& state) {
    const real_lines::Part part =
        state.range(0) == 0 ? real_lines::Part::Measuring : real_lines::Part::Tuning;
    std::vector<CImage> lines;
    for (const real_lines::Line& l :
         real_lines::ListLines(std::string(QUINDLE_SHARED_DATA_DIR) + "/micr/real", part, false)) {
        CImage line;
        if (!l.text.empty() && tallGlyph(l.text.front()) && tallGlyph(l.text.back()) &&
            line.ImportFile(Utf8ToWide(l.imagePath).c_str()) && line.ColorToGray())
            lines.push_back(std::move(line));
    }
    drawn_card::Card check;
    if (lines.empty() || !drawn_check::drawCheck(check)) {
        state.SkipWithError("no shared E-13B lines, or DejaVu Sans is missing");
        return;
    }
    drawn_check::tintCheck(check.img);
    ANALYSE_PARAMS o;
    std::memset(o.flags, 0, sizeof(o.flags));
    o.flags[4] = true; // no band images
    o.value1 = 0;
    o.factor1 = o.factor2 = 1.5f;
    o.value2 = 0;
    o.value3 = 0.0f;
    int inPieces = 0, checks = 0;
    for (auto _ : state) {
        inPieces = 0;
        for (const CImage& line : lines) {
            CImage img(check.img), full;
            drawn_card::Box ink{};
            drawn_check::printMicrLine(img, line, 200, 560, ink);
            ANALYSE_PARAMS params = o;
            if (fnQuindle_ChecksAnalyse(img, full, &params) != 0) {
                state.SkipWithError("the check pipeline refused a check");
                return;
            }
            size_t most = 0;
            for (int b = 0; b < 3; ++b)
                most = std::max(most, drawn_check::recordsOnInk(ink, b).size());
            inPieces += most > 1;
            ++checks;
        }
    }
    state.SetItemsProcessed(checks);
    state.counters["in_pieces"] = double(inPieces) / double(lines.size());
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_CheckMicrLineRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
