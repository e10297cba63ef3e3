// Fixtures of the joiner and filter tests: chains of glyph boxes written straight into a buffer (spots
// linked left to right, Kind 3, records measured by the chain parameters), open pieces with real paths,
// and a spot grid built without touching the kinds and links.
#pragma once

#include "contours/ChainLocFixtures.h"

#include <vector>

namespace chainstage_fixtures {

using chainloc_fixtures::kInner;
using chainloc_fixtures::kOuter;
using chainloc_fixtures::SpotFactory;

// A chain of glyph boxes in one buffer.
class ChainBuilder {
public:
    ChainBuilder(CContours& store, int buf) : m_store(store), m_buf(buf), m_spots(store, buf) {
        store.nChains[buf] = store.firstChain[buf] = 0;
        store.Clear_V_Lines(buf);
        store.delimiters[buf].RemoveAll();
    }

    // n glyphs w x h, the first at (x, y), pitch apart, all of edge strength grad; returns the chain index.
    int line(int x, int y, int n, int w, int h, int pitch, float grad = 100.0f) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(m_spots.rect(x + i * pitch, y, x + i * pitch + w - 1, y + h - 1, kOuter, grad));
        return chainOf(ids);
    }

    // A chain of the given spots, linked in list order.
    int chainOf(const std::vector<int>& ids) {
        for (size_t i = 0; i < ids.size(); ++i) {
            SPOT_INFO& s = spot(ids[i]);
            s.Kind = kSpotInChain;
            s.PrevInChain = static_cast<INT16>(i ? ids[i - 1] : -1);
            s.NextInChain = static_cast<INT16>(i + 1 < ids.size() ? ids[i + 1] : -1);
        }
        const int c = m_store.nChains[m_buf]++;
        chain(c) = CHAIN_INFO{};
        chain(c).FirstSpot = static_cast<INT16>(ids.front());
        chain(c).ColorClass = -1;
        m_store.Calc_Chain_Parameters(m_buf, ids.front(), c, true, 0.0f);
        return c;
    }

    // Recomputes every chain after its spots changed.
    void remeasure() {
        for (int c = 0; c < m_store.nChains[m_buf]; ++c)
            m_store.Calc_Chain_Parameters(m_buf, chain(c).FirstSpot, c, true, 0.0f);
    }

    // Registers every spot in a fresh 8-pixel grid at its bottom-left corner, as chain location does,
    // leaving kinds and links as they are.
    void grid(int width, int height) {
        m_store.imgWidth = width;
        m_store.imgHeight = height;
        m_store.InitSpotsSort(width, height, 3, 33);
        for (int i = 0; i < m_store.nSpots[m_buf]; ++i)
            m_store.Add_gSpot(static_cast<unsigned>(i), spot(i).Left, spot(i).Bottom);
    }

    CHAIN_INFO& chain(int c) { return m_store.pChains[m_buf][c]; }
    SPOT_INFO& spot(int s) { return m_store.pSpots[m_buf][s]; }
    SpotFactory& spots() { return m_spots; }

    std::vector<int> stats() {
        std::vector<int> out;
        for (int c = 0; c < m_store.nChains[m_buf]; ++c)
            out.push_back(chain(c).Stat);
        return out;
    }

private:
    CContours& m_store;
    int m_buf;
    SpotFactory m_spots;
};

// A vertical line record made from a spot, rows y0..y1 at column x.
inline void addVLine(CContours& store, int buf, int x, int y0, int y1, int spot = 0) {
    VLINE_INFO& v = store.vLines[buf][store.nVLines[buf]++];
    v = VLINE_INFO{};
    v.Kind = kVLineVertical;
    v.Spot = spot;
    v.Xc = v.X0 = v.X1 = x;
    v.Y0 = y0;
    v.Y1 = y1;
}

} // namespace chainstage_fixtures
