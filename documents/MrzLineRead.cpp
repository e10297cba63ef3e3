// Cutting, cleaning and reading of the machine-readable-zone lines, and the clean-up of one field's
// glyph image shared by the passport locators.
#include "documents/MrzLines.h"

#include "documents/MrzGlyphMatch.h"
#include "documents/MrzTextFixes.h"
#include "identify/DocumentTemplates.h"

#include "CContours.h"
#include "CStatesId.h"
#include "identify/IdentifySettings.h"
#include "imaging/binarise/OtsuThreshold.h"
#include "imaging/edges/Canny.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "QuindleBinarise.h"
#include "QuindleDocuments.h"
#include "QuindleFilters.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

OCR_RES g_MRZGlyphs[kMaxMRZTexts][kMRZLineGlyphs] = {};
int g_MRZGlyphCount[kMaxMRZTexts] = {};
const wchar_t kMRZLineChars[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<>'.,";

namespace {

constexpr double kPi = 3.14159265358979323846;

CString lineFile(int k, bool colour) {
    CString name;
    name.Format(colour ? L"%sMRZ_InfoLine%1d_color.bmp" : L"%sMRZ_InfoLine%1d.bmp",
                g_resultsFolder.GetString(), k + 1);
    return name;
}

// Every '.' becomes a space, then the spaces go from the text and their records from the glyphs.
int dropDotsAndSpaces(CString& text, OCR_RES* glyphs, int count) {
    CString kept;
    int out = 0;
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        wchar_t c = text[i];
        if (c == L'.')
            c = L' ';
        if (i < count && glyphs[i].code == L'.')
            glyphs[i].code = L' ';
        if (c == L' ')
            continue;
        kept += c;
        if (i < count)
            glyphs[out++] = glyphs[i];
    }
    // Records beyond the text (an engine that gives more records than characters) are compacted alike.
    for (int i = n; i < count; ++i)
        if (glyphs[i].code != L' ' && glyphs[i].code != L'.')
            glyphs[out++] = glyphs[i];
    text = kept;
    return out;
}

// The line's glyph image as the cells are found on it: 8-bit with ink below 128. A colour image is made
// grey; a grey one that is not already black and white is split at its Otsu threshold.
CImage cellImage(const CImage& field) {
    CImage grey(field);
    if (grey.GetBitCount() != 8)
        grey.ColorToGray();
    if (grey.GetBitCount() != 8)
        return grey;
    const quindle::imaging::RowTable<BYTE> rows(grey);
    long long mid = 0;
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x)
            mid += rows[y][x] > 32 && rows[y][x] < 224;
    if (mid * 20 <= static_cast<long long>(rows.width()) * rows.height())
        return grey;
    const int threshold = quindle::imaging::OtsuThreshold(grey);
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x)
            rows[y][x] = rows[y][x] < threshold ? 0 : 255;
    return grey;
}

// Whether the aligned reading of a line leaves nothing to settle: no cell unread or in doubt, and every
// check digit of the line holding.
bool readingAgrees(const CString& text, const OCR_RES* glyphs, int count,
                   const std::vector<MRZ_CELL_NOTE>& notes) {
    if (notes.empty() || static_cast<int>(notes.size()) != count)
        return false;
    for (int j = 0; j < count; ++j)
        if (notes[static_cast<size_t>(j)].doubtful || glyphs[j].confidence == 0.0f)
            return false;
    CString settled = text;
    FixMRZLineByStructure(settled, nullptr, 0);
    return MRZLineChecksHold(settled);
}

// Where the settled line still holds a letter in a place of digits (a date or a check digit the twins
// do not reach: 'E' for 6, 'P' for 2), those cells alone are read once more, set side by side, with the
// digits only; the digits read replace the letters when one is read for each cell, and the line is
// settled again.
constexpr size_t kMaxDigitRereads = 2;
void rereadDigitPlaces(const CImage& line, int k, CString& text, OCR_RES* glyphs, int count,
                       const std::vector<MRZ_CELL_NOTE>& notes) {
    if (static_cast<int>(notes.size()) != count || text.GetLength() != count)
        return;
    // More than a couple of them mark a line whose cells and reading are out of step, which a reading
    // of digits would only spoil further (on the tuning lines, three or more came only so).
    const std::vector<int> places = MRZDigitPlacesReadOtherwise(text);
    if (places.empty() || places.size() > kMaxDigitRereads)
        return;
    std::vector<MRZ_CELL_NOTE> only(notes.size());
    for (MRZ_CELL_NOTE& n : only)
        n.filler = true;
    for (int i : places)
        only[static_cast<size_t>(i)].filler = false;
    CImage cells;
    if (!ComposeMRZGlyphCells(line, glyphs, only, cells))
        return;
    CString file;
    file.Format(L"%sMRZ_InfoLine%1d_digits.bmp", g_resultsFolder.GetString(), k + 1);
    cells.ExportFile(file);
    CString digits;
    std::vector<OCR_RES> records(places.size() + 8);
    fnQuindle_Analyse_File(file, L"0123456789", digits, records.data(), cells, false,
                           static_cast<int>(records.size()), true, nullptr);
    digits.Remove(L' ');
    if (digits.GetLength() != static_cast<int>(places.size()))
        return;
    for (size_t j = 0; j < places.size(); ++j) {
        if (digits[static_cast<int>(j)] < L'0' || digits[static_cast<int>(j)] > L'9')
            return;
    }
    for (size_t j = 0; j < places.size(); ++j) {
        text.SetAt(places[j], digits[static_cast<int>(j)]);
        glyphs[places[j]].code = digits[static_cast<int>(j)];
    }
    FixMRZLineByStructure(text, glyphs, count);
}

// The engine misreads whole lines of some real print (bold or blotted strokes, or upscaled from few
// pixels: a tuning line of 44 read with 23 wrong), where the zone's own glyphs still match their cells.
// Each glyph cell of the settled reading is matched against the OCR-B glyphs (those of the place's kind
// where only digits or only letters stand, and the filler's anywhere); a cell whose best glyph is at least
// kGlyphLikeness alike and liker than the glyph of the character read by more than kGlyphMargin takes
// that glyph's character, and the line is settled by its structure again, with the glyphs' reading of
// every cell as the second reading the check digits choose from. On the tuning lines, 3.32 % CER without
// the glyphs: 1.88 % with a margin of 0.2 alone; a likeness floor of 0.65 and a margin of 0.1, 1.72 %
// (floors 0.6 and 0.7: 1.75, 1.77 %); glyphs of the place's kind, 1.70 %; the filler's glyph, 1.60 % (from
// 1.64 % with the zeros among a number's digits); the margin 0.07, 1.56 % (0.03, 0.05, 0.15: 1.65, 1.56,
// 1.59 %).
constexpr float kGlyphLikeness = 0.65f, kGlyphMargin = 0.07f;
// Then a date whose check still fails takes the one digit change that makes it hold where it costs its
// cell no more than kDateMendLoss of glyph likeness (tuning lines 1.46 -> 1.44 %: two lines mended, a
// specimen's date whose check fails spoilt; 0.05 mends none, 0.2 the same as 0.1).
constexpr float kDateMendLoss = 0.1f;
void settleByGlyphs(const CImage& line, CString& text, OCR_RES* glyphs, int count,
                    const std::vector<MRZ_CELL_NOTE>& notes) {
    if (static_cast<int>(notes.size()) != count || text.GetLength() != count)
        return;
    CString byGlyphs = text, merged = text;
    const CString kinds = MRZPlaceKinds(text);
    std::vector<MRZGlyphMatch> matches(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        MRZGlyphGrid grid;
        if (notes[static_cast<size_t>(j)].filler || text[j] == L'<' || !SampleMRZGlyph(line, glyphs[j], grid))
            continue;
        const MRZGlyphMatch& m = matches[static_cast<size_t>(j)] = MatchMRZGlyph(grid);
        wchar_t best = m.best;
        float bestScore = m.bestScore;
        // In places of digits only or letters only, the likest glyph of that kind.
        const wchar_t kind = kinds.GetLength() == count ? kinds[j] : L'A';
        if (kind != L'A') {
            best = 0;
            bestScore = -2.0f;
            for (int c = 0; kMRZGlyphChars[c]; ++c) {
                const bool digit = kMRZGlyphChars[c] <= L'9';
                if ((kMRZGlyphChars[c] == L'<' || (kind == L'D') == digit) &&
                    m.scores[static_cast<size_t>(c)] > bestScore) {
                    best = kMRZGlyphChars[c];
                    bestScore = m.scores[static_cast<size_t>(c)];
                }
            }
        }
        byGlyphs.SetAt(j, best);
        if (best != text[j] && bestScore >= kGlyphLikeness && bestScore - m.scoreOf(text[j]) > kGlyphMargin)
            merged.SetAt(j, best);
    }
    if (byGlyphs != text)
        FixMRZLineByStructure(merged, nullptr, count, &byGlyphs);
    MendMRZDigitChecksByGlyphs(merged, matches, kDateMendLoss);
    for (int j = 0; j < count; ++j)
        glyphs[j].code = merged[j];
    text = merged;
}

struct LineSpan {
    bool any = false;
    int left = 0, right = 0;
    double slope = 0.0;
};

} // namespace

int ReadMRZLineCut(CImage& cut24, int k, const wchar_t* chars, CString& text, OCR_RES* glyphs,
                   int maxGlyphs) {
    if (cut24.GetBitCount() != 24 || cut24.GetWidth() <= 0 || cut24.GetHeight() <= 0 || !glyphs)
        return 0;
    int xDpi = 0, yDpi = 0;
    cut24.GetDPI(xDpi, yDpi);
    CImage cut(cut24);
    cut.Scale(static_cast<int>(cut.GetWidth() * 1.5), static_cast<int>(cut.GetHeight() * 1.5));
    ImageHistogramStratch_ByStrips_Color(cut, 0.02f, 255);
    cut.SetDPI(xDpi, yDpi);
    cut.ExportFile(lineFile(k, true));

    CImage glyphImage;
    bool bands[3] = {true, true, true};
    fnQuindle_LocateMinimasZonesCol(cut, glyphImage, bands, 20, 25);
    fnQuindle_Remove_Top_Dirth(glyphImage, glyphImage.GetHeight() / 8);
    fnQuindle_Remove_Bot_Dirth(glyphImage, glyphImage.GetHeight() / 8);
    fnQuindle_CentarlizeNonLinearLines(glyphImage, 0);
    ImageClrDirth(glyphImage, 20, 0);
    fnQuindle_RemoveTopBotDirth_ByHisto(glyphImage, true, true);
    // The minima zones give strokes thinner than the print; the engine reads the thin '3', 'S' and '<'
    // of OCR-B poorly, so the strokes are widened by two pixels.
    ImageWidenning(glyphImage);
    ImageWidenning(glyphImage);
    glyphImage.SetXPelsPerMeter(11811);
    glyphImage.SetYPelsPerMeter(11811);
    const CString file = lineFile(k, false);
    glyphImage.ExportFile(file);

    int count = fnQuindle_Analyse_File(file, chars, text, glyphs, glyphImage, false,
                                       std::min(maxGlyphs, kMRZLineGlyphs), true, nullptr);
    if (count < 0)
        count = 0;
    count = dropDotsAndSpaces(text, glyphs, std::min(count, maxGlyphs));
    return ReadMRZLineCells(glyphImage, k, chars, text, glyphs, count, maxGlyphs);
}

int ReadMRZLineCells(CImage& glyphImage, int k, const wchar_t* chars, CString& text, OCR_RES* glyphs,
                     int count, int maxGlyphs) {
    if (!glyphs || count <= 0)
        return count;
    CImage line = cellImage(glyphImage);
    std::vector<MRZ_CELL_NOTE> notes;
    count = AlignMRZLineToCells(line, text, glyphs, count, maxGlyphs, &notes);
    if (readingAgrees(text, glyphs, count, notes)) {
        FixMRZLineByStructure(text, glyphs, count);
        rereadDigitPlaces(line, k, text, glyphs, count, notes);
        settleByGlyphs(line, text, glyphs, count, notes);
        return count;
    }
    CImage cells;
    CString again;
    if (!notes.empty() && ComposeMRZGlyphCells(line, glyphs, notes, cells)) {
        CString file;
        file.Format(L"%sMRZ_InfoLine%1d_cells.bmp", g_resultsFolder.GetString(), k + 1);
        cells.ExportFile(file);
        // The letters and digits of the line's characters: the fillers are left out of the cells' line.
        CString allowed;
        for (const wchar_t* c = chars ? chars : kMRZLineChars; *c; ++c)
            if ((*c >= L'0' && *c <= L'9') || (*c >= L'A' && *c <= L'Z'))
                allowed += *c;
        std::vector<OCR_RES> records(static_cast<size_t>(std::max(maxGlyphs, 1)));
        const int got = fnQuindle_Analyse_File(file, allowed, again, records.data(), cells, false, maxGlyphs,
                                               true, nullptr);
        again.Remove(L' ');
        if (got > 0 && !again.IsEmpty()) {
            const CString first = text;
            const int n = std::min(again.GetLength(), maxGlyphs);
            for (int i = 0; i < n; ++i) {
                records[static_cast<size_t>(i)].code = again[i];
                records[static_cast<size_t>(i)].confidence = 1.0f;
            }
            const int aligned = AlignMRZLineToCells(line, again, records.data(), n, maxGlyphs, nullptr);
            if (aligned == count) {
                FixMRZLineByStructure(again, records.data(), aligned, &first);
                text = again;
                std::copy(records.begin(), records.begin() + aligned, glyphs);
                rereadDigitPlaces(line, k, text, glyphs, count, notes);
                settleByGlyphs(line, text, glyphs, count, notes);
                return count;
            }
        }
    }
    FixMRZLineByStructure(text, glyphs, count);
    rereadDigitPlaces(line, k, text, glyphs, count, notes);
    settleByGlyphs(line, text, glyphs, count, notes);
    return count;
}

int ReadMRZLines(CImage& page, float /*reserved*/, int /*reserved2*/) {
    const int savedWidth = mainContours.imgWidth, savedHeight = mainContours.imgHeight;
    Trace("\n");
    const int lines = std::clamp(g_MRZLineCount, 0, std::min(kMaxMRZTexts, kMaxMRZLines));

    // The lines' extents and slopes from their chains, taken before the store is re-sized for the
    // glyph cutting (the re-sizing releases the chain tables).
    LineSpan spans[kMaxMRZTexts];
    bool anyLine = false;
    int leftmost = 0, rightmost = 0;
    for (int k = 0; k < lines; ++k) {
        LineSpan& s = spans[k];
        int n = 0;
        for (int p = 0; p < 3; ++p) {
            const int ch = g_MRZLines[k].chain[p];
            if (ch < 0 || !mainContours.pChains[p] || ch >= mainContours.nChains[p] ||
                ch > mainContours.maxChainIdx[p])
                continue;
            const CHAIN_INFO& c = mainContours.pChains[p][ch];
            s.left = s.any ? std::min<int>(s.left, c.Left) : c.Left;
            s.right = s.any ? std::max<int>(s.right, c.Right) : c.Right;
            s.slope += c.Slope;
            s.any = true;
            ++n;
        }
        if (n > 0) {
            s.slope /= n;
            leftmost = anyLine ? std::min(leftmost, s.left) : s.left;
            rightmost = anyLine ? std::max(rightmost, s.right) : s.right;
            anyLine = true;
        }
    }

    g_Canny.m_nMaxSpots = 250;
    mainContours.ReInitializMem(1500, 1024);

    CImage colour(page);
    if (colour.GetBitCount() != 24)
        colour.DitherTo24Bit();
    const float cutLength = static_cast<float>(rightmost - leftmost + 40);
    const float cutX = (leftmost + rightmost) / 2.0f;
    const float cx = savedWidth / 2.0f, cy = savedHeight / 2.0f;
    const double a = g_PassportAngle * kPi / 180.0;
    const float ca = static_cast<float>(std::cos(a)), sa = static_cast<float>(std::sin(a));
    const int pageWidth = colour.GetWidth();
    for (int k = 0; k < lines && anyLine && colour.GetBitCount() == 24; ++k) {
        const int cutHeight = g_MRZLines[k].height + 21;
        if (cutHeight < 8)
            continue;
        const float y = static_cast<float>(g_MRZLines[k].centreY);
        float xr = (cutX - cx) * ca - (y - cy) * sa + cx;
        const float yr = (y - cy) * ca + (cutX - cx) * sa + cy;
        float length = cutLength;
        const float leftEnd = xr - length / 2;
        if (leftEnd < 0) {
            length += leftEnd;
            xr -= leftEnd / 2;
        }
        const float rightEnd = xr + length / 2;
        if (rightEnd >= pageWidth) {
            const float excess = rightEnd - pageWidth;
            length -= excess;
            xr -= excess / 2;
        }
        const int cutWidth = static_cast<int>(length);
        if (cutWidth < 1)
            continue;
        CImage cut(cutWidth, cutHeight, 24);
        const float slopeDeg = static_cast<float>(std::atan(spans[k].slope) * 180.0 / kPi);
        RotateImage2Image(colour, xr, yr, cut, slopeDeg);
        cut.SetXPelsPerMeter(page.GetXPelsPerMeter());
        cut.SetYPelsPerMeter(page.GetYPelsPerMeter());
        g_MRZGlyphCount[k] =
            ReadMRZLineCut(cut, k, kMRZLineChars, g_MRZTexts[k], g_MRZGlyphs[k], kMRZLineGlyphs);
        Trace(L"MRZ_InfoLine%1d: %ls\n", k + 1, g_MRZTexts[k].GetString());
    }
    Trace("\n");
    mainContours.imgWidth = savedWidth;
    mainContours.imgHeight = savedHeight;
    return FindMRZStateCode();
}

void CleanFieldGlyphImage(int plane, int fieldIndex, RECT* fieldRect, CImage& glyphs, CImage& source,
                          FIELD_INFO* field, MATCHED_FIELD_STATS* stats, bool tagsAbove, bool tagsBelow) {
    if (!field || glyphs.GetBitCount() != 8)
        return;
    const UINT16 f1 = field->Flags1, f2 = field->Flags2, f3 = field->Flags3, f4 = field->Flags4;
    const UINT32 f5 = field->Flags5;
    const bool wide = (f2 & 0x80) != 0;
    if (f1 & 0x8)
        ImageConnect(glyphs);
    int dirt = glyphs.GetHeight() / 4;
    if ((f3 & 0x8) && dirt < 6)
        dirt = 6;
    if (f3 & 0x10)
        fnQuindle_Remove_Top_Dirth(glyphs, dirt);
    if (f3 & 0x20)
        fnQuindle_Remove_Bot_Dirth(glyphs, dirt);
    if ((tagsAbove || tagsBelow) && stats && fieldRect) {
        const int top = (stats->leftTop + stats->rightTop) / 2;
        const int bottom = (stats->leftBottom + stats->rightBottom) / 2;
        mainContours.Find_RectTagsCandidate(plane, fieldIndex, source, tagsAbove, tagsBelow, *fieldRect, top,
                                            bottom, (f3 & 0x100) != 0, -1);
    }
    if (f1 & 0x1)
        DelMidBars(glyphs, wide ? 14 : 7, wide, false);
    if (f5 & 0x8)
        DisconnectChars(glyphs, wide ? 14 : 7, wide, true);
    if (f1 & 0x2)
        fnQuindle_Remove_Frames(glyphs, 10);
    if (f1 & 0x4)
        ImageWidenningSpacial(glyphs);
    if (f3 & 0x1)
        ImageThinning(glyphs, 1);
    int size = (f4 & 0x2) ? field->Params[1] : (f1 & 0x100) ? 20 : (f1 & 0x10) ? 15 : 0;
    if (wide)
        size *= 2;
    if (size > 0)
        ImageClrDirth(glyphs, size, 0);
    if (field->Right - field->Left + 1 >= 0.75 * source.GetWidth())
        fnQuindle_CentarlizeNonLinearLines(glyphs, 0);
    if (f3 & 0x200)
        fnQuindle_RemoveTopBotDirth_ByHisto(glyphs, !(f2 & 0x40), !(f2 & 0x800));
    if (f1 & 0x10)
        ImageClrDirth(glyphs, size, 0);
}
