#pragma once

#include <cstdint>
#include <vector>

// A supersampled picture: frames rendered with their camera rays moved by a
// fixed pattern of sub-pixel offsets, summed per channel in whole numbers
// and averaged with rounding. The sums do not depend on the order the
// samples came in, so a picture refined one sample a frame ends exactly
// equal to one made all at once.
class Supersampler {
public:
    // Where the sample `index` (0 to side x side - 1) of a side x side
    // pattern aims within its pixel: the centres of the pattern's cells, row
    // by row, in pixels from the pixel's own point (1: no offset at all).
    // The explorer refines a still picture toward this side's pattern.
    static constexpr std::uint32_t refineSide = 4;

    struct Offset {
        float right;
        float down;
    };
    static Offset offset(std::uint32_t index, std::uint32_t side);

    // The sums of a picture of `pixels` pixels, allocated here once.
    explicit Supersampler(std::size_t pixels);

    void reset() { samples_ = 0; }
    // Adds a rendered sample (0x00RRGGBB pixels).
    void add(const std::uint32_t* picture);
    // Writes the average of the samples added so far (at least one).
    void resolve(std::uint32_t* picture) const;
    std::uint32_t samples() const { return samples_; }

private:
    // Three channels a pixel; 16 samples of 255 fit in 16 bits.
    std::vector<std::uint16_t> sums_;
    std::uint32_t samples_ = 0;
};
