#pragma once

#include <string>
#include <utility>

// The outcome of one exercise: the first check that failed, or nothing. Only
// the first is kept, because later ones usually follow from it. Checks run
// millions of times per fuzzing run, so a message is only built on failure.
class CheckList {
public:
    // Returns `holds`, so that an exercise can skip what depends on it.
    bool expect(bool holds, const char* what) {
        if (!holds) {
            fail(what);
        }
        return holds;
    }

    // Records a failure whose message had to be composed; returns false.
    bool fail(std::string what) {
        if (first_.empty()) {
            first_ = std::move(what);
        }
        return false;
    }

    const std::string& firstFailure() const { return first_; }

private:
    std::string first_;
};
