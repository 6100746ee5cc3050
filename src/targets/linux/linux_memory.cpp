// How the Linux programs and the recorder keep the memory the driver frees.
//
// A software OpenGL driver allocates and frees blocks of a few megabytes every
// frame. glibc's malloc serves blocks above its mapping threshold with a fresh
// mmap and gives them back at free, and gives the top of the heap back to the
// system once more than its trim threshold lies free there; the next frame
// then faults every page in again. Both thresholds start low and only rise
// when a mapped block happens to be freed, so the same run could be fast or
// up to half as fast again depending on the order of the first allocations.
// Fixed thresholds make every run the fast one. Large zero-filled tables take
// their blocks from mmap, which hands out untouched zero pages.
#include "platform/platform.h"
#include "targets/linux/start_settings.h"
#include <malloc.h>
#include <sys/mman.h>

// The mapping threshold is tried at glibc's own highest dynamic value for
// 64-bit builds, 32 MB (4 MB per byte of a long: 16 MB on 32-bit builds), then
// at 512 KB, the highest a 32-bit glibc raises it to itself. glibc 2.36 takes
// either on both word sizes; older 32-bit glibc refuses anything above 512 KB.
// The trim threshold follows the accepted value at twice it, glibc's own rule.
// Setting the trim threshold switches glibc's dynamic thresholds off, so it is
// set only once a mapping threshold has been accepted: when every value is
// refused, nothing is set and glibc keeps adjusting both itself.
MallocThresholds linuxKeepFreedMemory(int (*setOption)(int option, int value)) {
  MallocThresholds kept;
  const int mappings[] = {4 * 1024 * 1024 * int(sizeof(long)), 512 * 1024};
  for (int mapping : mappings) {
    if (setOption(M_MMAP_THRESHOLD, mapping) != 1) continue;
    kept.mapping = mapping;
    if (setOption(M_TRIM_THRESHOLD, 2 * mapping) == 1) kept.trim = 2 * mapping;
    break;
  }
  return kept;
}

void platformKeepFreedMemory() {
  // The programs run with glibc's own thresholds too, only slower.
  linuxKeepFreedMemory(mallopt);
}

void* platformAllocateZeroed(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void platformFreeZeroed(void* block, size_t bytes) {
  if (block) munmap(block, bytes);
}
