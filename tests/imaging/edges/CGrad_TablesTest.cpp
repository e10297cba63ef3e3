// Lookup tables of the gradient object: corners of the magnitude and direction tables, agreement with an
// exact arctangent, cache keys, and the byte tables.
#include "imaging/edges/CGrad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

int magAt(const CGrad& g, int dx, int dy) {
    return g.m_pMagTable[CGrad::TableIndex(dx, dy)];
}
int dirAt(const CGrad& g, int dx, int dy) {
    return g.m_pDirTable[CGrad::TableIndex(dx, dy)];
}

} // namespace

TEST(CGradTablesTest, ConstructionLeavesKeysUnset) {
    CGrad g;
    EXPECT_EQ(g.m_fLoGSigma, -1.0f);
    EXPECT_EQ(g.m_nTableKey, -1);
    EXPECT_EQ(g.m_nDirSectors, -1);
    EXPECT_EQ(g.m_nTableThreshold, -1);
    EXPECT_EQ(g.m_pByteTable, reinterpret_cast<BYTE*>(g.m_pMagTable));
}

TEST(CGradTablesTest, CornersOfMagnitudeAndDirection) {
    struct Case {
        const char* name;
        int sectors, dx, dy, mag, dir;
    };
    const Case cases[] = {
        {"zero vector", 16, 0, 0, 0, 254},
        {"zero vector, 8 sectors", 8, 0, 0, 0, 254},
        {"+dx", 16, 255, 0, 255, 4},
        {"+dy", 16, 0, 255, 255, 8},
        {"-dx", 16, -256, 0, 256, 12},
        {"-dy", 16, 0, -256, 256, 0},
        {"far corner", 16, -256, -256, 362, 14},
        {"diagonal, 8 sectors", 8, 100, 100, 141, 3},
        {"diagonal, 16 sectors", 16, 100, 100, 141, 6},
        {"+dx, 32 sectors", 32, 7, 0, 7, 8},
        {"+dx, 64 sectors", 64, 7, 0, 7, 16},
        {"+dx, 128 sectors", 128, 7, 0, 7, 32},
        {"unit +dy, 128 sectors", 128, 0, 1, 1, 64},
    };
    CGrad g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.InitGradTables(100 + c.sectors, c.sectors);
        EXPECT_EQ(magAt(g, c.dx, c.dy), c.mag);
        EXPECT_EQ(dirAt(g, c.dx, c.dy), c.dir);
    }
}

// Every entry against sqrt and atan2: the magnitude exactly, the sector within one of the exact sector of
// the turned direction (the table quantises an octant-folded arctangent).
TEST(CGradTablesTest, WholeTableAgreesWithExactAngle) {
    for (int sectors : {8, 16, 32}) {
        SCOPED_TRACE(sectors);
        CGrad g;
        g.InitGradTables(20, sectors);
        int worst = 0;
        for (int dy = -256; dy <= 255; ++dy) {
            for (int dx = -256; dx <= 255; ++dx) {
                const int m = magAt(g, dx, dy);
                ASSERT_EQ(m, static_cast<int>(std::sqrt(float(dx * dx + dy * dy)) + 0.5f)) << dx << "," << dy;
                if (dx == 0 && dy == 0)
                    continue;
                const double turnedDeg = std::atan2(double(dy), double(dx)) * 180.0 / M_PI + 90.0;
                const int exact = static_cast<int>(std::lround(turnedDeg / (360.0 / sectors))) % sectors;
                const int got = dirAt(g, dx, dy);
                ASSERT_LT(got, sectors);
                int diff = std::abs(got - (exact + sectors) % sectors);
                diff = std::min(diff, sectors - diff);
                worst = std::max(worst, diff);
            }
        }
        EXPECT_LE(worst, 1);
    }
}

TEST(CGradTablesTest, RebuildsOnlyWhenKeyOrSectorsChange) {
    CGrad g;
    g.InitGradTables(20, 16);
    const int idx = CGrad::TableIndex(255, 0);
    // A marker survives a second call with the same key and sectors: nothing was rebuilt.
    g.m_pDirTable[idx] = 99;
    g.InitGradTables(20, 16);
    EXPECT_EQ(g.m_pDirTable[idx], 99);
    // Another key rebuilds though the tables would be the same.
    g.InitGradTables(32, 16);
    EXPECT_EQ(g.m_pDirTable[idx], 4);
    EXPECT_EQ(g.m_nTableKey, 32);
    // A byte table in between overwrites the magnitude block, so the same gradient key must rebuild.
    g.InitSqrtTable();
    EXPECT_EQ(g.m_nTableKey, 0);
    g.m_pDirTable[idx] = 99;
    g.InitGradTables(32, 16);
    EXPECT_EQ(g.m_pDirTable[idx], 4);
    EXPECT_EQ(magAt(g, 255, 0), 255);
    // Another sector count rebuilds under the same key.
    g.InitGradTables(32, 8);
    EXPECT_EQ(g.m_nDirSectors, 8);
    EXPECT_EQ(g.m_pDirTable[idx], 2);
}

TEST(CGradTablesTest, SqrtTableIsExactAtKnotsAndLinearBetween) {
    CGrad g;
    g.InitSqrtTable();
    const BYTE* t = g.m_pByteTable;
    EXPECT_EQ(t[0], 0);
    for (int k = 16; k <= 65520; k += 16)
        ASSERT_EQ(t[k], std::lround(std::min(std::sqrt(double(k)), 255.0))) << k;
    for (int i = 1; i <= 65535; ++i)
        ASSERT_GE(t[i], t[i - 1]) << i;
    EXPECT_EQ(t[65535], 255);
    // Between knots 10000 (100) and 10016 (about 100.08) every entry rounds to 100; between 16 and 32
    // the entries climb from 4 toward 5.66.
    EXPECT_EQ(t[10008], 100);
    EXPECT_EQ(t[24], 5);
}

TEST(CGradTablesTest, ThresholdTableCoversEveryIndexUpTo65535) {
    CGrad g;
    // Poison the block so that an entry the builder skips would show.
    std::memset(g.m_pByteTable, 0x77, 65536);
    g.InitThresholdSqrtTable(20);
    const BYTE* t = g.m_pByteTable;
    EXPECT_EQ(t[0], 255);
    for (int k = 16; k <= 65520; k += 16) {
        const int v = static_cast<int>(std::sqrt(double(k)));
        ASSERT_EQ(t[k], v >= 20 ? 255 - v : 255) << k;
    }
    // Below the threshold (root < 20, so up to 399 and the knot 400 itself is the first strong one)
    // everything stays white, including the entries before the first strong knot.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(t[i], 255) << i;
    // Between two strong knots p and q: p + j (q - p) / 16 truncated toward zero.
    const int p = t[10000], q = t[10016];
    for (int j = 1; j < 16; ++j)
        EXPECT_EQ(t[10000 + j], p + (j * (q - p)) / 16);
    // The tail after the last knot carries the value of an index whose truncated root is 255.
    for (int i = 65521; i <= 65535; ++i)
        ASSERT_EQ(t[i], 0) << i;
}

TEST(CGradTablesTest, ThresholdTableRebuildsOnNewThreshold) {
    CGrad g;
    g.InitThresholdSqrtTable(20);
    EXPECT_EQ(g.m_pByteTable[1024], 223);
    g.InitThresholdSqrtTable(40);
    EXPECT_EQ(g.m_nTableThreshold, 40);
    EXPECT_EQ(g.m_pByteTable[1024], 255);
    EXPECT_EQ(g.m_pByteTable[1600], 215);
    // A threshold above every root leaves the whole table white.
    g.InitThresholdSqrtTable(300);
    for (int i = 0; i <= 65535; ++i)
        ASSERT_EQ(g.m_pByteTable[i], 255) << i;
}

TEST(CGradTablesTest, SqrtTwiceAndDoubledMagnitudeTables) {
    CGrad g;
    g.InitSqrtTwiceTable();
    EXPECT_EQ(g.m_nTableKey, 1);
    for (int i = 0; i <= 32767; ++i)
        ASSERT_EQ(g.m_pByteTable[i], static_cast<int>(std::sqrt(2.0 * i))) << i;

    g.InitDoubledMagTable();
    EXPECT_EQ(g.m_nTableKey, 5);
    struct Case {
        int dx, dy, expect;
    };
    const Case cases[] = {{0, 0, 0}, {3, 4, 10}, {-3, 4, 10}, {0, -100, 200}, {-200, 0, 255}, {60, -80, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // Twice the length in single precision, truncated: allow the float result to land just below.
        const int got = g.m_pByteTable[CGrad::TableIndex(c.dx, c.dy)];
        EXPECT_GE(got, c.expect - 1);
        EXPECT_LE(got, c.expect);
    }
}
