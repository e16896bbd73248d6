#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ptc {

enum class EventType : std::uint8_t {
    KeyDown,
    KeyUp,
    // The pointer moved; `leftButton` says whether the left button was held.
    MouseMotion,
    // The user closed the window.
    Close,
};

// A key's name as the explorer knows it, whatever the backend: lower case,
// e.g. "w", "space", "escape", "left", "shift", "[". Fixed size, so events
// are plain values that a queue can hold without allocating.
class KeyName {
public:
    static constexpr std::size_t capacity = 15;

    KeyName() = default;
    // A longer name is cut to the capacity (no real key name is that long).
    explicit KeyName(std::string_view name) {
        length_ = static_cast<std::uint8_t>(name.size() < capacity ? name.size() : capacity);
        std::memcpy(text_.data(), name.data(), length_);
    }

    std::string_view view() const { return {text_.data(), length_}; }
    bool empty() const { return length_ == 0; }
    friend bool operator==(const KeyName& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const KeyName& a, const KeyName& b) { return a.view() == b.view(); }

private:
    std::array<char, capacity> text_{};
    std::uint8_t length_ = 0;
};

struct Event {
    EventType type = EventType::KeyDown;
    KeyName key;           // KeyDown and KeyUp
    std::int32_t dx = 0;   // MouseMotion, in pixels
    std::int32_t dy = 0;
    bool leftButton = false;

    static Event keyDown(std::string_view name) {
        return {EventType::KeyDown, KeyName(name), 0, 0, false};
    }
    static Event keyUp(std::string_view name) {
        return {EventType::KeyUp, KeyName(name), 0, 0, false};
    }
    static Event motion(std::int32_t dx, std::int32_t dy, bool leftButton) {
        return {EventType::MouseMotion, KeyName(), dx, dy, leftButton};
    }
    static Event close() { return {EventType::Close, KeyName(), 0, 0, false}; }
};

// An event a script delivers once `frame` frames have been presented.
struct ScriptedEvent {
    std::uint64_t frame = 0;
    Event event;
};

// Events waiting to be read, first in first out, in a fixed ring: nothing is
// allocated however many arrive. When it is full the newest is dropped, except
// that a close always finds a place (it replaces the newest), so the window
// can always be closed.
class EventQueue {
public:
    static constexpr std::size_t capacity = 256;

    void push(const Event& event) {
        if (count_ == capacity) {
            if (event.type != EventType::Close) {
                ++dropped_;
                return;
            }
            slots_[(first_ + count_ - 1) % capacity] = event;
            ++dropped_;
            return;
        }
        slots_[(first_ + count_) % capacity] = event;
        ++count_;
    }

    bool pop(Event& event) {
        if (count_ == 0) return false;
        event = slots_[first_];
        first_ = (first_ + 1) % capacity;
        --count_;
        return true;
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { first_ = count_ = 0; }
    // Events lost because the queue was full.
    std::uint64_t dropped() const { return dropped_; }

private:
    std::array<Event, capacity> slots_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace ptc
