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
    KeyName key;          // KeyDown and KeyUp
    std::int32_t dx = 0;  // MouseMotion, in pixels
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
// allocated however many arrive.
//
// When it is full, a key-up and a close always find a place, so that no key
// stays held for good and the window can always be closed. Room is made by
// losing what costs least: the newest queued motion first (some turning is
// lost), then the newest queued key-down (that press is lost; its key-up, if
// queued, then does nothing). A key-down arriving at a full queue takes a
// queued motion's place or is dropped; a motion arriving there is dropped.
class EventQueue {
public:
    static constexpr std::size_t capacity = 256;

    // Adds the event as it is.
    void push(const Event& event) {
        if (count_ == capacity && !makeRoomFor(event)) {
            ++dropped_;
            return;
        }
        slots_[index(count_)] = event;
        ++count_;
    }

    // Adds live input: a motion right after a motion of the same button
    // state joins it, its moves added, so a fast mouse during a slow frame
    // takes one slot rather than hundreds and moves just as far.
    void post(const Event& event) {
        if (event.type == EventType::MouseMotion && count_ > 0) {
            Event& last = slots_[index(count_ - 1)];
            if (last.type == EventType::MouseMotion && last.leftButton == event.leftButton &&
                fitsInt32(std::int64_t{last.dx} + event.dx) &&
                fitsInt32(std::int64_t{last.dy} + event.dy)) {
                last.dx += event.dx;
                last.dy += event.dy;
                return;
            }
        }
        push(event);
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
    std::size_t index(std::size_t position) const { return (first_ + position) % capacity; }

    static bool fitsInt32(std::int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

    // Frees one slot of a full queue for the event, counting what is lost;
    // false when the event is the one to lose.
    bool makeRoomFor(const Event& event) {
        switch (event.type) {
        case EventType::MouseMotion: return false;
        case EventType::KeyDown: return removeNewest(EventType::MouseMotion);
        case EventType::KeyUp:
            // A queue of nothing but key-ups and closes is more keys than a
            // keyboard has: only then is a key-up lost.
            return removeNewest(EventType::MouseMotion) || removeNewest(EventType::KeyDown);
        case EventType::Close:
            // The program ends on it, so any other event may give way.
            return removeNewest(EventType::MouseMotion) || removeNewest(EventType::KeyDown) ||
                   removeNewest(EventType::KeyUp);
        }
        return false;
    }

    bool removeNewest(EventType type) {
        for (std::size_t position = count_; position-- > 0;) {
            if (slots_[index(position)].type != type) continue;
            for (; position + 1 < count_; ++position) {
                slots_[index(position)] = slots_[index(position + 1)];
            }
            --count_;
            ++dropped_;
            return true;
        }
        return false;
    }

    std::array<Event, capacity> slots_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace ptc
