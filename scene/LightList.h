#pragma once

#include <memory>

#include "scene/Light.h"
#include "scene/ListIterator.h"

struct LightNode {
    std::unique_ptr<Light> light;
    std::unique_ptr<LightNode> next;
};

inline const Light* nodeLight(const LightNode& node) { return node.light.get(); }
inline const LightNode* nextNode(const LightNode& node) { return node.next.get(); }

// The scene's lights in the order they were appended, owned by the list.
//
// first()/next() keep their place in the list's own cursor, so only one such
// iteration may be in progress at a time. Range-for iteration keeps its place
// in the iterator and changes nothing: that is how the renderer walks the
// lights, from any number of threads.
class LightList {
public:
    LightList() = default;
    ~LightList();

    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;

    // Appending to an empty list also puts the cursor on the new light.
    Light* append(std::unique_ptr<Light> light);

    Light* first();
    // Null, and staying null, once the end is passed.
    Light* next();

    using Iterator = ListIterator<LightNode, const Light*, &nodeLight, &nextNode>;
    Iterator begin() const { return Iterator(head.get()); }
    Iterator end() const { return Iterator(nullptr); }

private:
    std::unique_ptr<LightNode> head;
    LightNode* tail = nullptr;
    LightNode* cursor = nullptr;
};
