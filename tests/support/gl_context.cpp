#include "gl_context.h"
#include "targets/headless/headless_context.h"
#include <cstdio>

bool ensureGlContext(int width, int height) {
  const char* why = headlessContextMakeCurrent(width, height);
  if (why) fprintf(stderr, "%s\n", why);
  return !why;
}

void readPixel(int x, int y, unsigned char rgba[4]) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
