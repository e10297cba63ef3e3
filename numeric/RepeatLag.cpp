// The period of a 0/1 signal by the peak of its autocorrelation (the mean product of the centred signal
// with itself shifted), refined between samples by a parabola.
#include "numeric/RepeatLag.h"

#include <algorithm>

namespace quindle::numeric {

double RepeatLag(const std::vector<uint8_t>& on, int minLag, int maxLag, int minPeriods, double peakShare) {
    const int n = int(on.size());
    maxLag = std::min(maxLag, n / std::max(minPeriods, 1));
    if (minLag < 2 || maxLag <= minLag + 1)
        return 0.0;
    double mean = 0.0;
    for (uint8_t v : on)
        mean += v;
    mean /= n;
    std::vector<double> ac(size_t(maxLag) + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (int x = 0; x + lag < n; ++x)
            sum += (on[size_t(x)] - mean) * (on[size_t(x + lag)] - mean);
        ac[size_t(lag)] = sum / (n - lag);
    }
    double highest = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        highest = std::max(highest, ac[size_t(lag)]);
    if (highest <= 0.0)
        return 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        const double a = ac[size_t(lag) - 1], b = ac[size_t(lag)], c = ac[size_t(lag) + 1];
        if (b < peakShare * highest || b < a || b < c)
            continue;
        const double bend = a - 2.0 * b + c;
        const double shift = bend < 0.0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
        return lag + shift;
    }
    return 0.0;
}

} // namespace quindle::numeric
