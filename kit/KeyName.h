#pragma once

#include <array>
#include <cstddef>

namespace ptc {

// A key by its lower-case name, as a browser or desktop names it ("a",
// "escape", "arrowleft", " "), in storage of its own: taking a key in
// allocates nothing. Longer names are cut.
class KeyName {
public:
    static constexpr std::size_t capacity = 31;

    KeyName() = default;
    explicit KeyName(const char* name);

    const char* c_str() const { return text_.data(); }
    bool empty() const { return text_[0] == '\0'; }

private:
    std::array<char, capacity + 1> text_{};
};

}  // namespace ptc
