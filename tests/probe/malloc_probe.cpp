// What the programs' allocator settings come to in this build's C library:
// every mallopt call the start-up routine makes with glibc's answer, the
// thresholds kept, and whether a freed block just under the kept mapping
// threshold is served again from the heap without faulting its pages in again.
// Built with the programs (the 32-bit build too), so that a test can run it
// wherever the kernel executes that build's code.
#include "targets/linux/start_settings.h"
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int loggedMallopt(int option, int value) {
  const int answer = mallopt(option, value);
  const char* name = option == M_MMAP_THRESHOLD ? "M_MMAP_THRESHOLD" : option == M_TRIM_THRESHOLD ? "M_TRIM_THRESHOLD" : "other";
  printf("mallopt %s %d: %d\n", name, value, answer);
  return answer;
}

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
}  // namespace

int main() {
  printf("word size: %d bits\n", int(8 * sizeof(long)));
  const MallocThresholds kept = linuxKeepFreedMemory(loggedMallopt);
  printf("kept: mapping %d, trim %d\n", kept.mapping, kept.trim);
  if (kept.mapping <= 64 * 1024) return 0;
  // Written once, freed, then taken and written again: mapped blocks would be
  // unmapped at free and fault every page in again.
  const size_t bytes = size_t(kept.mapping) - 64 * 1024;
  const size_t before = mallinfo2().hblks;
  char* block = static_cast<char*>(malloc(bytes));
  if (!block) return 1;
  memset(block, 1, bytes);
  const size_t mapped = mallinfo2().hblks - before;
  free(block);
  const long faultsBefore = minorFaults();
  block = static_cast<char*>(malloc(bytes));
  if (!block) return 1;
  memset(block, 2, bytes);
  const long faults = minorFaults() - faultsBefore;
  free(block);
  printf("block of %zu bytes: mapped %zu, faults on reuse %ld of %ld pages\n", bytes, mapped, faults,
         long(bytes) / sysconf(_SC_PAGESIZE));
  return 0;
}
