#pragma once

#include <array>
#include <cstdint>

#include "render/sample/SampleClass.h"

class DisplayWindow;

// How many points of each class a frame has, indexed by SampleClass.
struct SampleClassCounts {
    std::array<std::uint64_t, sampleClassCount> counts{};

    std::uint64_t operator[](SampleClass kind) const {
        return counts[static_cast<std::size_t>(kind)];
    }
    // Points with a ray of their own, and points filled from neighbours.
    std::uint64_t traced() const {
        return (*this)[SampleClass::Grid] + (*this)[SampleClass::FirstStep] +
               (*this)[SampleClass::SecondStep] + (*this)[SampleClass::Traced];
    }
    std::uint64_t interpolated() const { return (*this)[SampleClass::Interpolated]; }
};

// The classes of the top-left `columns` x `rows` points of a grid whose rows
// are `rowLength` points long.
SampleClassCounts countSampleClasses(const SampleClass* classes, std::uint32_t rowLength,
                                     std::uint32_t columns, std::uint32_t rows);

// The colour each class is tinted with (None: black).
std::uint32_t sampleClassTint(SampleClass kind);

// Replaces each pixel of the picture by its brightness, tinted with the colour
// of its point's class: half the grey, half the tint.
void tintBySampleClass(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                       const SampleClass* classes, std::uint32_t rowLength);

// The key to the tints in the bottom-left corner, over a darkened band: the
// four classes of an adaptive frame, or the one of a trace-all frame.
void drawSampleLegend(DisplayWindow& window, bool traceAll);
