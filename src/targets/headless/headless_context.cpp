// The headless context (headless_context.h): EGL setup, the framebuffer's
// configuration and GLEW's start, in one place for every headless program.
#include "targets/headless/headless_context.h"
#include "targets/headless/framebuffer_choice.h"
#include "platform/gl_api.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <vector>

namespace {
// The EGL handles shared by every function here; each no-object value means not yet opened, and
// headlessContextRelease puts all of them back to it.
EGLDisplay display = EGL_NO_DISPLAY;
EGLConfig config = nullptr;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surfaceWidth = 0, surfaceHeight = 0;
// One buffer for every failure message, from noContext and from glewInit, so a returned text lasts
// only until the next failing call.
char reason[200];

const char* noContext(const char* what) {
  // eglGetError reports the last EGL error of this thread, so this must run right after the call
  // that failed.
  snprintf(reason, sizeof reason, "no headless OpenGL context: %s (EGL error 0x%x)", what, eglGetError());
  return reason;
}

// The pbuffer configurations EGL offers, in its order, and the one
// chooseFramebuffer takes among them (eight bits per colour, no alpha, the
// deepest depth buffer: the programs' GLUT window).
const char* chooseConfig() {
  // EGL_DEPTH_SIZE 24 is a minimum, so deeper buffers are listed too and chooseFramebuffer can
  // take the deepest of them.
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_DEPTH_SIZE, 24, EGL_NONE};
  EGLint count = 0;
  // The first call, with no array, only counts the matches; the second call fills the array.
  if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count < 1) return noContext("no pbuffer configuration");
  std::vector<EGLConfig> configs(size_t(count), nullptr);
  eglChooseConfig(display, wanted, configs.data(), count, &count);
  // The second call may return fewer configurations than the count, so the list is cut to what it
  // filled.
  configs.resize(size_t(count));
  std::vector<FramebufferBits> bits;
  for (EGLConfig c : configs) {
    // Zeroed first, so a query that fails leaves 0, and a red size of 0 fails the eight-bit test.
    FramebufferBits b{};
    eglGetConfigAttrib(display, c, EGL_RED_SIZE, &b.red);
    eglGetConfigAttrib(display, c, EGL_GREEN_SIZE, &b.green);
    eglGetConfigAttrib(display, c, EGL_BLUE_SIZE, &b.blue);
    eglGetConfigAttrib(display, c, EGL_ALPHA_SIZE, &b.alpha);
    eglGetConfigAttrib(display, c, EGL_DEPTH_SIZE, &b.depth);
    eglGetConfigAttrib(display, c, EGL_STENCIL_SIZE, &b.stencil);
    bits.push_back(b);
  }
  const int chosen = chooseFramebuffer(bits);
  if (chosen < 0) return noContext("no 8-bit RGB configuration without alpha");
  config = configs[size_t(chosen)];
  return nullptr;
}

const char* openContext() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return noContext("eglGetPlatformDisplayEXT is missing");
  // The surfaceless platform needs no window system; the pbuffer made later is the only
  // framebuffer.
  display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return noContext("no surfaceless display");
  if (const char* why = chooseConfig()) return why;
  // eglCreateContext makes a context for the API bound on this thread, so the bind has to come
  // first.
  if (!eglBindAPI(EGL_OPENGL_API)) return noContext("desktop OpenGL is not offered");
  const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
  if (context == EGL_NO_CONTEXT) return noContext("no compatibility context");
  return nullptr;
}
}  // namespace

const char* headlessContextMakeCurrent(int width, int height) {
  const bool firstTime = context == EGL_NO_CONTEXT;
  if (firstTime) {
    if (const char* why = openContext()) return why;
  } else if (surface != EGL_NO_SURFACE && width == surfaceWidth && height == surfaceHeight) {
    return nullptr;
  }
  if (surface != EGL_NO_SURFACE) {
    // The pbuffer is unbound before it is destroyed, so it is never current when it goes.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, surface);
  }
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  surface = eglCreatePbufferSurface(display, config, size);
  // The context is kept when this fails, so the next call only tries to make a pbuffer again.
  if (surface == EGL_NO_SURFACE) return noContext("no pbuffer of that size");
  surfaceWidth = width;
  surfaceHeight = height;
  if (!eglMakeCurrent(display, surface, surface, context)) return noContext("cannot make the context current");
  // glewInit runs only once, on the first call, because it needs the context to be current.
  if (firstTime) {
    // A GLEW built for GLX reports "no GLX display" under EGL after it has
    // loaded every entry point; any other error leaves the engine without them.
    const GLenum status = glewInit();
    if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY) {
      snprintf(reason, sizeof reason, "glewInit: %s", reinterpret_cast<const char*>(glewGetErrorString(status)));
      return reason;
    }
  }
  // The viewport is set again on each new pbuffer, for example to 0, 0, 640, 480 after a resize to
  // 640 x 480.
  glViewport(0, 0, width, height);
  return nullptr;
}

void headlessContextRelease() {
  if (display == EGL_NO_DISPLAY) return;
  // The renderer's threads end with the context, before the process does.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
  eglReleaseThread();
  // After this reset, the next headlessContextMakeCurrent opens everything again and calls
  // glewInit again.
  surface = EGL_NO_SURFACE;
  context = EGL_NO_CONTEXT;
  display = EGL_NO_DISPLAY;
  config = nullptr;
  surfaceWidth = surfaceHeight = 0;
}
