#pragma once

#include <cstdint>
#include <vector>

#include "app/RenderView.h"
#include "display/SampleView.h"

class DisplayWindow;
class LightList;
class Renderer;
class SceneObject;

// Renders a frame for one of the views and turns the picture into that view.
// What a view needs beyond the picture is made only while it is shown: the
// renderer's sample classes for the samples view, and for the difference view
// the same frame traced everywhere, in a buffer of its own.
class FrameViews {
public:
    // `countSampleClasses`: whether the samples view's classes are summed
    // (for the --stats summary).
    FrameViews(Renderer& renderer, DisplayWindow& window, bool countSampleClasses);

    void render(RenderView view, const SceneObject& root, const LightList& lights);
    // Replaces the picture by the view, with its legend or its line of text
    // (drawn at text row `textRow`, counted in lines of the font).
    void draw(RenderView view, std::int32_t textRow);

    // The samples view's classes over the whole grid the renderer computed,
    // summed over every frame shown in that view, and the number of them
    // (none unless counting was asked for).
    const SampleClassCounts& sampleClassTotals() const { return classTotals_; }
    std::uint64_t samplesViewFrames() const { return samplesFrames_; }
    // Pixels that differed in the last frame of the difference view.
    std::uint64_t lastDiffering() const { return differing_; }

private:
    Renderer& renderer_;
    DisplayWindow& window_;
    std::vector<std::uint32_t> reference_;
    bool countSampleClasses_;
    SampleClassCounts classTotals_;
    std::uint64_t samplesFrames_ = 0;
    std::uint64_t differing_ = 0;
};
