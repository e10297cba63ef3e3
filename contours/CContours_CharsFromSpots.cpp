// Character boxes of a field from its character chains in up to three colour buffers: one
// left-to-right list in which the same letter seen in several buffers is merged, a box that holds a
// much narrower letter is split, and neighbours are trimmed so that they do not overlap.
#include "CContours.h"

#include "QuindleOcr.h"
#include "Trace.h"

#include <algorithm>
#include <vector>

namespace {

// Spots walked per chain.
constexpr int kMaxChainWalk = 256;
// Confidence of a box that no engine has read yet.
constexpr float kUnreadConfidence = 0.0625f;

// A box of the work list, linked left to right; -1 ends the links.
struct CharNode {
    int left, right, top, bottom;
    int next, prev;
};

class CharList {
public:
    explicit CharList(int capacity) : m_capacity(capacity) {
        m_nodes.reserve(static_cast<size_t>(std::min(capacity, 3 * kMaxChainWalk)));
    }

    bool full() const { return static_cast<int>(m_nodes.size()) >= m_capacity; }
    int size() const { return static_cast<int>(m_nodes.size()); }
    int head() const { return m_head; }
    int tail() const { return m_tail; }
    CharNode& operator[](int i) { return m_nodes[static_cast<size_t>(i)]; }

    // Inserts a node with the box after node `after` (-1: at the head); returns its index.
    int insertAfter(int after, const SPOT_INFO& s) {
        const int id = size();
        CharNode n{s.Left, s.Right, s.Top, s.Bottom, -1, after};
        if (after < 0) {
            n.next = m_head;
            if (m_head >= 0)
                m_nodes[static_cast<size_t>(m_head)].prev = id;
            m_head = id;
        } else {
            n.next = m_nodes[static_cast<size_t>(after)].next;
            if (n.next >= 0)
                m_nodes[static_cast<size_t>(n.next)].prev = id;
            m_nodes[static_cast<size_t>(after)].next = id;
        }
        if (n.next < 0)
            m_tail = id;
        m_nodes.push_back(n);
        return id;
    }

    int insertBefore(int before, const SPOT_INFO& s) { return insertAfter(m_nodes[before].prev, s); }

private:
    std::vector<CharNode> m_nodes;
    int m_capacity;
    int m_head = -1, m_tail = -1;
};

int widthOf(int left, int right) {
    return right - left + 1;
}

} // namespace

int CContours::LocateCharsFromSpots(RECT field, int chains[3], OCR_RES* out, int maxOut) {
    if (!chains || !out || maxOut <= 0)
        return 0;

    // Chains that the buffers hold; an index outside a buffer counts as none.
    int given[3];
    float heightSum = 0;
    int nGiven = 0;
    for (int b = 0; b < 3; ++b) {
        given[b] = -1;
        const int nCh = pChains[b] && pSpots[b] ? std::min(nChains[b], maxChainIdx[b] + 1) : 0;
        if (chains[b] < 0 || chains[b] >= nCh)
            continue;
        given[b] = chains[b];
        const CHAIN_INFO& ch = pChains[b][chains[b]];
        heightSum += static_cast<float>(ch.avBotY - ch.avTopY);
        ++nGiven;
    }
    if (nGiven == 0)
        return 0;
    const int minH = static_cast<int>(0.75f * (heightSum / static_cast<float>(nGiven)) + 0.5f);

    CharList list(maxOut);
    int lastAppended = -1;
    for (int b = 0; b < 3; ++b) {
        if (given[b] < 0)
            continue;
        const SPOT_INFO* spots = pSpots[b];
        const int nSp = std::clamp(nSpots[b], 0, maxSpotIdx[b] + 1);
        int walked[kMaxChainWalk];
        int nWalked = 0;
        for (int cur = pChains[b][given[b]].FirstSpot; cur >= 0 && cur < nSp && nWalked < kMaxChainWalk;
             cur = spots[cur].NextInChain) {
            if (std::find(walked, walked + nWalked, cur) != walked + nWalked)
                break;
            walked[nWalked++] = cur;
            const SPOT_INFO& s = spots[cur];
            if (s.Bottom - s.Top + 1 < minH)
                continue;

            const int lastRight = lastAppended >= 0 ? list[lastAppended].right : field.left;
            if (s.Left >= lastRight) {
                if (!list.full())
                    lastAppended = list.insertAfter(list.tail(), s);
                continue;
            }

            int bestNode = -1, insertAt = -1;
            float bestFn = 0, bestFs = 0;
            const int sWidth = widthOf(s.Left, s.Right);
            for (int i = list.head(); i >= 0; i = list[i].next) {
                const CharNode& n = list[i];
                if (n.left < s.Left)
                    insertAt = i;
                const int ov = std::min<int>(n.right, s.Right) - std::max<int>(n.left, s.Left) + 1;
                if (ov <= 0)
                    continue;
                const float fn = static_cast<float>(ov) / static_cast<float>(widthOf(n.left, n.right));
                const float fs = static_cast<float>(ov) / static_cast<float>(sWidth);
                if (fs > 0.5f && fn > bestFn) {
                    bestNode = i;
                    bestFn = fn;
                    bestFs = fs;
                }
            }

            if (bestNode < 0) {
                if (list.full())
                    continue;
                const int oldHead = list.head();
                const int id = list.insertAfter(insertAt, s);
                if (insertAt < 0) {
                    if (oldHead >= 0 && list[oldHead].left < s.Right)
                        list[id].right = list[oldHead].left - 1;
                } else if (list[insertAt].right >= s.Left) {
                    const int m = (list[insertAt].right + s.Left) >> 1;
                    list[insertAt].right = m - 1;
                    list[id].left = m + 1;
                }
                continue;
            }

            const float fn = bestFn, fs = bestFs;
            CharNode& node = list[bestNode];
            if ((fs > 0.7f && fn > 0.7f) || (fs > 0.5f && fn > 0.9f) || (fs > 0.9f && fn > 0.5f)) {
                // The same letter: widen to the union, but not into the neighbours.
                if (s.Left < node.left) {
                    node.left = s.Left;
                    if (node.prev >= 0 && node.left <= list[node.prev].right)
                        node.left = list[node.prev].right + 1;
                }
                if (s.Right > node.right) {
                    node.right = s.Right;
                    if (node.next >= 0 && node.right >= list[node.next].left)
                        node.right = list[node.next].left - 1;
                }
            } else if (fs > 0.9f && fn < 0.5f && !list.full()) {
                // A narrow letter inside a box more than twice as wide: the box held two letters.
                const int nodeLeft = node.left, nodeRight = node.right;
                if (s.Right < (nodeLeft + nodeRight) / 2 + 2) {
                    list.insertBefore(bestNode, s);
                    list[bestNode].left = s.Right + 1;
                } else {
                    list.insertAfter(bestNode, s);
                    list[bestNode].right = s.Left - 1;
                }
            }
        }
    }

    const int nNodes = list.size();
    int written = 0;
    for (int i = list.head(); i >= 0 && written < nNodes && written < maxOut;) {
        const CharNode& n = list[i];
        OCR_RES& r = out[written++];
        r.code = 0;
        r.confidence = kUnreadConfidence;
        r.left = static_cast<int16_t>(n.left);
        r.top = static_cast<int16_t>(n.top);
        r.right = static_cast<int16_t>(n.right);
        r.bottom = static_cast<int16_t>(n.bottom);
        if (i == list.tail())
            break;
        // A link past the nodes would mean a broken list: mark it in the trace and stop.
        if (n.next >= nNodes) {
            Trace("\n");
            break;
        }
        i = n.next;
    }
    if (written != nNodes)
        Trace("\n");
    return written;
}
