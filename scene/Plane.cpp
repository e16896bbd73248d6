#include "scene/Plane.h"

#include "core/Ray.h"

namespace {

// `origin` is the position as the caller passed it, before it was made a point.
Vector4 prepareAxis(const Vector4& axis, const Vector4& origin) {
    if (axis.w == 0.0f) return normalized(axis);
    const float k = 1.0f / axis.w;
    return {axis.x * k - origin.x, axis.y * k - origin.y, axis.z * k - origin.z, 1.0f - origin.w};
}

}  // namespace

Plane::Plane(const Vector4& position, const Vector4& axisU, const Vector4& axisV,
             Material* material, float refractiveIndex)
    : SceneObject(position, -1.0f, material, refractiveIndex),
      axisU(prepareAxis(axisU, position)),
      axisV(prepareAxis(axisV, position)) {
    const Vector4 n = cross3(this->axisU, this->axisV);
    const Vector4& p = this->position;
    equation = {n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z)};
}
