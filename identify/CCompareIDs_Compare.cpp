// ID comparison: every enabled ID of the loaded signature bank graded against the symbols of one
// contour-store buffer. Candidate pairs of bank and image symbols (size, area and corner-shape match),
// placements anchored on one pair that count the other symbols found where the anchor predicts, and a
// refined grade under an offset model fitted to the matched pairs for placements of middling grade.
#include "QuindleBanks.h"

#include "identify/AutoDetectHandOver.h"
#include "identify/IdentifySettings.h"

#include "Trace.h"

#include "CContours.h"
#include "CMat.h"
#include "CSortBuckets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

constexpr int kCandidatesPerSymbol = 5;
// Past this number the best placement of an ID is still updated; it is just no longer added to the
// list used for the cover test.
constexpr int kMaxPlacements = 100;
constexpr int kMaxSpotsPerSymbol = 512;
// RefineGrade may list up to 512 spots for a symbol but measures corners against the first 16 of
// them.
constexpr int kGradedSpots = 16;
constexpr float kMinReportedGrade = 0.25f;
// Image signatures are built with this group and reference size.
constexpr int kImageGroup = 8;
constexpr int kImageRefWidth = 1009;
constexpr int kImageRefHeight = 634;
// A placement may stand this far outside the image.
constexpr int kPlacementMargin = 50;
// A symbol of a placement is taken where the anchor predicts it within this many pixels along x and y.
constexpr float kPlacementReach = 15.0f;

// One image symbol that may stand for a bank symbol: score is the sum of its corner points, offX
// and offY the mean shift from bank corners to image corners, cx and cy the centre of the image
// symbol.
struct Candidate {
    float score;
    float offX, offY;
    int imageSymbol;
    float cx, cy;
};

// The candidates of one bank symbol, best first.
struct CandidateList {
    Candidate items[kCandidatesPerSymbol];
    int count = 0;

    // Before the first one of a lower score; equal scores keep the older first, the sixth drops out.
    void insert(const Candidate& c) {
        int at = 0;
        while (at < count && items[at].score >= c.score)
            ++at;
        if (at >= kCandidatesPerSymbol)
            return;
        // With three items last is 3 and the shift loses nothing; with five it is 4, so the old
        // fifth item is overwritten.
        const int last = std::min(count, kCandidatesPerSymbol - 1);
        for (int i = last; i > at; --i)
            items[i] = items[i - 1];
        items[at] = c;
        count = std::min(count + 1, kCandidatesPerSymbol);
    }
};

struct KeptPlacement {
    int left, top, right, bottom;
    int matched;
};

// The earlier placement e covers p when their overlap is at least 7/8 of e's width and of its height.
bool isPlacementCovered(const KeptPlacement& e, const KeptPlacement& p) {
    // With e 80 wide, an overlap of 70 is just enough: 70 * 8 = 560 = 80 * 7. The test is
    // one-sided: a far larger p that contains e is covered as well.
    const int ow = std::min(e.right, p.right) - std::max(e.left, p.left);
    const int oh = std::min(e.bottom, p.bottom) - std::max(e.top, p.top);
    return ow * 8 >= (e.right - e.left) * 7 && oh * 8 >= (e.bottom - e.top) * 7 && ow >= 0 && oh >= 0;
}

// The point score of a corner at squared distance d2 under the squared tolerance t.
float pointScore(float d2, float t) {
    // Squared distance 2 scores exactly 1 and 0 slightly more: with t = 100 they give 98 / 98 and
    // 100 / 98, while 51 gives 0.5. The divisor needs t above 2, which the lower limit of 25 in
    // cornerTolerance ensures.
    return d2 < t ? (t - d2) / (t - 2.0f) : 0.0f;
}

// The squared tolerance of corner distances for a symbol of the given area.
float cornerTolerance(float area) {
    // An area of 2000 gives 60; areas below about 833 stay at 25, and those above about 6667 at
    // 200.
    return std::clamp(0.03f * area, 25.0f, 200.0f);
}

// Whether an image corner of code `image` may stand for a bank corner of code `bank` at squared distance
// d2: the same 9-bit code, or near and the same low 4 bits.
bool codesAgree(UINT16 bank, UINT16 image, float d2) {
    // Codes 0x013 and 0x1A3 differ in nine bits but share the low four, so they agree up to a
    // squared distance of 20 and not beyond.
    return (bank & 0x1FF) == (image & 0x1FF) || (d2 <= 20.0f && (bank & 0xF) == (image & 0xF));
}

const ID_CORNER_INFO* symbolCorners(const ID_SIGN_INFO& r, const ID_SYMBOL_INFO& s) {
    // Null also covers a corner range that does not fit the record's list, so callers can index
    // nCorners entries without a further check. The sum is taken in size_t, where two ints cannot
    // overflow.
    if (s.nCorners <= 0 || s.firstCorner < 0 || size_t(s.firstCorner) + size_t(s.nCorners) > r.corners.size())
        return nullptr;
    return r.corners.data() + s.firstCorner;
}

// The corner records of buffer buf's min/max view and their count (0 without any).
int bufferCorners(CContours& store, int buf, const PATH_MINMAX** out) {
    *out = store.MinMaxPoints(buf);
    // A count above the buffer's capacity is cut down to it, which keeps every index below the
    // returned count inside the buffer.
    return *out ? std::max(0, std::min(store.nCorners[2][buf], store.cornerCap[buf])) : 0;
}

// The corner range [first, first + n) of spot s of buffer buf, or n = 0.
void spotCornerRange(CContours& store, int buf, int spot, int nAll, int* first, int* n) {
    *first = 0, *n = 0;
    if (spot < 0 || spot >= store.nSpots[buf] || !store.pSpots[buf])
        return;
    const SPOT_INFO& s = store.pSpots[buf][spot];
    // The sum is widened to 64 bits so that a large first index cannot wrap around and pass the
    // limit.
    if (s.nCorners <= 0 || s.FirstCorner.index < 0 || int64_t(s.FirstCorner.index) + s.nCorners > nAll)
        return;
    *first = s.FirstCorner.index, *n = s.nCorners;
}

} // namespace

int CCompareIDs::StateOfId(int id) const {
    if (id < 0 || id >= m_nIds)
        return -1;
    // Every entry of a loaded bank is the 52-byte record of the file, whichever group word the file
    // carries: the state number is its 16-bit field.
    if (m_loadedGroup >= 0 && m_loadedGroup < kIdBankGroups) {
        const std::vector<ID_BANK_ENTRY>& entries = g_idBankGroups[m_loadedGroup].entries;
        if (size_t(id) < entries.size())
            return entries[size_t(id)].state;
    }
    // Reached when no group is loaded or its entry list is shorter than the bank: the signature
    // record's own state number is used.
    return m_ids[id].state;
}

// Pairs each bank corner with the nearest image corner of an agreeing code, first with the two
// centres laid on each other, then with the mean offset of the good pairs, for at most three
// rounds. On success the score and offset are left in m_matchScore, m_matchOffX and m_matchOffY;
// the next call replaces them, so callers copy them at once. On failure the offsets are not reset.
bool CCompareIDs::MatchSymbolShape(const ID_SIGN_INFO& id, int bankSym, const ID_SIGN_INFO& image,
                                   int imageSym, float meanArea) {
    m_matchScore = 0.0f;
    const ID_SYMBOL_INFO& b = id.symbols[size_t(bankSym)];
    const ID_SYMBOL_INFO& im = image.symbols[size_t(imageSym)];
    const ID_CORNER_INFO* bc = symbolCorners(id, b);
    const ID_CORNER_INFO* ic = symbolCorners(image, im);
    if (!bc || !ic)
        return false;
    const int nB = b.nCorners, nI = im.nCorners;
    const float t = cornerTolerance(meanArea);
    // Three quarters of the smaller corner count, rounded down: for 10 corners need is 7, and
    // since the tests ask for more than need, at least 8 must fit.
    const int need = (3 * std::min(nB, nI)) / 4;
    float offX = im.cx - b.cx, offY = im.cy - b.cy;
    int previousGood = -1;
    for (int round = 0;; ++round) {
        int found = 0, good = 0;
        float score = 0.0f, sumD2 = 0.0f, accX = 0.0f, accY = 0.0f;
        for (int k = 0; k < nB; ++k) {
            const float px = bc[k].x + offX, py = bc[k].y + offY;
            int best = -1;
            float bestD2 = 0.0f;
            for (int i = 0; i < nI; ++i) {
                const float dx = ic[i].x - px, dy = ic[i].y - py;
                const float d2 = dx * dx + dy * dy;
                // The nearest corner is sought among those whose code agrees, so a closer one of
                // another code does not block the match. Image corners are not marked as taken;
                // one may serve several bank corners.
                if ((best < 0 || d2 < bestD2) && codesAgree(bc[k].dirCode, ic[i].dirCode, d2)) {
                    best = i, bestD2 = d2;
                    // A corner this near is accepted without looking for a closer one, which cuts
                    // the inner loop short.
                    if (d2 < 2.5f)
                        break;
                }
            }
            if (best < 0)
                continue;
            // found counts agreeing corners at whatever distance, good just those within the
            // tolerance. Many found but few good suggests a wrong offset, which another round may
            // repair.
            ++found;
            const float ps = pointScore(bestD2, t);
            score += ps;
            if (ps > 0.0f) {
                ++good;
                sumD2 += bestD2;
                // Summed without the current offset, so the mean is a complete new offset and not
                // a correction to add to the old one.
                accX += ic[best].x - bc[k].x;
                accY += ic[best].y - bc[k].y;
            }
        }
        if (good == 0)
            return false;
        // The offsets and squared distances are averaged over every good corner: a sum of a few offsets
        // is no offset.
        const float meanX = accX / float(good), meanY = accY / float(good);
        const float meanD2 = sumD2 / float(good);
        // Beyond the count, either the score must reach two thirds of the bank corners (8 for 12
        // corners) or the good corners must lie close, at a mean squared distance of at most 10.
        if (good > need && (float(nB) <= 1.5f * score || meanD2 <= 10.0f)) {
            m_matchScore = score;
            m_matchOffX = meanX, m_matchOffY = meanY;
            return true;
        }
        // Another round is worth trying only if enough corners were found, more were good than in
        // the round before, and the offset moved by more than about 3.2 pixels (squared 10).
        // Otherwise the same pairs would largely come back.
        const float mx = meanX - offX, my = meanY - offY;
        if (found <= need || good <= previousGood || mx * mx + my * my <= 10.0f || round >= 2)
            return false;
        previousGood = good;
        offX = meanX, offY = meanY;
    }
}

// Models the shift from bank to image as slope * coordinate + intercept, from the pairs in
// m_pairs, for RefineGrade to predict where the remaining corners should be. Without pairs the
// default model stays.
void CCompareIDs::FitOffsetModel(int nPairs, const ID_SIGN_INFO& id) {
    m_offsetModel = ID_OFFSET_MODEL{};
    nPairs = std::clamp(nPairs, 0, int(m_pairs.size()));
    if (nPairs == 0)
        return;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int i = 0; i < nPairs; ++i) {
        const ID_SYMBOL_INFO& s = id.symbols[size_t(m_pairs[size_t(i)].bankSymbol)];
        x0 = std::min(x0, s.cx), x1 = std::max(x1, s.cx), y0 = std::min(y0, s.cy), y1 = std::max(y1, s.cy);
    }
    const float w = x1 - x0, h = y1 - y0;
    // Matched symbols spread over a compact area get the plain mean offset. A spread of 300 x 200
    // is compact; 500 x 200 is not and gets a fitted line.
    if (w < 2.0f * h && h < 2.0f * w) {
        float sx = 0, sy = 0;
        for (int i = 0; i < nPairs; ++i)
            sx += m_pairs[size_t(i)].dx, sy += m_pairs[size_t(i)].dy;
        m_offsetModel.interceptX = sx / float(nPairs);
        m_offsetModel.interceptY = sy / float(nPairs);
        return;
    }
    // Both offsets are fitted against the coordinate of the longer side, where the points lie far
    // enough apart to support a slope. For a wide layout the slope of x takes up a stretch and the
    // slope of y a small tilt.
    m_offsetModel.alongX = w >= 2.0f * h;
    CVector<float> along, ox, oy;
    for (int i = 0; i < nPairs; ++i) {
        const ID_MATCH_PAIR& p = m_pairs[size_t(i)];
        const ID_SYMBOL_INFO& s = id.symbols[size_t(p.bankSymbol)];
        along.Add(m_offsetModel.alongX ? s.cx : s.cy);
        ox.Add(p.dx);
        oy.Add(p.dy);
    }
    CMat mat;
    mat.LinearRegression(along, ox, &m_offsetModel.slopeX, &m_offsetModel.interceptX, nPairs);
    mat.LinearRegression(along, oy, &m_offsetModel.slopeY, &m_offsetModel.interceptY, nPairs);
}

// Regrades a placement from the image's corners rather than from the candidate lists, so symbols
// that found no candidate can still score. It relies on m_curBuffer and the corner grid set by
// CompareBuffer and on the model of FitOffsetModel, which must run first. The result, left in
// m_matchScore, is a mean of corner scores weighted by the root of each symbol's area: area 400
// weighs 20, area 100 weighs 10.
void CCompareIDs::RefineGrade(const ID_SIGN_INFO& id, int anchorSymbol) {
    m_matchScore = 0.0f;
    CContours& store = *m_pContours;
    const int buf = m_curBuffer;
    const PATH_MINMAX* all = nullptr;
    const int nAll = bufferCorners(store, buf, &all);
    const SPOT_INFO* spots = store.pSpots[buf];
    std::vector<int> spotList;
    spotList.reserve(kMaxSpotsPerSymbol);
    double num = 0.0, den = 0.0;
    for (int k = 0; k < id.nSymbols && size_t(k) < id.symbols.size(); ++k) {
        const ID_SYMBOL_INFO& s = id.symbols[size_t(k)];
        const double w = std::sqrt(std::fabs(double(s.area)));
        // The anchor has already passed MatchSymbolShape, so it enters with full marks and is not
        // searched again.
        if (k == anchorSymbol) {
            num += w * s.nCorners, den += w * s.nCorners;
            continue;
        }
        const ID_CORNER_INFO* bc = symbolCorners(id, s);
        if (!bc)
            continue;
        const float along = m_offsetModel.alongX ? s.cx : s.cy;
        const float ox = m_offsetModel.slopeX * along + m_offsetModel.interceptX;
        const float oy = m_offsetModel.slopeY * along + m_offsetModel.interceptY;
        spotList.clear();
        // The first and last corners are skipped because the test below needs a bank neighbour on
        // both sides, and the bank corners are not wrapped around as the spot's are.
        for (int q = 1; q + 1 < s.nCorners; ++q) {
            const float px = bc[q].x + ox, py = bc[q].y + oy;
            // One inner corner predicted this far outside the image rejects the whole placement
            // with grade 0. The margin is 50 pixels at the top and 25 on the other sides.
            if (px < -25.0f || px > float(m_imgWidth + 25) || py < -50.0f || py > float(m_imgHeight + 25)) {
                m_matchScore = 0.0f;
                return;
            }
            if (!all || !spots || !m_cornerGrid->bReady)
                continue;
            m_cornerGrid->StartXYScan(8, int(std::lround(px)), int(std::lround(py)), 10);
            for (int c = m_cornerGrid->GetNextXY(); c >= 0; c = m_cornerGrid->GetNextXY()) {
                // The scan hands back the corner indices that CompareBuffer put into the grid. A
                // full list does not end it; the remaining indices are drawn and dropped.
                if (c >= nAll || int(spotList.size()) >= kMaxSpotsPerSymbol)
                    continue;
                const int spot = all[c].Spot;
                if (spot >= store.nSpots[buf] ||
                    std::find(spotList.begin(), spotList.end(), spot) != spotList.end())
                    continue;
                int first = 0, n = 0;
                spotCornerRange(store, buf, spot, nAll, &first, &n);
                // The corner must lie in the range its spot claims, as the neighbour arithmetic
                // below counts from the start of that range.
                if (n == 0 || c < first || c >= first + n)
                    continue;
                // Neighbours wrap around within the spot: for first = 10 and n = 5, corner 10 has
                // neighbours 14 and 11.
                const int prev = first + (c - first + n - 1) % n, next = first + (c - first + 1) % n;
                const UINT16 ib[3] = {UINT16(all[prev].Flags & 0x1FF), UINT16(all[c].Flags & 0x1FF),
                                      UINT16(all[next].Flags & 0x1FF)};
                const UINT16 bb[3] = {bc[q - 1].dirCode, bc[q].dirCode, bc[q + 1].dirCode};
                bool agree = true;
                const bool closed = (spots[spot].Flags & SF_CLOSED) != 0;
                for (int j = 0; j < 3 && agree; ++j) {
                    // A closed spot must agree in the low seven bits at all three corners. An open
                    // one needs the low four bits equal or exactly 8 apart, so 3 and 11 agree.
                    if (closed) {
                        agree = (ib[j] & 0x7F) == (bb[j] & 0x7F);
                    } else {
                        const int d = std::abs(int(ib[j] & 0xF) - int(bb[j] & 0xF));
                        agree = d == 0 || d == 8;
                    }
                }
                if (agree)
                    spotList.push_back(spot);
            }
        }
        // The symbol's corners against the corners of the first listed spots, each bank corner once.
        const float t = cornerTolerance(std::fabs(float(s.area)));
        float score = 0.0f;
        const int graded = std::min<int>(int(spotList.size()), kGradedSpots);
        // All corners of the symbol are scored here, the two end ones included, each against its
        // nearest agreeing corner across the listed spots. The symbol may thus be pieced together
        // from several spots.
        for (int q = 0; q < s.nCorners && graded > 0; ++q) {
            const float px = bc[q].x + ox, py = bc[q].y + oy;
            float bestD2 = -1.0f;
            for (int li = 0; li < graded; ++li) {
                int first = 0, n = 0;
                spotCornerRange(store, buf, spotList[size_t(li)], nAll, &first, &n);
                for (int c = first; c < first + n; ++c) {
                    const float dx = all[c].X - px, dy = all[c].Y - py;
                    const float d2 = dx * dx + dy * dy;
                    if ((bestD2 < 0.0f || d2 < bestD2) && codesAgree(bc[q].dirCode, all[c].Flags, d2))
                        bestD2 = d2;
                }
            }
            if (bestD2 >= 0.0f)
                score += pointScore(bestD2, t);
        }
        // A symbol with no spot nearby adds nothing to num but its full weight to den, so missing
        // symbols pull the grade down.
        num += w * score, den += w * s.nCorners;
    }
    m_matchScore = den > 0.0 ? float(num / den) : 0.0f;
}

// In mobile mode the bank is first scaled to the image's longer side, since CompareBuffer then
// reads the scaled records. m_imgWidth and m_imgHeight must therefore be set before this call.
int CCompareIDs::CompareDriver(int buf, int draw, int rect[4], int* rotation, int minMatched, int pass) {
    if (m_bMobile)
        ScaleBank(std::max(m_imgWidth, m_imgHeight));
    return CompareBuffer(buf, draw, rect, rotation, minMatched, pass);
}

// Builds a signature from the buffer's contours, grades the enabled IDs against it and leaves the
// best ones in m_bestMatch[buf], highest grade first, for GetBestMatch. Returns the index of the
// best ID, -1 for none, or -10 when nothing matched and no enabled ID waits for another pass. rect
// and rotation are written only when there is a match.
int CCompareIDs::CompareBuffer(int buf, int draw, int rect[4], int* rotation, int minMatched, int pass) {
    if (buf < 0 || buf >= 4 || !m_pContours)
        return -1;
    CContours& store = *m_pContours;
    ID_SIGN_INFO* records = m_bMobile ? m_scaled : m_ids;
    m_curBuffer = buf;
    // The image gets a signature record of its own in the same array as the bank, one for each
    // buffer, so bank and image symbols have the same form and can be compared directly.
    const int imageRecord = kImageSignRecord + buf;
    if (m_bMobile)
        BuildScaledSignature(imageRecord, L"", kImageGroup, buf, 0, 0, 0, 0, kImageRefWidth, kImageRefHeight,
                             0, 0, buf);
    else
        BuildSignature(imageRecord, L"", kImageGroup, buf, 0, 0, 0, 0, kImageRefWidth, kImageRefHeight, 0, 0,
                       buf);
    const ID_SIGN_INFO& image = records[imageRecord];

    // The corner grid of the buffer's corners; it stays until the next comparison.
    m_cornerGrid->FreeXYSort();
    const PATH_MINMAX* all = nullptr;
    const int nAll = bufferCorners(store, buf, &all);
    try {
        m_cornerGrid->InitXYSort(std::max(m_imgWidth, 1) + 16, std::max(m_imgHeight, 1) + 16, 3);
        for (int c = 0; c < nAll; ++c) {
            const int x = int(std::lround(all[c].X)), y = int(std::lround(all[c].Y));
            // The same margin of 16 as in the grid's size: corners outside it are left out rather
            // than filed in a cell that does not exist.
            if (x >= 0 && y >= 0 && x < m_imgWidth + 16 && y < m_imgHeight + 16)
                m_cornerGrid->AddXYSort(unsigned(c), x, y);
        }
    } catch (...) {
        // Without a grid the comparison goes on. RefineGrade checks bReady before each scan, so
        // the symbols it cannot look up merely score nothing.
        m_cornerGrid->FreeXYSort();
    }

    BEST_MATCH_INFO* results = m_bestMatch[buf];
    // Cleared before any ID is graded, so that a buffer without a match does not show GetBestMatch
    // the results of an earlier image or pass.
    for (int i = 0; i < kBestMatches; ++i) {
        results[i] = BEST_MATCH_INFO{};
        results[i].id = -1;
    }

    std::vector<CandidateList> candidates;
    std::vector<KeptPlacement> kept;
    kept.reserve(kMaxPlacements);
    int considered = 0, passZero = 0, totalPairs = 0, regraded = 0;
    const int imageSymbols = std::min<int>(image.nSymbols, int(image.symbols.size()));
    const int group = m_loadedGroup;

    for (int idIndex = 0; idIndex < m_nIds && idIndex < kIdBankCapacity; ++idIndex) {
        const ID_SIGN_INFO& id = records[idIndex];
        // The enable table is consulted only when both group and state lie inside it; an ID with a
        // state outside the table is compared regardless.
        if (group >= 0 && group < kIdBankGroups && id.state >= 0 && id.state < kIdBankIds &&
            g_idBankEnable[group][id.state] == 0)
            continue;
        // Counted before the pass filter: the -10 answer depends on the passes of all enabled IDs,
        // not just of those graded in this call. Mobile mode ignores the pass altogether.
        ++considered;
        if (id.pass == 0)
            ++passZero;
        if (!m_bMobile && id.pass != pass)
            continue;
        const int nSym = std::min<int>(id.nSymbols, int(id.symbols.size()));
        if (nSym <= 0)
            continue;

        // Candidate search.
        candidates.assign(size_t(nSym), CandidateList{});
        for (int k = 0; k < nSym; ++k) {
            const ID_SYMBOL_INFO& b = id.symbols[size_t(k)];
            if (!(b.flags & 1))
                continue;
            // For very flat or very narrow symbols the short side may differ more, as a pixel or
            // two is a large share of it. A symbol 200 wide and 5 high (200 > 160) needs a height
            // ratio of just 0.5.
            const float hT = b.width > 32 * b.height ? 0.5f : 0.8f;
            const float wT = b.height > 32 * b.width ? 0.5f : 0.8f;
            for (int j = 0; j < imageSymbols; ++j) {
                const ID_SYMBOL_INFO& im = image.symbols[size_t(j)];
                if (!(im.flags & 1))
                    continue;
                // The corner counts may differ by half the bank's: 10 corners accept 5 to 15.
                if (std::abs(im.nCorners - b.nCorners) > b.nCorners / 2)
                    continue;
                const float dx = im.cx - b.cx, dy = im.cy - b.cy;
                // Lays the whole ID where this pair would put it and drops the pair if the box
                // leaves the image by more than 50 pixels. The cheap tests come first because
                // MatchSymbolShape compares every corner with every other.
                if (float(id.minX) + dx < -kPlacementMargin ||
                    float(id.maxX) + dx > float(m_imgWidth + kPlacementMargin) ||
                    float(id.minY) + dy < -kPlacementMargin ||
                    float(id.maxY) + dy > float(m_imgHeight + kPlacementMargin))
                    continue;
                const float pMin = std::min<float>(b.perimeter, im.perimeter);
                const float pMax = std::max<float>(b.perimeter, im.perimeter);
                const float pMean = 0.5f * (float(b.perimeter) + float(im.perimeter));
                // Small symbols get a looser ratio: 0.8 from a mean perimeter of 100 upwards, 0.7
                // at 50.
                const float pT = 0.8f - 0.002f * std::max(0.0f, 100.0f - pMean);
                if (pMax <= 0.0f || pMin / pMax < pT)
                    continue;
                const auto sizeAgrees = [](int u, int v, float threshold) {
                    const int lo = std::min(u, v), hi = std::max(u, v);
                    // Sizes less than 4 pixels apart pass whatever their ratio, so 5 and 8 agree
                    // although 5 / 8 is 0.625.
                    return hi - lo < 4 || (hi > 0 && float(lo) / float(hi) >= threshold);
                };
                if (!sizeAgrees(b.height, im.height, hT) || !sizeAgrees(b.width, im.width, wT))
                    continue;
                // The bank area loses its sign while the image area keeps it, so an image symbol
                // of negative area fails the next test. Areas 100 and 60 have the mean 80 and pass
                // exactly at the limit of 60.
                const double a = std::fabs(double(b.area)), sa = double(im.area);
                const double mean = 0.5 * (a + sa);
                if (mean <= 0.0 || std::min(a, sa) < 0.75 * mean)
                    continue;
                if (!MatchSymbolShape(id, k, image, j, float(int(mean))))
                    continue;
                ++totalPairs;
                // The lists hold five entries for each bank symbol, kept in order of score; the
                // placement search below depends on that order.
                candidates[size_t(k)].insert(
                    Candidate{m_matchScore, m_matchOffX, m_matchOffY, j, im.cx, im.cy});
            }
        }

        // Placements.
        const float boxW = float(id.maxX - id.minX + 1), boxH = float(id.maxY - id.minY + 1);
        float idGrade = 0.0f;
        KeptPlacement best{0, 0, 0, 0, 0};
        kept.clear();
        std::vector<char> used(size_t(imageSymbols), 0);
        // Every candidate of every symbol is tried as an anchor. The shift of its centre fixes
        // where the whole ID would lie, and the other symbols are then looked for at the places
        // this predicts.
        for (int s = 0; s < nSym; ++s) {
            const ID_SYMBOL_INFO& bs = id.symbols[size_t(s)];
            for (int ci = 0; ci < candidates[size_t(s)].count; ++ci) {
                const Candidate& c = candidates[size_t(s)].items[ci];
                const float tx = c.cx - bs.cx, ty = c.cy - bs.cy;
                float grade = c.score;
                int matched = 1, cornerSum = bs.nCorners;
                // One image symbol may stand for one bank symbol at most within a placement; the
                // marks start afresh for each anchor.
                std::fill(used.begin(), used.end(), 0);
                used[size_t(c.imageSymbol)] = 1;
                m_pairs.clear();
                m_pairs.push_back(ID_MATCH_PAIR{s, c.imageSymbol, c.offX, c.offY});
                // Only later symbols are added: two symbols that belong together were already
                // tried with the earlier one as the anchor.
                for (int s2 = s + 1; s2 < nSym; ++s2) {
                    const ID_SYMBOL_INFO& b2 = id.symbols[size_t(s2)];
                    const CandidateList& list = candidates[size_t(s2)];
                    for (int k2 = 0; k2 < list.count; ++k2) {
                        const Candidate& c2 = list.items[k2];
                        if (used[size_t(c2.imageSymbol)])
                            continue;
                        const ID_SYMBOL_INFO& i2 = image.symbols[size_t(c2.imageSymbol)];
                        // The image symbol's box is moved back into bank coordinates and must
                        // touch the bank symbol's box before the centres are compared.
                        const float l = float(i2.left) - tx, r = float(i2.right) - tx;
                        const float t = float(i2.top) - ty, bt = float(i2.bottom) - ty;
                        if (r < float(b2.left) || l > float(b2.right) || bt < float(b2.top) ||
                            t > float(b2.bottom))
                            continue;
                        const float dx = c2.cx - tx - b2.cx, dy = c2.cy - ty - b2.cy;
                        if (std::fabs(dx) > kPlacementReach || std::fabs(dy) > kPlacementReach)
                            continue;
                        // A symbol off its predicted place counts a little less, relative to the
                        // size of the ID: 10 pixels off in x on a box 200 wide costs 0.0025 of its
                        // score. The box sides include both edges, so they are at least 1 for an
                        // ordered box.
                        grade += (1.0f - (dx / boxW) * (dx / boxW) - (dy / boxH) * (dy / boxH)) * c2.score;
                        cornerSum += b2.nCorners;
                        ++matched;
                        used[size_t(c2.imageSymbol)] = 1;
                        m_pairs.push_back(ID_MATCH_PAIR{s2, c2.imageSymbol, c2.offX, c2.offY});
                        // The list is in order of score, so the first candidate that fits is the
                        // best one available.
                        break;
                    }
                }
                // g1 measures against all corners of the ID, g2 against those of the matched
                // symbols alone. With a score of 20, 100 corners in the ID and 30 in the matched
                // symbols, g1 is 0.2 and g2 0.67: a partial find that goes on only with at least
                // minMatched symbols.
                float g1 = id.nCorners > 0 ? grade / float(id.nCorners) : 0.0f;
                const float g2 = cornerSum > 0 ? grade / float(cornerSum) : 0.0f;
                const KeptPlacement p{int(float(id.minX) + tx), int(float(id.minY) + ty),
                                      int(float(id.maxX) + tx), int(float(id.maxY) + ty), matched};
                if (!(g1 > 0.25f || (g2 > 0.5f && matched >= minMatched)))
                    continue;
                bool covered = false;
                for (const KeptPlacement& e : kept)
                    if (e.matched >= matched && isPlacementCovered(e, p)) {
                        covered = true;
                        break;
                    }
                if (covered)
                    continue;
                // From 0.75 upwards the simple grade stands. Below it the refined grade replaces
                // g1 and may be lower as well as higher.
                if (g1 < 0.75f) {
                    FitOffsetModel(int(m_pairs.size()), id);
                    RefineGrade(id, s);
                    g1 = m_matchScore;
                    ++regraded;
                }
                // Strictly greater, so the first of equal placements stays. Placements that do not
                // raise the grade never enter the cover list.
                if (g1 > idGrade) {
                    idGrade = g1;
                    best = p;
                    if (int(kept.size()) < kMaxPlacements)
                        kept.push_back(p);
                }
            }
        }

        // An ID's own minimum can raise the floor of 0.25 but not lower it.
        if (idGrade < std::max(kMinReportedGrade, id.minGrade))
            continue;
        int at = 0;
        // Equal grades keep the ID with the lower index in front; an ID that ranks behind a full
        // list is dropped.
        while (at < kBestMatches && results[at].id >= 0 && results[at].grade >= idGrade)
            ++at;
        if (at >= kBestMatches)
            continue;
        for (int i = kBestMatches - 1; i > at; --i)
            results[i] = results[i - 1];
        BEST_MATCH_INFO& e = results[at];
        // The shift leaves the old entry's values in this slot, so it is reset before the new
        // fields are written.
        e = BEST_MATCH_INFO{};
        // Stored as an index into the bank; StateOfId turns it into a state number when the result
        // is handed out.
        e.id = idIndex, e.grade = idGrade;
        e.left = best.left, e.right = best.right, e.top = best.top, e.bottom = best.bottom;
        e.rotation = id.rotation, e.refWidth = id.refWidth, e.refHeight = id.refHeight;
        e.bypass = id.bypass, e.pass = id.pass, e.auxCode = id.auxCode;
    }

    Trace("Total Matched Symbols = %d , Total Sig Match = %d\n", totalPairs, regraded);
    if (draw) {
        Trace("BufN:%2d\n", buf);
        for (int i = 0; i < kBestMatches && results[i].id >= 0; ++i)
            Trace(L"%2d) %-30s grad is: %7.3f\n", i, records[results[i].id].name, double(results[i].grade));
        Trace("\n");
    }

    if (considered == passZero && results[0].id < 0 && !m_bMobile)
        return -10;
    if (rect && results[0].id >= 0) {
        rect[0] = results[0].left, rect[1] = results[0].top, rect[2] = results[0].right,
        rect[3] = results[0].bottom;
    }
    if (rotation && results[0].id >= 0)
        *rotation = results[0].rotation;
    // An empty list still has -1 in its first entry, which serves as the answer for no match.
    return results[0].id;
}

namespace {

// The marker of an ID name: "AutoDetSign" at one of the first 229 positions before a '.', followed by
// the two digits of the marker number.
void findAutoDetSign(const wchar_t* name, bool* flag, int* number) {
    *flag = false, *number = -1;
    static const wchar_t kSign[] = L"AutoDetSign";
    const size_t signLen = std::wcslen(kSign);
    // A name with "AutoDetSign07" yields the flag and number 7; without two digits right behind
    // the marker the flag is set and the number stays -1. The second digit is read only if the
    // first is not the terminator.
    for (int i = 0; i < 229 && name[i] && name[i] != L'.'; ++i) {
        if (std::wcsncmp(name + i, kSign, signLen) != 0)
            continue;
        *flag = true;
        const wchar_t a = name[i + signLen], b = a ? name[i + signLen + 1] : 0;
        if (a >= L'0' && a <= L'9' && b >= L'0' && b <= L'9')
            *number = 10 * (a - L'0') + (b - L'0');
        return;
    }
}

} // namespace

// Picks the highest grade among the first entries of buffers first to last, so CompareBuffer must
// have run on each of them. Each number output may be null and is left untouched when nothing was
// found. Either way the marks for the next template location run are recorded.
int CCompareIDs::GetBestMatch(int first, int last, CString& name, int* rotation, int* bypass, int* buffer,
                              int* aux) {
    first = std::max(first, 0), last = std::min(last, 3);
    int bestBuf = -1;
    for (int b = first; b <= last; ++b) {
        const BEST_MATCH_INFO& e = m_bestMatch[b][0];
        // The index is checked against the current bank size before it is used to reach m_ids. On
        // equal grades the lower buffer wins.
        if (e.id >= 0 && e.id < m_nIds && e.grade > 0.0f &&
            (bestBuf < 0 || e.grade > m_bestMatch[bestBuf][0].grade))
            bestBuf = b;
    }
    AUTO_DETECT_MARKS marks;
    if (bestBuf < 0) {
        name.Empty();
        // The default marks replace those of an earlier detection, which the next location run
        // would otherwise take as its own.
        RecordAutoDetectMarks(marks);
        return -1;
    }
    const BEST_MATCH_INFO& e = m_bestMatch[bestBuf][0];
    const ID_SIGN_INFO& id = m_ids[e.id];
    if (rotation)
        *rotation = e.rotation;
    if (bypass)
        *bypass = e.bypass;
    if (buffer)
        *buffer = bestBuf;
    if (aux)
        *aux = e.auxCode;
    marks.rect = RECT{e.left, e.top, e.right, e.bottom};
    marks.noInfrared = e.bypass != 0;
    findAutoDetSign(id.name, &marks.useDetectedTemplate, &marks.id);
    RecordAutoDetectMarks(marks);
    // The number in front of the name is the index in the bank, whereas the returned value is the
    // state number.
    name.Format(L"%3d) %-35s  G: %7.3f    ", e.id, id.name, double(e.grade));
    return StateOfId(e.id);
}
