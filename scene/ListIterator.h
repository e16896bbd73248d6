#pragma once

#include <cstddef>
#include <iterator>

// Read-only forward iteration over a hand-made linked list, keeping its place
// in the iterator itself. `valueOf` and `nextOf` say what a node holds and
// which node follows it.
template <class Node, class Value, Value (*valueOf)(const Node&),
          const Node* (*nextOf)(const Node&)>
class ListIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    ListIterator() = default;
    explicit ListIterator(const Node* node) : node(node) {}

    Value operator*() const { return valueOf(*node); }
    ListIterator& operator++() {
        node = nextOf(*node);
        return *this;
    }
    ListIterator operator++(int) {
        ListIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ListIterator& other) const { return node == other.node; }

private:
    const Node* node = nullptr;
};
