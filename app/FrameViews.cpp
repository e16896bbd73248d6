#include "app/FrameViews.h"

#include "display/DifferenceView.h"
#include "display/DisplayWindow.h"
#include "display/StatsLineText.h"
#include "render/frame/Renderer.h"

FrameViews::FrameViews(Renderer& renderer, DisplayWindow& window, bool countSampleClasses)
    : renderer_(renderer), window_(window), countSampleClasses_(countSampleClasses) {}

void FrameViews::render(RenderView view, const SceneObject& root, const LightList& lights) {
    renderer_.setKeepSampleClasses(view == RenderView::Samples);
    if (view == RenderView::Difference) {
        // Allocated the first time the view is shown, then kept.
        reference_.resize(std::size_t{renderer_.width} * renderer_.height);
        // The reference first, so that the counts and the cost order the
        // renderer keeps afterwards are the adaptive frame's.
        const bool traceAll = renderer_.traceAllEnabled();
        renderer_.setTraceAll(true);
        renderer_.render(root, lights, reference_.data());
        renderer_.setTraceAll(traceAll);
    }
    renderer_.render(root, lights, window_.pixels);
}

void FrameViews::draw(RenderView view, std::int32_t textRow) {
    if (window_.pixels == nullptr) return;
    if (view == RenderView::Samples && renderer_.sampleClasses() != nullptr) {
        const SampleClass* classes = renderer_.sampleClasses();
        const std::uint32_t rowLength = renderer_.sampleGridWidth();
        tintBySampleClass(window_.pixels, window_.width, window_.height, classes, rowLength);
        // A second walk over the whole grid, so only for a run that reports it.
        if (countSampleClasses_) {
            const SampleClassCounts counts =
                countSampleClasses(classes, rowLength, rowLength, renderer_.sampleGridHeight());
            for (std::size_t i = 0; i < counts.counts.size(); ++i) {
                classTotals_.counts[i] += counts.counts[i];
            }
            ++samplesFrames_;
        }
        drawSampleLegend(window_, renderer_.traceAllEnabled());
    } else if (view == RenderView::Difference) {
        const std::size_t pixels = std::size_t{window_.width} * window_.height;
        differing_ = drawDifference(window_.pixels, reference_.data(), pixels);
        if (window_.font) {
            window_.cursorX = 0;
            window_.cursorY = static_cast<std::int32_t>(window_.font->glyphHeight) * textRow;
            window_.print(differenceLineText(differing_, pixels).data());
        }
        drawDifferenceLegend(window_);
    }
}
