#pragma once

#include <sstream>
#include <streambuf>
#include <string>

#include "fuzz/CheckList.h"

// Collects what the readers write to std::cerr while it exists, so that an
// exercise can check that each unusable file got exactly one line, and so
// that millions of such lines do not flood a fuzzing run.
class NoteCapture {
public:
    NoteCapture();
    ~NoteCapture();

    NoteCapture(const NoteCapture&) = delete;
    NoteCapture& operator=(const NoteCapture&) = delete;

    // Lines written since construction or the last clear().
    int lines() const;
    std::string text() const { return captured_.str(); }
    void clear();

    // Whether every line so far is one of the program's notes about
    // `fileName`: "kestonia: FILE: reason; consequence".
    bool allNotesAbout(const std::string& fileName) const;

    // After a reader's load of `fileName`: exactly one note about it when the
    // load failed, none when it succeeded; anything else fails `checks`.
    void checkLoadNote(bool loaded, const std::string& fileName, CheckList& checks) const;

private:
    std::ostringstream captured_;
    std::streambuf* previous_;
};
