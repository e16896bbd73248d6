/*
 * Computes a frame's packed pixels for tests to compare with the renderer's output. It traces
 * every fourth grid point, then halves the spacing twice, interpolating a new point where its
 * neighbours agree and tracing it where they differ. Each pass reads what earlier ones left in the
 * one sample array, so their order matters. Camera, size and tone table come from the renderer,
 * which must still be set up as for the compared frame.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "material/Material.h"
#include "render/frame/Renderer.h"
#include "render/refine/Interpolation.h"
#include "scene/LightList.h"
#include "scene/SceneObject.h"

// The frame algorithm written out plainly, pass after pass over the whole
// sample grid, tracing through the object tree's own walks. The renderer
// works band by band through its flat copy of the tree; both must give the
// same bytes.
inline std::vector<std::uint32_t> referenceFrame(const Renderer& renderer, const SceneObject& root,
                                                 const LightList& lights) {
    const std::uint32_t W = Renderer::gridSizeFor(renderer.width);
    const std::uint32_t H = Renderer::gridSizeFor(renderer.height);
    // One more point than W and H each way, since the loops include both ends.
    std::vector<SampleRecord> samples((W + 1) * (H + 1));
    auto at = [&](std::uint32_t x, std::uint32_t y) -> SampleRecord& {
        return samples[y * (W + 1) + x];
    };
    const SceneObject* medium = root.innermostContaining(renderer.camera.position);
    auto traceAt = [&](std::uint32_t x, std::uint32_t y) {
        renderer.trace(renderer.camera.rayThroughPixel(x, y), *medium, lights, at(x, y));
    };
    for (std::uint32_t y = 0; y <= H; y += 4) {
        for (std::uint32_t x = 0; x <= W; x += 4) traceAt(x, y);
    }
    for (std::uint32_t h : {4u, 2u}) {
        const std::uint32_t half = h / 2;
        for (std::uint32_t R = 0; R <= H; R += h) {
            // Runs one step past W so that the right-hand column gets its vertical midpoints: with
            // W = 8 and h = 4, x is 2, 6, 10, and 10 serves only column 8.
            for (std::uint32_t x = half; x <= W + half; x += h) {
                if (x < W) {
                    if (agree(at(x - half, R), at(x + half, R))) {
                        fillMidpoint(at(x, R), at(x - half, R), at(x + half, R));
                    } else {
                        traceAt(x, R);
                    }
                }
                if (R + half < H) {
                    if (agree(at(x - half, R), at(x - half, R + h))) {
                        fillMidpoint(at(x - half, R + half), at(x - half, R), at(x - half, R + h));
                    } else {
                        traceAt(x - half, R + half);
                    }
                }
            }
        }
        // Needs the whole edge pass finished, because d lies on the row that the next R fills.
        for (std::uint32_t y = half; y + half <= H; y += h) {
            for (std::uint32_t x = half; x + half <= W; x += h) {
                const SampleRecord &l = at(x - half, y), &r = at(x + half, y);
                const SampleRecord &u = at(x, y - half), &d = at(x, y + half);
                if (centreAgrees(l, r, u, d)) {
                    fillCentre(at(x, y), l, r, u, d);
                } else {
                    traceAt(x, y);
                }
            }
        }
    }
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < renderer.height; ++y) {
        for (std::uint32_t x = 0; x < renderer.width; ++x) {
            const SampleRecord& s = at(x, y);
            Color4 c = s.color;
            // The secondary colour joins before the surface's own is multiplied in, so both are
            // tinted: 0.2 + 0.5 * 0.4 = 0.4, times 0.5 gives 0.2.
            if (s.secondaryObject != nullptr) {
                const Color4 t = s.secondaryObject->material->getColor(s.secondaryU, s.secondaryV);
                c.r += s.secondaryColor.r * t.r;
                c.g += s.secondaryColor.g * t.g;
                c.b += s.secondaryColor.b * t.b;
            }
            const Color4 t = s.object->material->getColor(s.u, s.v);
            c.r *= t.r;
            c.g *= t.g;
            c.b *= t.b;
            // Red starts at bit 16, green at bit 8, blue at bit 0.
            pixels.push_back(std::uint32_t{renderer.toneTable.lookup(c.r)} << 16 |
                             std::uint32_t{renderer.toneTable.lookup(c.g)} << 8 |
                             renderer.toneTable.lookup(c.b));
        }
    }
    return pixels;
}
