/*
 * Measures what adaptive rendering costs in picture quality. Each added frame is rendered twice
 * into the same pixel buffer, and the first result is copied out before the second replaces it.
 * The differences go into running totals, from which the mean and the printed report are worked
 * out, so at least one frame must be added before either is asked for.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "render/frame/Renderer.h"

// How far a run of adaptive frames strays from the same frames traced at
// every pixel, summed over the frames compared.
struct AdaptiveComparison {
    // Renders the frame the renderer is set up for twice, adaptive and then
    // traced at every pixel, and adds up how the two pictures differ.
    template <class Render>
    void addFrame(Renderer& renderer, const std::uint32_t* pixels, Render&& render) {
        const std::uint32_t w = renderer.width;
        const std::uint32_t h = renderer.height;
        // Needed for sampleAt to tell which object each pixel saw. It stays on after the call,
        // unlike the trace-all setting.
        renderer.setKeepSamples(true);
        renderer.setTraceAll(false);
        render();
        // The copy takes w * h words in one run, so the rows must follow each other without gaps.
        const std::vector<std::uint32_t> adaptive(pixels, pixels + std::size_t{w} * h);
        std::vector<const SceneObject*> adaptiveObjects;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x)
                adaptiveObjects.push_back(renderer.sampleAt(x, y).object);
        }
        renderer.setTraceAll(true);
        render();
        renderer.setTraceAll(false);
        for (std::size_t i = 0; i < adaptive.size(); ++i) {
            ++total;
            // Counted before equal colours are skipped, so a different object of the same colour
            // still shows. With w = 160, i = 325 is pixel (5, 2).
            objectsDiffer += adaptiveObjects[i] != renderer.sampleAt(i % w, i / w).object;
            if (adaptive[i] == pixels[i]) continue;
            ++differing;
            int pixelLargest = 0;
            for (int shift : {0, 8, 16}) {
                const int delta = std::abs(static_cast<int>((adaptive[i] >> shift) & 255) -
                                           static_cast<int>((pixels[i] >> shift) & 255));
                pixelLargest = std::max(pixelLargest, delta);
                channelSum += delta;
            }
            largest = std::max(largest, pixelLargest);
            // Judged by the pixel's worst channel; a difference of exactly 16 is not counted.
            largeDifferences += pixelLargest > 16;
        }
    }

    // Averages over all pixels, equal ones included: one channel off by 30 among 100 pixels gives
    // 30 / 300 = 0.1.
    double meanChannelDifference() const { return channelSum / (3.0 * static_cast<double>(total)); }

    void report(std::ostream& out, const char* what) const {
        out << what << ", adaptive vs traced: " << differing << " of " << total
            << " pixels differ ("
            << 100.0 * static_cast<double>(differing) / static_cast<double>(total) << " %), "
            << largeDifferences << " by more than 16 levels, largest " << largest
            << ", mean channel difference " << meanChannelDifference()
            << "; the object seen differs at " << objectsDiffer << " pixels\n";
    }

    long total = 0;
    long differing = 0;
    long largeDifferences = 0;
    long objectsDiffer = 0;
    int largest = 0;
    double channelSum = 0.0;
};
