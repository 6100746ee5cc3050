// What the Linux programs settle about their process at start, apart from the
// reading of it, so that tests can check each rule on its own: glibc's
// allocator thresholds (the programs and the recorder) and the PATH the GLUT
// programs' command lines search.
#pragma once
#include <string>

// glibc's mapping and trim thresholds, set through `setOption` (mallopt) to
// values that keep the driver's per-frame blocks in the heap; what was
// accepted comes back, 0 where a threshold was left to glibc.
struct MallocThresholds {
  int mapping = 0, trim = 0;
};
MallocThresholds linuxKeepFreedMemory(int (*setOption)(int option, int value));

// PATH with the program's folder at the end: `path` is PATH as found (null
// when unset: then the list the shell searches without one). Empty when the
// folder cannot stand in PATH (a ':' in its name); PATH is left alone then.
std::string linuxPathWithFolder(const char* path, const std::string& folder);
