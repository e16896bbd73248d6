// Writes every image the demo reads into one folder: the six texture and
// height tiles, the bitmap font and the logo. The same fonts give the same
// files on every run.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/FontImage.h"
#include "tools/LogoImage.h"
#include "tools/TextureImages.h"
#include "tools/TgaWriter.h"

namespace {

bool write(const std::filesystem::path& folder, std::string_view name,
           const std::optional<RgbImage>& image, const std::string& error) {
    if (!image) {
        std::cerr << "kestonia-imagegen: " << name << ": " << error << '\n';
        return false;
    }
    return writeTga((folder / name).string(), *image);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the TGA images of the Kestonia I demo"};
    std::string outputFolder;
    std::string monospacedFont = defaultMonospacedFontPath;
    std::string logoFont = defaultLogoFontPath;
    app.add_option("output", outputFolder, "folder to write the images into")->required();
    app.add_option("--font", monospacedFont, "monospaced font for the text glyphs")
        ->capture_default_str();
    app.add_option("--logo-font", logoFont, "font for the logo")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path folder(outputFolder);
    std::error_code creation;
    std::filesystem::create_directories(folder, creation);
    if (creation) {
        std::cerr << "kestonia-imagegen: " << outputFolder << ": cannot create ("
                  << creation.message() << ")\n";
        return 1;
    }

    // Every image is attempted, so one failure reports all that fail.
    bool allWritten = true;
    for (const TextureTile& tile : textureTiles()) {
        allWritten = write(folder, tile.name, tile.make(), "") && allWritten;
    }
    std::string error;
    const std::optional<RgbImage> font = makeFontImage(monospacedFont, error);
    allWritten = write(folder, "terminal2_10x18.tga", font, error) && allWritten;
    const std::optional<RgbImage> logo = makeLogoImage(logoFont, error);
    allWritten = write(folder, "Kestonia.tga", logo, error) && allWritten;
    return allWritten ? 0 : 1;
}
