/*
 * Records each duration in a logarithmic histogram of fixed size, and keeps the first 4096 as they
 * are too. The median and the quantiles select from a copy of the kept values while these cover
 * the whole run; beyond that they walk the histogram to the bin that holds the wanted rank. Both
 * answer 0 before the first time is added.
 */
#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double lowest = 1e-6;
constexpr double highest = 3600.0;
const double binRatio = std::log(1.001);
const std::size_t binCount =
    static_cast<std::size_t>(std::ceil(std::log(highest / lowest) / binRatio)) + 1;

std::size_t binOf(double seconds) {
    // Written as a negation so that NaN lands in bin 0 as well: converting it to an integer below
    // would be undefined.
    if (!(seconds > lowest)) return 0;
    if (seconds >= highest) return binCount - 1;
    return static_cast<std::size_t>(std::log(seconds / lowest) / binRatio);
}

// The middle of a bin, on the logarithmic scale.
double valueOf(std::size_t bin) {
    return lowest * std::exp((static_cast<double>(bin) + 0.5) * binRatio);
}

}  // namespace

FrameTimes::FrameTimes() : bins(binCount, 0) { exact.reserve(exactFrames); }

void FrameTimes::add(double seconds) {
    smallest = frames == 0 ? seconds : std::min(smallest, seconds);
    largest = frames == 0 ? seconds : std::max(largest, seconds);
    ++frames;
    if (exact.size() < exactFrames) exact.push_back(seconds);
    ++bins[binOf(seconds)];
}

double FrameTimes::histogramValue(std::uint64_t rank) const {
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        seen += bins[bin];
        // Ranks count from 0: with 2 and 3 times in the first two bins, rank 2 is met in the
        // second, where `seen` is 5.
        if (seen > rank) return std::clamp(valueOf(bin), smallest, largest);
    }
    return largest;
}

double FrameTimes::median() const {
    if (frames == 0) return 0.0;
    if (frames <= exactFrames) {
        std::vector<double> values = exact;
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(frames / 2);
        std::nth_element(values.begin(), middle, values.end());
        if (frames % 2 == 1) return *middle;
        // nth_element leaves no larger value before `middle`, so the lower middle is the largest
        // there: 1, 2, 3, 4 give (2 + 3) / 2.
        return (*std::max_element(values.begin(), middle) + *middle) / 2.0;
    }
    if (frames % 2 == 1) return histogramValue(frames / 2);
    return (histogramValue(frames / 2 - 1) + histogramValue(frames / 2)) / 2.0;
}

double FrameTimes::quantile(double q) const {
    if (frames == 0) return 0.0;
    const double clamped = std::clamp(q, 0.0, 1.0);
    const auto rank =
        static_cast<std::uint64_t>(std::llround(clamped * static_cast<double>(frames - 1)));
    if (frames <= exactFrames) {
        std::vector<double> values = exact;
        const auto at = values.begin() + static_cast<std::ptrdiff_t>(rank);
        std::nth_element(values.begin(), at, values.end());
        return *at;
    }
    return histogramValue(rank);
}
