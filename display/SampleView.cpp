/*
 * Shows how each pixel of a frame was obtained, from a parallel array holding one sample class per
 * pixel. It can count the classes, tint the picture by them, and draw the matching colour key. The
 * key belongs after the tinting, which would otherwise recolour it as part of the picture.
 */
#include "display/SampleView.h"

#include <cstddef>

#include "display/ColourKey.h"

SampleClassCounts countSampleClasses(const SampleClass* classes, std::uint32_t rowLength,
                                     std::uint32_t columns, std::uint32_t rows) {
    SampleClassCounts result;
    for (std::uint32_t y = 0; y < rows; ++y) {
        // Rows of classes start rowLength apart, which may be more than the columns counted; the
        // entries in between are skipped.
        const SampleClass* row = classes + std::size_t{y} * rowLength;
        for (std::uint32_t x = 0; x < columns; ++x) {
            // The enumerator's value is the index, so counts needs a slot for every class that can
            // occur in the array.
            ++result.counts[static_cast<std::size_t>(row[x])];
        }
    }
    return result;
}

std::uint32_t sampleClassTint(SampleClass kind) {
    switch (kind) {
    case SampleClass::Grid: return 0xff2020u;
    case SampleClass::FirstStep: return 0xffd000u;
    case SampleClass::SecondStep: return 0x20e020u;
    case SampleClass::Interpolated: return 0x203870u;
    case SampleClass::Traced: return 0xff40ffu;
    case SampleClass::None: break;
    }
    // None has no tint of its own; the averaging in tintBySampleClass then shows such a pixel as
    // grey at half brightness.
    return 0;
}

void tintBySampleClass(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                       const SampleClass* classes, std::uint32_t rowLength) {
    if (pixels == nullptr || classes == nullptr) return;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + std::size_t{y} * width;
        const SampleClass* kinds = classes + std::size_t{y} * rowLength;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // Integer weights (about 0.3, 0.59, 0.11): the same in every build.
            const std::uint32_t grey =
                (((p >> 16) & 0xffu) * 77 + ((p >> 8) & 0xffu) * 151 + (p & 0xffu) * 28) >> 8;
            const std::uint32_t tint = sampleClassTint(kinds[x]);
            // The grey weights sum to 256, so grey stays within 0 to 255 and so does its average
            // with a tint channel. Grey 100 under the Grid tint gives red (100 + 255) >> 1 = 177
            // and green (100 + 32) >> 1 = 66.
            const std::uint32_t r = (grey + ((tint >> 16) & 0xffu)) >> 1;
            const std::uint32_t g = (grey + ((tint >> 8) & 0xffu)) >> 1;
            const std::uint32_t b = (grey + (tint & 0xffu)) >> 1;
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
}

void drawSampleLegend(DisplayWindow& window, bool traceAll) {
    // The swatches take their colours from sampleClassTint, so key and picture change together;
    // the picture shows them mixed with grey.
    static const ColourKeyEntry adaptive[] = {
        {sampleClassTint(SampleClass::Grid), "traced: grid"},
        {sampleClassTint(SampleClass::FirstStep), "traced: step 1"},
        {sampleClassTint(SampleClass::SecondStep), "traced: step 2"},
        {sampleClassTint(SampleClass::Interpolated), "interpolated"},
    };
    static const ColourKeyEntry everyPixel[] = {
        {sampleClassTint(SampleClass::Traced), "traced: all"}};
    // A swatch of one glyph, a space, and the longest label of either key.
    drawColourKey(window,
                  traceAll ? std::span<const ColourKeyEntry>(everyPixel)
                           : std::span<const ColourKeyEntry>(adaptive),
                  17);
}
