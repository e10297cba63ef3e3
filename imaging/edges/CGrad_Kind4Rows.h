// Rows of gradient kind 4 computed rather than looked up: the components of the round 4 x 4 kernel, the
// rounded length and the 16-sector direction, giving exactly the entries of the gradient tables (the
// tables of 768 KB miss the L2 cache on every pixel). Dispatched at run time to the machine's SIMD
// level; the portable fallback reads the tables. Not exported.
#pragma once

#include <cstdint>

namespace quindle::simd {

// The direction-table tests the computed direction needs: indicator t >= k (k = 4, 5, 12, 13) of the
// octant arctangent t is 128 min(|dx|, |dy|) >= mul[k] max(|dx|, |dy|), mul = 2 T - 1 with T the first
// table index whose arctangent reaches k.
struct Kind4Octant {
    int16_t mul4, mul5, mul12, mul13;
};

// The octant multipliers of the gradient tables (from CGrad::AtanOctant).
const Kind4Octant& kind4Octant();

// Columns x0..x1 of one output row from the source rows y - 1, y, y + 1, y + 2 (u, c, d, e), each read
// from x0 - 1 to x1 + 2: mag[x] and dir[x] as the kind-4 tables give them. magTable and dirTable are the
// built tables (key 20, 16 sectors), which the fallback reads.
void kind4Row(const uint8_t* u, const uint8_t* c, const uint8_t* d, const uint8_t* e, int x0, int x1,
              uint16_t* mag, uint8_t* dir, const uint16_t* magTable, const uint8_t* dirTable);

// Rows y and y + 1 at once from the source rows y - 1 .. y + 3, as kind4Row gives them.
void kind4Rows2(const uint8_t* const rows[5], int x0, int x1, uint16_t* const mag[2], uint8_t* const dir[2],
                const uint16_t* magTable, const uint8_t* dirTable);

// The colour form on three planes (blue, green, red), each given by its rows y - 1 .. y + 2: the channel
// of the largest magnitude wins (green when it is at least both others, else blue when it beats red,
// else red), and gives both the magnitude and the direction.
void kind4RowRgb(const uint8_t* const rows[3][4], int x0, int x1, uint16_t* mag, uint8_t* dir,
                 const uint16_t* magTable, const uint8_t* dirTable);

// The same length and direction for given clamped components (-256..255), n of them: the part of the
// row passes that replaces the tables, open to a check against every table entry.
void kind4FromComponents(const int16_t* dx, const int16_t* dy, int n, uint16_t* mag, uint8_t* dir,
                         const uint16_t* magTable, const uint8_t* dirTable);

} // namespace quindle::simd
