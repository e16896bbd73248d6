/*
 * Flattens the light list, in its order, into four-lane groups, then fills the spare lanes of the
 * last one.
 */
#include "render/shade/LightTable.h"

#include <typeinfo>

#include "scene/Light.h"
#include "scene/LightList.h"

void LightTable::build(const LightList& lights) {
    groups.clear();
    for (const Light* light : lights) {
        // Only the last group can be partly full: six lights give counts 4 and 2. The empty braces
        // zero count and ownAttenuation, which the lines below build on.
        if (groups.empty() || groups.back().count == 4) groups.push_back({});
        Group& group = groups.back();
        const std::uint32_t i = group.count++;
        group.x[i] = light->position.x;
        group.y[i] = light->position.y;
        group.z[i] = light->position.z;
        group.w[i] = light->position.w;
        group.constant[i] = light->constant;
        group.linear[i] = light->linear;
        group.quadratic[i] = light->quadratic;
        // Not owned: the shader reads colour through this pointer, so the light must outlive the
        // table's use.
        group.light[i] = light;
        // Compares exact types, so a class derived from Light sets its bit even if it keeps the
        // base fall-off.
        if (typeid(*light) != typeid(Light)) group.ownAttenuation |= 1u << i;
    }
    // Lanes without a light repeat the group's first; nothing reads them.
    for (Group& group : groups) {
        // A group is created only for a light, so lane 0 is filled; count stays unchanged.
        for (std::uint32_t i = group.count; i < 4; ++i) {
            group.x[i] = group.x[0];
            group.y[i] = group.y[0];
            group.z[i] = group.z[0];
            group.w[i] = group.w[0];
            group.constant[i] = group.constant[0];
            group.linear[i] = group.linear[0];
            group.quadratic[i] = group.quadratic[0];
            group.light[i] = group.light[0];
        }
    }
}
