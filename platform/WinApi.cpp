// Win32 rectangle functions and movable memory blocks.
#include "WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The rectangle functions treat right and bottom as exclusive, return FALSE for a null target, and
// write the result last, so that dst may be one of the sources. The memory functions hand out the
// address just past a size header, which serves as handle and pointer alike.
BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT r) {
    return SetRect(r, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT dst, LPCRECT src) {
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

// Both opposite sides move, so the width grows by 2 * dx; negative values shrink the rectangle and
// can leave it empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left -= dx;
    r->top -= dy;
    r->right += dx;
    r->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// A null counts as empty, which UnionRect relies on before it copies the other rectangle.
BOOL IsRectEmpty(LPCRECT r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL EqualRect(LPCRECT a, LPCRECT b) {
    if (!a || !b)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(LPCRECT r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst)
        return FALSE;
    if (!a || !b) {
        SetRectEmpty(dst);
        return FALSE;
    }
    const RECT t{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    // Rectangles that only touch end here: {0, 0, 10, 10} and {10, 0, 20, 10} give left = right =
    // 10.
    if (IsRectEmpty(&t)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = t;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst)
        return FALSE;
    const bool aEmpty = IsRectEmpty(a), bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (aEmpty) {
        *dst = *b;
        return TRUE;
    }
    if (bEmpty) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT inter;
    // Taking {6, -5, 20, 20} from {0, 0, 10, 10}: the overlap {6, 0, 10, 10} has the full height
    // and touches the right side, so right becomes 6. When b covers a, left moves to right and the
    // result is empty.
    if (IntersectRect(&inter, a, b)) {
        // Only a full cut along one side leaves a rectangle; otherwise a stays as it is.
        if (inter.top == r.top && inter.bottom == r.bottom) {
            if (inter.left == r.left)
                r.left = inter.right;
            else if (inter.right == r.right)
                r.right = inter.left;
        } else if (inter.left == r.left && inter.right == r.right) {
            if (inter.top == r.top)
                r.top = inter.bottom;
            else if (inter.bottom == r.bottom)
                r.bottom = inter.top;
        }
    }
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

namespace {

// A block is its size followed by the bytes handed out; the header keeps 16-byte alignment.
struct alignas(16) BlockHeader {
    SIZE_T size;
};

BlockHeader* headerOf(HGLOBAL h) {
    // Valid only for a handle from GlobalAlloc, whose header lies directly before it.
    return static_cast<BlockHeader*>(h) - 1;
}

} // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr; // the header would wrap the size round to a tiny block
    // The block is zeroed whatever the flags ask, and a request for 0 bytes still gets a header
    // and a non-null handle.
    void* raw = std::calloc(1, sizeof(BlockHeader) + bytes);
    if (!raw)
        return nullptr;
    BlockHeader* h = static_cast<BlockHeader*>(raw);
    h->size = bytes;
    return h + 1;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    if (h)
        std::free(headerOf(h));
    return nullptr;
}

// Blocks never move, so the handle already is the address and no lock count is kept.
LPVOID GlobalLock(HGLOBAL h) {
    return h;
}

BOOL GlobalUnlock(HGLOBAL /*h*/) {
    return FALSE;
}

// Gives the size asked for, not counting the header.
SIZE_T GlobalSize(HGLOBAL h) {
    return h ? headerOf(h)->size : 0;
}
