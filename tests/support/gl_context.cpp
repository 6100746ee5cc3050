/*
 * Small OpenGL helpers over the headless context: making it current with its failure text printed,
 * reading one pixel, and building a nearest-sampled RGB texture.
 */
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

GLuint makeRgbTexture(int width, int height, const unsigned char* texels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Alignment 1 matches tightly packed rows; under the default 4, a width of 3 (9-byte rows) would
  // be read as if padded to 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}
