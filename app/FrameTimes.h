#pragma once

#include <cstdint>
#include <vector>

// The frame times of a run, in memory that does not grow with the run: the
// count, the extremes, the median and other quantiles, exact for runs of up
// to `exactFrames` frames and within a thousandth of themselves beyond.
class FrameTimes {
public:
    static constexpr std::size_t exactFrames = 4096;

    FrameTimes();

    void add(double seconds);

    std::uint64_t count() const { return frames; }
    double minimum() const { return smallest; }
    double maximum() const { return largest; }
    double median() const;
    // The value below which the fraction `q` (0 to 1) of the times lie: the
    // time of rank round(q * (count - 1)) in order, smallest first.
    double quantile(double q) const;

private:
    double histogramValue(std::uint64_t rank) const;

    std::uint64_t frames = 0;
    double smallest = 0.0;
    double largest = 0.0;
    // The first frames themselves, then only the histogram.
    std::vector<double> exact;
    // Logarithmic bins a thousandth apart, from a microsecond to an hour.
    std::vector<std::uint64_t> bins;
};
