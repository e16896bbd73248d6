/*
 * Gathers what the compiler and the build system tell about this program into one record, filled
 * on the first request and shared from then on. Version, build type and flags arrive as macros
 * with fallbacks, and the compiler is told by its own predefined macros.
 */
#include "app/BuildInfo.h"

#include "BuildCommit.h"

#ifndef KESTONIA_VERSION
#define KESTONIA_VERSION "unknown"
#endif
#ifndef KESTONIA_BUILD_TYPE
#define KESTONIA_BUILD_TYPE ""
#endif
#ifndef KESTONIA_BUILD_FLAGS
#define KESTONIA_BUILD_FLAGS ""
#endif

namespace {

BuildInfo describeBuild() {
    BuildInfo build;
    build.version = KESTONIA_VERSION;
    build.commit = KESTONIA_COMMIT;
#if defined(__EMSCRIPTEN__)
    // Tested before clang, and clang before GCC: Emscripten also defines `__clang__`, and clang
    // also defines `__GNUC__`, so another order would name the wrong compiler.
    build.compiler = "Emscripten " + std::to_string(__EMSCRIPTEN_major__) + "." +
                     std::to_string(__EMSCRIPTEN_minor__) + "." +
                     std::to_string(__EMSCRIPTEN_tiny__) + " (clang " __clang_version__ ")";
#elif defined(__clang__)
    build.compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    build.compiler = "GCC " __VERSION__;
#else
    build.compiler = "unknown";
#endif
    // Trailing blanks of an empty version suffix are noise in a report.
    while (!build.compiler.empty() && build.compiler.back() == ' ') build.compiler.pop_back();
    build.buildType = KESTONIA_BUILD_TYPE;
    if (build.buildType.empty()) build.buildType = "none";
    build.flags = KESTONIA_BUILD_FLAGS;
    while (!build.flags.empty() && build.flags.back() == ' ') build.flags.pop_back();
    while (!build.flags.empty() && build.flags.front() == ' ') build.flags.erase(0, 1);
#ifdef __OPTIMIZE__
    build.optimised = true;
#endif
#ifdef KESTONIA_INSTRUMENTED
    build.instrumented = true;
#endif
    return build;
}

}  // namespace

const BuildInfo& thisBuild() {
    // Initialised once even when threads race to the first call; the reference stays good until
    // the program exits.
    static const BuildInfo build = describeBuild();
    return build;
}
