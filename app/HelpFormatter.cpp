/*
 * Lays out the help for CLI11. make_option puts an option's name and type beside or above its
 * description, which wrapText has already wrapped and indented to the description column, then
 * adds the needs and exclusions as sentences wrapped the same way. The footer is passed on without
 * wrapping, so text such as the table of keys keeps its own line breaks.
 */
#include "app/HelpFormatter.h"

#include <sstream>

std::string wrapText(const std::string& text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string line;
    // Reading by words folds line breaks and runs of spaces in `text` into single spaces.
    std::istringstream words(text);
    std::string word;
    // An indent as large as the width would make the unsigned difference 0 or wrap it round; a
    // room of 1 puts each word on its own line.
    const std::size_t room = width > indent ? width - indent : 1;
    auto flush = [&] {
        if (line.empty()) return;
        out += std::string(indent, ' ') + line + '\n';
        line.clear();
    };
    while (words >> word) {
        // The 1 is the joining space. Width 79 and indent 30 leave 49: a line of 40 still takes a
        // word of 8, but not one of 9.
        if (!line.empty() && line.size() + 1 + word.size() > room) flush();
        line += line.empty() ? word : ' ' + word;
    }
    flush();
    return out;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    if (option->get_type_size() == 0 || option->get_type_name().empty()) return {};
    return " " + option->get_type_name();
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool isPositional) const {
    const std::size_t column = get_column_width();
    const std::string name =
        "  " + make_option_name(option, isPositional) + make_option_opts(option);
    std::string description = wrapText(make_option_desc(option), column, lineWidth);
    std::string out;
    // At least two spaces must separate name and description, so in a column of 30 a name of up to
    // 28 characters fits. substr then drops the indent wrapText put on the first line; on an empty
    // description it would throw, hence the second test.
    if (name.size() + 1 < column && !description.empty()) {
        // The first line of the description beside the name.
        out = name + std::string(column - name.size(), ' ') + description.substr(column);
    } else {
        out = name + '\n' + description;
    }
    std::string constraints;
    // The opening words go in before the first name only, giving "Needs --a, --b"; a string still
    // empty afterwards adds no line.
    for (const CLI::Option* needed : option->get_needs()) {
        constraints += (constraints.empty() ? "Needs " : ", ") + needed->get_name();
    }
    std::string excluded;
    for (const CLI::Option* other : option->get_excludes()) {
        excluded += (excluded.empty() ? "Cannot be used with " : ", ") + other->get_name();
    }
    if (!constraints.empty()) out += wrapText(constraints + ".", column, lineWidth);
    if (!excluded.empty()) out += wrapText(excluded + ".", column, lineWidth);
    return out;
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
    const std::string footer = app->get_footer();
    if (footer.empty()) return {};
    // Kept as written: its tables are laid out by hand.
    return '\n' + footer + '\n';
}

std::string keysHelpText() {
    return "Keys of the plain demo:\n"
           "  any key but a lone Shift, Ctrl, Alt, Super or AltGr, or closing the window,\n"
           "  ends it\n"
           "\n"
           "Keys of the explorer (--explore):\n"
           "  w s, up down   fly forward, back       a d   slide left, right\n"
           "  r f            rise, sink              left right   turn\n"
           "  shift (held)   four times faster       mouse, left button held: turn and tilt\n"
           "  space          pause / resume the clock\n"
           "  .              step the paused clock by one step\n"
           "  t              adaptive / trace every pixel\n"
           "  v              next view: picture, samples, difference\n"
           "  [ ]            exposure down, up\n"
           "  p              write the frame shown to kestonia-NNNN.png\n"
           "  c              print the camera as --camera X,Y,Z,YAW,PITCH\n"
           "  F11, Alt+Enter fullscreen on / off\n"
           "  h              show / hide the keys\n"
           "  escape, q      end";
}
