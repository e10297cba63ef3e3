// The arrays of the path working form and the write of a finished path into the point records.
#include "contours/ChainPathArrays.h"

#include <algorithm>
#include <cstdint>

namespace quindle::contours {

// Lays all arrays out in two shared stores and points the members into them. Growing moves the
// stores, so pointers taken from the members earlier are no longer valid. For n = 100 the stride
// is 128 and the room 112, so paths up to 112 points need no new layout.
void PathArrays::reserve(int n) {
    // m_room starts at -1, so even a first call with n = 0 sets the pointers.
    if (n <= m_room)
        return;
    // Rows of 16 floats keep every array's first point on a 64-byte boundary of the store.
    const size_t stride = (static_cast<size_t>(std::max(n, 0)) + 2 * kMargin + 15) & ~size_t{15};
    m_floats.assign(stride * kFloatArrays + 16, 0.0f);
    m_shorts.assign(stride * kShortArrays, 0);
    float* base = m_floats.data();
    // Moves base up by at most 15 floats to a 64-byte boundary, which the 16 extra floats of the
    // store allow for.
    base += (16 - (reinterpret_cast<uintptr_t>(base) / sizeof(float)) % 16) % 16;
    float* arrays[kFloatArrays];
    for (int k = 0; k < kFloatArrays; ++k)
        arrays[k] = base + static_cast<size_t>(k) * stride + kMargin;
    int k = 0;
    x = arrays[k++], y = arrays[k++], xSm = arrays[k++], ySm = arrays[k++];
    for (int c = 0; c < 4; ++c)
        xFit[c] = arrays[k++];
    for (int c = 0; c < 4; ++c)
        yFit[c] = arrays[k++];
    ang = arrays[k++], dAng = arrays[k++], bisAng = arrays[k++];
    dirFunc = arrays[k++], ordX = arrays[k++], ordY = arrays[k++];
    mark = m_shorts.data() + kMargin;
    label = m_shorts.data() + stride + kMargin;
    m_room = static_cast<int>(stride) - 2 * kMargin;
}

// Only the lowest bit of which counts, so a running path number alternates between the two forms.
PathArrays& featureArrays(int which) {
    static thread_local PathArrays arrays[2];
    return arrays[which & 1];
}

PathArrays& recordArrays() {
    static thread_local PathArrays arrays;
    return arrays;
}

// The arrays must have been reserved for n points and pts must hold n records; an n of 0 writes
// nothing.
void writePointRecords(const PathArrays& a, int n, CHAIN_COORD_PARAMS* pts) {
    for (int i = 0; i < n; ++i) {
        CHAIN_COORD_PARAMS& p = pts[i];
        p.x = a.x[i];
        p.y = a.y[i];
        p.ang = a.ang[i];
        p.dAng = a.dAng[i];
        p.bisAng = a.bisAng[i];
        p.ordX = a.ordX[i];
        p.ordY = a.ordY[i];
        p.xSm = a.xSm[i];
        p.ySm = a.ySm[i];
        p.dirFunc = a.dirFunc[i];
        for (int c = 0; c < 4; ++c) {
            p.xFit[c] = a.xFit[c][i];
            p.yFit[c] = a.yFit[c][i];
        }
        p.mmKind = a.label[i];
        p.mmMark = a.mark[i];
    }
}

} // namespace quindle::contours
