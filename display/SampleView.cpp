/*
 * Turns the per-point classes of a frame into things a viewer can read: totals, a tinted picture
 * and a key to the tints. The class grid is only read, so counting and tinting can run in either
 * order. Tinting overwrites the picture, so a legend sharing those pixels has to be drawn
 * afterwards or it would be greyed as well. The picture and the key both take their colours from
 * one function, which keeps them in agreement.
 */
#include "display/SampleView.h"

#include <cstddef>
#include <iterator>

#include "display/DarkBand.h"
#include "display/DisplayWindow.h"

// Walks by rowLength but counts only the first `columns` points of each row, so rowLength must be
// at least `columns`. Each value is used directly as an array index and must therefore be below
// sampleClassCount.
SampleClassCounts countSampleClasses(const SampleClass* classes, std::uint32_t rowLength,
                                     std::uint32_t columns, std::uint32_t rows) {
    SampleClassCounts result;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const SampleClass* row = classes + std::size_t{y} * rowLength;
        for (std::uint32_t x = 0; x < columns; ++x) {
            ++result.counts[static_cast<std::size_t>(row[x])];
        }
    }
    return result;
}

std::uint32_t sampleClassTint(SampleClass kind) {
    // There is no default case, so a compiler can warn when a new class lacks a tint; until it has
    // one, it comes out black.
    switch (kind) {
    case SampleClass::Grid: return 0xff2020u;
    case SampleClass::FirstStep: return 0xffd000u;
    case SampleClass::SecondStep: return 0x20e020u;
    case SampleClass::Interpolated: return 0x203870u;
    case SampleClass::Traced: return 0xff40ffu;
    case SampleClass::None: break;
    }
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
            // The mean of two bytes fits a byte, so no channel spills into the next. White in
            // class Grid (0xff2020) gives 255, 143, 143.
            const std::uint32_t r = (grey + ((tint >> 16) & 0xffu)) >> 1;
            const std::uint32_t g = (grey + ((tint >> 8) & 0xffu)) >> 1;
            const std::uint32_t b = (grey + (tint & 0xffu)) >> 1;
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
}

void drawSampleLegend(DisplayWindow& window, bool traceAll) {
    if (!window.font || window.pixels == nullptr) return;
    struct Entry {
        SampleClass kind;
        const char* label;
    };
    static constexpr Entry adaptive[] = {
        {SampleClass::Grid, "traced: grid"},
        {SampleClass::FirstStep, "traced: step 1"},
        {SampleClass::SecondStep, "traced: step 2"},
        {SampleClass::Interpolated, "interpolated"},
    };
    static constexpr Entry everyPixel[] = {{SampleClass::Traced, "traced: all"}};
    const Entry* entries = traceAll ? everyPixel : adaptive;
    const std::int64_t count = traceAll ? std::ssize(everyPixel) : std::ssize(adaptive);
    const std::int64_t glyphWidth = window.font->glyphWidth;
    const std::int64_t glyphHeight = window.font->glyphHeight;
    if (glyphWidth == 0 || glyphHeight == 0) return;
    // A swatch of one glyph, a space, and the longest label.
    const std::int64_t bandWidth = glyphWidth * 17;
    const std::int64_t bandHeight = glyphHeight * count;
    // Signed 64-bit arithmetic lets a legend that is too tall show as a negative top: four
    // 18-pixel lines in a 48-pixel window give 48 - 72 = -24, and nothing is drawn.
    const std::int64_t top = std::int64_t{window.height} - bandHeight;
    if (top < 0 || bandWidth > std::int64_t{window.width}) return;
    darkenRectangle(window.pixels, window.width, window.height, 0, top, bandWidth, bandHeight);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t y = top + i * glyphHeight;
        const std::uint32_t tint = sampleClassTint(entries[i].kind);
        // A swatch a little smaller than its glyph cell, so swatches stay apart.
        for (std::int64_t row = y + 2; row < y + glyphHeight - 2; ++row) {
            std::uint32_t* line = window.pixels + static_cast<std::size_t>(row) * window.width;
            for (std::int64_t x = 1; x < glyphWidth - 1; ++x) line[x] = tint;
        }
        // Two cells in, past the swatch and the space. The cursor is set again for each entry
        // because print moves it, and it is not restored afterwards.
        window.cursorX = static_cast<std::int32_t>(glyphWidth * 2);
        window.cursorY = static_cast<std::int32_t>(y);
        window.print(entries[i].label);
    }
}
