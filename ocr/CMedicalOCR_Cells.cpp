// Cells of a medical-card field: the digit comb (2, 4 or 10 digits) and the letter combs of a name, the
// estimate of a name's words and letters from the extrema of its smoothed column profile, the comb fits
// that place the cells, and the vertical comb that gives each cell its rows.
#include "ocr/CMedicalOCR.h"

#include "CMat.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Grey value of a blank pixel. The digit comb multiplies it by the band height to compare with
// column sums; the letter combs use it only as a non-zero mark for gap columns.
constexpr int kBlank = 255;

// Profiles sum grey values, so a maximum is a bright, blank place and a minimum is where ink is
// densest.
bool isMax(const EXTREMUM_INFO& e) {
    return e.type == 1;
}
bool isMin(const EXTREMUM_INFO& e) {
    return e.type == 2;
}

// Extrema of a response from its fourth value on, over all but its first and last three values; an
// extremum's position counts from that fourth value.
std::vector<EXTREMUM_INFO> responseExtrema(const std::vector<float>& response) {
    // Six values or fewer leave nothing to search. Of 20 values, 14 are searched and position 0
    // stands for response[3], which is why LocateCells adds 3 to the positions it gets.
    const int n = int(response.size()) - 6;
    if (n <= 0)
        return {};
    std::vector<EXTREMUM_INFO> ext(size_t(2 * n) + 2);
    CMat mat;
    ext.resize(size_t(mat.FindLocalExtremaFloat(response.data() + 3, n, ext.data(), 3)));
    return ext;
}

} // namespace

// Prepares the buffers for one field and needs m_geometry to be set. The column profile is only
// zeroed here and must be filled before EstimateNameWords or LocateCells uses it. BuildDigitsComb
// runs for names too, because it also makes the vertical comb; EstimateNameWords later replaces
// the horizontal one.
void CMedicalOCR::AllocFieldMem(const CImage& band, bool name) {
    FreeFieldMem();
    m_fieldWidth = band.GetWidth();
    m_columnProfile.assign(size_t(m_fieldWidth), 0);
    BuildDigitsComb(band.GetWidth(), band.GetHeight(), name);
    m_work.Reallocate(band.GetWidth(), band.GetHeight(), 8);
    m_work.Set(255);
    m_nCells = 0;
}

void CMedicalOCR::FreeFieldMem() {
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<int>().swap(m_columnProfile);
    m_fieldWidth = 0;
}

void CMedicalOCR::BuildDigitsComb(int width, int height, bool name) {
    const Geometry& g = m_geometry;
    // 2, 4 or 10, whichever is nearest to the digits the band holds (the smaller on ties).
    const int64_t fits = int64_t(width) - 2 * g.digitMargin, per = g.digitWidth + g.gap;
    // At full size a band 500 wide leaves 500 - 2 * 50 = 400 columns, and a digit takes 81. Two
    // digits miss that by 238, four by 76 and ten by 410, so the comb gets four.
    m_digitCount = 2;
    for (int c : {4, 10})
        if (std::llabs(fits - c * per) < std::llabs(fits - m_digitCount * per))
            m_digitCount = c;
    // LocateCells compares this comb with raw column sums, so a gap carries the sum of a fully
    // blank column and a digit column carries 0.
    const int gapValue = height * kBlank;
    m_horizontalComb.clear();
    for (int d = 0; d < m_digitCount; ++d) {
        // The four-digit comb has a fivefold gap between its second and third digits. At full size
        // it is 4 * 61 + 20 + 100 + 20 = 384 columns long. LocateCells repeats this spacing when
        // it places the third cell.
        if (d > 0)
            m_horizontalComb.insert(m_horizontalComb.end(),
                                    size_t(g.gap) * (m_digitCount == 4 && d == 2 ? 5 : 1), gapValue);
        m_horizontalComb.insert(m_horizontalComb.end(), size_t(g.digitWidth), 0);
    }
    const int charWidth = name ? g.letterWidth : g.digitWidth;
    const int charHeight = name ? g.letterHeight : g.digitHeight;
    // The comb is the character height plus three marked rows at each end. FindCellsTopBottom
    // tests the marks only for being non-zero and gets the character height back from the comb's
    // length.
    m_verticalComb.assign(size_t(charHeight + kVerticalCombMargin), 0);
    for (int k = 0; k < kVerticalCombMargin / 2; ++k)
        m_verticalComb[size_t(k)] = m_verticalComb[m_verticalComb.size() - 1 - size_t(k)] =
            charWidth * kBlank;
}

// Fills m_wordCount, m_lettersPerWord and m_nameLetters from the filled column profile and then
// rebuilds the horizontal comb. Extrema of the smoothed profile give the name's two ends, their
// distance gives the letter count, and dips that lie far apart split it into words. When the band
// is too narrow to smooth, it returns with no words, and LocateCells then places no name cells.
void CMedicalOCR::EstimateNameWords(int width, int height) {
    const Geometry& g = m_geometry;
    const float sx = m_sx;
    // The factor picks the rules: 400 DPI gives 565 / 400 = 1.41 and is mid, 300 DPI gives 1.88
    // and is coarse, and full resolution is neither.
    const bool mid = sx > 1.0f && sx < 1.5f;
    const bool coarse = sx > 1.5f;
    const int window = mid ? 11 : 7;
    // Half the smoothing window. The extrema search skips that many columns at each end, so an
    // extremum's position needs o added to become a column of the band.
    const int o = mid ? 5 : 3;
    const int pitch = g.letterPitch;
    m_wordCount = 0;
    m_nameLetters = 0;
    std::fill(m_lettersPerWord, m_lettersPerWord + 4, 0);
    const int n = width - 2 * o;
    if (n <= 0 || height <= 0 || pitch <= 0)
        return;
    std::vector<float> profile(static_cast<size_t>(width)), smooth(static_cast<size_t>(width));
    // Dividing by the height turns sums into mean grey values, so the thresholds below do not
    // depend on how tall the band is.
    for (int x = 0; x < width; ++x)
        profile[size_t(x)] = float(m_columnProfile[size_t(x)]) / float(height);
    CMat mat;
    mat.SmoothFloat(profile.data(), smooth.data(), width, window);
    std::vector<EXTREMUM_INFO> ext(size_t(2 * n) + 2);
    const int count = mat.FindLocalExtremaFloat(smooth.data() + o, n, ext.data(), o);
    auto p = [&](int i) { return ext[size_t(i)].position; };
    auto v = [&](int i) { return ext[size_t(i)].value; };

    // 1. Start of the name.
    int start = 0, startMax = -1;
    // Full resolution takes the first maximum. The other resolutions look for a maximum followed
    // by a real fall and start between the two: at mid, a maximum at 20 and a minimum at 30 give
    // 25 + 5 = 30. If no maximum qualifies, the last one tried stands.
    for (int i = 0; i < count; ++i) {
        if (!isMax(ext[size_t(i)]))
            continue;
        start = p(i) + 3;
        startMax = i;
        if (!mid && !coarse)
            break;
        // The last extremum has no successor to compare with.
        if (i == count - 1)
            break;
        const EXTREMUM_INFO& next = ext[size_t(i) + 1];
        if (mid) {
            if (isMin(next) && v(i) - v(i + 1) > 1) {
                start = (p(i) + p(i + 1)) / 2 + 5;
                break;
            }
            if (isMax(next) && i + 2 < count && isMin(ext[size_t(i) + 2])) {
                start = (p(i + 1) + p(i + 2)) / 2 + 5;
                break;
            }
        } else if (isMin(next) && v(i) - v(i + 1) >= 2 && p(i) > 0) {
            start = (p(i) + p(i + 1)) / 2 + 3;
            break;
        }
    }

    // 2. End of the name and its last extremum.
    int end = width - 1, last = count - 2, m = -1;
    // Walks back from the right until the profile falls more than 5 % below the nearest maximum
    // already passed: from 200, a value of 188 is a fall of 6 % and stops the walk. Until a
    // maximum is met m is -1, and the m > 0 test also keeps the division from a zero.
    for (int i = count - 1; i >= 1; --i) {
        int compared, candidate;
        if (isMax(ext[size_t(i)])) {
            m = v(i);
            end = p(i) + 3;
            if (mid && isMin(ext[size_t(i) - 1]))
                end = (p(i) + p(i - 1)) / 2 + 5;
            compared = v(i - 1);
            candidate = i - 1;
        } else {
            if (m < 0) {
                // A minimum before any maximum: the name runs to the band's end.
                end = width - 1;
                last = i;
                break;
            }
            compared = v(i);
            candidate = i;
        }
        if (m > 0 && double(m - compared) / m > 0.05) {
            last = candidate;
            break;
        }
    }

    // 3. Letters of the name.
    int letters = std::clamp((end - start) / pitch, 0, int(kMaxCells));

    // 4. Word breaks where the profile dips far enough between two references.
    std::vector<int> words;
    // Neighbouring letters dip about one pitch apart, so more than one and a half pitches between
    // dips means a blank slot. For a pitch of 56 the limit is 84.
    const int breakSpan = (3 * pitch) / 2;
    int wordStart = start, r = start, ref = -1;
    for (int k = startMax + 1; k < last && k < count; ++k)
        if (isMin(ext[size_t(k)])) {
            ref = k;
            break;
        }
    // The first minimum after the starting maximum is the first reference. Without one, the next
    // extremum of any kind serves, and the first word is then measured from there.
    if (ref >= 0) {
        r = p(ref) + o;
    } else if (startMax + 1 < count) {
        ref = startMax + 1;
        r = p(ref) + o;
        wordStart = r;
    }
    if (ref >= 0) {
        for (int k = ref + 1; k < last && k < count; ++k) {
            // The second of two maxima in a row counts as a dip as well, provided it lies more
            // than 2 % below the first: 200 to 195 passes, 200 to 197 does not. The zero test
            // protects the division.
            const bool dip = isMin(ext[size_t(k)]) || (isMax(ext[size_t(k)]) && isMax(ext[size_t(k) - 1]));
            if (!dip || v(k - 1) == 0 || double(v(k - 1) - v(k)) / v(k - 1) <= 0.02)
                continue;
            const int q = p(k) + o;
            // With pitch 56, wordStart 20, r 300 and q 411, the span of 112 exceeds 84: one slot
            // comes off the letter count and the word gets (300 - 20 + 56) / 56 = 6 letters. The
            // limit of three breaks keeps the words within the four places of m_lettersPerWord.
            if (q - r + 1 > breakSpan && words.size() < 3) {
                letters -= (q - r + 1) / breakSpan;
                words.push_back((r - wordStart + pitch) / pitch);
                wordStart = q;
            }
            // The reference moves on at every accepted dip, break or not, so a span is always
            // measured between neighbouring dips.
            r = q;
        }
    }
    // With fewer than two extrema last can be negative, and the name's end is used instead.
    const int lastPosition = last >= 0 && last < count ? p(last) + o : end;
    words.push_back((lastPosition - wordStart + pitch) / pitch);

    // 5. The first word takes what the letter count leaves; a first word of one letter among three joins
    // the second.
    int others = 0;
    for (size_t i = 1; i < words.size(); ++i)
        others += words[i];
    // The first word's own measurement is discarded: with 14 letters in all and words of 6 and 7,
    // the first becomes 14 - 7 = 7. It can fall to zero or below, so the erase must come before
    // the words are counted and stored.
    words[0] = letters - others;
    words.erase(std::remove_if(words.begin(), words.end(), [](int w) { return w <= 0; }), words.end());
    if (words.size() == 3 && words[0] == 1) {
        words[1] += words[0];
        words.erase(words.begin());
    }
    m_wordCount = int(words.size());
    for (int i = 0; i < m_wordCount; ++i) {
        m_lettersPerWord[i] = words[size_t(i)];
        m_nameLetters += words[size_t(i)];
    }
    BuildLettersComb();
}

void CMedicalOCR::BuildLettersComb() {
    const Geometry& g = m_geometry;
    // One blank slot separates two words: words of 5 and 7 letters take 13 slots, or 728 columns
    // at a pitch of 56. With no words the count would be -1, hence the clamps to 0.
    const int slots = m_nameLetters + std::max(m_wordCount - 1, 0);
    m_horizontalComb.assign(size_t(std::max(slots, 0)) * size_t(g.letterPitch), kBlank);
    int slot = 0;
    for (int w = 0; w < m_wordCount; ++w) {
        // Each slot is its gap first and then the letter, so the comb starts with a gap.
        // LocateCells adds g.gap to turn a comb position into the left edge of a letter.
        for (int l = 0; l < m_lettersPerWord[w]; ++l, ++slot)
            std::fill_n(m_horizontalComb.begin() + g.gap + slot * g.letterPitch, g.letterWidth, 0);
        ++slot;
    }
    // The test spares the walk over every comb column when tracing is off.
    if (TraceEnabled()) {
        Trace("HorizComb=\n");
        for (int v : m_horizontalComb)
            Trace("%d ", v);
        Trace("\n");
    }
}

// The slot layout of BuildLettersComb for a single word, so that LocateCells can place each word
// on its own.
std::vector<int> CMedicalOCR::BuildWordComb(int letters) const {
    const Geometry& g = m_geometry;
    std::vector<int> comb(size_t(std::max(letters, 0)) * size_t(g.letterPitch), kBlank);
    for (int l = 0; l < letters; ++l)
        std::fill_n(comb.begin() + g.gap + l * g.letterPitch, g.letterWidth, 0);
    return comb;
}

// Places the cells across only; every cell spans the full height until FindCellsTopBottom narrows
// it. It needs the filled column profile and the combs for the same kind of field. Names are
// placed at maxima of the comb response, where the gaps fall on blank columns, and digits at
// minima of the difference from the comb.
void CMedicalOCR::LocateCells(int width, int height, bool name) {
    const Geometry& g = m_geometry;
    m_nCells = 0;
    auto addCell = [&](int left, int cellWidth) {
        // A cell that starts inside the band is kept even if its right edge lies outside, so users
        // of a cell must clip it.
        if (left < width && m_nCells < kMaxCells)
            m_cells[m_nCells++] = {left, 0, left + cellWidth - 1, height - 1};
    };
    // The response of a comb at x: the column profile summed over the comb's non-zero columns, divided by
    // the comb's length; for x from `from` to width - length - 1.
    auto response = [&](const std::vector<int>& comb, int from) {
        std::vector<float> out;
        const int len = int(comb.size());
        for (int x = from; len > 0 && x <= width - len - 1; ++x) {
            int64_t sum = 0;
            for (int k = 0; k < len; ++k)
                if (comb[size_t(k)] != 0)
                    sum += m_columnProfile[size_t(x + k)];
            out.push_back(float(sum) / float(len));
        }
        return out;
    };

    if (name) {
        const int pitch = g.letterPitch;
        // Three or more words are placed as one rigid comb, with its first response maximum fixing
        // them all. Each word moves the start by its letters plus the blank slot.
        if (m_wordCount >= 3) {
            const std::vector<EXTREMUM_INFO> ext = responseExtrema(response(m_horizontalComb, 0));
            int start = 0;
            for (const EXTREMUM_INFO& e : ext)
                if (isMax(e)) {
                    start = g.gap + e.position + 3;
                    break;
                }
            for (int w = 0; w < m_wordCount; ++w) {
                for (int l = 0; l < m_lettersPerWord[w]; ++l)
                    addCell(start + l * pitch, g.letterWidth);
                start += (m_lettersPerWord[w] + 1) * pitch;
            }
            return;
        }
        // One or two words are fitted separately, so the space between them need not be exactly
        // one slot. The second search starts at e, where the first word's next letter would begin.
        int e = 0, firstLetters = 0;
        for (int w = 0; w < m_wordCount; ++w) {
            const int letters = m_lettersPerWord[w];
            const std::vector<EXTREMUM_INFO> ext = responseExtrema(response(BuildWordComb(letters), e));
            int start = 0;
            if (w == 0) {
                // The first extremum is accepted only when m_sx is exactly 1; at other scales the
                // search begins with the second. In either case a maximum in the first four
                // positions is passed over.
                for (size_t i = 0; i < ext.size(); ++i)
                    if (isMax(ext[i]) && ext[i].position >= 4 && (i > 0 || m_sx == 1.0f)) {
                        start = g.gap + ext[i].position + 3;
                        break;
                    }
                firstLetters = letters;
            } else {
                // Only the first two maxima compete for the second word. At mid scale the second
                // one wins; otherwise the one nearer to the expected slot does. With pitch 56,
                // five letters before, and e 317, maxima at 5 and 25 give 322 and 342 against a
                // target of 336, so 25 is taken and the word starts at 20 + 317 + 25 + 3 = 365.
                std::vector<int> maxima;
                for (const EXTREMUM_INFO& x : ext)
                    if (isMax(x) && maxima.size() < 2)
                        maxima.push_back(x.position);
                if (!maxima.empty()) {
                    int pick = maxima[0];
                    const bool mid = m_sx > 1.0f && m_sx < 1.5f;
                    if (mid && maxima.size() > 1)
                        pick = maxima[1];
                    else if (!mid && maxima.size() > 1) {
                        const int target = (firstLetters + 1) * pitch;
                        if (std::abs(e + maxima[1] - target) < std::abs(e + maxima[0] - target))
                            pick = maxima[1];
                    }
                    start = g.gap + e + pick + 3;
                }
            }
            for (int l = 0; l < letters; ++l)
                addCell(start + l * pitch, g.letterWidth);
            e = start + letters * pitch;
        }
        return;
    }

    const std::vector<int>& comb = m_horizontalComb;
    const int len = int(comb.size());
    // Sum of absolute differences between profile and comb, smallest where digits cover the dark
    // columns and gaps the blank ones. The sum is 64-bit because each column can add up to 255
    // times the height.
    auto sad = [&](int x) {
        int64_t s = 0;
        for (int k = 0; k < len; ++k)
            s += std::llabs(int64_t(m_columnProfile[size_t(x + k)]) - comb[size_t(k)]);
        return s;
    };
    // Stopping at lastX keeps x + k inside the column profile.
    const int first = g.digitMargin, lastX = width - len - 1;
    if (m_digitCount != 4) {
        int best = first;
        int64_t bestSad = INT64_MAX;
        for (int x = first; x <= lastX; ++x) {
            const int64_t s = sad(x);
            if (s < bestSad) {
                bestSad = s;
                best = x;
            }
        }
        // Cells run on at the digit pitch to the band's right edge and not just for m_digitCount.
        // In a band 300 wide a best start of 60 gives cells at 60, 141 and 222. TrimEmptyEnds
        // drops empty ones at the ends.
        for (int left = best; left < width && m_nCells < kMaxCells; left += g.digitPitch)
            addCell(left, g.digitWidth);
        return;
    }
    std::vector<int> sums;
    // The extrema search takes int values, so larger sums are capped instead of wrapping to
    // negative ones.
    for (int x = first; x <= lastX; ++x)
        sums.push_back(int(std::min<int64_t>(sad(x), INT_MAX)));
    int start = 0;
    if (!sums.empty()) {
        std::vector<EXTREMUM_INFO> ext(2 * sums.size() + 2);
        CMat mat;
        const int count = mat.FindLocalExtremaInt(sums.data(), int(sums.size()), ext.data(), 4 * height);
        for (int i = 0; i < count; ++i)
            if (isMin(ext[size_t(i)]) && ext[size_t(i)].position != 0) {
                const bool mid = m_sx > 1.0f && m_sx < 1.5f;
                start = ext[size_t(i)].position + (mid ? 0 : g.digitMargin);
                break;
            }
    }
    addCell(start, g.digitWidth);
    addCell(start + g.digitPitch, g.digitWidth);
    // Follows the comb's wide middle gap: at full size a start of 60 puts the second digit at 141,
    // the third at 60 + 100 + 81 + 61 = 302 and the fourth at 383.
    const int third = start + 5 * g.gap + g.digitPitch + g.digitWidth;
    addCell(third, g.digitWidth);
    addCell(third + g.digitPitch, g.digitWidth);
}

// Gives each cell its top and bottom after LocateCells has set its columns. Rows are summed across
// the cell, the sums become edge strengths, and the vertical comb settles where its two marked
// ends collect the most edge, that is, around the upper and lower borders of the character.
void CMedicalOCR::FindCellsTopBottom(const CImage& band) {
    const quindle::imaging::RowTable<const BYTE> rows(band);
    const int w = band.GetWidth(), h = band.GetHeight();
    const int vm = m_geometry.verticalMargin;
    const int combLen = int(m_verticalComb.size());
    const int charHeight = combLen - kVerticalCombMargin;
    std::vector<int> profile(static_cast<size_t>(h)), gradient(static_cast<size_t>(h));
    std::vector<EXTREMUM_INFO> ext(size_t(2 * h) + 2);
    CMat mat;
    // Starts at the band height and falls to the highest cell top; with no cells it stays at the
    // height.
    m_fieldTop = h;
    for (int i = 0; i < m_nCells; ++i) {
        Cell& cell = m_cells[i];
        const int xa = std::max(cell.left, 0), xb = std::min(cell.right, w - 1);
        for (int y = 0; y < h; ++y) {
            int sum = 0;
            for (int x = xa; x <= xb; ++x)
                sum += rows[y][x];
            profile[size_t(y)] = sum;
        }
        // The search normally skips the top margin. A bright maximum inside that margin suggests
        // blank rows above the character, and the search then starts at row 0.
        int searchStart = vm;
        const int count = mat.FindLocalExtremaInt(profile.data(), h, ext.data(), 4);
        for (int k = 0; k < count; ++k)
            if (isMax(ext[size_t(k)]) && ext[size_t(k)].position < vm) {
                searchStart = 0;
                break;
            }
        // The difference spans two rows each way, so the outer two rows at each end have no
        // partner and get fixed values, which also keeps the indexes inside the profile.
        for (int y = 0; y < h; ++y) {
            if (y < 2)
                gradient[size_t(y)] = 250;
            else if (y >= h - 2)
                gradient[size_t(y)] = 0;
            else
                gradient[size_t(y)] = std::abs(profile[size_t(y) + 2] - profile[size_t(y) - 2]);
        }
        int best = searchStart;
        int64_t bestSum = 0;
        // Only a larger sum replaces the best, so the topmost position wins a tie. In a band too
        // short for the comb the loop does not run and searchStart stands.
        for (int y = searchStart; y <= h - combLen - 1; ++y) {
            int64_t sum = 0;
            for (int k = 0; k < combLen; ++k)
                if (m_verticalComb[size_t(k)] != 0)
                    sum += gradient[size_t(y + k)];
            if (sum > bestSum) {
                bestSum = sum;
                best = y;
            }
        }
        // Steps over the comb's three upper margin rows: a best row of 12 with a digit height of
        // 101 gives rows 15 to 115, cut at the band's last row.
        cell.top = best + kVerticalCombMargin / 2;
        cell.bottom = std::min(h - 1, cell.top + charHeight - 1);
        m_fieldTop = std::min(m_fieldTop, cell.top);
    }
}
