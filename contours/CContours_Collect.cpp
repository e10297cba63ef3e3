// Contour collection: threshold cut, frames, the crack-code tag layer and the boundary followers that
// turn it into spots with chain-code paths in a buffer of the store.
//
// The tag layer has one cell per corner point between four pixels; cell (x, y) holds the direction in
// which the dark/bright boundary leaves that corner, chosen from the 2 x 2 window whose top-left pixel is
// (x, y) (a crack-following scheme in the manner of Freeman's chain codes). Following the codes walks round
// each dark region with the dark pixels on the walker's left, so outer boundaries have positive and holes
// negative area. Coordinates stored in spots are therefore corner coordinates.
#include "CContours.h"

#include "contours/TagLayerRows.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using quindle::imaging::RowTable;

namespace {

// The pass counter is shared by all buffers: a clearing collection restarts it, every appending
// collection advances it.
int g_collectPass = 0;

// Tag code of a 2 x 2 window by its dark-pixel mask: bit 0 top right, bit 1 top left, bit 2 bottom right,
// bit 3 bottom left.
constexpr BYTE kTagCode[16] = {
    0,         kCodeRight,   kCodeUp, kCodeRight, kCodeDown, kCodeDown, kCodeSaddle1, kCodeDown,
    kCodeLeft, kCodeSaddle2, kCodeUp, kCodeRight, kCodeLeft, kCodeLeft, kCodeUp,      0};

// Directions of the 8-connected follower, clockwise from up, with their chain codes.
constexpr int kDirDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDirDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr BYTE kDirCode[8] = {kCodeUp,   kCodeUpRight,  kCodeRight, kCodeDownRight,
                              kCodeDown, kCodeDownLeft, kCodeLeft,  kCodeUpLeft};

// Search order of the 8-connected follower by the 16-level direction value v (row (v - 4) & 15): the
// direction nearest to row / 2 eighths of a turn first, then alternating outward; -1 ends a row.
constexpr signed char kSearchOrder[16][6] = {
    {0, 1, 7, 2, 6, -1}, {1, 0, 2, 7, 3, 6}, {1, 2, 0, 3, 7, -1}, {2, 1, 3, 0, 4, 7},
    {2, 3, 1, 4, 0, -1}, {3, 2, 4, 1, 5, 0}, {3, 4, 2, 5, 1, -1}, {4, 3, 5, 2, 6, 1},
    {4, 5, 3, 6, 2, -1}, {5, 4, 6, 3, 7, 2}, {5, 6, 4, 7, 3, -1}, {6, 5, 7, 4, 0, 3},
    {6, 7, 5, 0, 4, -1}, {7, 6, 0, 5, 1, 4}, {7, 0, 6, 1, 5, -1}, {0, 7, 1, 6, 2, 5},
};

// A boundary a follower has walked: its start corner, its codes and its box.
struct TracedPath {
    int x, y;
    BYTE* path;
    int count;
    int minX, minY, maxX, maxY;
};

// The record of a traced closed boundary: start, path, box and centre, area and the traced and closed
// flags with outer or inner; gradient, kind and chain links cleared.
void fillTracedSpot(SPOT_INFO& s, const TracedPath& p, int area, bool outer, UINT16 level, UINT16 pass) {
    s.StartX = static_cast<INT16>(p.x);
    s.StartY = static_cast<INT16>(p.y);
    s.pPath = p.path;
    s.PathLen = static_cast<UINT32>(p.count);
    s.Level = level;
    s.Pass = pass;
    s.NextInChain = s.PrevInChain = -1;
    s.Left = static_cast<UINT16>(p.minX);
    s.Right = static_cast<UINT16>(p.maxX);
    s.Top = static_cast<UINT16>(p.minY);
    s.Bottom = static_cast<UINT16>(p.maxY);
    s.CenterX = static_cast<float>(p.minX + p.maxX) * 0.5f;
    s.CenterY = static_cast<float>(p.minY + p.maxY) * 0.5f;
    s.GradAv = 0.0f;
    s.Reserved = 0;
    s.Kind = 0;
    s.Area = area;
    s.Flags = outer ? (SF_TRACED | SF_OUTER | SF_CLOSED) : (SF_TRACED | SF_INNER | SF_CLOSED);
}

void paintRow(CImage& img, int y, BYTE value, int bytes) {
    if (y >= 0 && y < img.GetHeight())
        std::memset(img.GetPtrXY(0, y), value, static_cast<size_t>(bytes));
}

// Paints columns [x0, x1) of row y.
void paintColumns(BYTE* row, int width, int x0, int x1, BYTE value) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width);
    for (int x = x0; x < x1; ++x)
        row[x] = value;
}

// Paints a frame into an 8-bit image: the outer depth rows and columns take outer, the ring just inside
// them inner. Whole rows are painted over rowBytes bytes.
void paintFrame(CImage& img, int depth, BYTE outer, BYTE inner, int rowBytes) {
    const int w = img.GetWidth(), h = img.GetHeight();
    for (int y = 0; y < depth && y < h; ++y) {
        paintRow(img, y, outer, rowBytes);
        paintRow(img, h - 1 - y, outer, rowBytes);
    }
    paintRow(img, depth, inner, rowBytes);
    paintRow(img, h - 1 - depth, inner, rowBytes);
    for (int y = depth; y < h - depth; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        paintColumns(row, w, 0, depth, outer);
        paintColumns(row, w, w - depth, w, outer);
        paintColumns(row, w, depth, depth + 1, inner);
        paintColumns(row, w, w - 1 - depth, w - depth, inner);
    }
}

} // namespace

void CContours::Cut_Image(CImage& img, int t) {
    imgWidth = img.GetWidth();
    imgHeight = img.GetHeight();
    if (img.GetBitCount() != 8 || !img.GetBits())
        return;
    const int w = img.GetWidth();
    for (int y = 0; y < img.GetHeight(); ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        if (t <= 0) {
            std::memset(row, 250, static_cast<size_t>(w));
        } else if (t > 255) {
            std::memset(row, 0, static_cast<size_t>(w));
        } else {
            const BYTE tb = static_cast<BYTE>(t);
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<BYTE>((row[x] >= tb) * 250);
        }
    }
}

void CContours::Fill_Frame(CImage& img, int n) {
    if (img.GetBitCount() != 8 || !img.GetBits() || n < 0)
        return;
    paintFrame(img, n, 0, 255, img.GetSpan());
}

void CContours::Fill_SimpleFrame(CImage& img, int n) {
    if (img.GetBitCount() != 8 || !img.GetBits() || n <= 0)
        return;
    // The outer n - 1 rows and columns are painted 240, the next one in 0.
    paintFrame(img, n - 1, 240, 0, img.GetWidth());
}

void CContours::Build_Countours_TagLayyer(CImage& src, CImage& tags, unsigned char t) {
    imgWidth = src.GetWidth();
    imgHeight = src.GetHeight();
    const int w = src.GetWidth(), h = src.GetHeight();
    if (src.GetBitCount() != 8 || !src.GetBits() || h < 2 || w < 1)
        return;
    if (tags.GetBitCount() != 8 || !tags.GetBits() || tags.GetWidth() < w || tags.GetHeight() < h) {
        Trace("Build_Countours_TagLayyer: the tag image must be 8-bit and at least %d x %d\n", w, h);
        return;
    }
    // Rows top-down, and each tag row written only after both its pixel rows were read, so that tags may
    // be src itself.
    const RowTable<const BYTE> in(static_cast<const CImage&>(src));
    const RowTable<BYTE> out(tags);
    quindle::simd::tagLayer(in[0], in.step(), out[0], out.step(), w - 1, h, t, kTagCode, &src == &tags);
}

void CContours::Collect_Contours(int buf, CImage& tags, int mode, int level, int minArea, int maxW, int maxH,
                                 bool clear) {
    if (!validBuf(buf))
        return;
    if (tags.GetBitCount() != 8) {
        Trace("Collect_Contours: the tag layer is not an 8-bit image\n");
        return;
    }
    const bool joinDiagonals = mode != 0;

    int first;
    if (clear) {
        Heap_Clear(buf);
        g_collectPass = 0;
        std::fill(passFirstSpot[buf], passFirstSpot[buf] + kPassEntries, -1);
        first = 0;
    } else {
        first = std::max(nSpots[buf], 0);
        ++g_collectPass;
    }
    const int pass = g_collectPass;
    bool passUnrecorded = false;
    auto setPassEntry = [&](int entry, int value) {
        if (entry >= 0 && entry < kPassEntries)
            passFirstSpot[buf][entry] = value;
        else
            passUnrecorded = true;
    };
    setPassEntry(pass, first);

    const int width = tags.GetWidth(), height = tags.GetHeight();
    const RowTable<BYTE> tagRows(tags);
    // Memory step of one row down the image.
    const ptrdiff_t rowDown = tagRows.step();
    // Walks stay on the corners that the tag layer can code; a walk that would leave them ends there.
    const int maxPx = width - 2, maxPy = height - 2;
    SPOT_INFO* const spots = pSpots[buf];
    const int limit = spots ? std::min(kMaxCollectedSpots, maxSpotIdx[buf] + 1) : 0;
    int index = first;
    int codesStored = 0;
    int brokenWalks = 0;
    int dropped = 0; // kept boundaries that found the buffer full
    bool heapFull = false;

    for (int y = 1; y <= height - 3 && !tagRows.empty() && !heapFull; ++y) {
        BYTE* const row = tagRows[y];
        const int xEnd = width - 2; // corner columns 1 .. width - 3
        for (int x = 1; x < xEnd;) {
            if (x + 8 <= xEnd) {
                uint64_t word;
                std::memcpy(&word, row + x, sizeof word);
                if (word == 0) {
                    x += 8;
                    continue;
                }
            }
            if (row[x] == 0) {
                ++x;
                continue;
            }
            int left = 0;
            BYTE* const path = Heap_GetFreeSpace(buf, left);
            if (!path || left <= 0) {
                heapFull = true;
                break;
            }

            BYTE* cell = row + x;
            int px = x, py = y;
            int minX = x, maxX = x, minY = y, maxY = y;
            int count = 0, sum = 0;
            BYTE prev = 0;
            for (;;) {
                const BYTE c = *cell;
                BYTE move;
                if (c >= kCodeLeft && c <= kCodeDown) {
                    move = c;
                    *cell = 0;
                } else if (c == kCodeSaddle1) {
                    if (prev == kCodeLeft) {
                        move = joinDiagonals ? kCodeUp : kCodeDown;
                        *cell = joinDiagonals ? kCodeDown : kCodeUp;
                    } else if (prev == kCodeRight) {
                        move = joinDiagonals ? kCodeDown : kCodeUp;
                        *cell = joinDiagonals ? kCodeUp : kCodeDown;
                    } else {
                        Trace("Error found on 'Cross1' last dir !=Left or Right !!!\n");
                        break;
                    }
                } else if (c == kCodeSaddle2) {
                    if (prev == kCodeUp) {
                        move = joinDiagonals ? kCodeRight : kCodeLeft;
                        *cell = joinDiagonals ? kCodeLeft : kCodeRight;
                    } else if (prev == kCodeDown) {
                        move = joinDiagonals ? kCodeLeft : kCodeRight;
                        *cell = joinDiagonals ? kCodeRight : kCodeLeft;
                    } else {
                        Trace("Error found on 'Cross2' last dir != Up or Down !!!\n");
                        break;
                    }
                } else {
                    // No code where the boundary runs: the layer was not built by the tag builder here.
                    ++brokenWalks;
                    break;
                }

                int nx = px, ny = py;
                ptrdiff_t step = 0;
                switch (move) {
                case kCodeLeft:
                    --nx, step = -1;
                    break;
                case kCodeRight:
                    ++nx, step = 1;
                    break;
                case kCodeUp:
                    --ny, step = -rowDown;
                    sum -= px;
                    break;
                default:
                    ++ny, step = rowDown;
                    sum += px;
                    break;
                }
                if (nx < 0 || nx > maxPx || ny < 0 || ny > maxPy) {
                    ++brokenWalks;
                    break;
                }
                if (count >= left) {
                    heapFull = true;
                    break;
                }
                px = nx, py = ny;
                cell += step;
                path[count++] = move;
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
                prev = move;
                if (px == x && py == y)
                    break;
            }
            if (heapFull)
                break; // the partial boundary is not kept; the spots stored so far are

            const int area = -sum;
            const int boxW = maxX - minX + 1, boxH = maxY - minY + 1;
            const bool keep =
                area > minArea || area < -minArea || (maxW > 10 && (boxH > maxH || boxW > maxW));
            if (keep && count > 0 && index >= limit)
                ++dropped;
            if (keep && count > 0 && index < limit) {
                fillTracedSpot(spots[index], {x, y, path, count, minX, minY, maxX, maxY}, area, area > 0,
                               static_cast<UINT16>(level), static_cast<UINT16>(pass));
                Heap_AllocSpace(buf, count);
                codesStored += count;
                ++index;
            }
            ++x;
        }
    }

    setPassEntry(pass + 1, index);
    nSpots[buf] = index;
    if (heapFull)
        Trace(
            "Collect_Contours: the chain-code heap of buffer %d is full; collection stopped with %d spots\n",
            buf, index);
    if (dropped)
        Trace("Collect_Contours: buffer %d is full with %d spots; %d boundaries were not stored\n", buf,
              index, dropped);
    if (brokenWalks)
        Trace("Collect_Contours: %d boundaries ended where the tag layer holds no code\n", brokenWalks);
    if (passUnrecorded)
        Trace("Collect_Contours: pass %d of buffer %d lies beyond the pass table and is not recorded\n", pass,
              buf);
    Trace("Level=%d Spots=%d - leftMem=%d-(%d)\n", level, index, heapLeft[buf], codesStored);
}

void CContours::Collect_Int_Contours(int buf, CImage& img, CImage& dirs, int /*a*/, int bit, int minArea,
                                     int /*b*/, int /*c*/, bool clear, bool /*d*/) {
    if (!validBuf(buf) || bit < 0 || bit > 7)
        return;
    if (img.GetBitCount() != 8 || dirs.GetBitCount() != 8 || !img.GetBits() || !dirs.GetBits() ||
        dirs.GetWidth() < img.GetWidth() || dirs.GetHeight() < img.GetHeight())
        return;
    if (clear)
        Heap_Clear(buf);
    int index = clear ? 0 : std::max(nSpots[buf], 0);

    const BYTE bitMask = static_cast<BYTE>(1u << bit);
    const BYTE testMask = static_cast<BYTE>(bitMask | 0xF8);
    const int minLen = static_cast<int>(4.0f * std::sqrt(static_cast<float>(std::max(minArea, 0))));
    const int width = img.GetWidth(), height = img.GetHeight();
    const RowTable<BYTE> imgRows(img);
    const RowTable<const BYTE> dirRows(dirs);
    auto pixel = [&](int x, int y) { return imgRows[y] + x; };
    auto direction = [&](int x, int y) { return dirRows[y][x]; };
    auto isSet = [&](int x, int y) {
        return x >= 0 && x < width && y >= 0 && y < height && (*pixel(x, y) & testMask) == bitMask;
    };

    SPOT_INFO* const spots = pSpots[buf];
    const int limit = spots ? std::min(kMaxCollectedSpots, maxSpotIdx[buf] + 1) : 0;
    int codesStored = 0;
    int dropped = 0; // kept boundaries that found the buffer full
    bool heapFull = false;

    for (int y = 2; y <= height - 3 && !heapFull; ++y) {
        for (int x = 2; x <= width - 3; ++x) {
            if ((*pixel(x, y) & testMask) != bitMask || direction(x, y) >= 16)
                continue;
            int left = 0;
            BYTE* const path = Heap_GetFreeSpace(buf, left);
            if (!path || left <= 0) {
                heapFull = true;
                break;
            }
            int cx = x, cy = y, count = 0, a1 = 0, a2 = 0, prevDir = 0;
            int minX = x, maxX = x, minY = y, maxY = y;
            for (;;) {
                *pixel(cx, cy) &= static_cast<BYTE>(~bitMask);
                const int v = direction(cx, cy);
                int next = -1;
                if (v < 16) {
                    const signed char* order = kSearchOrder[(v - 4) & 15];
                    for (int k = 0; k < 6 && order[k] >= 0; ++k) {
                        if (isSet(cx + kDirDx[order[k]], cy + kDirDy[order[k]])) {
                            next = order[k];
                            break;
                        }
                    }
                } else {
                    for (int turn = 3; turn >= -2; --turn) {
                        const int d = (prevDir + turn + 8) & 7;
                        if (isSet(cx + kDirDx[d], cy + kDirDy[d])) {
                            next = d;
                            break;
                        }
                    }
                }
                if (next < 0)
                    break;
                if (count >= left) {
                    heapFull = true;
                    break;
                }
                const int dx = kDirDx[next], dy = kDirDy[next];
                cx += dx, cy += dy;
                if (dy > 0)
                    a1 += cx;
                else if (dy < 0)
                    a1 -= cx;
                if (dx > 0)
                    a2 -= cy;
                else if (dx < 0)
                    a2 += cy;
                minX = std::min(minX, cx), maxX = std::max(maxX, cx);
                minY = std::min(minY, cy), maxY = std::max(maxY, cy);
                path[count++] = kDirCode[next];
                prevDir = next;
            }
            if (heapFull)
                break;

            const bool closed = std::abs(cx - x) <= 1 && std::abs(cy - y) <= 1;
            if (count >= minLen && std::abs(a1) > minArea && closed) {
                if (index >= limit)
                    ++dropped;
                if (index < limit) {
                    // The edge-mark follower walks outer boundaries with a negative area.
                    const int area = (a1 + a2) >> 1;
                    SPOT_INFO& s = spots[index];
                    fillTracedSpot(s, {x, y, path, count, minX, minY, maxX, maxY}, area, area < 0, 1,
                                   static_cast<UINT16>(1u << bit));
                    s.EndLink = s.StartLink = static_cast<INT16>(index);
                    Heap_AllocSpace(buf, count);
                    codesStored += count;
                    ++index;
                }
            } else if (count > 5) {
                Trace("Non Close Cont:  [Sx=%4d, Ey=%3d] -> [Sx=%4d, Ey=%3d] - sptLen=%4d\n", x, y, cx, cy,
                      count);
            }
        }
    }

    nSpots[buf] = index;
    if (heapFull)
        Trace("Collect_Int_Contours: the chain-code heap of buffer %d is full; collection stopped with %d "
              "spots\n",
              buf, index);
    if (dropped)
        Trace("Collect_Int_Contours: buffer %d is full with %d spots; %d boundaries were not stored\n", buf,
              index, dropped);
    Trace("Level=%d Spots=%d - leftMem=%d-(%d)\n", bit, index, heapLeft[buf], codesStored);
}

void CContours::PrepareSimpleCountours(int buf) {
    if (!validBuf(buf))
        return;
    InitSpotsSort(imgWidth, imgHeight, 3, 33);
    SPOT_INFO* const spots = pSpots[buf];
    const int n = spots ? std::min(nSpots[buf], maxSpotIdx[buf] + 1) : 0;
    for (int i = 0; i < n; ++i) {
        SPOT_INFO& s = spots[i];
        s.Level = 1;
        if (bRegisterByCenter)
            Add_gSpot(static_cast<unsigned>(i), (s.Left + s.Right) >> 1, (s.Top + s.Bottom) >> 1);
        else
            Add_gSpot(static_cast<unsigned>(i), s.Left, s.Bottom);
    }
}

int CContours::FillContourQue(int buf, int spot, CImage& img, unsigned char colour, int* queue) {
    if (!validBuf(buf) || img.GetBitCount() != 8 || !img.GetBits() || !queue || !pSpots[buf])
        return 0;
    if (spot < 0 || spot >= nSpots[buf] || spot > maxSpotIdx[buf])
        return 0;
    const SPOT_INFO& s = pSpots[buf][spot];
    if (s.PathLen == 0 || !s.pPath)
        return 0;
    const int width = img.GetWidth(), height = img.GetHeight();
    BYTE* const bits = img.GetBits();
    const RowTable<BYTE> pixRows(img);
    int x = s.StartX, y = s.StartY;
    int written = 0;
    for (UINT32 i = 0; i < s.PathLen; ++i) {
        // Points off the image are neither painted nor queued.
        if (x >= 0 && x < width && y >= 0 && y < height) {
            // The queue holds offsets into the pixel memory.
            BYTE* const p = pixRows[y] + x;
            *p = colour;
            queue[written++] = static_cast<int>(p - bits);
        }
        switch (s.pPath[i]) {
        case kCodeLeft:
            --x;
            break;
        case kCodeRight:
            ++x;
            break;
        case kCodeUp:
            --y;
            break;
        case kCodeDown:
            ++y;
            break;
        default:
            break;
        }
    }
    return written;
}
