// Shape rules of the diacritic-mark classifier by document state: which accents a language uses
// decides how the stroke blobs of a mark read (a v is a caron in Czech, two strokes side by side are two
// dots in French, any small blob is an umlaut dot in German).
#include "DiacriticMarks.h"

#include "DocumentGlobals.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Turns the stroke blobs of one mark into a small result code, by rules that depend on the
// document state. ClassifyMarkShape takes the working state, lets SubstituteTildeState replace it,
// and hands the blobs to the rule set of that state. Most of the work rests on FindBlobOfType,
// which picks a back stroke (type 1) and a forward stroke (type 2), and on the two pair tests,
// which check whether their ends meet as a v or a ^. Blob order matters, since many rules look
// only at the leading entries and let the first blob decide when a pair does not. The rules only
// read the blobs.
int widthOf(const MARK_BLOB& b) {
    return b.type == 1 ? b.ax - b.bx + 1 : b.bx - b.ax + 1;
}

int heightOf(const MARK_BLOB& b) {
    return b.ay - b.by + 1;
}

// A third of the larger count, rounded up and at least 1: counts 7 and 5 give 3.
int tolerance(const MARK_BLOB& a, const MARK_BLOB& b) {
    return std::max(1, (std::max(a.count, b.count) + 2) / 3);
}

// The pair formula of strokes too unlike for a v or a ^: a small ring or dot, or nothing.
int ringFormula(const MARK_BLOB& a, const MARK_BLOB& b, int dx) {
    // Gives 7 only when the mean count is within 1 of -2 * dx, so the strokes normally have to
    // cross over. Counts 8 and 8 with dx -4 allow 7 to 9 and pass; dx 1 allows -3 to -1 and fails.
    const int m = (a.count + b.count) / 2;
    return (-1 - 2 * dx <= m && m <= 1 - 2 * dx) ? 7 : 0;
}

bool isCommonState(int s) {
    switch (s) {
    case 5:
    case 7:
    case 9:
    case 12:
    case 19:
    case 25:
    case 32:
    case 33:
    case 37:
    case 39:
    case 40:
    case 41:
    case 45:
        return true;
    default:
        return false;
    }
}

int commonSingle(const MARK_BLOB& b0) {
    return b0.type == 2 ? 2 : b0.type == 1 ? 1 : 0;
}

// The single-blob rule of England, Bulgaria, Portugal and Poland.
int positionalSingle(const MARK_BLOB& b0, int cx) {
    // A stroke counts only if its end b lies on the side it leans to; an end exactly at cx suits
    // both types. Everything else is 4, never 0.
    if (b0.type == 2 && b0.bx >= cx)
        return 2;
    if (b0.type == 1 && b0.bx <= cx)
        return 1;
    return 4;
}

// Step 2 of the two-blob rules of England, Bulgaria, Portugal and Poland: the second blob lying inside
// the first one's end box makes the first decide alone.
void endBoxTest(const MARK_BLOB* b, int& m) {
    const int x0 = std::min(b[0].ax, b[0].bx), x1 = std::max(b[0].ax, b[0].bx);
    const int y0 = std::min(b[0].ay, b[0].by), yMax = std::max(b[0].ay, b[0].by);
    const bool xIn = b[1].ax >= x0 && b[1].ax <= x1 && b[1].bx >= x0 && b[1].bx <= x1;
    const bool yIn = b[1].ay >= y0 && b[1].ay <= yMax && b[1].by >= y0 && b[1].by <= yMax;
    // Only ever sets m to 1, so a decision the caller has already made survives. If just one axis
    // is inside, the second blob must also end at least 2 rows higher: with first box x 10..16, y
    // 4..12, a second at x 11..14, y 1..6 qualifies.
    if (xIn && yIn)
        m = 1;
    else if (xIn != yIn && std::max(b[1].ay, b[1].by) <= yMax - 2)
        m = 1;
}

// The pair test runs first, then the state may overrule its result r, and an r of 0 that no state
// rule settles falls through to weaker evidence. The caller guarantees n >= 1.
int commonRules(MARK_BLOB* bl, int n, int cx, int state) {
    if (n == 1)
        return commonSingle(bl[0]);
    if (n == 2) {
        const int ia = FindBlobOfType(bl, 2, 1), ib = FindBlobOfType(bl, 2, 2);
        if (ia < 0 && ib < 0)
            return 0;
        // With one stroke type missing, the other decides alone, but only if it really spans more
        // than one row and one column.
        if (ia < 0)
            return bIsForwardStroke(bl, ib) ? 2 : 0;
        if (ib < 0)
            return bIsBackStroke(bl, ia) ? 1 : 0;
        const MARK_BLOB &a = bl[ia], &b = bl[ib];
        const int wa = widthOf(a), wb = widthOf(b);
        const int r = ClassifyCaronPair(bl, n, ia, ib);
        bool undecided = false;
        switch (state) {
        case 9:
            if (r == 3) {
                if (b.count < 6)
                    return 3;
                if (heightOf(a) <= 2 && b.count >= a.count)
                    return 2;
                if (b.count >= 2 * a.count && wb >= 3 && wa < 3)
                    return 2;
                return 3;
            }
            if (r == 7) {
                // The shift takes one and a half times the count, rounded down. For a at 7 that is
                // 10, so b at 10 gives 2, while b at 9 leaves the 7 standing.
                if ((b.count >= 7 && b.count >= 2 * a.count) ||
                    (b.count >= 10 && b.count >= (3 * a.count) >> 1))
                    return 2;
                return 7;
            }
            if (r == 0) {
                if (a.count >= 7 && b.count >= 7 && std::abs(a.count - b.count) < 2)
                    return 3;
                if (b.count >= 7 && b.count >= 2 * a.count)
                    return 2;
                if (b.count >= 9 && b.count >= (3 * a.count) >> 1)
                    return 2;
                if (b.count >= 6 && heightOf(a) <= 2 && b.count >= a.count)
                    return 2;
                undecided = true;
            }
            break;
        case 33:
            if (r == 3) {
                // The farther apart the lower ends, the more b must outweigh a: with a at 6, b
                // needs 9 in the same column but 12 one column over.
                if (b.ax == a.ax && b.count >= (3 * a.count) >> 1)
                    return 2;
                if (b.ax - a.ax == 1 && b.count >= 2 * a.count)
                    return 2;
                return 3;
            }
            break;
        case 12:
        case 19:
            // Lower ends strictly on both sides of cx mean two separate strokes rather than a v
            // meeting in the middle.
            if (r == 3)
                return (b.ax > cx && a.ax < cx) ? 5 : 3;
            break;
        case 7:
            if (r == 3)
                return (b.ax == a.ax && wa <= 3) ? 2 : 3;
            if (r == 0) {
                if (b.ax - a.ax <= 2 && a.ay == b.ay && std::abs(b.count - a.count) <= 2 && b.bx - b.ax >= 3)
                    return 3;
                undecided = true;
            }
            break;
        case 5:
            // Tested without looking at r, so a dominant forward stroke overrules any pair result
            // in this state.
            if (b.count >= 2 * a.count && b.count >= 6)
                return 2;
            if (b.ax - a.ax >= 3 && b.count > a.count)
                return 2;
            break;
        default:
            break;
        }
        if (!undecided) {
            // With r at 0, state 37 still tries the strokes as a ^. That test takes the forward
            // stroke first, hence ib before ia. If this fails too, the first blob's type decides.
            if (r != 0)
                return r;
            if (state == 37) {
                const int s = ClassifyCircumflexPair(bl, n, ib, ia);
                if (s != 0)
                    return s;
            }
        }
        return commonSingle(bl[0]);
    }
    if (n > 7)
        return 0;

    // Strokes are sought among the first three blobs only; later ones matter just through n, which
    // is 3 to 7 here.
    const int ia = FindBlobOfType(bl, 3, 1), ib = FindBlobOfType(bl, 3, 2), it = FindBlobOfType(bl, 3, 3);
    // Set when the pair rules cannot apply or have given up; control then goes straight to the
    // tests at the end. State 37 also skips the pair when the second and third blobs match in type
    // and count.
    bool closing =
        ia < 0 || ib < 0 || (state == 37 && bl[1].type == bl[2].type && bl[1].count == bl[2].count);
    if (!closing) {
        const MARK_BLOB &a = bl[ia], &b = bl[ib];
        const int wa = widthOf(a), wb = widthOf(b);
        const int r = ClassifyCaronPair(bl, n, ia, ib);
        switch (state) {
        case 9:
            if (r == 3) {
                if (b.count >= 7 && b.count >= (3 * a.count) >> 1 && ((wb > 6 && wa <= 3) || b.ax - a.ax > 4))
                    return 2;
                return 3;
            }
            if (r == 0) {
                if (b.count >= (3 * a.count) >> 1)
                    return 2;
                if (n == 3 && std::abs(b.count - a.count) < 2 && a.count >= 5 && b.count >= 5)
                    return 3;
                closing = true;
            }
            break;
        case 5:
            // At equal heights the wider stroke wins: wa 2 and wb 3 are enough by the second
            // clause, while wa 3 needs wb 6.
            if (heightOf(a) == heightOf(b) && (wb >= 2 * wa || (wa <= 2 && wb > wa)))
                return 2;
            break;
        case 40:
            if (r == 0) {
                if (b.count > 2 * a.count)
                    return 2;
                // A nonzero r goes to the other branch, where two strokes of 7 or more in a
                // three-blob mark give 3 whatever r was.
                closing = true;
            } else if (n == 3 && a.count >= 7 && b.count >= 7) {
                return 3;
            }
            break;
        case 7:
            if (r == 3) {
                // Any one sign of an uneven or spread pair turns the v into 2; the last one is a
                // stroke a lying wholly at or below b's lower end.
                if (b.count >= 2 * a.count || b.ax - a.ax > 4 || (b.ax - a.ax == 4 && wa < 3) || a.by >= b.ay)
                    return 2;
                return 3;
            }
            if (r == 0) {
                if (n == 3 && b.ax - a.ax <= 2 && a.ay == b.ay && std::abs(b.count - a.count) <= 1 &&
                    wb >= 2 && heightOf(b) <= 2)
                    return 3;
                closing = true;
            }
            break;
        case 45:
        case 12:
            // Unlike the two-blob rule for state 12, this does not require r to be 3.
            if (b.ax > cx && a.ax < cx)
                return 5;
            break;
        case 41:
            if (r == 3) {
                if (b.ay != a.ay && b.count != a.count && b.count >= 8 && it < 0 && b.ax - a.ax >= 3)
                    return 2;
                return 3;
            }
            if (b.count > (3 * a.count) >> 1 && b.count >= 8 && a.count <= 6)
                return 2;
            if (a.count >= 7 && b.count >= 7)
                return 3;
            break;
        default:
            break;
        }
        if (!closing) {
            if (r != 0)
                return r;
            if (state == 37) {
                const int s = ClassifyCircumflexPair(bl, n, ib, ia);
                if (s != 0)
                    return s;
            }
        }
    }
    // A third-type blob of 3 or more among the first three blocks these tests, since the strokes
    // are then not the whole mark.
    if (it < 0 || bl[it].count < 3) {
        if (ia >= 0 && ib >= 0) {
            const MARK_BLOB &a = bl[ia], &b = bl[ib];
            // A small stroke whose grey value is more than 5 higher is discounted. Counts 8 and 3
            // with greys 110 and 120 leave the back stroke, giving 1.
            if (b.count < 4 && a.count >= 8 && b.grey > a.grey + 5)
                return 1;
            if (a.count < 4 && b.count >= 8 && a.grey > b.grey + 5)
                return 2;
        }
        if (state == 9 && ia < 0 && ib >= 0 && bl[ib].count >= 8)
            return 2;
    }
    return n == 4 ? 7 : 0;
}

int umlautRules(MARK_BLOB* bl, int n, int cx, int cy, int state) {
    if (bl[0].count <= 3)
        return 7;
    int close = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (std::abs(bl[i].cx - bl[j].cx) + std::abs(bl[i].cy - bl[j].cy) <= 4)
                ++close;
    // Compares the close pairs with half of all pairs, in whole numbers. For one or two blobs the
    // threshold is 0, so they always return 7; three need 1 close pair, four need 3 of 6. The
    // rules after this line therefore see n >= 3.
    if (close >= ((n - 1) * n) / 4)
        return 7;
    if (n == 3 || n == 4) {
        if (bl[0].type == 2 && bl[1].type == 1 && bl[0].count > 2 * bl[1].count && bl[0].count >= 10)
            return 2;
        return bBlobsSurroundPoint(bl, n, -1, cx, cy) ? 7 : 0;
    }
    if (n == 6 && state == 2 && g_docGroup == 10)
        return 5;
    return 0;
}

int frenchRules(MARK_BLOB* bl, int n) {
    if (n == 2) {
        if (FindBlobOfType(bl, 2, 1) < 0 || FindBlobOfType(bl, 2, 2) < 0)
            return 2;
        // Both strokes must share some rows to stand side by side: rows 3..9 and 5..11 do, because
        // 9 > 5.
        if (std::min(bl[0].ay, bl[1].ay) <= std::max(bl[0].by, bl[1].by))
            return 2;
        return std::abs(bl[0].ax - bl[1].ax) >= 8 ? 5 : 2;
    }
    if (n == 3) {
        // Only the first two blobs may form the ^; the third makes no difference to the pair.
        // Without a result the answer is 2, as for every other blob count.
        const int ia = FindBlobOfType(bl, 2, 1), ib = FindBlobOfType(bl, 2, 2);
        if (ia >= 0 && ib >= 0) {
            const int s = ClassifyCircumflexPair(bl, n, ib, ia);
            if (s != 0)
                return s;
        }
    }
    return 2;
}

int englishRules(MARK_BLOB* bl, int n, int cx) {
    if (n == 1)
        return positionalSingle(bl[0], cx);
    if (n == 2) {
        // Here m is 1 when the first blob alone should decide and 2 when both count. A second blob
        // of at most half the first's count, or of 2 against more than 6, is ignored.
        int m = 2;
        if (2 * bl[1].count <= bl[0].count || (bl[1].count == 2 && bl[0].count > 6))
            m = 1;
        endBoxTest(bl, m);
        // A type 3 blob is set aside and the other one judged by its lean. If that gives nothing,
        // the decision by m still follows.
        const MARK_BLOB* o = bl[0].type == 3 ? &bl[1] : bl[1].type == 3 ? &bl[0] : nullptr;
        if (o) {
            if (o->type == 2 && o->bx >= cx)
                return 2;
            if (o->type == 1 && o->bx <= cx)
                return 1;
        }
        return m == 1 ? positionalSingle(bl[0], cx) : 4;
    }
    if (n == 3) {
        if (bl[0].type == 2) {
            // The leading forward stroke wins only if it outweighs the second blob, ends at or
            // right of cx, and no third forward stroke ends 3 or more columns left of its lower
            // end.
            if (bl[0].count <= bl[1].count || bl[0].bx < cx || (bl[2].type == 2 && bl[0].ax - bl[2].bx >= 3))
                return 4;
            return 2;
        }
        if (bl[1].type != 2)
            return 4;
        if (bl[1].count > bl[0].count && bl[1].bx >= cx)
            return 2;
        if (bl[2].type == 2 && bl[2].bx >= cx)
            return 2;
        return 4;
    }
    return 4;
}

int polishRules(MARK_BLOB* bl, int n, int cx) {
    if (n == 1)
        return positionalSingle(bl[0], cx);
    const int ia = FindBlobOfType(bl, 2, 1), ib = FindBlobOfType(bl, 2, 2);
    if (n == 2) {
        int m = 2;
        // Stricter than the English rule: the second blob must stand in a single column and hold
        // less than half the count, though a count of 2 already yields to 6.
        if ((bl[1].ax == bl[1].bx && 2 * bl[1].count < bl[0].count) || (bl[1].count == 2 && bl[0].count >= 6))
            m = 1;
        endBoxTest(bl, m);
        // A pair result takes precedence over m, so a v is recognised even when the second blob
        // looked negligible.
        if (ia >= 0 && ib >= 0) {
            const int r = ClassifyCaronPair(bl, n, ia, ib);
            if (r != 0)
                return r;
        }
        return m == 1 ? positionalSingle(bl[0], cx) : 4;
    }
    if (n == 3 || n == 4) {
        if (ia >= 0 && ib >= 0) {
            const int r = ClassifyCaronPair(bl, n, ia, ib);
            if (r != 0)
                return r;
        }
        if (bl[0].count > 2 * bl[1].count)
            return positionalSingle(bl[0], cx);
        // Small blobs become 7, but only after the pair and the dominant stroke have failed. A
        // count of 4 or 5 qualifies if the blob is at most two rows high.
        if (bl[0].count < 4)
            return 7;
        if (bl[0].count < 6 && bl[0].ay - bl[0].by < 2)
            return 7;
        return 4;
    }
    return 4;
}

int italianSingle(const MARK_BLOB& b0) {
    // A forward stroke must cover at least three columns, such as 10..12; a back stroke has no
    // such condition.
    if (b0.type == 2 && b0.bx - b0.ax > 1)
        return 2;
    return b0.type == 1 ? 1 : 0;
}

} // namespace

// Returns the first match among the leading k blobs, or -1. Callers must test for -1 before
// indexing, and a small k keeps later blobs out of the choice.
int FindBlobOfType(MARK_BLOB* blobs, int k, int type) {
    for (int i = 0; i < k; ++i)
        if (blobs[i].type == type)
            return i;
    return -1;
}

bool bIsBackStroke(MARK_BLOB* blobs, int i) {
    return blobs[i].ay - blobs[i].by >= 1 && blobs[i].ax - blobs[i].bx >= 1;
}

bool bIsForwardStroke(MARK_BLOB* blobs, int i) {
    return blobs[i].ay - blobs[i].by >= 1 && blobs[i].bx - blobs[i].ax >= 1;
}

// Needs blobs in at least three of the four quadrants around the point. A blob level with x or y
// counts for none, so at least three blobs are required. Pass -1 as skip to leave none out.
bool bBlobsSurroundPoint(MARK_BLOB* blobs, int n, int skip, int x, int y) {
    bool ul = false, ur = false, ll = false, lr = false;
    for (int i = 0; i < n; ++i) {
        if (i == skip)
            continue;
        const MARK_BLOB& b = blobs[i];
        ul = ul || (b.cx < x && b.cy < y);
        ur = ur || (b.cx > x && b.cy < y);
        ll = ll || (b.cx < x && b.cy > y);
        lr = lr || (b.cx > x && b.cy > y);
    }
    return ul + ur + ll + lr >= 3;
}

// Decides from the document globals alone, not from the value passed in, which stays as it is for
// other documents. It must run before the state is dispatched.
void SubstituteTildeState(int* state) {
    if ((g_docGroup == 2 && (g_docState == 9 || g_docState == 18)) || (g_docGroup == 5 && g_docState == 30))
        *state = 42;
}

int ClassifyCaronPair(MARK_BLOB* blobs, int, int iA, int iB) {
    const MARK_BLOB &a = blobs[iA], &b = blobs[iB];
    // Checks the actual lean of both strokes, whatever their type says; a stroke without width or
    // height ends the test with 0.
    if (!(a.ax > a.bx && a.ay > a.by && b.bx > b.ax && b.ay > b.by))
        return 0;
    const int dy = a.ay - b.ay, dx = b.ax - a.ax, tol = tolerance(a, b);
    // The v fits when the lower ends nearly meet and neither count is under half the other. Counts
    // 9 and 8 with dx 2 and dy 1 pass, the tolerance being 3. Overlap is accepted down to dx -2 if
    // the ends are almost level.
    const bool unlike = (dy < -2 && a.by < b.ay) || (dy > 2 && a.ay > b.by) ||
                        (dx <= 0 && (dx < -2 || dy < -1 || dy > 2)) || std::abs(dy) > tol ||
                        a.count < b.count / 2 || b.count < a.count / 2;
    if (unlike)
        return ringFormula(a, b, dx);
    const int wa = widthOf(a), wb = widthOf(b);
    // Because counts were compared with whole-number halves above, only one more than double gets
    // here: with a at 5, b at 11 gives 2, while 12 was already too unlike.
    if (b.count >= 10 && b.count > 2 * a.count && wb > 8 && wa < 4)
        return 2;
    if (a.count >= 10 && a.count > 2 * b.count && wa > 8 && wb < 4)
        return 1;
    return 3;
}

int ClassifyCircumflexPair(MARK_BLOB* blobs, int, int iF, int iK) {
    const MARK_BLOB &p = blobs[iF], &q = blobs[iK];
    if (!(p.ax < p.bx && p.ay > p.by && q.ax > q.bx && q.ay > q.by))
        return 0;
    // The mirror of the caron test: the upper ends are compared, since a ^ meets at the top.
    const int dyTop = p.by - q.by, dx = q.bx - p.bx, tol = tolerance(p, q);
    const bool unlike = (dx <= 0 && (dx < -2 || dyTop > 2)) || std::abs(dyTop) > tol ||
                        p.count < q.count / 2 || q.count < p.count / 2;
    if (unlike)
        return ringFormula(p, q, dx);
    const int wq = q.ax - q.bx + 1, wp = p.bx - p.ax + 1;
    if (q.count >= 10 && q.count > 2 * p.count && wq > 8 && wp < 4)
        return 2;
    if (p.count >= 10 && p.count > 2 * q.count && wp > 8 && wq < 4)
        return 1;
    return 9;
}

int ClassifyMarkShape(MARK_BLOB* blobs, int n, int cx, int cy) {
    int state = workingDocState();
    SubstituteTildeState(&state);
    // The check on n also protects the rule sets, which read the first blob without testing.
    if (state < 2 || state > 45 || n < 1)
        return 0;
    if (isCommonState(state))
        return commonRules(blobs, n, cx, state);
    switch (state) {
    case 2:
    case 15:
    case 34:
        return umlautRules(blobs, n, cx, cy, state);
    case 4:
    case 14:
        return frenchRules(blobs, n);
    case 6:
    case 11:
    case 36:
        return englishRules(blobs, n, cx);
    case 18:
        // A third blob is tolerated but not examined; only the first two can form the v.
        if (n == 2 || n == 3) {
            const int ia = FindBlobOfType(blobs, 2, 1), ib = FindBlobOfType(blobs, 2, 2);
            return (ia >= 0 && ib >= 0) ? ClassifyCaronPair(blobs, n, ia, ib) : 0;
        }
        return 0;
    case 21:
        if (n == 1)
            return 2;
        if (n == 2)
            return (blobs[0].type == 2 && blobs[0].count > (3 * blobs[1].count) >> 1) ? 2 : 0;
        // Two opposed strokes above 5 make the next stroke decisive: 4 or more gives 5, a smaller
        // one 2. If no stroke follows, the weight test below applies.
        if (((blobs[0].type == 2 && blobs[1].type == 1) || (blobs[0].type == 1 && blobs[1].type == 2)) &&
            blobs[0].count > 5 && blobs[1].count > 5) {
            for (int i = 2; i < n; ++i)
                if (blobs[i].type == 1 || blobs[i].type == 2)
                    return blobs[i].count >= 4 ? 5 : 2;
        }
        return (blobs[0].type == 2 && blobs[0].count > 2 * blobs[1].count) ? 2 : 0;
    case 24:
        return n == 1 ? italianSingle(blobs[0]) : 0;
    case 26:
        return 3;
    case 28: {
        if (n == 1)
            return 3;
        // Five blobs need a type 3 blob with the other four spread around the centre. Other counts
        // above one need only a stroke pair whose ends b point outward from cx.
        if (n == 5) {
            const int t = FindBlobOfType(blobs, 5, 3);
            return (t >= 0 && bBlobsSurroundPoint(blobs, 5, t, cx, cy)) ? 3 : 0;
        }
        const int ia = FindBlobOfType(blobs, n, 1), ib = FindBlobOfType(blobs, n, 2);
        if (ia < 0 || ib < 0)
            return 0;
        return (blobs[ib].bx >= cx && blobs[ia].bx <= cx) ? 3 : 0;
    }
    case 35:
        return polishRules(blobs, n, cx);
    case 42:
        if (n == 1)
            return (blobs[0].type == 2 && blobs[0].bx >= cx) ? 2 : blobs[0].type == 1 ? 1 : 4;
        // At least two blobs exist here, so the second may be read. A second count of 6 sets the
        // bar at 9: a first count of 10 gives 2, while 9 gives 4.
        return (blobs[0].type == 2 && blobs[1].type == 1 && blobs[0].count > (3 * blobs[1].count) >> 1) ? 2
                                                                                                        : 4;
    case 43: {
        if (n == 1)
            return (blobs[0].type == 2 && blobs[0].bx >= cx) ? 2 : 0;
        if (n != 2 && n != 3)
            return 0;
        const int ia = FindBlobOfType(blobs, 2, 1), ib = FindBlobOfType(blobs, 2, 2);
        if (ia < 0 || ib < 0)
            return 0;
        if (n == 2)
            return widthOf(blobs[ia]) <= 2 ? 6 : 0;
        // The cap of 9 on the forward stroke also limits the back stroke to 4.
        return (blobs[ib].count >= 2 * blobs[ia].count && blobs[ib].count < 10) ? 2 : 0;
    }
    case 44: {
        if (n == 1)
            return italianSingle(blobs[0]);
        if (n != 2 && n != 4)
            return 0;
        const int ia = FindBlobOfType(blobs, 2, 1), ib = FindBlobOfType(blobs, 2, 2);
        if (ia < 0 || ib < 0)
            return 0;
        if (n == 2)
            return (blobs[ib].count >= 11 && blobs[ib].count > (3 * blobs[ia].count) >> 1) ? 2 : 0;
        // Four blobs must split two and two about cx. One whose ax equals cx falls on neither side
        // and makes the test fail.
        int left = 0, right = 0;
        for (int i = 0; i < 4; ++i) {
            left += blobs[i].ax < cx;
            right += blobs[i].ax > cx;
        }
        return (left == 2 && right == 2) ? 7 : 0;
    }
    default:
        return 0;
    }
}
