#include "kit/DynamicError.h"

#include <iostream>

namespace ptc {

void DynamicError::report(std::string_view programName) const { report(programName, std::cerr); }

void DynamicError::report(std::string_view programName, std::ostream& out) const {
    // Messages from below (SDL, X11) occasionally carry line breaks; the report
    // stays on one line so that scripts and users see a single cause.
    std::string message = what();
    for (char& c : message) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    out << programName << ": " << message << '\n' << std::flush;
}

}  // namespace ptc
