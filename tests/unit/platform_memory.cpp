// The Linux side keeps the memory a frame frees for the next frame: a frame
// that allocates and frees the same megabytes again must not fault them in
// again. glibc's default thresholds give every such page back to the system
// at the end of the frame (about 6 000 faults a frame below).
#include "platform/platform.h"
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>

namespace {
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// What the software driver does in a frame: blocks of a megabyte, written,
// then all freed.
constexpr int FrameBlocks = 24;
constexpr size_t BlockBytes = size_t(1) << 20;
void driverLikeFrame() {
  void* blocks[FrameBlocks];
  for (int i = 0; i < FrameBlocks; ++i) {
    blocks[i] = malloc(BlockBytes);
    ASSERT_NE(blocks[i], nullptr);
    memset(blocks[i], i + 1, BlockBytes);
  }
  for (int i = FrameBlocks - 1; i >= 0; --i) free(blocks[i]);
}
}  // namespace

TEST(PlatformMemory, FreedFrameMemoryIsReusedWithoutPageFaults) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer brings its own allocator; glibc's thresholds do not apply";
#else
  platformKeepFreedMemory();
  for (int frame = 0; frame < 3; ++frame) driverLikeFrame();
  const long before = minorFaults();
  constexpr int Frames = 10;
  for (int frame = 0; frame < Frames; ++frame) driverLikeFrame();
  const long faults = minorFaults() - before;
  const long pagesPerFrame = long(FrameBlocks * BlockBytes) / sysconf(_SC_PAGESIZE);
  // Every page faulted in again would be Frames * pagesPerFrame faults.
  EXPECT_LT(faults, pagesPerFrame / 10) << faults << " page faults in " << Frames << " frames of "
                                         << pagesPerFrame << " pages each";
#endif
}
