// Two-threshold scan-line labelling of dark pixels: one pass gives provisional labels and their
// equivalences, a union of the equivalences gives each label the smallest label of its group, a second
// pass relabels and boxes the groups.
#include "barcodes/CPossibleBarcodes.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <numeric>

namespace {

// Equivalences as a forest whose roots are the smallest labels of their groups.
class LabelUnion {
public:
    // One slot more than capacity lets labels index directly, with background 0 as its own root.
    explicit LabelUnion(int capacity) : m_parent(static_cast<size_t>(capacity) + 1) {
        std::iota(m_parent.begin(), m_parent.end(), UINT16(0));
    }
    UINT16 root(UINT16 a) {
        while (m_parent[a] != a) {
            // Path halving: each visited label is hung on its grandparent, which shortens later
            // searches without changing the root.
            m_parent[a] = m_parent[m_parent[a]];
            a = m_parent[a];
        }
        return a;
    }
    // True when a and b were apart.
    bool join(UINT16 a, UINT16 b) {
        a = root(a);
        b = root(b);
        if (a == b)
            return false;
        // The smaller root always stays root, which is what makes the final label the smallest of
        // its group.
        if (a < b)
            m_parent[b] = a;
        else
            m_parent[a] = b;
        return true;
    }

private:
    std::vector<UINT16> m_parent;
};

} // namespace

// The first pass labels pixels from neighbours already visited and notes clashes in m_pairs; the
// second replaces each label by its root. Earlier results are cleared first, so they do not
// survive an early return.
template <class T>
int CScanLine<T>::Scan(const CImage& img, BarcodeLabelImage& out, int joinThreshold, int startThreshold,
                       bool collect) {
    m_pairs.clear();
    m_sections.clear();
    m_orientations.clear();
    out = BarcodeLabelImage();
    const int bits = img.GetBitCount();
    if (!quindle::imaging::hasPixels(img) || (bits != 8 && bits != 24))
        return 0;
    const int w = img.GetWidth(), h = img.GetHeight(), bpp = bits / 8;
    out.width = w;
    out.height = h;
    out.labels.assign(static_cast<size_t>(w) * h, 0);
    const quindle::imaging::RowTable<const BYTE> rows(img);

    int next = 0; // the last label given
    bool overflow = false;
    const auto newLabel = [&]() -> UINT16 {
        // Labels are 16 bits wide and 0 means background, so running out sets a flag that stops
        // both loops.
        if (next >= kMaxLabels) {
            overflow = true;
            return 0;
        }
        return static_cast<UINT16>(++next);
    };
    for (int y = 0; y < h && !overflow; ++y) {
        const BYTE* __restrict src = rows[y];
        UINT16* __restrict lab = out.labels.data() + static_cast<size_t>(y) * w;
        const UINT16* above = y > 0 ? lab - w : nullptr;
        for (int x = 0; x < w && !overflow; ++x) {
            const BYTE* p = src + x * bpp;
            if (!T::IsDark(p, bpp, joinThreshold))
                continue;
            // The left pixel and the three above are the neighbours already scanned; the other
            // four meet this pixel when their own turn comes.
            UINT16 cur = x > 0 ? lab[x - 1] : 0;
            if (above) {
                for (int ax = std::max(x - 1, 0); ax <= std::min(x + 1, w - 1); ++ax) {
                    const UINT16 a = above[ax];
                    if (!a)
                        continue;
                    // The first label found is kept and a different one only recorded. With 3 on
                    // the left and 1 above, the pixel gets 3 and the pair (1, 3) is noted.
                    if (!cur)
                        cur = a;
                    else if (a != cur)
                        m_pairs.emplace_back(std::min(a, cur), std::max(a, cur));
                }
            }
            // A pixel that passes only the join threshold and has no labelled neighbour at this
            // point stays 0.
            if (!cur && T::IsDark(p, bpp, startThreshold))
                cur = newLabel();
            lab[x] = cur;
        }
    }
    if (overflow) {
        Trace("CScanLine<T>::Scan: more than %d labels, no groups reported\n", kMaxLabels);
        m_pairs.clear();
        // The image keeps its size but holds only background, so no provisional labels reach the
        // caller.
        out.labels.assign(out.labels.size(), 0);
        return 0;
    }

    LabelUnion groups(next);
    int merged = 0;
    // Only a join of two separate groups counts, so repeated pairs do no harm: 5 labels with pairs
    // (1, 3), (1, 3), (3, 4) give 2 merges and 3 groups.
    for (const auto& [a, b] : m_pairs)
        merged += groups.join(a, b);
    const int count = next - merged;
    std::vector<UINT16> rootOf(static_cast<size_t>(next) + 1, 0);
    for (int l = 1; l <= next; ++l)
        rootOf[size_t(l)] = groups.root(static_cast<UINT16>(l));
    // rootOf[0] is 0, so background pixels pass through unchanged.
    for (UINT16& l : out.labels)
        l = rootOf[l];
    if (!collect)
        return count;

    // Maps a root label to its index in m_sections; -1 until its first pixel is met.
    std::vector<int> sectionOf(static_cast<size_t>(next) + 1, -1);
    for (int y = 0; y < h; ++y) {
        const UINT16* lab = out.labels.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const UINT16 l = lab[x];
            if (!l)
                continue;
            int& s = sectionOf[l];
            if (s < 0) {
                if (static_cast<int>(m_sections.size()) >= count) {
                    Trace("CScanLine<T>::Scan: more bounding rectangles than groups\n");
                    m_sections.clear();
                    return 0;
                }
                s = static_cast<int>(m_sections.size());
                BARCODE_SECTION sec;
                sec.labels.push_back(l);
                // An inverted box, so the first pixel sets all four sides; this relies on
                // coordinates not exceeding 100000.
                sec.rect = RECT{100000, 100000, 0, 0};
                m_sections.push_back(std::move(sec));
            }
            // Taken afresh for each pixel, since push_back may move the sections.
            RECT& r = m_sections[size_t(s)].rect;
            r.left = std::min<LONG>(r.left, x);
            r.right = std::max<LONG>(r.right, x);
            r.top = std::min<LONG>(r.top, y);
            r.bottom = std::max<LONG>(r.bottom, y);
        }
    }
    return count;
}

// The template's body is in this source file, so a test class used from elsewhere needs its own
// instantiation here.
template class CScanLine<CPossibleBarcodes>;
