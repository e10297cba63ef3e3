// Reading a medical-card field: the templates for the resolution of the last location run, one reading
// per colour channel (column profile, cells, binarisation, the match of each cell), and the merge of the
// channels into the field's text and character records.
#include "ocr/CMedicalOCR.h"

#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleImaging.h"
#include "QuindleOcrReaders.h"
#include "identify/IdentifySettings.h"
#include "identify/RunResolution.h"
#include "numeric/Saturate.h"
#include "ocr/ReaderCells.h"

#include "EntryGuard.h"
#include "GvkMisc.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

namespace {

// The diagnostic image of the binarised field, named after the field.
constexpr const wchar_t* kDiagnosticPath = L"\\VORN\\Code\\Project_Quindle\\Pelrune\\results\\%s.bmp";

// The test is an exact, case-sensitive match. Any other field name, and a null one, makes the
// field read as digits.
bool isNameField(const wchar_t* fieldName) {
    return fieldName && std::wcscmp(fieldName, L"Name") == 0;
}

// A field name that names a file in the diagnostic folder and nowhere else.
bool plainFileName(const wchar_t* name) {
    return name && *name && !std::wcschr(name, L'\\') && !std::wcschr(name, L'/') &&
           !std::wcsstr(name, L"..");
}

using quindle::saturateToInt16;

} // namespace

// Slides the templates of one group, digits or letters, over the work image round the cell and
// keeps the best score each code reaches at any position. When no position can be tried, code is
// the group's first code and score is kNoMatch, so callers must judge by the score, not the code.
void CMedicalOCR::RecognizeCell(const Cell& cell, bool name, wchar_t& code, float& score) const {
    const Geometry& g = m_geometry;
    // m_prepared and m_codes hold the digits first and the letters after them, so first + c
    // indexes both arrays for either group.
    const int first = name ? kDigits : 0, count = name ? kLetters : kDigits;
    code = m_codes[first];
    score = kNoMatch;
    const Prepared& shape = m_prepared[first];
    const int tw = shape.width, th = shape.height;
    const int w = m_work.GetWidth(), h = m_work.GetHeight();
    if (tw <= 0 || th <= 0 || w <= 0 || h <= 0)
        return;
    // The margins are given in pixels at the templates' full resolution and shrink with a coarser
    // scan: at sx = 2 the margin of 4 becomes 2 columns. A finer scan keeps the full values.
    const bool coarse = g.sx > 1.0f;
    const int mx = coarse ? gvkmisc::round(4.0f / g.sx) : 4;
    const int my = coarse ? gvkmisc::round(4.0f / g.sy) : 4;
    const int nameMargin = coarse ? gvkmisc::round(10.0f / g.sx) : 10;
    // x0 and x1 are the first and last left edges to try. With a cell from 100 to 119, a margin of
    // 4 and a template 20 wide they are 96 and 104; at 104 the template ends at column 123, the
    // cell's right edge plus the margin. A template wider than the cell and both margins leaves no
    // position.
    const int x0 = cell.left - (name ? nameMargin : mx);
    const int x1 = cell.right + 1 + (name ? nameMargin : mx) - tw;
    const int y0 = cell.top - my, y1 = cell.bottom + 1 + my - th;
    if (x0 + tw >= w)
        return;
    // The penalties of stray ink: digits count ink farther than 8 (scaled) from their strokes fully and
    // nearer ink by an eighth; letters grow the penalty from 2 to 7 pixels linearly and exponentially
    // beyond.
    const int digitFar = gvkmisc::round(8.0f / g.sy);
    // The two letter formulas meet at far, where both give 1. At sy = 1 a distance of 2 costs
    // nothing, 4 costs 0.4, 7 costs 1 and 9 costs about 7.4, so a few pixels far from the strokes
    // can sink a letter.
    const float near = 2.0f / g.sy, far = 7.0f / g.sy, ramp = 5.0f / g.sy;
    // The distances are bytes, so 256 entries cover them all and the exponential stays out of the
    // pixel loop.
    float penaltyOf[256];
    for (int d = 0; d < 256; ++d) {
        if (!name)
            penaltyOf[d] = d > digitFar ? 1.0f : 0.125f;
        else if (float(d) >= far)
            penaltyOf[d] = std::exp(float(d) - far);
        else if (float(d) > near)
            penaltyOf[d] = (float(d) - near) / ramp;
        else
            penaltyOf[d] = 0.0f;
    }
    const quindle::imaging::RowTable<const BYTE> rows(m_work);
    float best[kLetters];
    std::fill(best, best + count, kNoMatch);
    for (int y = std::max(y0, 0); y <= y1 && y + th < h; ++y) {
        for (int x = std::max(x0, 0); x <= x1 && x + tw < w; ++x) {
            for (int c = 0; c < count; ++c) {
                const Prepared& t = m_prepared[first + c];
                // The size test matters because mask and distance are indexed with the first
                // template's width and height; another size would be read with the wrong stride or
                // past its end. The ink test prevents a division by zero in the score.
                if (t.ink == 0 || t.width != tw || t.height != th)
                    continue;
                int matches = 0;
                float penalty = 0.0f;
                for (int ty = 0; ty < th; ++ty) {
                    const BYTE* band = rows[y + ty] + x;
                    const BYTE* mask = t.mask.data() + size_t(ty) * size_t(tw);
                    const uint8_t* dist = t.distance.data() + size_t(ty) * size_t(tw);
                    for (int tx = 0; tx < tw; ++tx) {
                        // Paper in the band costs nothing directly: template ink left uncovered
                        // only fails to add to matches. Ink over template background pays by its
                        // distance, which ClearEnclosedRuns sets to 0 inside letters, where it is
                        // then free.
                        if (band[tx] >= 128)
                            continue;
                        if (mask[tx] == 0)
                            ++matches;
                        else
                            penalty += penaltyOf[dist[tx]];
                    }
                }
                // A perfect cover scores 1. A digit with 200 ink pixels, 180 of them matched and
                // 40 stray pixels close by, scores (180 - 40 * 0.125) / 200 = 0.875. Heavy stray
                // ink makes the score negative.
                best[c] = std::max(best[c], (float(matches) - penalty) / float(t.ink));
            }
        }
    }
    int winner = 0;
    // On equal scores the earlier code wins.
    for (int c = 1; c < count; ++c)
        if (best[c] > best[winner])
            winner = c;
    code = m_codes[first + winner];
    score = best[winner];
    if (TraceEnabled()) {
        // The runner-up serves the trace only. Codes that tie with the winner are passed over, so
        // second stays -1 when all scores are equal.
        int second = -1;
        for (int c = 0; c < count; ++c)
            if (best[c] != best[winner] && (second < 0 || best[c] > best[second]))
                second = c;
        Trace(L"MaxTav=%c,MaxWeight=%5.2f\n", code, double(score));
        if (second >= 0) {
            Trace(L"MaxTav2=%c,MaxWeight2=%5.2f\n", m_codes[first + second], double(best[second]));
            Trace(L"diff=%f,ratio=%f\n", double(score - best[second]),
                  best[second] != 0.0f ? double(score / best[second]) : 0.0);
        }
    }
}

int CMedicalOCR::TrimEmptyEnds(wchar_t* chars, float* scores, RECT* boxes, Cell* cells, int n) {
    return quindle::ocr::KeepGoodSpan(chars, scores, boxes, cells, n,
                                      [](float score, const Cell&) { return score > kEmptyScore; });
}

// Needs the geometry and scale set by PrepareTemplates. The cells are found on the grey band but
// matched on m_work, so both must share the same pixel coordinates. chars needs room for the
// terminator after the last character kept.
int CMedicalOCR::ReadChannel(const CImage& band, const wchar_t* fieldName, wchar_t* chars, float* scores,
                             RECT* boxes, int maxChars) {
    const bool name = isNameField(fieldName);
    const int w = band.GetWidth(), h = band.GetHeight();
    chars[0] = 0;
    AllocFieldMem(band, name);
    const int vm = m_geometry.verticalMargin;
    {
        const quindle::imaging::RowTable<const BYTE> rows(band);
        // Sums grey values, so dark columns give low totals. The margin rows at top and bottom are
        // left out: with h = 60 and vm = 5, rows 5 to 54 count and a white column reaches 50 * 255
        // = 12750. The loop adds to the profile, which must therefore start at zero.
        for (int y = vm; y < h - vm; ++y)
            for (int x = 0; x < w; ++x)
                m_columnProfile[size_t(x)] += rows[y][x];
    }
    if (name)
        EstimateNameWords(w, h);
    LocateCells(w, h, name);
    FindCellsTopBottom(band);

    // The ink of the band, 0 on 250, in the work image.
    CImage copy = band;
    // Names scanned below two thirds of kDpiX take their own preprocessing and skip the widening
    // and dirt removal further down; digits take the minima-zone path at every resolution.
    if (m_sx > 1.5f && name) {
        fnPrint_PreProc_IntCutImage(copy, 30, 30, 10, false, true, true, false);
        m_work = copy;
    } else {
        if (name)
            fnQuindle_HistogramStratch(copy, 0.02f, 255);
        fnQuindle_LocateMinimasZones(copy, m_work, 20, 40);
    }
    {
        // Whatever the path above left, the image is reduced to two levels here, split at 128 like
        // the templates, before the clean-up steps work on it.
        const quindle::imaging::RowTable<BYTE> rows(m_work);
        for (int y = 0; y < m_work.GetHeight(); ++y)
            for (int x = 0; x < m_work.GetWidth(); ++x)
                rows[y][x] = rows[y][x] < 128 ? 0 : 250;
    }
    if (!(m_sx > 1.5f && name)) {
        if (name && m_sx > 1.0f) {
            ImageClrDirth(m_work, 40, 0);
            fnQuindle_RemoveTopBotDirth_ByHisto(m_work, true, true);
        }
        ImageWidenning(m_work);
    }
    // Exported after all clean-up, so the image shows what RecognizeCell will compare. A name that
    // is no plain file name skips the export, not the reading.
    if (plainFileName(fieldName)) {
        CString path;
        path.Format(kDiagnosticPath, fieldName);
        m_work.ExportFile(path);
    }

    // Cells beyond maxChars are not read, and a negative maxChars counts as 0.
    const int n = std::min(m_nCells, std::max(maxChars, 0));
    for (int i = 0; i < n; ++i) {
        RecognizeCell(m_cells[i], name, chars[i], scores[i]);
        const Cell& c = m_cells[i];
        boxes[i] = {c.left, c.top, c.right, c.bottom};
        Trace(L"%c : %7.1f\n", chars[i], double(scores[i]));
    }
    const int count = TrimEmptyEnds(chars, scores, boxes, m_cells, n);
    m_nCells = count;
    m_nChars = count;
    chars[count] = 0;
    FreeFieldMem();
    return count;
}

// The channel with the most characters sets the positions and the length of the text; the others
// can only replace a character, not add one. Needs at least one channel. On a tie in length the
// earlier channel is chosen.
int CMedicalOCR::AssembleText(const ChannelReading* reads, int nChannels, int spaceGap, CString& text,
                              OCR_RES* res, int maxRes) {
    int chosen = 0;
    bool anyGood = false;
    for (int k = 0; k < nChannels; ++k) {
        if (reads[k].count > reads[chosen].count)
            chosen = k;
        for (int i = 0; i < reads[k].count; ++i)
            anyGood = anyGood || reads[k].scores[i] > kEmptyScore;
    }
    // With no score above kEmptyScore in any channel, text and res are left untouched.
    if (!anyGood)
        return 0;
    const ChannelReading& best = reads[chosen];
    int written = 0;
    // Writes one character to text and res at the same index, so text[i] and res[i] belong
    // together for the records written. Once maxRes is reached, later characters are dropped from
    // both.
    auto put = [&](wchar_t c, int left, int top, int right, int bottom) {
        if (written >= maxRes)
            return;
        if (written < text.GetLength())
            text.SetAt(written, c);
        else
            text.AppendChar(c);
        OCR_RES& r = res[written++];
        r.code = uint16_t(c);
        // Coordinates outside the 16-bit range are clamped, not wrapped: 40000 is stored as 32767.
        r.left = saturateToInt16(left);
        r.top = saturateToInt16(top);
        r.right = saturateToInt16(right);
        r.bottom = saturateToInt16(bottom);
    };
    for (int i = 0; i < best.count; ++i) {
        const RECT& box = best.boxes[i];
        wchar_t code = best.chars[i];
        float score = best.scores[i];
        for (int k = 0; k < nChannels; ++k) {
            if (k == chosen)
                continue;
            for (int j = 0; j < reads[k].count; ++j) {
                const RECT& o = reads[k].boxes[j];
                // Boxes must truly overlap in columns; one ending at 120 does not meet one
                // starting at 120. Only the first overlapping box of each channel is considered,
                // whatever its score, and it needs a strictly higher score to replace the
                // character.
                if (o.left < box.right && o.right > box.left) {
                    if (reads[k].scores[j] > score) {
                        code = reads[k].chars[j];
                        score = reads[k].scores[j];
                    }
                    break;
                }
            }
        }
        if (i > 0) {
            const RECT& prev = best.boxes[i - 1];
            // The space takes a record of its own and counts towards maxRes and the returned
            // number.
            if (box.left - prev.right > spaceGap)
                put(L' ', box.left, prev.top, box.right, prev.bottom);
        }
        put(code, box.left, box.top, box.right, box.bottom);
    }
    return written;
}

// Returns the number of records written, spaces included, or 0 for unusable input or a field
// without a good character. The resolution comes from the global input settings, which must
// describe this field's scan.
int fnOCR_ReadForMedical(CImage& field, CString& text, OCR_RES* res, int maxRes, const wchar_t* fieldName) {
    return QUINDLE_GUARDED_ENTRY("ReadForMedical", 0, [&]() -> int {
        const int dpiX = g_nInputDpiX, dpiY = g_nInputDpiY;
        const int bits = field.GetBitCount();
        if (dpiX <= 0 || dpiY <= 0 || !res || maxRes <= 0 || !quindle::imaging::hasPixels(field) ||
            (bits != 8 && bits != 24))
            return 0;
        CMedicalOCR& ocr = g_medicalOCR;
        const float sx = float(CMedicalOCR::kDpiX) / float(dpiX),
                    sy = float(CMedicalOCR::kDpiY) / float(dpiY);
        if (!ocr.m_loaded || (sx != ocr.m_preparedSx && sy != ocr.m_preparedSy)) {
            // FreeTemplates drops only the prepared templates and leaves m_loaded set, so the
            // glyph database is not loaded again for a new resolution.
            if (ocr.m_loaded)
                ocr.FreeTemplates();
            ocr.m_preparedSx = sx;
            ocr.m_preparedSy = sy;
            if (!ocr.m_loaded)
                ocr.LoadDataBase(g_medicalDbPath);
            // Also sets the geometry and scale that ReadChannel and the space gap below use, so it
            // must come before both.
            ocr.PrepareTemplates(dpiX, dpiY);
        }

        std::vector<CImage> channels;
        if (bits == 24) {
            channels.resize(3);
            Split_Image_RGB(field, channels[0], channels[1], channels[2]);
        } else {
            channels.push_back(field);
        }
        std::vector<CMedicalOCR::ChannelReading> reads(channels.size());
        // The channels are read in turn because each reading reuses the reader's cells and work
        // image; the results survive in reads[k].
        for (size_t k = 0; k < channels.size(); ++k)
            reads[k].count = ocr.ReadChannel(channels[k], fieldName, reads[k].chars, reads[k].scores,
                                             reads[k].boxes, CMedicalOCR::kMaxChannelChars);

        // A gap wider than one template at the scan's resolution becomes a space.
        const int spaceGap = isNameField(fieldName) ? ocr.m_geometry.letterWidth : ocr.m_geometry.digitWidth;
        return CMedicalOCR::AssembleText(reads.data(), int(reads.size()), spaceGap, text, res, maxRes);
    });
}
