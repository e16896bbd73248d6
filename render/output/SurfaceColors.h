#pragma once

#include <emmintrin.h>

#include <vector>

#include "core/Maths.h"
#include "material/Texture.h"

class FlatScene;
class Material;
class SceneObject;

// The surface colour of each object of a frame's scene at (u, v), exactly as
// its material's getColor answers. The output pass asks for two colours per
// pixel; for a plain image texture (the demo's walls, floor, ceiling and
// marble) the table holds the texture's own lookup, for a uniform surface
// (the glass ball) its one colour, which saves the virtual call through the
// material (and, for the texture, its virtual base), and any other material
// is asked through getColor. Rebuilt with the flat scene at the start of
// every frame; only read while the frame is drawn, by any number of threads.
class SurfaceColors {
public:
    // How an object's colour is found without asking its material: by one
    // image lookup, or as one colour everywhere; neither where it must be asked.
    struct Source {
        const TexelLookup* image = nullptr;
        const Color4* uniform = nullptr;

        bool known() const { return image != nullptr || uniform != nullptr; }
    };

private:
    struct Entry {
        const SceneObject* object;
        const Material* material;
        bool direct;
        bool uniform;
        TexelLookup lookup;
        Color4 color;
    };

public:
    void build(const FlatScene& scene);

    // One stream of lookups, such as the objects along a row of pixels, which
    // meets the same object many times in a row: it remembers the last one.
    class Reader {
    public:
        explicit Reader(const SurfaceColors& table) : table(&table) {}

        // r, g and b of the colour in the first three lanes.
        __m128 operator()(const SceneObject* object, float u, float v) {
            if (!seek(object)) return inLanes(askMaterial(object, u, v));
            if (last->direct) return last->lookup.lanes(u, v);
            if (last->uniform) return inLanes(last->color);
            return inLanes(last->material->getColor(u, v));
        }

        // How the object's colour is found, if its material need not be asked
        // (and it is in the table).
        Source source(const SceneObject* object) {
            if (!seek(object)) return {};
            if (last->direct) return {&last->lookup, nullptr};
            if (last->uniform) return {nullptr, &last->color};
            return {};
        }

    private:
        // The object's entry into `last`; false when it is not in the table.
        bool seek(const SceneObject* object) {
            if (last == nullptr || last->object != object) last = table->find(object);
            return last != nullptr;
        }
        static Color4 askMaterial(const SceneObject* object, float u, float v);
        static __m128 inLanes(const Color4& color) { return _mm_loadu_ps(&color.r); }

        const SurfaceColors* table;
        const Entry* last = nullptr;
    };

private:
    const Entry* find(const SceneObject* object) const;

    std::vector<Entry> entries;
};
