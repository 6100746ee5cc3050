// What the engine writes to the console, caught for comparison byte by byte,
// and the pieces an expected transcript of the Linux console is made of.
#pragma once
#include <functional>
#include <string>

// Standard output written while `body` runs.
std::string consoleOutputOf(const std::function<void()>& body);

// The console colours as escape sequences.
extern const std::string Label, Text, Error, Ok;
// UTF-8 text in the Linux console's code page (the tests run under the C locale).
std::string latin2(const std::string& utf8);
// Tag in the label colour, then text in the text colour.
std::string tagged(const std::string& tag, const std::string& text);
// A check line as it should look: tag, text padded to 66 characters, marker.
std::string checkLine(const std::string& tag, const std::string& utf8Text, bool ok);
// The printed columns of one console line: escape sequences dropped, the
// rest one byte a column (an 8-bit code page).
std::string visibleColumns(const std::string& line);
