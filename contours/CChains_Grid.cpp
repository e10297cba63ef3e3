// The chain geometry object itself: construction, the 16-pixel grid of spot ends, the point buffer and
// the process-wide tables shared by every object (line-walk steps and slope kernel settings).
#include "CChains.h"

#include "contours/ContoursAlloc.h"

#include "MfcExceptions.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using quindle::contours::allocate;
using quindle::contours::release;

// Filled by InitVectNormalize when the first CChains is constructed; until then every entry is
// zero.
INT32 g_VectNormalize[kVectNormalizeMax + 1] = {};
// This and the next three values derive from one length and must change together: 7 gives half 3,
// last index 6 and inverse 1/7.
INT32 g_nVectLen = 7;
INT32 g_nVectHalf = 3;
INT32 g_nVectLenM1 = 6;
float g_fVectInv = 1.0f / 7.0f;

namespace {

bool g_vectNormalizeReady = false;

// A cell: its entry count, then kCellEntries entries.
constexpr size_t kCellWords = CChains::kCellEntries + 1;

// Cells of one slab of the grid (about 32 KiB).
constexpr int kSlabCells = 32;
// A slab: the link to the slab before it, then its cells.
constexpr size_t kSlabLinkBytes = sizeof(void*);

// Points a fresh buffer holds until a longer path grows it.
constexpr int kInitialPointCap = 128;

} // namespace

// InitChains starts by calling CleanChains, so the row count, slab list and point buffer members
// must already be zero or null when this body begins.
CChains::CChains(int width, int height) {
    m_bTakeMarkedSpots = 0;
    m_nSelectMode = 1;
    m_nWidth = width;
    m_nHeight = height;
    m_bCornerMode = 0;
    InitChains(width, height);
    InitVectNormalize();
    m_fMinChainGrad = 0;
    m_nMinLineLen = 25;
    m_nLineAngTol = 20;
}

CChains::~CChains() {
    CleanChains();
}

// Works on a partly built object and may be called repeatedly, since each pointer and count is
// reset once its memory is gone.
void CChains::CleanChains() {
    for (int r = 0; r < m_nGridRows; ++r) {
        UINT32** row = m_pGridRows[r];
        if (!row)
            continue;
        // Cells are only counted off here; their memory belongs to the slabs released below.
        for (int c = 0; c < m_nGridCols; ++c)
            if (row[c])
                --m_nGridCells;
        release(row);
        m_pGridRows[r] = nullptr;
    }
    m_nGridRows = 0;
    m_nGridCols = 0;
    while (m_pCellSlabs) {
        void* before = nullptr;
        // The link sits inside the slab, so it has to be read before the slab is released.
        std::memcpy(&before, m_pCellSlabs, kSlabLinkBytes);
        release(m_pCellSlabs);
        m_pCellSlabs = before;
    }
    m_pFreeCells = nullptr;
    m_nFreeCells = 0;
    if (m_nPointCap >= 1 || m_pPoints) {
        release(m_pPoints);
        m_pPoints = nullptr;
    }
    m_nPointCap = 0;
}

void CChains::InitChains(int width, int height) {
    CleanChains();
    m_nGridEntries = 0;
    // Rounds up to whole cells: width 33 gives (33 + 15) >> 4 = 3 columns, and zero or negative
    // sizes give none.
    const int cols = (std::max(width, 0) + 15) >> kGridShift;
    int rows = (std::max(height, 0) + 15) >> kGridShift;
    if (rows > kMaxGridRows) {
        Trace("InitChains: %d rows of cells exceed the grid's %d; ends below row %d are not registered\n",
              rows, kMaxGridRows, kMaxGridRows * 16);
        rows = kMaxGridRows;
    }
    m_nGridCols = cols;
    for (int r = 0; r < rows; ++r) {
        auto* row = static_cast<UINT32**>(allocate(static_cast<size_t>(cols) * sizeof(UINT32*)));
        if (!row) {
            // Only rows 0 to r - 1 have been stored, so CleanChains must not look further.
            m_nGridRows = r;
            CleanChains();
            AfxThrowMemoryException();
        }
        if (cols > 0)
            std::memset(row, 0, static_cast<size_t>(cols) * sizeof(UINT32*));
        m_pGridRows[r] = row;
        m_nGridRows = r + 1;
    }
    m_pPoints = static_cast<CHAIN_COORD_PARAMS*>(
        allocate(static_cast<size_t>(kInitialPointCap + kPointSlack) * sizeof(CHAIN_COORD_PARAMS)));
    if (!m_pPoints) {
        CleanChains();
        AfxThrowMemoryException();
    }
    std::memset(static_cast<void*>(m_pPoints), 0,
                (kInitialPointCap + kPointSlack) * sizeof(CHAIN_COORD_PARAMS));
    m_nPointCap = kInitialPointCap;
}

void CChains::InitVectNormalize() {
    if (g_vectNormalizeReady)
        return;
    g_VectNormalize[0] = 0;
    // Reciprocal root in 16.16 fixed point, divided by 3 and truncated: i = 4 gives 65536 / 6,
    // stored as 10922.
    for (int i = 1; i <= kVectNormalizeMax; ++i)
        g_VectNormalize[i] = static_cast<INT32>(65536.0f / (3.0f * std::sqrt(static_cast<float>(i))));
    g_vectNormalizeReady = true;
}

void CChains::Add_gChain(int id, int x, int y, int tag) {
    // Shifting keeps negative coordinates negative (-1 becomes -1, where division would give 0),
    // so the range test drops them.
    const int r = y >> kGridShift;
    const int c = x >> kGridShift;
    if (r < 0 || r >= m_nGridRows || c < 0 || c >= m_nGridCols)
        return;
    UINT32*& cell = m_pGridRows[r][c];
    // The duplicate test compares masked entries with the id alone, so the tag must leave the
    // kEntryIdMask bits unchanged.
    const UINT32 entry = static_cast<UINT32>(id) + static_cast<UINT32>(tag);
    if (!cell) {
        cell = newGridCell();
        if (!cell)
            AfxThrowMemoryException();
        // newGridCell does not initialise the cell, so its count must be zeroed before use.
        cell[0] = 0;
        ++m_nGridCells;
    } else if (cell[0] > 0 && (cell[cell[0]] & kEntryIdMask) == (static_cast<UINT32>(id) & kEntryIdMask)) {
        // Only the latest entry is compared; an id that returns after another one is stored again.
        return;
    }
    if (cell[0] >= static_cast<UINT32>(kCellEntries)) {
        Trace("Add_gChain: cell (%d, %d) holds %d ends; spot %d is not registered there\n", c, r,
              kCellEntries, id);
        return;
    }
    // Word 0 is the count, so the first entry lands in word 1 and the last in word kCellEntries.
    cell[++cell[0]] = entry;
    ++m_nGridEntries;
}

// Cells are cut in sequence from the newest slab and never returned singly; CleanChains frees them
// all together.
UINT32* CChains::newGridCell() {
    if (m_nFreeCells == 0) {
        void* slab = allocate(kSlabLinkBytes + static_cast<size_t>(kSlabCells) * kCellWords * sizeof(UINT32));
        if (!slab)
            return nullptr;
        std::memcpy(slab, &m_pCellSlabs, kSlabLinkBytes);
        m_pCellSlabs = slab;
        m_pFreeCells = reinterpret_cast<UINT32*>(static_cast<BYTE*>(slab) + kSlabLinkBytes);
        m_nFreeCells = kSlabCells;
    }
    UINT32* cell = m_pFreeCells;
    m_pFreeCells += kCellWords;
    --m_nFreeCells;
    return cell;
}

// Growing discards the old points and invalidates pointers into the buffer; a sufficient buffer is
// kept uncleared.
void CChains::reservePoints(long long expected) {
    if (expected <= m_nPointCap && m_pPoints)
        return;
    if (expected > 0x7FFFFFFF - kPointSlack)
        AfxThrowMemoryException();
    release(m_pPoints);
    // Cleared before allocating, so a throw below leaves no dangling pointer for the destructor.
    m_pPoints = nullptr;
    m_nPointCap = 0;
    const size_t records = static_cast<size_t>(expected) + kPointSlack;
    m_pPoints = static_cast<CHAIN_COORD_PARAMS*>(allocate(records * sizeof(CHAIN_COORD_PARAMS)));
    if (!m_pPoints)
        AfxThrowMemoryException();
    std::memset(static_cast<void*>(m_pPoints), 0, records * sizeof(CHAIN_COORD_PARAMS));
    // The capacity excludes the kPointSlack records allocated beyond it.
    m_nPointCap = static_cast<INT32>(expected);
}
