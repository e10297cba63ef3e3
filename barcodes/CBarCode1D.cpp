// The linear reader object: construction with buffers sized once from the image's rounded area, the
// bar-line record, and the result accessors.
#include "CBarCode1D.h"

#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace {

constexpr int kMaxBarGroups = 1000;
constexpr int kDetectLists = 512;
constexpr int kDetectListLength = 16;
constexpr int kMaxCandidates = 32;
constexpr int kMaxRects = 10;

long long roundUp16(int v) {
    return (static_cast<long long>(std::max(v, 0)) + 15) & ~15LL;
}

// Set once the thread's spare arrays are gone (thread exit): a reader destroyed later frees its own.
thread_local bool t_sparesGone = false;

// The large arrays of the thread's last readers, kept for the next reader: a reader for each bar group
// and each second read would otherwise allocate and fault in fresh pages of a few bytes per pixel.
// Their contents are never read before the new reader writes them. At most kSpareBlocks arrays of
// kSpareBytes together are kept per element type and thread.
template <class T> class SpareArrays {
public:
    // Room for one array more than are kept: giving back never allocates.
    SpareArrays() { m_blocks.reserve(kSpareBlocks + 1); }
    SpareArrays(const SpareArrays&) = delete;
    SpareArrays& operator=(const SpareArrays&) = delete;
    ~SpareArrays() {
        t_sparesGone = true;
        for (const Block& b : m_blocks)
            delete[] b.data;
    }

    // Gives array (empty) n elements: the smallest kept array that holds them, else a new one; capacity
    // becomes the elements the storage really holds.
    void take(CSafeArray<T>& array, int n, int& capacity) {
        auto best = m_blocks.end();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            if (it->capacity >= n && (best == m_blocks.end() || it->capacity < best->capacity))
                best = it;
        if (best == m_blocks.end()) {
            array.init(n);
            capacity = std::max(n, 1);
            return;
        }
        array.data = best->data;
        array.count = n;
        capacity = best->capacity;
        m_bytes -= static_cast<long long>(capacity) * static_cast<long long>(sizeof(T));
        m_blocks.erase(best);
    }

    // Takes the storage of array back (array is left empty); the smallest kept arrays make room.
    void give(CSafeArray<T>& array, int capacity) {
        const long long bytes = static_cast<long long>(capacity) * static_cast<long long>(sizeof(T));
        if (!array.data || bytes > kSpareBytes)
            return;
        m_blocks.push_back({array.data, capacity});
        m_bytes += bytes;
        array.data = nullptr;
        array.count = 0;
        while (m_blocks.size() > kSpareBlocks || m_bytes > kSpareBytes) {
            const auto smallest =
                std::min_element(m_blocks.begin(), m_blocks.end(),
                                 [](const Block& a, const Block& b) { return a.capacity < b.capacity; });
            m_bytes -= static_cast<long long>(smallest->capacity) * static_cast<long long>(sizeof(T));
            delete[] smallest->data;
            m_blocks.erase(smallest);
        }
    }

private:
    // A reader, the reader of one of its rectangles and that one's second read live at once.
    static constexpr size_t kSpareBlocks = 3;
    static constexpr long long kSpareBytes = 32LL << 20;
    struct Block {
        T* data;
        int capacity;
    };
    long long m_bytes = 0;
    std::vector<Block> m_blocks;
};

template <class T> SpareArrays<T>& spares() {
    thread_local SpareArrays<T> arrays;
    return arrays;
}

template <class T> void takeSpare(CSafeArray<T>& array, int n, int& capacity) {
    if (t_sparesGone) {
        array.init(n);
        capacity = std::max(n, 1);
    } else
        spares<T>().take(array, n, capacity);
}

template <class T> void giveSpare(CSafeArray<T>& array, int capacity) {
    if (!t_sparesGone)
        spares<T>().give(array, capacity);
}

} // namespace

void BAR_CODE_LINE::Init(int n) {
    const int size = 2 * std::max(n, 0);
    widths.init(size);
    normWidths.init(size);
    pos0.init(size);
    pos1.init(size);
    pos2.init(size);
    colour.init(size);
    pattern.init(size);
    count = 0;
    capacity = size;
}

CBarCode1D::CBarCode1D(const CImage& image) : m_Type(L"None") {
    m_iWidth = image.GetWidth();
    m_iHeight = image.GetHeight();
    const long long area = roundUp16(m_iHeight) * roundUp16(m_iWidth);
    try {
        // Buffers are indexed with int: an area past that range cannot be served.
        if (area > (1LL << 28))
            throw CSafeArrayErrorT();
        const int a = static_cast<int>(area);
        takeSpare(m_WorkBuffer, 2 * (2 * a + 8) + 16, m_workCapacity);
        m_pWork =
            reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(m_WorkBuffer.data) + 15) & ~uintptr_t{15});
        // One row of edge records per scan line (every fourth image row) is all the read writes: a
        // quarter of the area, which spares the fresh pages of the rest.
        takeSpare(m_LineEdges, static_cast<int>(roundUp16(m_iWidth) * (m_iHeight / 4 + 1)),
                  m_lineEdgeCapacity);
        takeSpare(m_EdgeLines, a / 32, m_edgeLineStorage);
        m_iEdgeLineCapacity = a / 32;
        m_BarGroups.init(kMaxBarGroups);
        m_DetectLists.init(kDetectLists * kDetectListLength);
        m_DetectCounts.init(kDetectLists);
        m_DetectCounts.Set(0);
        m_Candidates.init(kMaxCandidates);
        m_Rects.init(kMaxRects);
        m_allocatedArea = area;
    } catch (const CSafeArrayErrorT&) {
        wchar_t message[500] = L"";
        CMemoryException failure;
        failure.GetErrorMessage(message, 500);
        Trace(L"Barcode1D: allocation failed. Sizes: W = %d, H = %d, imgA = %lld. Failure: %s", m_iWidth,
              m_iHeight, area, message);
        throw Barcode1DAllocationT();
    } catch (...) {
        Trace("CBarcode1D: undefined crash\n");
        throw Barcode1DErrorT();
    }
}

CBarCode1D::~CBarCode1D() {
    giveSpare(m_WorkBuffer, m_workCapacity);
    giveSpare(m_LineEdges, m_lineEdgeCapacity);
    giveSpare(m_EdgeLines, m_edgeLineStorage);
}

int CBarCode1D::GetResultText(wchar_t* buffer, int& capacity) const {
    if (!m_bSuccess || m_Text.IsEmpty() || !buffer || capacity <= 0)
        return 0;
    const int n = std::min(m_Text.GetLength(), capacity - 1);
    std::wmemcpy(buffer, m_Text.GetString(), static_cast<size_t>(n));
    buffer[n] = L'\0';
    capacity = n;
    return n;
}

void CBarCode1D::DrawGroupFrame(CImage& image) const {
    if (m_iCurGroup < 0 || m_iCurGroup >= m_iBarGroups)
        return;
    const BAR_GROUP& g = m_BarGroups.data[m_iCurGroup];
    if (image.GetBitCount() == 8) {
        image.SetPaletteColor(253, RGB(240, 240, 0));
        image.FrameRectangle(g.xMin, g.yTop, g.xMax, g.yBottom, 253);
    } else if (image.GetBitCount() == 24) {
        image.FrameRectangle(g.xMin, g.yTop, g.xMax, g.yBottom, 0xFFFF00);
    }
}
