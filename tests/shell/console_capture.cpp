/*
 * Captures standard output while a callback runs and builds the bytes an expected console
 * transcript is made of. That covers colour escapes, text converted to ISO-8859-2, and check lines
 * padded to a fixed width. A filter drops escape sequences so the printed columns can be counted.
 */
#include "console_capture.h"
#include "fixtures.h"
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
// The console's code page follows the locale; these tests expect ISO-8859-2,
// so the locale is the C one before anything is written.
const int plainLocale = setenv("LC_ALL", "C", 1);
}  // namespace

const std::string Label = "\033[1m\033[39m", Text = "\033[0m\033[39m", Error = "\033[31m", Ok = "\033[32m";

std::string consoleOutputOf(const std::function<void()>& body) {
  // Flushing before the redirect keeps earlier buffered output out of the file, and flushing again
  // afterwards moves the body's buffered output in before fd 1 is restored.
  fflush(stdout);
  char path[] = "/tmp/zept_console_XXXXXX";
  const int file = mkstemp(path);
  const int saved = dup(1);
  dup2(file, 1);
  body();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(file);
  std::string out = readFile(path);
  unlink(path);
  return out;
}

std::string latin2(const std::string& utf8) { return toCodePage(utf8, "ISO-8859-2"); }

std::string tagged(const std::string& tag, const std::string& text) { return Label + tag + Text + text; }

std::string checkLine(const std::string& tag, const std::string& utf8Text, bool ok) {
  std::string text = latin2(utf8Text);
  // The padding counts bytes after the conversion to the 8-bit code page, so each accented letter
  // takes one column.
  text.append(66 - text.size(), ' ');
  std::string line = tagged(tag, text);
  // Both markers are six columns wide, "  [OK]" and "[HIBA]", so every check line closes in the
  // same column.
  if (ok) line += Label + "  [" + Ok + "OK" + Label + "]";
  else line += Label + "[" + Error + "HIBA" + Label + "]";
  return line + "\n";
}

std::string visibleColumns(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\033') {
      while (i < line.size() && line[i] != 'm') ++i;
      continue;
    }
    out.push_back(line[i]);
  }
  return out;
}
