#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ptc {

// Every failure inside the kit arrives as this exception, carrying the
// underlying message (an SDL error, a bad size, a misuse of a surface).
class DynamicError : public std::runtime_error {
public:
    explicit DynamicError(const std::string& message) : std::runtime_error(message) {}

    // The kit's error report: one line on stderr, the program's name first.
    void report(std::string_view programName = "kestonia") const;
    void report(std::string_view programName, std::ostream& out) const;
};

}  // namespace ptc
