#pragma once

#include <cstddef>
#include <iterator>
#include <memory>

#include "scene/Light.h"

struct LightNode {
    std::unique_ptr<Light> light;
    std::unique_ptr<LightNode> next;
};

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

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = const Light*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const Light*;

        Iterator() = default;
        explicit Iterator(const LightNode* node) : node(node) {}
        const Light* operator*() const { return node->light.get(); }
        Iterator& operator++() {
            node = node->next.get();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return node == other.node; }

    private:
        const LightNode* node = nullptr;
    };
    Iterator begin() const { return Iterator(head.get()); }
    Iterator end() const { return Iterator(nullptr); }

private:
    std::unique_ptr<LightNode> head;
    LightNode* tail = nullptr;
    LightNode* cursor = nullptr;
};
