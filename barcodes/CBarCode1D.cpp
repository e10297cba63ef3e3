// The linear reader object: construction with buffers sized once from the image's rounded area, the
// bar-line record, and the result accessors.
#include "CBarCode1D.h"

#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace {

constexpr int kMaxBarGroups = 1000;
constexpr int kDetectLists = 512;
constexpr int kDetectListLength = 16;
constexpr int kMaxCandidates = 32;
constexpr int kMaxRects = 10;

long long roundUp16(int v) {
    return (static_cast<long long>(std::max(v, 0)) + 15) & ~15LL;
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
        m_WorkBuffer.init(2 * (2 * a + 8) + 16);
        m_pWork =
            reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(m_WorkBuffer.data) + 15) & ~uintptr_t{15});
        // One row of edge records per scan line (every fourth image row) is all the read writes: a
        // quarter of the area, which spares the fresh pages of the rest.
        m_LineEdges.init(static_cast<int>(roundUp16(m_iWidth) * (m_iHeight / 4 + 1)));
        m_EdgeLines.init(a / 32);
        m_iEdgeLineCapacity = a / 32;
        m_BarGroups.init(kMaxBarGroups);
        m_DetectLists.init(kDetectLists);
        for (int i = 0; i < kDetectLists; ++i)
            m_DetectLists.data[i].init(kDetectListLength);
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

CBarCode1D::~CBarCode1D() = default;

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
