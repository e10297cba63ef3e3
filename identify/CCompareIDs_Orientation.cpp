// Text orientation by a vote of the character contours of the planes: every contour of character size
// is matched against the rotation bank in the four quarter turns (sum of squared differences of the
// 64-value direction functions), and each recognised character votes for the turn it matched in.
// The per-spot matching runs as a parallel loop; each iteration writes only its own spot and its own
// slot of the vote list, and the votes are summed in spot order after the loop, so the result does not
// depend on the number of threads.
#include "QuindleBanks.h"

#include "identify/RotationAlphabets.h"

#include "CStopWatch.h"
#include "Trace.h"

#include "CContours.h"

#include <cmath>
#include <vector>

using namespace quindle::banks;

namespace {

constexpr float kMinScore = 0.75f;
constexpr float kMinVote = 0.15f;
constexpr float kFullEdge = 128.0f;
constexpr int kMinVotes = 5;

// One spot's vote: the table row and turn it matched, the vote; row -1 for none.
struct SpotVote {
    int row;
    int turn;
    float vote;
};

float directionDistance(const float* a, const float* b) {
    float sum = 0.0f;
    for (int i = 0; i < 64; ++i) {
        float d = std::fabs(a[i] - b[i]);
        while (d >= 180.0f)
            d -= 360.0f;
        sum += d * d;
    }
    return sum;
}

SpotVote matchSpot(SPOT_INFO& s, const ROT_SYMBOL_INFO* bank, int nBank, const ROT_ALPHABET& alphabet,
                   int minPerimeter, int maxPerimeter) {
    SpotVote v{-1, 0, 0.0f};
    if (!(s.Flags & SF_TRACED) || int64_t(s.PathLen) <= minPerimeter || int64_t(s.PathLen) > maxPerimeter)
        return v;
    const int w = s.Right - s.Left + 1, h = s.Bottom - s.Top + 1;
    if (w > 4 * h || h > 4 * w)
        return v;
    s.Kind = 0;
    s.OcrScore = 0.0f;
    s.Flags &= ~SF_TURNS;
    float best = 1e10f;
    int bestSymbol = -1, bestTurn = 0;
    for (int k = 0; k < nBank; ++k) {
        const ROT_SYMBOL_INFO& sym = bank[k];
        if (sym.blocks.empty() || sym.index < 0 || sym.index >= kRotAlphabetSize ||
            !alphabet.table[sym.index].compare)
            continue;
        for (int t = 0; t < 4; ++t) {
            const float d = directionDistance(sym.blocks[0].dir[t], s.DirAngles);
            if (d < best)
                best = d, bestSymbol = k, bestTurn = t;
        }
    }
    if (bestSymbol < 0)
        return v;
    const float score = 1.0f - std::sqrt(best / 64.0f) / 180.0f;
    if (!(score > kMinScore))
        return v;
    const float vote = std::fmin(1.0f, s.GradAv / kFullEdge) * score;
    const int row = bank[bestSymbol].index;
    s.Kind = static_cast<unsigned char>(alphabet.characters[row]);
    s.OcrScore = vote;
    s.Flags |= DWORD(bestTurn) << 12;
    return SpotVote{row, bestTurn, vote};
}

} // namespace

int CCompareIDs::FindTextOrientation(int planes, const int allowedTurns[4], int language, float* spread) {
    const ROT_ALPHABET& alphabet = RotationAlphabet(language);
    float sums[4] = {};
    int counts[4] = {};
    CStopWatch watch;
    watch.Start();
    if (m_pContours)
        for (int b = 0; b < std::min(planes, 4); ++b) {
            SPOT_INFO* spots = m_pContours->pSpots[b];
            const int n = spots ? m_pContours->nSpots[b] : 0;
            std::vector<SpotVote> votes(size_t(std::max(n, 0)));
            const ROT_SYMBOL_INFO* bank = m_rot;
            const int nBank = m_nRot, lo = m_minPerimeter, hi = m_maxPerimeter;
#pragma omp parallel for schedule(dynamic, 64)
            for (int i = 0; i < n; ++i)
                votes[size_t(i)] = matchSpot(spots[i], bank, nBank, alphabet, lo, hi);
            for (const SpotVote& v : votes) {
                if (v.row < 0)
                    continue;
                const ORIENT_CHAR_INFO& row = alphabet.table[v.row];
                if (!row.vote || !(v.vote > kMinVote))
                    continue;
                sums[v.turn] += v.vote * row.weight;
                counts[v.turn] += 1;
                if (row.symmetric) {
                    const int t2 = (v.turn + row.turnOffset) & 3;
                    counts[t2] += 2;
                    sums[t2] += v.vote * row.weight;
                }
            }
        }
    return orientationResult(sums, counts, allowedTurns, spread, watch.ElapsedMicro() / 1000.0);
}

int CCompareIDs::orientationResult(float sums[4], const int counts[4], const int allowedTurns[4],
                                   float* spread, double elapsedMs) {
    float total = sums[0] + sums[1] + sums[2] + sums[3];
    if (total == 0.0f)
        total = 1.0f;
    int best = 0;
    float bestValue = 0.0f;
    for (int t = 0; t < 4; ++t) {
        sums[t] /= total;
        Trace("%5.3f ", double(sums[t]));
        if (allowedTurns && allowedTurns[t] && sums[t] > bestValue)
            bestValue = sums[t], best = t;
    }
    if (spread && *spread != -1.0f) {
        float mean = 0.0f, squares = 0.0f;
        for (int t = 0; t < 4; ++t)
            mean += sums[t], squares += sums[t] * sums[t];
        mean /= 4.0f, squares /= 4.0f;
        *spread = std::sqrt(std::fmax(0.0f, squares - mean * mean));
        if (*spread > 0.145f)
            for (int t = 0; t < 4; ++t)
                if (t != best && std::floor(10.0f * sums[t]) == std::floor(10.0f * sums[best])) {
                    *spread = 0.1f;
                    break;
                }
    }
    Trace("  -  ");
    for (int t = 0; t < 4; ++t)
        Trace("%04d%s", counts[t], t == best ? " x " : "   ");
    Trace("             Orientation Analisys Time = %8.1f\n", elapsedMs);
    return counts[0] + counts[1] + counts[2] + counts[3] < kMinVotes ? 0 : best;
}
