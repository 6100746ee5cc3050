// The recorder's command line in its unit tests: a line of words read as
// zept_record reads its own, against a show of a known length.
#pragma once
#include "targets/record/record_choice.h"
#include <ostream>
#include <string>
#include <vector>

// A show of 15 loading frames and a timeline of 188.2 s whose holds, like
// the real ones, draw whole frames: one frame more than the seconds hold.
inline uint64_t showFrames(int fps) { return 15 + uint64_t(188.2 * fps + 1e-6) + 1; }

// The argv of a line: the program's name, then the words (which must outlive it).
inline std::vector<char*> commandLine(std::vector<std::string>& words) {
  std::vector<char*> argv = {const_cast<char*>("zept_record")};
  for (std::string& word : words) argv.push_back(word.data());
  return argv;
}

// Failed expectations name the outcome rather than print its bytes.
inline void PrintTo(OptionsRead read, std::ostream* out) {
  *out << (read == OptionsRead::Go ? "Go" : read == OptionsRead::Help ? "Help" : "Refused");
}

// What a command line comes to: the settings it gives, or the error it ends with.
struct Parsed {
  OptionsRead read = OptionsRead::Go;
  std::string error;
  RecordSettings settings;
};
inline Parsed parse(std::vector<std::string> words) {
  std::vector<char*> argv = commandLine(words);
  Parsed p;
  p.read = parseRecordOptions(int(argv.size()), argv.data(), p.settings, showFrames, p.error);
  return p;
}

// The command line of stretch 1 of 2 of a --jobs run of these words, into `output`.
inline std::vector<std::string> firstOfTwoStretches(std::vector<std::string> words, const std::string& output) {
  std::vector<char*> argv = commandLine(words);
  return stretchCommandLine(int(argv.size()), argv.data(), 1, 2, output);
}
