// The fuzz targets' folder and input files; see fuzz_support.h.
#include "fuzz_support.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int startDirectory = -1;   // where the run began: crash files belong there
}  // namespace

const std::string& fuzzRoot() {
  static std::string root;
  if (!root.empty()) return root;
  // ZEPT_FUZZ_TMP names the parent (the fuzz script's own, removed after the
  // run); otherwise /dev/shm keeps thousands of writes a second off the disk.
  const char* base = getenv("ZEPT_FUZZ_TMP");
  if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/zept_fuzz_XXXXXX";
  if (!mkdtemp(pattern.data())) {
    perror("zept fuzz: mkdtemp");
    abort();
  }
  root = pattern;
  startDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const char* folder : {"/run", "/DATA", "/DATA/tex", "/DATA/glm", "/DATA/map", "/DATA/map/f", "/INFO"})
    mkdir((root + folder).c_str(), 0755);
  return root;
}

InFuzzRun::InFuzzRun() : previous(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous < 0 || chdir((fuzzRoot() + "/run").c_str()) != 0) {
    perror("zept fuzz: chdir");
    abort();
  }
}

InFuzzRun::~InFuzzRun() {
  if (fchdir(previous) != 0) perror("zept fuzz: fchdir");
  close(previous);
}

void writeFuzzFile(const std::string& relative, const uint8_t* data, size_t size) {
  const std::string path = fuzzRoot() + "/" + relative;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    perror(path.c_str());
    abort();
  }
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) {
      perror(path.c_str());
      abort();
    }
    data += n;
    size -= size_t(n);
  }
  close(fd);
}

void removeFuzzFile(const std::string& relative) { unlink((fuzzRoot() + "/" + relative).c_str()); }

void fuzzFail(const char* file, int line, const char* condition, const char* message) {
  fprintf(stderr, "%s:%d: expectation failed: %s\n  %s\n", file, line, condition, message);
  fflush(stderr);
  if (startDirectory >= 0 && fchdir(startDirectory) != 0) perror("zept fuzz: fchdir");
  abort();
}
