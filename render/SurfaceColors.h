#pragma once

#include <emmintrin.h>

#include <vector>

#include "material/Texture.h"
#include "core/Maths.h"

class FlatScene;
class Material;
class SceneObject;

// The surface colour of each object of a frame's scene at (u, v), exactly as
// its material's getColor answers. The output pass asks for two colours per
// pixel; for a plain image texture (the demo's walls, floor, ceiling and
// marble) the table holds the texture's own lookup, which saves the virtual
// call through the material's virtual base, and any other material is asked
// through getColor. Rebuilt with the flat scene at the start of every frame;
// only read while the frame is drawn, by any number of threads.
class SurfaceColors {
    struct Entry {
        const SceneObject* object;
        const Material* material;
        bool direct;
        TexelLookup lookup;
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
            return last->direct ? last->lookup.lanes(u, v)
                                : inLanes(last->material->getColor(u, v));
        }

        // The image lookup that gives the object's colour, or null where its
        // material must be asked (or it is not in the table).
        const TexelLookup* direct(const SceneObject* object) {
            return seek(object) && last->direct ? &last->lookup : nullptr;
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
