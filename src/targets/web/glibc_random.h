// The C library's rand() as glibc gives it to the Linux programs: an additive
// feedback generator over 31 words (glibc's TYPE_3, x[i] = x[i-3] + x[i-31]),
// seeded by a multiplicative congruential sequence and run 310 steps before
// its first number. The browser's C library has another generator, so the
// web side draws its particles from this one and they fall as the recorder's do.
#pragma once
#include <cstdint>

struct GlibcRandomState {
  int32_t words[31];
  int front, rear;
};

void glibcSeed(GlibcRandomState& state, unsigned seed);
// The next number, 0 to 2^31 - 1, as rand() returns it.
int glibcNext(GlibcRandomState& state);
