#pragma once

#include <array>
#include <cstddef>

#include "kit/Event.h"

namespace ptc {

// The keys that went down and have not come up yet, in a fixed array, for a
// backend whose platform does not release held keys itself when the window
// loses the focus: it releases them then, or they stay held for good.
class HeldKeys {
public:
    // More keys than a keyboard reports at once; any beyond are not kept.
    static constexpr std::size_t capacity = 16;

    void press(const KeyName& key) {
        if (key.empty() || find(key) < count_ || count_ == capacity) return;
        keys_[count_++] = key;
    }

    void release(const KeyName& key) {
        const std::size_t at = find(key);
        if (at == count_) return;
        keys_[at] = keys_[--count_];
    }

    // Calls `up` with each held key, then forgets them all.
    template <typename Up>
    void releaseAll(Up&& up) {
        for (std::size_t i = 0; i < count_; ++i) up(keys_[i]);
        count_ = 0;
    }

    void clear() { count_ = 0; }
    std::size_t size() const { return count_; }

private:
    std::size_t find(const KeyName& key) const {
        std::size_t at = 0;
        while (at < count_ && !(keys_[at] == key)) ++at;
        return at;
    }

    std::array<KeyName, capacity> keys_{};
    std::size_t count_ = 0;
};

}  // namespace ptc
