// Which of the framebuffer configurations EGL offers the headless context
// takes, apart from EGL itself: the context code reads each configuration's
// sizes and asks here, so the rule can be checked on any list without a
// display.
#pragma once
#include <cstddef>
#include <vector>

// Bits per component of one configuration, as EGL reports them.
struct FramebufferBits {
  int red, green, blue, alpha, depth, stencil;
};

// The programs ask GLUT for RGBA without alpha bits, so their framebuffer's
// alpha reads as 1 wherever the screen copy takes it; a pbuffer with alpha
// would keep the cleared 0 and change the composite. So: eight bits per
// colour (EGL's own order would offer ten first) and no alpha, then the
// deepest depth buffer (freeglut gets 32 bits from Mesa), then the smallest
// stencil; on a tie the one EGL lists first. Returns its index in `offered`,
// or -1 when none has eight-bit colour without alpha.
inline int chooseFramebuffer(const std::vector<FramebufferBits>& offered) {
  int best = -1;
  for (size_t i = 0; i < offered.size(); i++) {
    const FramebufferBits& c = offered[i];
    if (c.red != 8 || c.green != 8 || c.blue != 8 || c.alpha != 0) continue;
    if (best < 0 || c.depth > offered[size_t(best)].depth ||
        (c.depth == offered[size_t(best)].depth && c.stencil < offered[size_t(best)].stencil))
      best = int(i);
  }
  return best;
}
