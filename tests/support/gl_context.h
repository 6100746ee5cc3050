// A real OpenGL context without a display: EGL on Mesa's surfaceless platform,
// desktop compatibility profile, drawing into a pbuffer. Tests check state with
// glGet* and pictures with glReadPixels; Mesa is the reference we draw with.
#pragma once
#include "platform/gl_api.h"

// Makes a context of width x height current (once per process; later calls
// with another size recreate the surface). Fails the calling test on error.
bool ensureGlContext(int width = 512, int height = 512);
// Reads the RGBA pixel at (x, y) of the current framebuffer (origin bottom left).
void readPixel(int x, int y, unsigned char rgba[4]);
