// Preparation of the medical-card templates for one resolution: binarisation by the minima-zone method
// at full resolution or resampling to the scaled size, distance maps by a ring search round each
// background pixel, and the enclosed background of the letters, which band ink may cover freely.
#include "ocr/CMedicalOCR.h"

#include "QuindleBinarise.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <vector>

namespace {

// Background added round a template before the minima-zone binarisation, so that its strip levels see
// paper round the glyph.
constexpr int kPadColumns = 50;
constexpr int kPadRows = 10;
constexpr BYTE kBackground = 250;
// Rays cast from a background pixel of a letter to decide whether it is enclosed.
constexpr int kRays = 120;

// floor(r cos a + 0.5) and floor(r sin a + 0.5) for the 8r points of the ring of radius r (the ring
// search) or for radius r along each of the 120 rays.
struct Offset {
    int dx, dy;
};

std::vector<std::vector<Offset>> ringOffsets(int maxRadius) {
    std::vector<std::vector<Offset>> rings(size_t(std::max(maxRadius, 0)) + 1);
    for (int r = 1; r <= maxRadius; ++r) {
        const int n = 8 * r;
        rings[size_t(r)].reserve(size_t(n));
        for (int k = 0; k < n; ++k) {
            const double a = 2.0 * std::numbers::pi * k / n;
            rings[size_t(r)].push_back(
                {int(std::floor(r * std::cos(a) + 0.5)), int(std::floor(r * std::sin(a) + 0.5))});
        }
    }
    return rings;
}

// The rings of one template height: every digit, and every letter, of a preparation shares its height,
// and the sines and cosines of the rings cost more than the search itself. Kept per thread for the few
// heights met.
const std::vector<std::vector<Offset>>& cachedRings(int maxRadius) {
    thread_local std::map<int, std::vector<std::vector<Offset>>> cache;
    auto it = cache.find(maxRadius);
    if (it == cache.end())
        it = cache.emplace(maxRadius, ringOffsets(maxRadius)).first;
    return it->second;
}

CMedicalOCR::Prepared binarise(const BYTE* pixels, int width, int height, bool fullResolution,
                               int scaledWidth, int scaledHeight) {
    CImage t(width, height, 8);
    {
        const quindle::imaging::RowTable<BYTE> rows(t);
        for (int y = 0; y < height; ++y)
            std::memcpy(rows[y], pixels + size_t(y) * size_t(width), size_t(width));
    }
    CImage grey;
    if (fullResolution) {
        CImage wide(width + 2 * kPadColumns, height + 2 * kPadRows, 8);
        wide.Set(kBackground);
        const quindle::imaging::RowTable<BYTE> dst(wide);
        const quindle::imaging::RowTable<const BYTE> src(t);
        for (int y = 0; y < height; ++y)
            std::memcpy(dst[kPadRows + y] + kPadColumns, src[y], size_t(width));
        CImage zones;
        fnQuindle_LocateMinimasZones(wide, zones, 20, 25);
        RECT back{kPadColumns, kPadRows, kPadColumns + width - 1, kPadRows + height - 1};
        zones.Crop(back, 255, &grey);
    } else {
        grey = t;
        grey.Scale(scaledWidth, scaledHeight);
    }
    CMedicalOCR::Prepared p;
    p.width = grey.GetWidth();
    p.height = grey.GetHeight();
    p.mask.assign(size_t(p.width) * size_t(p.height), kBackground);
    const quindle::imaging::RowTable<const BYTE> rows(grey);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (rows[y][x] < 128) {
                p.mask[size_t(y) * size_t(p.width) + size_t(x)] = 0;
                ++p.ink;
            }
    return p;
}

// Squared Euclidean distance of every pixel to the nearest ink of the mask (the template has ink), by the
// two-pass lower-envelope method of Felzenszwalb and Huttenlocher: down each column, then along each row.
std::vector<int64_t> squaredDistances(const CMedicalOCR::Prepared& t) {
    const int w = t.width, h = t.height;
    const int64_t far = int64_t(w + h) * int64_t(w + h);
    std::vector<int64_t> d(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = t.mask[i] == 0 ? 0 : far;
    const int n = std::max(w, h);
    std::vector<int64_t> f(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    std::vector<int> v(static_cast<size_t>(n));
    std::vector<double> z(static_cast<size_t>(n) + 1);
    // One line of values f[0..len): out[q] = min over p of f[p] + (q - p)^2.
    auto line = [&](int len) {
        auto cross = [&](int q, int p) {
            return (double(f[size_t(q)] + int64_t(q) * q) - double(f[size_t(p)] + int64_t(p) * p)) /
                   (2.0 * (q - p));
        };
        int k = 0;
        v[0] = 0;
        z[0] = -1e300;
        z[1] = 1e300;
        for (int q = 1; q < len; ++q) {
            double s = cross(q, v[size_t(k)]);
            while (s <= z[size_t(k)]) {
                --k;
                s = cross(q, v[size_t(k)]);
            }
            ++k;
            v[size_t(k)] = q;
            z[size_t(k)] = s;
            z[size_t(k) + 1] = 1e300;
        }
        k = 0;
        for (int q = 0; q < len; ++q) {
            while (z[size_t(k) + 1] < q)
                ++k;
            const int64_t dq = q - v[size_t(k)];
            out[size_t(q)] = f[size_t(v[size_t(k)])] + dq * dq;
        }
    };
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            f[size_t(y)] = d[size_t(y) * size_t(w) + size_t(x)];
        line(h);
        for (int y = 0; y < h; ++y)
            d[size_t(y) * size_t(w) + size_t(x)] = out[size_t(y)];
    }
    for (int y = 0; y < h; ++y) {
        std::copy_n(d.begin() + ptrdiff_t(y) * w, w, f.begin());
        line(w);
        std::copy_n(out.begin(), w, d.begin() + ptrdiff_t(y) * w);
    }
    return d;
}

} // namespace

void CMedicalOCR::FreeTemplates() {
    for (Prepared& p : m_prepared)
        p = Prepared();
}

void CMedicalOCR::DistanceMap(Prepared& t) {
    const int w = t.width, h = t.height;
    t.distance.assign(size_t(w) * size_t(h), 0);
    // A template without ink is at the template height from ink everywhere.
    const uint8_t none = uint8_t(std::min(h, 255));
    if (t.ink == 0) {
        std::fill(t.distance.begin(), t.distance.end(), none);
        return;
    }
    // A ring point of radius r lies within r + 0.71 of its pixel (each offset is rounded), so no ring
    // below the Euclidean distance to the nearest ink less 0.71 can meet ink: the search starts there,
    // which gives the same value as starting at 1 at a fraction of the cost.
    const std::vector<int64_t> squared = squaredDistances(t);
    const std::vector<std::vector<Offset>>& rings = cachedRings(h - 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            if (t.mask[at] == 0)
                continue;
            const int first = std::max(1, int(std::floor(std::sqrt(double(squared[at])) - 0.75)));
            uint8_t d = none;
            for (int r = first; r < h && d == none; ++r) {
                for (const Offset& o : rings[size_t(r)]) {
                    const int px = x + o.dx, py = y + o.dy;
                    if (px >= 0 && px < w && py >= 0 && py < h &&
                        t.mask[size_t(py) * size_t(w) + size_t(px)] == 0) {
                        d = uint8_t(std::min(r, 255));
                        break;
                    }
                }
            }
            t.distance[at] = d;
        }
    }
}

void CMedicalOCR::ClearEnclosedRuns(Prepared& t) {
    const int w = t.width, h = t.height;
    auto ink = [&](int x, int y) { return t.mask[size_t(y) * size_t(w) + size_t(x)] == 0; };
    // The points of each ray at radius 1 to height - 1.
    std::vector<std::vector<Offset>> rays(kRays);
    for (int k = 0; k < kRays; ++k) {
        const double a = (3.0 * k) * std::numbers::pi / 180.0;
        for (int r = 1; r < h; ++r)
            rays[size_t(k)].push_back(
                {int(std::floor(r * std::cos(a) + 0.5)), int(std::floor(r * std::sin(a) + 0.5))});
    }
    auto enclosedPixel = [&](int x, int y) {
        for (const std::vector<Offset>& ray : rays) {
            bool closed = false;
            for (const Offset& o : ray) {
                const int px = x + o.dx, py = y + o.dy;
                if (px >= 0 && px < w && py >= 0 && py < h && ink(px, py)) {
                    closed = true;
                    break;
                }
            }
            if (!closed)
                return false;
        }
        return true;
    };
    struct Run {
        int start, end; // columns start to end - 1
    };
    std::vector<Run> runs;
    for (int y = 0; y < h; ++y) {
        // A run starts at ink met outside a run and ends before the first ink that follows background of
        // the run; that ink pixel belongs to no run. A run still open at the row's end ends there.
        runs.clear();
        bool inRun = false, sawBackground = false;
        int start = 0;
        for (int x = 0; x < w; ++x) {
            if (!inRun) {
                if (ink(x, y)) {
                    inRun = true;
                    sawBackground = false;
                    start = x;
                }
            } else if (!ink(x, y)) {
                sawBackground = true;
            } else if (sawBackground) {
                // This pixel closes the run and belongs to none; the next begins at the next ink after it.
                runs.push_back({start, x});
                inRun = false;
            }
        }
        if (inRun)
            runs.push_back({start, w});
        const int n = int(runs.size());
        for (int i = 0; i < n; ++i) {
            bool enclosed;
            if (n % 2 == 1 && n != 1) {
                enclosed = i % 2 == 0;
            } else {
                enclosed = true;
                for (int x = runs[size_t(i)].start; x < runs[size_t(i)].end && enclosed; ++x)
                    if (!ink(x, y))
                        enclosed = enclosedPixel(x, y);
            }
            if (enclosed)
                for (int x = runs[size_t(i)].start; x < runs[size_t(i)].end; ++x)
                    t.distance[size_t(y) * size_t(w) + size_t(x)] = 0;
        }
    }
}

void CMedicalOCR::PrepareTemplates(int dpiX, int dpiY) {
    m_geometry = ScaledGeometry(dpiX, dpiY);
    m_sx = dpiX > 0 ? float(kDpiX) / float(dpiX) : 1.0f;
    m_sy = dpiY > 0 ? float(kDpiY) / float(dpiY) : 1.0f;
    const bool full = dpiX >= kDpiX;
    const Geometry& g = m_geometry;
    for (int d = 0; d < kDigits; ++d)
        m_prepared[d] = binarise(m_digits[d], kDigitWidth, kDigitHeight, full, g.digitWidth, g.digitHeight);
    for (int k = 0; k < kLetters; ++k)
        m_prepared[kDigits + k] =
            binarise(m_letters[k], kLetterWidth, kLetterHeight, full, g.letterWidth, g.letterHeight);
    for (Prepared& p : m_prepared)
        DistanceMap(p);
    if (m_sx <= 1.0f)
        for (int k = 0; k < kLetters; ++k)
            ClearEnclosedRuns(m_prepared[kDigits + k]);
}
