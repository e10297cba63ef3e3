// Random sample consensus fitting: solves the model through many random minimal samples of the points,
// keeps the sample model that most points agree with, and refits it by least squares on those points.
// RansacLine is the straight-line model y = a x + c with inliers judged by vertical distance.
#pragma once

#include "QuindleExport.h"
#include "RandomGenerator.h"
#include "Trace.h"
#include "VornMatrix.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

// Thrown by value by Ransac::test when the points give fewer equations than the model has unknowns.
class QUINDLE_API NotEnoughEquationsT {};

// The line model: point i gives the equation a x_i + c = y_i (design row (x_i, 1), right-hand side y_i).
class RansacLine {
public:
    // Shape of the fitter this model serves: two unknowns (a, c), one equation per point.
    static constexpr uint32_t kUnknowns = 2;
    static constexpr uint32_t kEquationsPerPoint = 1;

    std::unique_ptr<uint8_t[]> mask; // n flags: 1 for each point that the last counted line fits
    int32_t count = 0;               // number of points that the last counted line fits

    // Writes the n equations into design (n x 2, row after row) and rhs (n values); points holds n pairs
    // x0, y0, x1, y1, ... . The mask is undefined until the first count.
    template <class T> RansacLine(double* design, double* rhs, const T* points, int n) {
        const size_t nPoints = n > 0 ? static_cast<size_t>(n) : 0;
        for (size_t i = 0; i < nPoints; ++i) {
            design[2 * i] = static_cast<double>(points[2 * i]);
            design[2 * i + 1] = 1.0;
            rhs[i] = static_cast<double>(points[2 * i + 1]);
        }
        mask = std::make_unique_for_overwrite<uint8_t[]>(nPoints);
    }

    virtual ~RansacLine() = default;

    // The line through the two points of a sample: rows holds their design rows (x, 1) one after the
    // other and rhs their y. False when the two share one x (no line y = a x + c passes through both), as
    // the general solver finds their normal matrix singular. The same line as that solver gives, without
    // its seven temporary matrices per sample: the fitter draws some 200 samples per line.
    static bool SolveSample(const double* rows, const double* rhs, double* params) {
        const double dx = rows[2] - rows[0];
        if (std::abs(dx) < 1e-10)
            return false;
        params[0] = (rhs[1] - rhs[0]) / dx;
        params[1] = rhs[0] - params[0] * rows[0];
        return true;
    }

    // Marks in outMask and mask the n points whose vertical distance from the line params[0] x + params[1]
    // is below tolerance (a point exactly at the tolerance is out); count and the result are their number.
    // n must not exceed the point count the model was made with.
    int CountInliers(const double* params, const double* design, const double* rhs, unsigned n,
                     double tolerance, uint8_t* outMask) {
        int inliers = 0;
        for (unsigned i = 0; i < n; ++i) {
            const uint8_t in =
                std::abs(params[0] * design[2 * static_cast<size_t>(i)] + params[1] - rhs[i]) < tolerance;
            outMask[i] = in;
            mask[i] = in;
            inliers += in;
        }
        count = inliers;
        return inliers;
    }
};

// A model that solves its own minimal sample (two equations in two unknowns for a line).
template <class Model>
concept SolvesOwnSample = requires(const double* a, const double* b, double* x) {
    { Model::SolveSample(a, b, x) } -> std::same_as<bool>;
};

template <class T, class Model> class Ransac {
public:
    VornMatrix::CMatrix<double> parameters; // the fitted model, sampleSize x 1: a, then c for a line
    VornMatrix::CMatrix<double> rhs;        // right-hand side of all equations, (equationsPerPoint n) x 1
    VornMatrix::CMatrix<double> design; // coefficients of all equations, (equationsPerPoint n) x sampleSize
    uint32_t sampleSize;                // unknowns, also the equations solved per sample
    uint32_t equationsPerPoint;
    std::unique_ptr<Model> model; // made anew by every test; null before the first

    // A line fitter is Ransac<T, RansacLine>(2, 1).
    Ransac(uint32_t nUnknowns, uint32_t nEquationsPerPoint)
        : parameters(nUnknowns, 1, 0, 0), rhs(1, 1, 0, 0), design(1, 1, 0, 1), sampleSize(nUnknowns),
          equationsPerPoint(nEquationsPerPoint) {}

    virtual ~Ransac() = default;

    // Fits the model to n points (pairs x, y of T) and returns true when a sample model with at least
    // sampleSize / equationsPerPoint inliers was found and refitted on its inliers; parameters then holds
    // the fit (a = element 0, c = element 1) and model->mask and model->count its inliers. On false,
    // parameters holds the best sample model (or its earlier contents when no sample could be solved).
    //
    // The number of samples is (int)(log(1 - probability) / log(1 - (1 - outlierRatio)^sampleSize) + 0.5):
    // 26 for probability 0.99, outlierRatio 0.6 and a line; none for outlierRatio 0, and none when the
    // count is not a finite value within int range (probability 1 or outlierRatio 1). The generator is
    // reseeded with 0 on every call, so equal input gives equal results. Points are compared by vertical
    // distance below tolerance.
    //
    // Only mode 1 is offered; another mode, or a fitter whose shape differs from the model's, returns false
    // and changes nothing. fraction serves no offered mode. Throws NotEnoughEquationsT, before changing
    // anything, when equationsPerPoint n < sampleSize.
    bool test(const T* points, uint32_t n, double probability, double outlierRatio, double fraction,
              double tolerance, int mode) {
        (void)fraction;
        const uint32_t s = sampleSize;
        const uint32_t e = equationsPerPoint;
        const int iterations = iterationCount(probability, outlierRatio, s);
        if (e * n < s)
            throw NotEnoughEquationsT();
        if (mode != 1 || s != Model::kUnknowns || e != Model::kEquationsPerPoint)
            return false;

        const uint32_t nEquations = e * n;
        design.Create(nEquations, s, 0, 0, nullptr);
        rhs.Create(nEquations, 1, 0, 0, nullptr);
        model.reset();
        model = std::make_unique<Model>(design.block, rhs.block, points, static_cast<int>(n));

        VornMatrix::CMatrix<double> sampleA(s, s, 0, 0);
        VornMatrix::CMatrix<double> sampleB(s, 1, 0, 0);
        VornMatrix::CMatrix<double> sampleX(s, 1, 0, 0);
        std::vector<uint8_t> mask(n);
        std::vector<uint8_t> bestMask(n);
        std::vector<uint32_t> idx(s);
        RandomGenerator random(0);
        float best = 0;

        for (int iteration = 0; iteration < iterations; ++iteration) {
            std::fill(idx.begin(), idx.end(), 0u);
            for (uint32_t j = 0; j < s; j += e) {
                idx[j] = random.below(n);
                while (j > 0 && drawnBefore(idx, j, e))
                    idx[j] = random.below(n);
                for (uint32_t r = 0; r < e && j + r < s; ++r) {
                    const uint32_t row = idx[j] * e + r;
                    for (uint32_t c = 0; c < s; ++c)
                        sampleA(j + r, c) = design(row, c);
                    sampleB(j + r, 0) = rhs(row, 0);
                }
            }
            bool solved;
            if constexpr (SolvesOwnSample<Model>)
                solved = Model::SolveSample(sampleA.block, sampleB.block, sampleX.block);
            else
                solved = sampleA.SolveLU(sampleB, sampleX);
            if (!solved) {
                Trace("Ransac::test: failed to solve matrix\n");
                continue;
            }
            std::fill(mask.begin(), mask.end(), uint8_t{0});
            const int c =
                model->CountInliers(sampleX.first, design.block, rhs.block, n, tolerance, mask.data());
            if (static_cast<float>(c) > best) {
                best = static_cast<float>(c);
                parameters = sampleX;
                bestMask = mask;
            }
        }

        if (static_cast<float>(s) > static_cast<float>(e) * best)
            return false;

        const uint32_t nRefit = static_cast<uint32_t>(static_cast<float>(e) * best);
        sampleA.Create(nRefit, s, 0, 1, nullptr);
        sampleB.Create(nRefit, 1, 0, 0, nullptr);
        uint32_t next = 0;
        for (uint32_t i = 0; i < n && next < nRefit; ++i) {
            if (!bestMask[i])
                continue;
            for (uint32_t r = 0; r < e && next < nRefit; ++r, ++next) {
                for (uint32_t c = 0; c < s; ++c)
                    sampleA(next, c) = design(e * i + r, c);
                sampleB(next, 0) = rhs(e * i + r, 0);
            }
        }
        if (!sampleA.SolveLU(sampleB, parameters))
            Trace("Ransac::test: failed to solve matrix\n");
        model->CountInliers(parameters.first, design.block, rhs.block, n, tolerance, mask.data());
        return true;
    }

private:
    static int iterationCount(double probability, double outlierRatio, uint32_t s) {
        const double k =
            std::log(1.0 - probability) / std::log(1.0 - std::pow(1.0 - outlierRatio, double(s))) + 0.5;
        // A count that is NaN, infinite or beyond int range means no usable estimate: no samples.
        if (!(k > 0.0 && k < 2147483648.0))
            return 0;
        return static_cast<int>(k);
    }

    // Whether idx[j] repeats one of the points drawn before it in this sample (idx[0], idx[e], ...).
    static bool drawnBefore(const std::vector<uint32_t>& idx, uint32_t j, uint32_t e) {
        for (uint32_t q = 0; q < j; q += e)
            if (idx[q] == idx[j])
                return true;
        return false;
    }
};
