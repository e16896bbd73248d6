#pragma once

#include <string>

// What this program is, as a benchmark result records it: results compare
// only between the same version and commit, and a slow result is often a
// build that is not optimised.
struct BuildInfo {
    std::string version;
    // The commit built, "-dirty" after it when the tree had changes, or
    // "unknown" outside a git checkout.
    std::string commit;
    std::string compiler;
    std::string buildType;
    std::string flags;
    bool optimised = false;
    // Built with a sanitizer, whose checks slow every frame.
    bool instrumented = false;
};

const BuildInfo& thisBuild();
