#pragma once

#include <optional>
#include <string_view>

// What the window shows of a frame: the picture itself, how the adaptive
// renderer obtained each pixel, or where it differs from tracing every pixel.
enum class RenderView { Picture, Samples, Difference };

inline constexpr std::string_view renderViewName(RenderView view) {
    switch (view) {
    case RenderView::Samples: return "samples";
    case RenderView::Difference: return "difference";
    case RenderView::Picture: break;
    }
    return "picture";
}

inline std::optional<RenderView> renderViewNamed(std::string_view name) {
    for (RenderView view : {RenderView::Picture, RenderView::Samples, RenderView::Difference}) {
        if (renderViewName(view) == name) return view;
    }
    return std::nullopt;
}

// The order the explorer's view key goes through them, back to the first.
inline constexpr RenderView nextRenderView(RenderView view) {
    switch (view) {
    case RenderView::Picture: return RenderView::Samples;
    case RenderView::Samples: return RenderView::Difference;
    case RenderView::Difference: break;
    }
    return RenderView::Picture;
}
