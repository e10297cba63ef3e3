// Shape tests on the 64-sample direction curves of small contours: the sharp turns of a comma's outline
// in the sum of two curves, and the falling-step shape of a minus sign's direction function.
#include "QuindleBinarise.h"

#include "CVector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSamples = 64;
constexpr int kTurnReach = 9; // the widest window a turn is confirmed in, each side

enum TurnKind { kTurnMax = 3, kTurnMin = 4 };

struct Turn {
    float index;
    float value;
    int kind;
};

// Direction curve of an ideal bar traced from its top edge: 8 samples at 360, a half turn of 16 samples
// down to 180, the lower edge at 180, a second half turn down to 0 and the rest of the top edge at 0.
struct MinusReference {
    float v[kSamples];
    constexpr MinusReference() : v() {
        for (int k = 0; k < kSamples; ++k) {
            if (k < 8)
                v[k] = 360.0f;
            else if (k < 24)
                v[k] = 360.0f - 11.25f * static_cast<float>(k - 7);
            else if (k < 40)
                v[k] = 180.0f;
            else if (k < 56)
                v[k] = 180.0f - 11.25f * static_cast<float>(k - 39);
            else
                v[k] = 0.0f;
        }
    }
};
constexpr MinusReference kMinusRef;
static_assert(kMinusRef.v[23] == 180.0f && kMinusRef.v[55] == 0.0f, "ramps end on the flat parts");

// Inclusive value ranges walked in order: top edge, first half turn, lower edge, second half turn, end.
constexpr float kBandLo[5] = {340.0f, 200.0f, 160.0f, 20.0f, -20.0f};
constexpr float kBandHi[5] = {380.0f, 345.0f, 205.0f, 165.0f, 25.0f};

} // namespace

bool bCheckCurveForComma(CVector<float>& a, CVector<float>& b) {
    if (a.count < kSamples || b.count < kSamples)
        return false;
    float d[kSamples];
    for (int k = 0; k < kSamples; ++k)
        d[k] = b[k] - (360.0f - a[k]);

    // A turn is a sample that stays the strict extreme of a window widening up to kTurnReach samples
    // each side, or one that is confirmed earlier by a deep enough dip or peak on both sides.
    Turn turns[kSamples];
    int nTurns = 0;
    for (int k = 0; k < kSamples; ++k) {
        const float v = d[k];
        bool isMax = true, isMin = true, turn = true;
        for (int j = 1; j <= kTurnReach; ++j) {
            const float left = d[(k - j + kSamples) % kSamples];
            const float right = d[(k + j) % kSamples];
            if (left > v || right > v)
                isMax = false;
            if (left < v || right < v)
                isMin = false;
            if (left == v || (right == v && j > 2)) {
                turn = false;
                break;
            }
            if (left > v && right > v) {
                const float hi = std::max(left, right) - v, lo = std::min(left, right) - v;
                if (hi > 30.0f && lo > 10.0f)
                    break;
            } else if (left < v && right < v) {
                const float hi = v - std::min(left, right), lo = v - std::max(left, right);
                if (hi > 30.0f && lo > 10.0f)
                    break;
            }
            if (!isMax && !isMin) {
                turn = false;
                break;
            }
        }
        if (turn && (isMax || isMin))
            turns[nTurns++] = Turn{static_cast<float>(k), v, isMax ? kTurnMax : kTurnMin};
    }

    // The outline of a comma turns smoothly along its first half.
    for (int k = 0; k < 32; ++k)
        if (b[k + 1] - b[k] > 10.0f)
            return false;

    int significant = 0;
    for (int i = 0; i < nTurns; ++i) {
        const Turn& t = turns[i];
        const float prev = turns[(i - 1 + nTurns) % nTurns].value;
        const float next = turns[(i + 1) % nTurns].value;
        if (t.kind == kTurnMax ? (t.value - prev > 30.0f && t.value - next > 30.0f)
                               : (prev - t.value > 30.0f && next - t.value > 30.0f))
            ++significant;
    }
    return significant >= 2 && significant <= 4;
}

bool bCheckCurveForMinus(CVector<float>& /*a*/, CVector<float>& b) {
    if (b.count < kSamples)
        return false;
    const float* const v = b.GetData();

    int close = 0;
    float maxDiff = 0.0f, sumDiff = 0.0f;
    for (int k = 0; k < kSamples; ++k) {
        const float diff = std::fabs(kMinusRef.v[k] - v[k]);
        close += diff < 10.0f;
        maxDiff = std::max(maxDiff, diff);
        sumDiff += diff;
    }
    const float meanDiff = sumDiff / kSamples;

    // Walk the curve through the bands; a band is left only once it has been entered, so a curve that
    // never starts on the top edge stays in band 0 and fits nowhere.
    int fits = 0;
    bool visited[5] = {};
    int band = 0;
    for (int k = 0; k < kSamples;) {
        if (v[k] >= kBandLo[band] && v[k] <= kBandHi[band]) {
            visited[band] = true;
            if (band == 1 || band == 3) {
                // The half turns count only where the curve falls strictly through them.
                if (k > 0 && k < kSamples - 1 && v[k - 1] > v[k] && v[k] > v[k + 1])
                    ++fits;
            } else {
                ++fits;
            }
            ++k;
        } else if (visited[band] && band < 4) {
            ++band;
        } else {
            ++k;
        }
    }
    if (fits > 56)
        return true;
    if (meanDiff >= 20.0f)
        return false;
    return maxDiff < 50.0f && close > 25;
}
