// The street-line repair of US driving licences: the split of an over-wide glyph at its thinnest column
// with a re-reading of the field, and the normalisation of the street suffix at the end of the line.
#include "correction/CAddrParser.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/FieldReReading.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/GlyphPredicates.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <vector>

namespace {

constexpr AOI_OperationMasks kReReadAllowed = 0x20000;
// A glyph this much wider than the average letter or digit holds two glyphs or a wrong one.
constexpr double kWideFactor = 1.5;
// Runs of a column shorter than this are noise merged into their neighbours.
constexpr int kMinRun = 2;
// A column crossed by more than one ink run is never cut.
constexpr int kManyRuns = 1000;
// Each round cuts the field image once more; a reader that keeps answering a new code for the same
// glyph would otherwise never let the repair end.
constexpr int kMaxSplitRounds = 32;

// A suffix as written and its misreadings (up to four; null ends the list).
struct SuffixRow {
    const wchar_t* suffix;
    const wchar_t* misreadings[4];
};
constexpr SuffixRow kSuffixes[] = {
    {L"RD", {L"RO", nullptr}},
    {L"ST", {nullptr}},
    {L"DR", {L"OR", nullptr}},
};

// The characters of s that are digits or Latin letters.
int alphaNumCount(const CString& s) {
    int n = 0;
    for (int i = 0; i < s.GetLength(); ++i)
        n += bIsAlphaNum(s.GetAt(i));
    return n;
}

int widthOf(const OCR_RES& g) {
    return g.right - g.left;
}

// One run of equal kind down a column.
struct ColumnRun {
    bool ink;
    int length;
};

// The length of the only ink run of column x over rows 0 .. h - 2 (two-level image, 0 ink) after the
// short runs are merged away; kManyRuns for more than one ink run, 0 for none. The run still open at row
// h - 2 is not kept.
int columnValue(const quindle::imaging::RowTable<const BYTE>& rows, int x, int h,
                std::vector<ColumnRun>& runs) {
    runs.clear();
    const int last = h - 2;
    if (last < 0)
        return 0;
    bool kind = rows[0][x] == 0;
    int length = 1;
    for (int y = 1; y <= last; ++y) {
        const bool ink = rows[y][x] == 0;
        if (ink == kind) {
            ++length;
            continue;
        }
        runs.push_back({kind, length});
        kind = ink;
        length = 1;
    }
    for (size_t i = 0; i < runs.size();) {
        if (runs[i].length >= kMinRun) {
            ++i;
            continue;
        }
        if (i == 0) {
            runs.erase(runs.begin());
        } else if (i + 1 == runs.size()) {
            runs.pop_back();
        } else {
            runs[i - 1].length += runs[i + 1].length;
            runs.erase(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(i) + 2);
        }
    }
    int inkRuns = 0, value = 0;
    for (const ColumnRun& r : runs)
        if (r.ink) {
            ++inkRuns;
            value = r.length;
        }
    return inkRuns == 0 ? 0 : inkRuns == 1 ? value : kManyRuns;
}

CString widened(const char* name) {
    CString out;
    for (const char* c = name; c && *c; ++c)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return out;
}

} // namespace

void CAddrParser::Parse(CImage& image, const char* fieldName, const wchar_t* charSet, CString& text,
                        OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (mask & kReReadAllowed)
        SplitWideGlyph(image, fieldName, charSet, text, glyphs, count);
    FixStreetSuffix(text, glyphs, count);
}

void CAddrParser::SplitWideGlyph(CImage& image, const char* fieldName, const wchar_t* charSet, CString& text,
                                 OCR_RES* glyphs, int& count) {
    if (!glyphs || image.GetBitCount() != 8 || !quindle::imaging::hasByteRows(image))
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    const CString path = g_resultsFolder + FieldFileStem(widened(fieldName)) + L".bmp";
    std::vector<ColumnRun> runs;
    std::vector<OCR_RES> fresh(kReReadRecords);
    for (int round = 0; round < kMaxSplitRounds && count >= 1 && text.GetLength() == count; ++round) {
        double sum = 0.0;
        int letters = 0;
        for (int i = 0; i < count; ++i)
            if (bIsAlphaNum(glyphs[i].code)) {
                sum += widthOf(glyphs[i]);
                ++letters;
            }
        if (letters == 0)
            return;
        const double average = sum / letters;
        int cand = -1;
        for (int i = 0; i < count; ++i) {
            const wchar_t c = text.GetAt(i);
            if (c == L' ' || c == L'W' || c == L'M' || widthOf(glyphs[i]) <= kWideFactor * average)
                continue;
            if (cand < 0 || widthOf(glyphs[i]) > widthOf(glyphs[cand]))
                cand = i;
        }
        if (cand < 0)
            return;
        const OCR_RES box = glyphs[cand];
        const int centre = (box.left + box.right) / 2, quarter = (box.right - box.left) >> 2;
        const int x0 = std::max(centre - quarter, 0), x1 = std::min(centre + quarter, w - 1);
        if (x0 >= x1)
            return;
        int cut = -1, best = kManyRuns;
        {
            const quindle::imaging::RowTable<const BYTE> rows(image);
            for (int x = x0; x < x1; ++x) {
                const int v = columnValue(rows, x, h, runs);
                if (v < best) {
                    best = v;
                    cut = x;
                }
            }
        }
        if (cut < 0)
            return;
        {
            const quindle::imaging::RowTable<BYTE> rows(image);
            for (int y = 0; y <= h - 2; ++y)
                for (int x = std::max(cut - 1, 0); x < std::min(cut + 1, w - 1); ++x)
                    rows[y][x] = 255;
        }
        image.ExportFile(path);
        CString freshText;
        int n = 0;
        if (ReadFieldFile(path, charSet, freshText, fresh.data(), n, image) < 0)
            return;
        n = std::min(n, kReReadRecords);
        const auto within = [&](const OCR_RES& g) {
            return g.left >= box.left - 1 && g.right <= box.right + 1;
        };
        // The character of new glyph k: the new text's when it pairs with the records, else the code.
        const auto charOf = [&](int k) {
            return freshText.GetLength() == n ? static_cast<int>(freshText.GetAt(k)) : fresh[k].code;
        };
        bool done = true;
        for (int k = 0; k + 1 < n; ++k) {
            if (!within(fresh[k]))
                continue;
            if (within(fresh[k + 1])) {
                if (count >= kFieldGlyphCapacity)
                    return;
                OCR_RES second = fresh[k + 1];
                second.code = static_cast<uint16_t>(charOf(k + 1));
                glyphs[cand] = fresh[k];
                SetGlyphCode(text, glyphs, cand, charOf(k));
                InsertGlyph(text, glyphs, count, cand + 1, second);
                done = false;
                break;
            }
            if (fresh[k].code != box.code) {
                glyphs[cand] = fresh[k];
                SetGlyphCode(text, glyphs, cand, charOf(k));
                done = false;
                break;
            }
        }
        if (done)
            return;
    }
}

void CAddrParser::FixStreetSuffix(CString& text, OCR_RES* glyphs, int& count) {
    for (const SuffixRow& row : kSuffixes) {
        const CString suffix(row.suffix);
        const CString pattern = L" " + suffix + L" ";
        int p = text.Find(pattern);
        if (p >= 0) {
            if (alphaNumCount(text.Mid(p + pattern.GetLength())) > 1)
                return;
            text = text.Left(p + pattern.GetLength() - 1);
            SetGlyphCodes(text, glyphs, count);
            return;
        }
        for (const wchar_t* const* m = row.misreadings; *m; ++m) {
            const CString misread(*m);
            const CString inner = L" " + misread + L" ";
            p = text.Find(inner);
            if (p >= 0) {
                if (alphaNumCount(text.Mid(p + inner.GetLength())) > 1)
                    return;
                text = text.Left(p) + L" " + suffix;
                SetGlyphCodes(text, glyphs, count);
                return;
            }
            // The misreading ending the line.
            const int end = text.GetLength() - misread.GetLength() - 1;
            if (end >= 0 && text.Mid(end) == L" " + misread) {
                text = text.Left(end) + L" " + suffix;
                SetGlyphCodes(text, glyphs, count);
                return;
            }
        }
    }
}

void CAddrParser::SetGlyphCodes(CString& text, OCR_RES* glyphs, int& count) {
    if (!glyphs)
        return;
    if (text.GetLength() > kFieldGlyphCapacity)
        text = text.Left(kFieldGlyphCapacity);
    const int n = text.GetLength();
    const OCR_RES last = count > 0 ? glyphs[std::min(count, kFieldGlyphCapacity) - 1] : OCR_RES{};
    for (int i = std::max(count, 0); i < n; ++i)
        glyphs[i] = last;
    for (int i = 0; i < n; ++i)
        glyphs[i].code = static_cast<uint16_t>(text.GetAt(i));
    count = n;
}
