#pragma once

#include <CLI/CLI.hpp>

#include <string>

// --help as a terminal of 80 columns shows it (and help2man's manual page
// after it): each option's description wrapped under its own column, and
// what the option needs or excludes on a line of its own below.
class HelpFormatter : public CLI::Formatter {
public:
    static constexpr std::size_t lineWidth = 79;

    HelpFormatter() { column_width(30); }

    std::string make_option(const CLI::Option* option, bool isPositional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_footer(const CLI::App* app) const override;
};

// `text` wrapped at word boundaries into lines of at most `width` characters
// after `indent` spaces (a longer word stands alone); each line ends in '\n'.
std::string wrapText(const std::string& text, std::size_t indent, std::size_t width);

// The keys of the plain demo and the explorer, for the end of --help.
std::string keysHelpText();
