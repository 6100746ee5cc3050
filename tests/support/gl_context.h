// The OpenGL tests draw on the programs' own headless context
// (targets/headless), the one the recorder draws on. Tests check state with
// glGet* and pictures with glReadPixels; Mesa is the reference we draw with.
#pragma once
#include "platform/gl_api.h"

// Makes the headless context current with a pbuffer of width x height (opened
// once per process; another size replaces the pbuffer). On failure says why
// on stderr and returns false.
bool ensureGlContext(int width = 512, int height = 512);
// Reads the RGBA pixel at (x, y) of the current framebuffer (origin bottom left).
void readPixel(int x, int y, unsigned char rgba[4]);
// A texture of width x height RGB texels, tightly packed rows, the first row
// the bottom one (as the engine's pictures); sampled nearest and clamped to
// its edges. Returns its OpenGL name, with texture 0 bound again.
GLuint makeRgbTexture(int width, int height, const unsigned char* texels);
