// What every fuzz target shares: a private folder laid out as the programs
// expect it (<root>/run is the working directory, <root>/DATA beside it), the
// input written there as a file (the loaders read files by name), and a check
// that stops the run with a message when a stated outcome does not hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Creates the folder (once; on a memory file system where there is one) and
// returns <root>.
const std::string& fuzzRoot();
// While one lives, the working directory is <root>/run, so "../DATA/..."
// paths resolve there. libFuzzer's own paths (corpus, dictionary, crash
// files) stay relative to the directory the run was started in.
struct InFuzzRun {
  InFuzzRun();
  ~InFuzzRun();
  int previous;
};
// Writes the bytes to <root>/<relative>, replacing the file.
void writeFuzzFile(const std::string& relative, const uint8_t* data, size_t size);
void removeFuzzFile(const std::string& relative);

// A failed expectation is a finding: it prints the message and aborts, which
// libFuzzer reports as a crash and saves the input.
#define FUZZ_CHECK(condition, message) \
  do {                                 \
    if (!(condition)) fuzzFail(__FILE__, __LINE__, #condition, message); \
  } while (0)
[[noreturn]] void fuzzFail(const char* file, int line, const char* condition, const char* message);
