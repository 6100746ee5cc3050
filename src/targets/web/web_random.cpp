// rand() and srand() of the web program: glibc's sequence (glibc_random.h)
// in place of the browser C library's own, which the linker then leaves out.
#include "targets/web/glibc_random.h"
#include <cstdlib>

namespace {
GlibcRandomState Generator;
bool Seeded = false;
}  // namespace

extern "C" void srand(unsigned seed) {
  glibcSeed(Generator, seed);
  Seeded = true;
}

extern "C" int rand() {
  // Unseeded, the sequence is seed 1's, as the C standard has it.
  if (!Seeded) srand(1);
  return glibcNext(Generator);
}
