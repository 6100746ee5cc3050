// glibc's rand() sequence (see glibc_random.h); plain arithmetic, so that the
// unit tests run it beside the host's own rand().
#include "targets/web/glibc_random.h"

namespace {
constexpr int Degree = 31;      // words in the feedback
constexpr int Separation = 3;   // between the two words added
}  // namespace

void glibcSeed(GlibcRandomState& state, unsigned seed) {
  // Seed 0 would give a sequence of zeros; glibc takes 1 instead.
  int32_t word = seed == 0 ? 1 : int32_t(seed);
  state.words[0] = word;
  for (int i = 1; i < Degree; ++i) {
    // 16807 * word mod (2^31 - 1), without overflow (Schrage's method).
    const int32_t hi = word / 127773, lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    state.words[i] = word;
  }
  state.front = Separation;
  state.rear = 0;
  for (int i = 0; i < Degree * 10; ++i) glibcNext(state);
}

int glibcNext(GlibcRandomState& state) {
  int32_t* w = state.words;
  const uint32_t value = uint32_t(w[state.front]) + uint32_t(w[state.rear]);
  w[state.front] = int32_t(value);
  if (++state.front >= Degree) {
    state.front = 0;
    ++state.rear;
  } else if (++state.rear >= Degree) {
    state.rear = 0;
  }
  return int(value >> 1);
}
