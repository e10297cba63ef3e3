// Gradient kind 4 computed in SIMD rows against the table lookups it replaced (kept here as the slow
// reference): every component pair against the tables, and the three kind-4 forms (grey, brightness
// scaled, colour) on random images of awkward sizes and on the shared card, byte for byte.
#include "imaging/edges/CGrad_Kind4Rows.h"
#include "imaging/edges/CGrad.h"

#include "ImageAccess.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using equality::sameImage;
using quindle::imaging::alignedWidth;
using quindle::imaging::RowTable;

// The kind-4 components and table coordinates of the row loop before the rows were computed.
void referenceCoords(const BYTE* u, const BYTE* c, const BYTE* d, const BYTE* e, int x, int& ix, int& iy) {
    const int gx = (u[x + 1] - u[x]) + 3 * (c[x + 2] - c[x - 1]) + (c[x + 1] - c[x]) +
                   3 * (d[x + 2] - d[x - 1]) + (d[x + 1] - d[x]) + (e[x + 1] - e[x]);
    const int gy = (d[x - 1] - c[x - 1]) + 3 * (e[x] - u[x]) + (d[x] - c[x]) + 3 * (e[x + 1] - u[x + 1]) +
                   (d[x + 1] - c[x + 1]) + (d[x + 2] - c[x + 2]);
    ix = std::min(std::max((static_cast<int16_t>(gx) >> 3) + 256, 0), 511);
    iy = std::min(std::max((static_cast<int16_t>(gy) >> 3) + 256, 0), 511);
}

// Kinds 4 (bright false) and 6 of an 8-bit source, as the table loop computed them.
void referenceGrey(CGrad& g, CImage& src, CImage& mag, CImage& dir, bool bright) {
    const int w0 = src.GetWidth(), h0 = src.GetHeight();
    if (!mag.Reallocate(alignedWidth(w0), h0, 16, 0) || !dir.Reallocate(alignedWidth(w0), h0, 8, 0))
        return;
    if (src.GetBitCount() != 8)
        return;
    const int w = src.GetWidth(), h = src.GetHeight(), aw = alignedWidth(w);
    RowTable<BYTE> rows(src);
    for (int y = 0; y < h; ++y)
        for (int x = w; x < aw; ++x)
            rows[y][x] = rows[y][w - 1];
    const int y0 = 2, y1 = h - 3, x0 = 2, x1 = aw - 3;
    if (y0 > y1 || x0 > x1)
        return;
    g.InitGradTables(CGrad::kKeyClamped, 16);
    RowTable<uint16_t> m(mag);
    RowTable<BYTE> d(dir);
    // A row's coordinates are all taken before the row is written (the source may be the direction).
    std::vector<int> index(static_cast<size_t>(aw));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int ix, iy;
            referenceCoords(rows[y - 1], rows[y], rows[y + 1], rows[y + 2], x, ix, iy);
            index[static_cast<size_t>(x)] = iy * CGrad::kTableSide + ix;
        }
        for (int x = x0; x <= x1; ++x) {
            const int i = index[static_cast<size_t>(x)];
            m[y][x] = g.m_pMagTable[i];
            d[y][x] = g.m_pDirTable[i];
        }
        if (bright)
            for (int x = x0; x <= x1; ++x) {
                const int s = rows[y][x] + rows[y][x + 1] + rows[y + 1][x] + rows[y + 1][x + 1];
                m[y][x] = static_cast<uint16_t>((m[y][x] * (s + 1024)) >> 11);
            }
    }
}

void referenceColour(CGrad& g, CImage& src, CImage& mag, CImage& dir) {
    const int w0 = src.GetWidth(), h0 = src.GetHeight();
    if (!mag.Reallocate(alignedWidth(w0), h0, 16, 0) || !dir.Reallocate(alignedWidth(w0), h0, 8, 0))
        return;
    if (src.GetBitCount() != 24)
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    if (w - 3 < 1 || h - 3 < 1)
        return;
    g.InitGradTables(CGrad::kKeyClamped, 16);
    RowTable<const BYTE> rows(src);
    RowTable<uint16_t> m(mag);
    RowTable<BYTE> d(dir);
    std::vector<BYTE> planes[3];
    for (auto& p : planes)
        p.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                planes[ch][static_cast<size_t>(y) * w + x] = rows[y][3 * x + ch];
    for (int y = 1; y <= h - 3; ++y)
        for (int x = 1; x <= w - 3; ++x) {
            int idx[3];
            for (int ch = 0; ch < 3; ++ch) {
                const BYTE* u = planes[ch].data() + static_cast<size_t>(y - 1) * w;
                int ix, iy;
                referenceCoords(u, u + w, u + 2 * w, u + 3 * w, x, ix, iy);
                idx[ch] = iy * CGrad::kTableSide + ix;
            }
            const int mb = g.m_pMagTable[idx[0]], mg = g.m_pMagTable[idx[1]], mr = g.m_pMagTable[idx[2]];
            const int best = (mg >= mb && mg >= mr) ? idx[1] : (mb > mr ? idx[0] : idx[2]);
            m[y][x] = g.m_pMagTable[best];
            d[y][x] = g.m_pDirTable[best];
        }
}

TEST(CGradKind4RowsTest, ComputedLengthAndDirectionEqualEveryTableEntry) {
    CGrad g;
    g.InitGradTables(CGrad::kKeyClamped, 16);
    std::vector<int16_t> dx, dy;
    for (int y = -256; y <= 255; ++y)
        for (int x = -256; x <= 255; ++x) {
            dx.push_back(static_cast<int16_t>(x));
            dy.push_back(static_cast<int16_t>(y));
        }
    const int n = static_cast<int>(dx.size());
    simd_targets::forEachSimdTarget([&] {
        std::vector<uint16_t> mag(n);
        std::vector<BYTE> dir(n);
        quindle::simd::kind4FromComponents(dx.data(), dy.data(), n, mag.data(), dir.data(), g.m_pMagTable,
                                           g.m_pDirTable);
        int wrong = 0;
        for (int i = 0; i < n && wrong < 5; ++i) {
            const int t = CGrad::TableIndex(dx[i], dy[i]);
            if (mag[i] != g.m_pMagTable[t] || dir[i] != g.m_pDirTable[t]) {
                ++wrong;
                ADD_FAILURE() << "(" << dx[i] << ", " << dy[i] << "): " << mag[i] << "/" << int(dir[i])
                              << " vs table " << g.m_pMagTable[t] << "/" << int(g.m_pDirTable[t]);
            }
        }
    });
}

TEST(CGradKind4RowsTest, KindFourFormsEqualTheTableLoopOnAwkwardSizesAndTheCard) {
    CGrad g;
    auto check = [&](const CImage& src) {
        if (src.GetBitCount() == 8) {
            for (const bool bright : {false, true}) {
                CImage a(src), b(src), ma, da, mb, db;
                if (bright)
                    g.GradMagDir4x4Bright(a, ma, da);
                else
                    g.GradMagDir4x4(a, ma, da);
                referenceGrey(g, b, mb, db, bright);
                ASSERT_TRUE(sameImage(a, b)) << "padded source, bright " << bright;
                ASSERT_TRUE(sameImage(ma, mb)) << "magnitude, bright " << bright;
                ASSERT_TRUE(sameImage(da, db)) << "direction, bright " << bright;
            }
            // The source given as the direction result is read as the zeroed image it becomes.
            CImage a(src), b(src), ma, mb;
            g.GradMagDir4x4(a, ma, a);
            referenceGrey(g, b, mb, b, false);
            ASSERT_TRUE(sameImage(a, b)) << "aliased direction";
            ASSERT_TRUE(sameImage(ma, mb)) << "magnitude beside the aliased direction";
        } else {
            CImage a(src), ma, da, mb, db;
            g.GradMagDir4x4RGB(a, ma, da);
            referenceColour(g, a, mb, db);
            ASSERT_TRUE(sameImage(ma, mb)) << "magnitude";
            ASSERT_TRUE(sameImage(da, db)) << "direction";
        }
    };
    simd_targets::forEachSimdTarget([&] {
        for (const int bits : {8, 24})
            for (const equality::Size s : equality::awkwardSizes())
                for (const bool smooth : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << s.w << "x" << s.h << "x" << bits << " smooth " << smooth);
                    check(equality::randomImage(s.w, s.h, bits, static_cast<uint32_t>(s.w + 100 * s.h),
                                                smooth));
                }
        for (const bool colour : {false, true})
            if (equality::sharedCard(colour).GetBits()) {
                SCOPED_TRACE(colour ? "card colour" : "card grey");
                check(equality::sharedCard(colour));
            }
    });
}

} // namespace

namespace {

// Blank paper with a few marks: stretches of columns with no gradient at all beside ones with a
// stroke, a faint step of one level, or noise, at the block edges and away from them.
TEST(CGradKind4RowsTest, BlankStretchesBesideMarksEqualTheTableLoop) {
    CGrad g;
    const int w = 1100, h = 21;
    CImage paper(w, h, 8);
    for (int y = 0; y < h; ++y) {
        BYTE* p = paper.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            p[x] = 230;
        for (int x = 300; x < 306; ++x) // a stroke
            p[x] = 40;
        if (y > 10)
            for (int x = 515; x < w; ++x) // a step of one level: the shift leaves a tiny gradient or none
                p[x] = 229;
        for (int x = 1000; x < w; ++x) // noise at the right edge
            p[x] = static_cast<BYTE>(200 + ((x * 7919 + y * 104729) % 41));
    }
    paper.GetPtrXY(0, h / 2)[767] = 0; // one dark pixel
    simd_targets::forEachSimdTarget([&] {
        for (const bool bright : {false, true}) {
            CImage a(paper), b(paper), ma, da, mb, db;
            if (bright)
                g.GradMagDir4x4Bright(a, ma, da);
            else
                g.GradMagDir4x4(a, ma, da);
            referenceGrey(g, b, mb, db, bright);
            ASSERT_TRUE(equality::sameImage(ma, mb)) << "magnitude, bright " << bright;
            ASSERT_TRUE(equality::sameImage(da, db)) << "direction, bright " << bright;
        }
    });
}

} // namespace
