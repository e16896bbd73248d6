#include "scene/LightList.h"

LightList::~LightList() {
    // Node by node, from the head: a long chain must not recurse on the stack.
    while (head != nullptr) head = std::move(head->next);
}

Light* LightList::append(std::unique_ptr<Light> light) {
    auto node = std::make_unique<LightNode>();
    node->light = std::move(light);
    LightNode* added = node.get();
    if (tail == nullptr) {
        head = std::move(node);
        cursor = added;
    } else {
        tail->next = std::move(node);
    }
    tail = added;
    return added->light.get();
}

Light* LightList::first() {
    cursor = head.get();
    return cursor != nullptr ? cursor->light.get() : nullptr;
}

Light* LightList::next() {
    if (cursor == nullptr) return nullptr;
    cursor = cursor->next.get();
    return cursor != nullptr ? cursor->light.get() : nullptr;
}
