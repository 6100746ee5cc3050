// The Linux side keeps the memory a frame frees for the next frame: a frame
// that allocates and frees the same megabytes again must not fault them in
// again. glibc's default thresholds give every such page back to the system
// at the end of the frame (about 6 000 faults a frame below).
#include "platform/platform.h"
#include "targets/linux/start_settings.h"
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

namespace {
// A stand-in for mallopt that takes mapping thresholds up to a limit (and any
// trim threshold unless told otherwise), and notes every call.
struct OptionLog {
  long mappingLimit = 0;
  bool refuseTrim = false;
  std::vector<std::string> calls;
};
OptionLog optionLog;
int setOptionLogged(int option, int value) {
  const bool accepted = option == M_MMAP_THRESHOLD ? value <= optionLog.mappingLimit : !optionLog.refuseTrim;
  optionLog.calls.push_back(std::string(option == M_MMAP_THRESHOLD ? "mapping " : option == M_TRIM_THRESHOLD ? "trim " : "other ") +
                            std::to_string(value) + (accepted ? " taken" : " refused"));
  return accepted ? 1 : 0;
}
}  // namespace

// A refused mapping threshold must not be followed by a trim threshold: that
// alone would switch glibc's dynamic thresholds off and leave both low.
TEST(PlatformMemory, ThresholdsFollowWhatTheAllocatorAccepts) {
  const int large = 4 * 1024 * 1024 * int(sizeof(long)), small = 512 * 1024;
  const std::string largeText = std::to_string(large), smallText = std::to_string(small);
  struct Case {
    const char* what;
    long mappingLimit;
    bool refuseTrim;
    MallocThresholds expected;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"everything taken (glibc 2.36)", 1L << 30, false, {large, 2 * large},
       {"mapping " + largeText + " taken", "trim " + std::to_string(2 * large) + " taken"}},
      {"at most 512 KB (a 32-bit glibc bounded by its heap size)", small, false, {small, 2 * small},
       {"mapping " + largeText + " refused", "mapping " + smallText + " taken",
        "trim " + std::to_string(2 * small) + " taken"}},
      {"every mapping threshold refused", 4096, false, {0, 0},
       {"mapping " + largeText + " refused", "mapping " + smallText + " refused"}},
      {"the trim threshold refused", 1L << 30, true, {large, 0},
       {"mapping " + largeText + " taken", "trim " + std::to_string(2 * large) + " refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    optionLog = OptionLog{c.mappingLimit, c.refuseTrim, {}};
    const MallocThresholds kept = linuxKeepFreedMemory(setOptionLogged);
    EXPECT_EQ(kept.mapping, c.expected.mapping);
    EXPECT_EQ(kept.trim, c.expected.trim);
    EXPECT_EQ(optionLog.calls, c.calls);
  }
}

// This glibc takes the first values tried: on a 64-bit build glibc's own
// highest dynamic values, which every version accepts.
TEST(PlatformMemory, ThisAllocatorTakesTheChosenThresholds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer brings its own allocator; glibc's thresholds do not apply";
#else
  const MallocThresholds kept = linuxKeepFreedMemory(mallopt);
  EXPECT_EQ(kept.mapping, 4 * 1024 * 1024 * int(sizeof(long)));
  EXPECT_EQ(kept.trim, 2 * kept.mapping);
#endif
}
