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
#include <malloc.h>
#include <sys/mman.h>

namespace {
// The highest mapping threshold glibc's own rule raises it to (32 MB on
// 64-bit, 16 MB on 32-bit builds); blocks below it come from the heap.
constexpr int MmapThreshold = 4 * 1024 * 1024 * int(sizeof(long));
// Twice the mapping threshold, glibc's own rule when it raises them itself.
constexpr int TrimThreshold = 2 * MmapThreshold;
}  // namespace

void platformKeepFreedMemory() {
  // mallopt refuses values out of its range and keeps the defaults; the
  // programs run either way, only slower.
  mallopt(M_MMAP_THRESHOLD, MmapThreshold);
  mallopt(M_TRIM_THRESHOLD, TrimThreshold);
}

void* platformAllocateZeroed(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void platformFreeZeroed(void* block, size_t bytes) {
  if (block) munmap(block, bytes);
}
