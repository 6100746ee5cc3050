// Small helpers for tests: a fresh temporary folder per test, files written
// into it, and the working directory switched so "../DATA/..." paths resolve.
#pragma once
#include <string>
#include <vector>
#include <cstdint>

std::string makeTempDir(const char* tag);
void writeFile(const std::string& path, const std::string& bytes);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string readFile(const std::string& path);
void makeDirs(const std::string& path);
// UTF-8 text in another code page ("ISO-8859-2", "CP852"), by the C
// library's own converter (on Windows, the system's tables): the reference
// the engine's encoder and its consoles are held to.
std::string toCodePage(const std::string& utf8, const char* codePage);
// What a shell command prints on its standard output (empty when it cannot run).
std::string commandOutput(const std::string& command);
// Integrated loudness (LUFS) and true peak (dBTP) of a file's sound, as
// ffmpeg's ebur128 filter sums them up at the end ("I:" and "Peak:" of its
// Summary); NAN where it could not say.
struct Loudness {
  double integrated, truePeak;
};
Loudness measureLoudness(const std::string& file);
// Creates <root>/run (the working directory), <root>/DATA/... and <root>/INFO,
// changes into <root>/run, and changes back when it goes out of scope.
struct DataSandbox {
  std::string root;
  std::string previous;
  explicit DataSandbox(const char* tag);
  ~DataSandbox();
  std::string data(const std::string& relative) const;  // path of <root>/DATA/relative
};
