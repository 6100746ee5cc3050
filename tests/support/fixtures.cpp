/*
 * Gives tests folders, files and two outside tools: unique temporary folders, whole-file writes
 * and reads, code page conversion through iconv, and ffmpeg's loudness read through a pipe.
 * DataSandbox builds run, DATA and INFO under a fresh root and moves the process's working
 * directory into run. Its destructor restores the directory saved at construction, then deletes
 * the root.
 */
#include "fixtures.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <unistd.h>
#if defined(_WIN32)
#include <process.h>
#endif

namespace fs = std::filesystem;

std::string toCodePage(const std::string& utf8, const char* codePage) {
  iconv_t converter = iconv_open(codePage, "UTF-8");
  // A single-byte code page never needs more bytes than the UTF-8 text has.
  std::string out(utf8.size() + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* outPtr = out.data();
  iconv(converter, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  // iconv lowers outLeft by each byte it writes, so trimming that remainder off leaves exactly the
  // converted text.
  out.resize(out.size() - outLeft);
  return out;
}

std::string makeTempDir(const char* tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("zept_") + tag + "_XXXXXX")).string();
#if defined(_WIN32)
  // No mkdtemp, and _mktemp_s gives a template only 26 names per process (a
  // letter before the process id): number the names, and let create_directory
  // refuse one that is taken.
  static unsigned serial = 0;
  // Cuts the six X's, so names become prefix, process id, underscore and a counter, such as
  // zept_tag_4120_0; the static counter keeps later calls past earlier names.
  pattern.resize(pattern.size() - 6);
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const std::string name = pattern + std::to_string(_getpid()) + "_" + std::to_string(serial++);
    std::error_code error;
    if (fs::create_directory(name, error)) return name;
  }
  fprintf(stderr, "no temporary folder %s...\n", pattern.c_str());
  std::abort();
#else
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy of the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    perror("mkdtemp");
    std::abort();
  }
  return buffer.data();
#endif
}

void makeDirs(const std::string& path) { fs::create_directories(path); }

void writeFile(const std::string& path, const std::string& bytes) {
  // Parents are created first, so a test can write a deep path under a fresh folder in one call.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

DataSandbox::DataSandbox(const char* tag) {
  root = makeTempDir(tag);
  fs::create_directories(root + "/run");
  fs::create_directories(root + "/DATA");
  fs::create_directories(root + "/INFO");
  previous = fs::current_path().string();
  fs::current_path(root + "/run");
}

DataSandbox::~DataSandbox() {
  // The working directory leaves run before the tree holding it is deleted, and removal errors are
  // ignored.
  fs::current_path(previous);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

std::string DataSandbox::data(const std::string& relative) const { return root + "/DATA/" + relative; }

std::string commandOutput(const std::string& command) {
  std::string text;
#if defined(_WIN32)
  FILE* pipe = _popen(command.c_str(), "r");
#else
  FILE* pipe = popen(command.c_str(), "r");
#endif
  if (!pipe) return text;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
#if defined(_WIN32)
  _pclose(pipe);
#else
  pclose(pipe);
#endif
  return text;
}

Loudness measureLoudness(const std::string& file) {
  // Standard error is joined to the pipe because ffmpeg writes the filter's report there.
  const std::string out = commandOutput("ffmpeg -nostats -nostdin -i '" + file + "' -vn -af ebur128=peak=true -f null - 2>&1");
  Loudness l{NAN, NAN};
  // Only text after the last Summary is searched, and the offsets 2 and 5 step over "I:" and
  // "Peak:". A value that is not found stays NAN.
  const size_t summary = out.rfind("Summary:");
  if (summary == std::string::npos) return l;
  const size_t i = out.find("I:", summary), peak = out.find("Peak:", summary);
  if (i != std::string::npos) l.integrated = std::strtod(out.c_str() + i + 2, nullptr);
  if (peak != std::string::npos) l.truePeak = std::strtod(out.c_str() + peak + 5, nullptr);
  return l;
}
