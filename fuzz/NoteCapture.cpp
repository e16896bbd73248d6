/*
 * Redirects std::cerr into a string while the object lives, and judges the collected lines.
 */
#include "fuzz/NoteCapture.h"

#include <algorithm>
#include <iostream>

// captured_ is declared before previous_, so its buffer exists when std::cerr receives it.
NoteCapture::NoteCapture() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}

// Runs before captured_ is destroyed, so std::cerr never keeps a dead buffer.
NoteCapture::~NoteCapture() { std::cerr.rdbuf(previous_); }

int NoteCapture::lines() const {
    const std::string text = captured_.str();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void NoteCapture::clear() {
    // str({}) empties the text; clear() only resets the stream's state flags.
    captured_.str({});
    captured_.clear();
}

bool NoteCapture::allNotesAbout(const std::string& fileName) const {
    const std::string prefix = "kestonia: " + fileName + ": ";
    std::istringstream in(captured_.str());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0 || line.find("; ", prefix.size()) == std::string::npos) {
            return false;
        }
    }
    return true;
}

void NoteCapture::checkLoadNote(bool loaded, const std::string& fileName, CheckList& checks) const {
    if (lines() != (loaded ? 0 : 1) || !allNotesAbout(fileName)) {
        checks.fail("a load must print one note exactly when it fails, got: " + text());
    }
}
