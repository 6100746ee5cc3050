// The web program's rand() against the one the Linux programs get: glibc's,
// which these tests run on. Seeds as the programs use them (the recorder's
// fixed 1, the clock's seconds) and the ones glibc treats apart (0).
#include "targets/web/glibc_random.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace {
TEST(WebGlibcRandom, EverySeedGivesTheHostCLibrarysSequence) {
  const unsigned seeds[] = {1, 0, 2, 42, 12345, 2147483647u, 2147483648u, 4294967295u, 1765700000u};
  for (unsigned seed : seeds) {
    GlibcRandomState state;
    glibcSeed(state, seed);
    srand(seed);
    // Far past the 34 words of the first round, so the feedback itself is checked.
    for (int i = 0; i < 5000; ++i) {
      const int host = rand();
      const int ours = glibcNext(state);
      ASSERT_EQ(ours, host) << "seed " << seed << ", number " << i;
    }
  }
}

TEST(WebGlibcRandom, ReseedingStartsTheSequenceAgain) {
  GlibcRandomState state;
  glibcSeed(state, 7);
  const int first = glibcNext(state);
  for (int i = 0; i < 100; ++i) glibcNext(state);
  glibcSeed(state, 7);
  EXPECT_EQ(glibcNext(state), first);
}
}  // namespace
