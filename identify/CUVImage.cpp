// Ultraviolet reference images: marks drawn from the contour store, the sparse pixel records of the
// bank files, and the grouping of the marks' 32-pixel cells that gives the reference point.
#include "QuindleUV.h"

#include "QuindleColour.h"

#include "CContours.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Kind of the closed contours the edge driver writes; the marks of a reference are drawn from them.
constexpr int kMarkKind = 13;

// Held in 64 bits because FromFile compares it with a width times height taken from a file, and
// such a product may not fit 32 bits.
constexpr int64_t kMaxPixels = int64_t(8192) * 8192;

// A thrown allocation failure becomes false, so a size the memory cannot hold ends as an ordinary
// 0 from the caller.
bool allocate(CImage& img, int w, int h, int bits) {
    try {
        return img.Reallocate(w, h, bits);
    } catch (...) {
        return false;
    }
}

// Nothing to move for n == 0 (an empty name has no buffer, and the stream calls take no null pointer).
bool writeAll(std::FILE* f, const void* data, size_t n) {
    return n == 0 || std::fwrite(data, 1, n, f) == n;
}
bool readAll(std::FILE* f, void* data, size_t n) {
    return n == 0 || std::fread(data, 1, n, f) == n;
}
// Writes the four bytes in the machine's own order; readI32 takes them back the same way.
bool writeI32(std::FILE* f, INT32 v) {
    return writeAll(f, &v, 4);
}
bool readI32(std::FILE* f, INT32& v) {
    return readAll(f, &v, 4);
}

} // namespace

// Region and state -1 mean not assigned. With the size at 0, ImportContours refuses to work until
// width and height are set.
CUVImage::CUVImage()
    : m_name(L"UV Image"), m_region(-1), m_state(-1), m_bEmpty{0, 0, 0}, m_width(0), m_height(0), m_refX(0),
      m_refY(0), m_refRect{0, 0, 0, 0} {}

CUVImage::CUVImage(const CUVImage& other) = default;
CUVImage& CUVImage::operator=(const CUVImage& other) = default;
CUVImage::~CUVImage() = default;

// Needs m_width and m_height set beforehand and the contour store filled from the image being
// imported. Each of the three buffers is drawn in white on its own black plane, and the planes
// become the channels of m_colour.
int CUVImage::ImportContours() {
    if (m_width < 2 || m_height < 2)
        return 0;
    CImage planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p].Reallocate(m_width, m_height, 8);
        planes[p].Set(0);
        // A buffer flagged empty adds nothing, and its plane stays black.
        if (!m_bEmpty[p]) {
            mainContours.Draw_Selected_Contours(p, kMarkKind, int(SF_OPENCHAIN), planes[p], 255, 255);
            mainContours.Draw_Selected_Contours(p, kMarkKind, int(SF_CLOSED), planes[p], 255, 255);
        }
    }
    // The joining writes into an image of the planes' size and depth only.
    if (!allocate(m_colour, m_width, m_height, 24))
        return 0;
    Combine_Images_2RGB(planes[0], planes[1], planes[2], m_colour);
    return 1;
}

int CUVImage::ExportToImage(CImage& out) {
    if (m_colour.GetWidth() < 2 || m_colour.GetHeight() < 2)
        return 0;
    out = m_colour;
    return 1;
}

int CUVImage::Authenticate(CImage& /*image*/) {
    return 0;
}

// Writes name length, name, region, state, width and height, then one 20-byte record (x, y, three
// channel bytes as integers) per marked pixel, and an end record. FromFile depends on this order.
int CUVImage::ToFile(std::FILE* f) {
    if (!f)
        return 0;
    // Longer names are cut here, because FromFile rejects a length above kUVMaxNameUnits.
    const int m = std::min(m_name.GetLength(), kUVMaxNameUnits);
    std::vector<UINT16> units(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i)
        units[size_t(i)] = UINT16(m_name.GetString()[i]);
    if (!writeI32(f, m) || !writeAll(f, units.data(), units.size() * 2) || !writeI32(f, m_region) ||
        !writeI32(f, m_state) || !writeI32(f, m_width) || !writeI32(f, m_height))
        return 0;
    // The rows are read by m_width and m_height, so the colour image must have exactly that size
    // and 3 bytes per pixel; otherwise no pixel records are written.
    const bool colour =
        m_colour.GetBitCount() == 24 && m_colour.GetWidth() == m_width && m_colour.GetHeight() == m_height;
    for (int y = 0; colour && y < m_height; ++y) {
        const BYTE* row = m_colour.GetPtrXY(0, y);
        for (int x = 0; x < m_width; ++x) {
            const BYTE* px = row + 3 * x;
            if (px[0] | px[1] | px[2]) {
                const INT32 rec[5] = {x, y, px[0], px[1], px[2]};
                if (!writeAll(f, rec, sizeof(rec)))
                    return 0;
            }
        }
    }
    // Coordinates and channel values are never negative in a pixel record, so a negative field can
    // mark the end without a stored count.
    const INT32 end[5] = {-1, -1, -1, -1, -1};
    return writeAll(f, end, sizeof(end)) ? 1 : 0;
}

// Returns 1 only when the end record was reached and a reference group was found. After a 0 the
// object may be partly overwritten; LoadBank then discards the whole list.
int CUVImage::FromFile(std::FILE* f) {
    if (!f)
        return 0;
    INT32 m = 0;
    // The length is checked before it sizes the vector: a negative one would turn into a huge
    // size_t.
    if (!readI32(f, m) || m < 0 || m > kUVMaxNameUnits)
        return 0;
    std::vector<UINT16> units(static_cast<size_t>(m));
    if (!readAll(f, units.data(), units.size() * 2))
        return 0;
    std::wstring name(units.begin(), units.end());
    m_name = name.c_str();
    INT32 w = 0, h = 0;
    // Width and height stay in locals until both images are allocated, so m_width and m_height are
    // not set to a refused size.
    if (!readI32(f, m_region) || !readI32(f, m_state) || !readI32(f, w) || !readI32(f, h) || w <= 1 || h <= 1)
        return 0;
    // A size past any capture (64 megapixels) or one the allocation refuses is a read error, like a
    // record outside the image.
    if (int64_t(w) * h > kMaxPixels || !allocate(m_colour, w, h, 24) || !allocate(m_mask, w, h, 8))
        return 0;
    m_width = w, m_height = h;
    m_colour.Set(0);
    m_mask.Set(0);
    m_xs.clear(), m_ys.clear();
    m_refX = m_refY = 0;
    // Rounds up to whole 32-pixel cells: a width of 64 gives 2 cells, a width of 65 gives 3.
    const int cellsX = ((w - 1) >> kUVCellShift) + 1, cellsY = ((h - 1) >> kUVCellShift) + 1;
    std::vector<int> cells(size_t(cellsX) * size_t(cellsY), 0);
    int nonZero[3] = {0, 0, 0};
    for (;;) {
        INT32 rec[5];
        if (!readAll(f, rec, sizeof(rec)))
            return 0;
        if (rec[0] < 0 || rec[1] < 0 || rec[2] < 0 || rec[3] < 0 || rec[4] < 0)
            break;
        // Has to precede the pixel access and the cell count below, which both index by these
        // values unchecked.
        if (rec[0] >= w || rec[1] >= h || rec[2] > 255 || rec[3] > 255 || rec[4] > 255)
            return 0;
        // A black record marks nothing: the writer writes marked pixels only, so such a record would
        // place the reference by pixels that a written copy of the image no longer has (and a bank
        // written back would not load).
        if ((rec[2] | rec[3] | rec[4]) == 0)
            continue;
        BYTE* px = m_colour.GetPtrXY(rec[0], rec[1]);
        px[0] = BYTE(rec[2]), px[1] = BYTE(rec[3]), px[2] = BYTE(rec[4]);
        *m_mask.GetPtrXY(rec[0], rec[1]) = std::max({px[0], px[1], px[2]});
        // m_xs and m_ys run in parallel, one entry per accepted record in file order; the matching
        // samples them by a common index.
        m_xs.push_back(rec[0]);
        m_ys.push_back(rec[1]);
        // With 10 cells per row, the pixel (70, 40) lies in column 2 of row 1 and counts in cell
        // 12.
        ++cells[size_t(rec[1] >> kUVCellShift) * size_t(cellsX) + size_t(rec[0] >> kUVCellShift)];
        for (int b = 0; b < 3; ++b)
            nonZero[b] += rec[2 + b] != 0;
    }
    // The flags follow the contour buffers, which run opposite to the pixel's bytes: buffer 0 goes
    // with the third byte and buffer 2 with the first.
    m_bEmpty[0] = nonZero[2] == 0;
    m_bEmpty[1] = nonZero[1] == 0;
    m_bEmpty[2] = nonZero[0] == 0;
    UV_GROUP groups[kUVMaxGroups];
    int count = 0;
    const int best = MapSegmentation(cells, cellsX, cellsY, groups, count);
    // An image whose marks form no group with an extent in both directions has no reference point
    // and is refused.
    if (best < 0)
        return 0;
    m_refX = int(std::lround(groups[best].cx));
    m_refY = int(std::lround(groups[best].cy));
    m_refRect = groups[best].rect;
    return 1;
}

// Labels the occupied cells in one pass, merging labels that meet, then gathers the extent of each
// connected group. The caller provides room for kUVMaxGroups entries. Returns the index of the
// group with the largest extent, or -1; count is the number stored.
int CUVImage::MapSegmentation(const std::vector<int>& cells, int cellsX, int cellsY, UV_GROUP* groups,
                              int& count) {
    count = 0;
    if (cellsX <= 0 || cellsY <= 0 || cells.size() < size_t(cellsX) * size_t(cellsY))
        return -1;
    std::vector<int> labels(size_t(cellsX) * size_t(cellsY), 0);
    // Entry 0 stands for "no label", so real labels start at 1.
    std::vector<int> parent(1, 0);
    // The walk ends because a label's parent is never larger than the label itself.
    const auto root = [&](int l) {
        while (parent[size_t(l)] != l)
            l = parent[size_t(l)];
        return l;
    };
    for (int r = 0; r < cellsY; ++r)
        for (int c = 0; c < cellsX; ++c) {
            const size_t at = size_t(r) * size_t(cellsX) + size_t(c);
            if (!cells[at])
                continue;
            int label = 0;
            // These are the neighbours already visited in row order: left and the three above.
            // Diagonals count, so cells touching only at a corner belong to one group.
            const int nb[4][2] = {{c - 1, r}, {c - 1, r - 1}, {c, r - 1}, {c + 1, r - 1}};
            for (const auto& n : nb) {
                if (n[0] < 0 || n[0] >= cellsX || n[1] < 0)
                    continue;
                const int l = labels[size_t(n[1]) * size_t(cellsX) + size_t(n[0])];
                if (!l)
                    continue;
                if (!label) {
                    label = l;
                } else if (root(l) != root(label)) {
                    // A cell that joins labels 1 and 2 sets parent[2] to 1; cells labelled earlier
                    // keep their number and are resolved through root.
                    const int a = root(l), b = root(label);
                    parent[size_t(std::max(a, b))] = std::min(a, b); // every set maps to its smallest label
                }
            }
            if (!label) {
                label = int(parent.size());
                parent.push_back(label);
            }
            labels[at] = label;
        }
    // Groups in the order first met; extents in cells.
    std::vector<int> groupOf(parent.size(), -1);
    struct Extent {
        int c0, c1, r0, r1;
    };
    std::vector<Extent> extents;
    for (int r = 0; r < cellsY; ++r)
        for (int c = 0; c < cellsX; ++c) {
            const int l = labels[size_t(r) * size_t(cellsX) + size_t(c)];
            if (!l)
                continue;
            const int g0 = root(l);
            if (groupOf[size_t(g0)] < 0) {
                groupOf[size_t(g0)] = int(extents.size());
                extents.push_back({c, c, r, r});
            }
            Extent& e = extents[size_t(groupOf[size_t(g0)])];
            e.c0 = std::min(e.c0, c), e.c1 = std::max(e.c1, c), e.r0 = std::min(e.r0, r),
            e.r1 = std::max(e.r1, r);
        }
    const int cell = 1 << kUVCellShift;
    int best = -1, bestExtent = 0;
    for (size_t g = 0; g < extents.size(); ++g) {
        const Extent& e = extents[g];
        // Groups beyond the limit are neither stored nor considered as best, so the returned index
        // lies within the stored ones.
        if (count < kUVMaxGroups) {
            UV_GROUP& out = groups[count++];
            // Built from the upper left corners of the first and last cells: columns 2 to 5 give
            // left 64, right 160 and cx 112. References and document images both pass through
            // here, so the missing half cell cancels when centres are subtracted.
            out.cx = float(e.c0 + e.c1) * 0.5f * float(cell);
            out.cy = float(e.r0 + e.r1) * 0.5f * float(cell);
            out.rect = RECT{cell * e.c0, cell * e.r0, cell * e.c1, cell * e.r1};
            // A group within a single row or column has extent 0 and cannot become best. Columns 2
            // to 5 over rows 1 to 3 give 3 * 2 = 6.
            const int extent = (e.c1 - e.c0) * (e.r1 - e.r0);
            if (extent > bestExtent)
                bestExtent = extent, best = int(g);
        }
    }
    return best;
}
