#include <exception>
#include <iostream>
#include <new>

#include "app/Benchmark.h"
#include "app/FrameLoop.h"
#include "app/Options.h"
#include "kit/DynamicError.h"

int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) {
        return commandLine.exitCode;
    }
    try {
        if (commandLine.options->benchmark) {
            return runBenchmark(*commandLine.options, std::cout, std::cerr);
        }
        return runDemo(*commandLine.options, kitSettingsFor(*commandLine.options), std::cout,
                       std::cerr);
    } catch (const std::bad_alloc&) {
        // The size check leaves room, but the memory may be taken by others
        // or capped for this process.
        std::cerr << "kestonia: not enough memory for the picture and its samples; try a "
                     "smaller --size\n";
        return 1;
    } catch (const ptc::DynamicError& error) {
        // A kit failure after the window opened (the display went away, say).
        error.report();
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "kestonia: " << error.what() << '\n';
        return 1;
    }
}
