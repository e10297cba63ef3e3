// The candidate tree of the EAN decoder: each level one digit, each node at most two children (the best
// reading of the next digit and, when it was close, the second best), from a pool of 2048 nodes.
#pragma once

#include <vector>

class CCodeTree {
public:
    struct Node {
        int first, second; // children, -1 none
        int digit;
        int parity; // left-half parity bits so far, written as decimal digits
        int sum;    // weighted digit sum so far
        float distance;
    };
    static constexpr int kPoolSize = 2048;

    // Traces "[ERROR] CCodeTree allocation error - %s\n" and throws Barcode1DAllocationT when the pool
    // cannot be had.
    CCodeTree();
    // Every node free again, no root.
    void Clear();
    // A new node with the given content as the root (parent -1) or as the next free child of parent;
    // -1 when the pool is exhausted or the parent has two children already (traced). The new node
    // becomes the current node.
    int Add(int parent, int digit, int parity, int sum, float distance);
    // Add under the current node.
    int AddCur(int digit, int parity, int sum, float distance);
    int FirstSon(int node) const { return node >= 0 ? m_nodes[node].first : -1; }
    int SecondSon(int node) const { return node >= 0 ? m_nodes[node].second : -1; }
    const Node& at(int node) const { return m_nodes[node]; }
    int root() const { return m_root; }
    void setCurrent(int node) { m_current = node; }

private:
    int take(int parent, int digit, int parity, int sum, float distance, const char* caller);

    std::vector<Node> m_nodes;
    int m_used = 0; // nodes taken since the last Clear; nodes are never freed one by one
    int m_root = -1;
    int m_current = -1;
};
