// Shared fixtures of the Canny tests: a detector bound to a store of its own, and gradient maps drawn in
// code (a 16-bit magnitude, an 8-bit direction image and an 8-bit edge image of one size and span).
#pragma once

#include "CContours.h"
#include "imaging/edges/Canny.h"

#include "imaging/ImageFixtures.h"
#include "support/PathWalk.h"

#include <memory>
#include <vector>

namespace canny_fixtures {

// A detector with its own contour store, so that tests never share the global objects' state.
struct Detector {
    std::unique_ptr<CContours> store = std::make_unique<CContours>();
    std::unique_ptr<Canny> canny = std::make_unique<Canny>(store.get());

    // What a driver does before following into buffer buf of an image of w x h.
    void prepareFollow(int buf, int w, int h) {
        store->nSpots[buf] = 0;
        store->InitSpotsSort(w, h, 3, 33);
        canny->m_nBuffer = buf;
        canny->m_pSpots = store->pSpots[buf];
        canny->m_nWidth = w;
        canny->m_nHeight = h;
    }
    SPOT_INFO* spots(int buf) { return store->pSpots[buf]; }
    int count(int buf) const { return store->nSpots[buf]; }
};

// Magnitude, direction and edge images of one size; every direction starts as "no direction" (254).
struct Maps {
    CImage mag, dir, edges;

    Maps(int w, int h) : mag(w, h, 16), dir(w, h, 8), edges(w, h, 8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fixtures::px8(dir, x, y) = 254;
    }
    int width() const { return mag.GetWidth(); }
    int height() const { return mag.GetHeight(); }
    void set(int x, int y, int magnitude, int code) {
        fixtures::setPx16(mag, x, y, static_cast<uint16_t>(magnitude));
        fixtures::px8(dir, x, y) = static_cast<BYTE>(code);
    }
    // A candidate of the edge image with its magnitude and code.
    void candidate(int x, int y, int magnitude, int code) {
        set(x, y, magnitude, code);
        fixtures::px8(edges, x, y) = Canny::kCandidate;
    }
    int edge(int x, int y) const { return fixtures::px8(edges, x, y); }
    int countEdge(int value) const {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                n += edge(x, y) == value;
        return n;
    }
};

// The points of a spot path from its start, one per chain code step (the start included).
using path_walk::pathPoints;

} // namespace canny_fixtures
