#include <exception>
#include <iostream>

#include "app/FrameLoop.h"
#include "app/Options.h"
#include "kit/DynamicError.h"

int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) {
        return commandLine.exitCode;
    }
    try {
        return runDemo(*commandLine.options, kitSettingsFor(*commandLine.options), std::cout,
                       std::cerr);
    } catch (const ptc::DynamicError& error) {
        // A kit failure after the window opened (the display went away, say).
        error.report();
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "kestonia: " << error.what() << '\n';
        return 1;
    }
}
