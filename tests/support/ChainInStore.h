// A text line in the library's contour store for tests of what measures a reading against its line.
#pragma once

#include "CContours.h"

#include <algorithm>
#include <utility>
#include <vector>

// Puts a chain of spots (left, right pairs) as chain 0 of buffer kBuf of the library's contour store, and
// puts back what the buffer held when it goes.
template <int kBuf> class ChainInStoreBuffer {
public:
    explicit ChainInStoreBuffer(const std::vector<std::pair<int, int>>& spans) {
        m_nSpots = mainContours.nSpots[kBuf];
        m_nChains = mainContours.nChains[kBuf];
        m_chain = mainContours.pChains[kBuf][0];
        const int n = static_cast<int>(spans.size());
        m_spots.assign(mainContours.pSpots[kBuf], mainContours.pSpots[kBuf] + n);
        for (int i = 0; i < n; ++i) {
            SPOT_INFO s{};
            s.Left = static_cast<UINT16>(spans[i].first);
            s.Right = static_cast<UINT16>(spans[i].second);
            s.Top = 10;
            s.Bottom = 30;
            s.PrevInChain = static_cast<INT16>(i - 1);
            s.NextInChain = static_cast<INT16>(i + 1 < n ? i + 1 : -1);
            mainContours.pSpots[kBuf][i] = s;
        }
        mainContours.nSpots[kBuf] = n;
        CHAIN_INFO c{};
        c.FirstSpot = 0;
        c.LastSpot = static_cast<INT16>(n - 1);
        c.Left = static_cast<INT16>(spans.front().first);
        c.Right = static_cast<INT16>(spans.back().second);
        c.nChars = static_cast<INT16>(n);
        mainContours.pChains[kBuf][0] = c;
        mainContours.nChains[kBuf] = 1;
    }
    ~ChainInStoreBuffer() {
        std::copy(m_spots.begin(), m_spots.end(), mainContours.pSpots[kBuf]);
        mainContours.pChains[kBuf][0] = m_chain;
        mainContours.nSpots[kBuf] = m_nSpots;
        mainContours.nChains[kBuf] = m_nChains;
    }

private:
    std::vector<SPOT_INFO> m_spots;
    CHAIN_INFO m_chain;
    int m_nSpots, m_nChains;
};
