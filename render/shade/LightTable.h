#pragma once

#include <cstdint>
#include <vector>

class Light;
class LightList;

// A frame's lights, four to a group, structure of arrays: the shader works
// out a point's lights four at a time in vector lanes, and so need not take
// each light's position and fall-off from the list's objects at every point
// and transpose them there. Rebuilt at the start of every frame (the demo moves
// its lights between frames); after the first, that allocates nothing.
class LightTable {
public:
    struct alignas(16) Group {
        float x[4], y[4], z[4], w[4];
        float constant[4], linear[4], quadratic[4];
        const Light* light[4];
        // Lights in use, from lane 0.
        std::uint32_t count;
        // A bit per lane whose light is of a kind with its own fall-off,
        // which is asked instead of the lanes' rule.
        std::uint32_t ownAttenuation;
    };

    void build(const LightList& lights);

    const Group* begin() const { return groups.data(); }
    const Group* end() const { return groups.data() + groups.size(); }

private:
    std::vector<Group> groups;
};
