// Writes the desktop icon, made from the logo, as a PNG.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>

#include "tools/IconImage.h"
#include "tools/LogoImage.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the desktop icon of the Kestonia I demo, made from its logo"};
    std::string output;
    std::string logoFont = defaultLogoFontPath;
    app.add_option("output", output, "the PNG file to write")->required();
    app.add_option("--logo-font", logoFont, "font for the logo")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    std::string error;
    const std::optional<RgbImage> logo = makeLogoImage(logoFont, error);
    if (!logo) {
        std::cerr << "kestonia-icongen: " << error << '\n';
        return 1;
    }
    // The icon theme's usual large size, which holds the logo at full size.
    static_assert(logoMaxWidth <= 256 && logoMaxHeight <= 256);
    if (!writePngImage(output, makeIconImage(*logo, 256), error)) {
        std::cerr << "kestonia-icongen: " << output << ": " << error << '\n';
        return 1;
    }
    return 0;
}
