#pragma once

#include <typeinfo>

#include "material/Material.h"

// A material that answers the same at every (u, v): a plain one of exactly
// that kind (a class derived from it may not). Nothing reads the texture
// coordinates of such a surface: a shadow ray's filter through it needs no
// hit record, and the shader's scenes both record (0, 0) for a ball of it
// (the glass ball) rather than spend an arc cosine and an arc tangent.
inline bool isUniformSurface(const Material& material) {
    return typeid(material) == typeid(PlainMaterial);
}
