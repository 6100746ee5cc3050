#include "gl_context.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstring>

namespace {
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
EGLConfig config;
int surfaceWidth = 0, surfaceHeight = 0;

bool openDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return false;
  display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                               EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                               EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLint found = 0;
  if (!eglChooseConfig(display, attributes, &config, 1, &found) || found < 1) return false;
  if (!eglBindAPI(EGL_OPENGL_API)) return false;
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  return context != EGL_NO_CONTEXT;
}
}  // namespace

bool ensureGlContext(int width, int height) {
  if (display == EGL_NO_DISPLAY && !openDisplay()) {
    fprintf(stderr, "no EGL surfaceless context (error 0x%x)\n", eglGetError());
    return false;
  }
  if (surface == EGL_NO_SURFACE || width != surfaceWidth || height != surfaceHeight) {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    const EGLint pbuffer[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbuffer);
    if (surface == EGL_NO_SURFACE) return false;
    surfaceWidth = width;
    surfaceHeight = height;
    if (!eglMakeCurrent(display, surface, surface, context)) return false;
    // GLEW built for GLX reports "no GLX display" under EGL after it has
    // loaded the core and extension entry points; that one error is expected.
    GLenum status = glewInit();
    if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY) {
      fprintf(stderr, "glewInit: %s\n", reinterpret_cast<const char*>(glewGetErrorString(status)));
      return false;
    }
    glViewport(0, 0, width, height);
  }
  return true;
}

void readPixel(int x, int y, unsigned char rgba[4]) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
