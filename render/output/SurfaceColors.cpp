#include "render/output/SurfaceColors.h"

#include <typeinfo>

#include "material/BumpedTexture.h"
#include "render/trace/FlatScene.h"
#include "render/trace/UniformSurface.h"
#include "scene/SceneObject.h"

void SurfaceColors::build(const FlatScene& scene) {
    entries.clear();
    for (FlatScene::Node node = 0; node < scene.size(); ++node) {
        const SceneObject* object = scene.object(node);
        const Material* material = object->material;
        Entry entry{object, material, false, false, {}, {}};
        // Only these two kinds answer getColor with the texture's lookup; a
        // class derived from them may answer otherwise and keeps its call.
        const std::type_info& kind = typeid(*material);
        if (kind == typeid(Texture) || kind == typeid(BumpedTexture)) {
            entry.direct = dynamic_cast<const Texture*>(material)->texelLookup(entry.lookup);
        } else if (isUniformSurface(*material)) {
            entry.uniform = true;
            entry.color = material->getColor(0.0f, 0.0f);
        }
        entries.push_back(entry);
    }
}

const SurfaceColors::Entry* SurfaceColors::find(const SceneObject* object) const {
    for (const Entry& entry : entries) {
        if (entry.object == object) return &entry;
    }
    return nullptr;
}

// An object that was not in the scene when the table was built.
Color4 SurfaceColors::Reader::askMaterial(const SceneObject* object, float u, float v) {
    return object->material->getColor(u, v);
}
