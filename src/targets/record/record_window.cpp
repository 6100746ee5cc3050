// The recorder's window side: no window at all. The first display mode is
// "entered" as a headless Mesa context (EGL surfaceless, desktop compatibility
// profile, a pbuffer of the chosen size), and every buffer swap reads the
// finished picture back and moves the virtual clock on by one frame.
#include "targets/record/record.h"
#include "platform/window.h"
#include "platform/gl_api.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
std::vector<uint8_t> picture;

[[noreturn]] void failContext(const char* what) {
  char message[160];
  snprintf(message, sizeof message, "no headless OpenGL context: %s (EGL error 0x%x)", what, eglGetError());
  failRecording(message);
}

// The programs ask GLUT for RGBA without alpha bits, so their framebuffer's
// alpha reads as 1 wherever the screen copy takes it; a pbuffer with alpha
// would keep the cleared 0 and change the composite. Eight bits per colour,
// no alpha, the deepest depth buffer (freeglut gets 32 bits from Mesa).
EGLConfig chooseConfig() {
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_DEPTH_SIZE, 24, EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count < 1) failContext("no pbuffer configuration");
  std::vector<EGLConfig> configs(size_t(count), nullptr);
  eglChooseConfig(display, wanted, configs.data(), count, &count);
  EGLConfig best = nullptr;
  EGLint bestDepth = 0, bestStencil = 0;
  for (EGLConfig c : configs) {
    EGLint r, g, b, a, depth, stencil;
    eglGetConfigAttrib(display, c, EGL_RED_SIZE, &r);
    eglGetConfigAttrib(display, c, EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(display, c, EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(display, c, EGL_ALPHA_SIZE, &a);
    eglGetConfigAttrib(display, c, EGL_DEPTH_SIZE, &depth);
    eglGetConfigAttrib(display, c, EGL_STENCIL_SIZE, &stencil);
    if (r != 8 || g != 8 || b != 8 || a != 0) continue;
    if (!best || depth > bestDepth || (depth == bestDepth && stencil < bestStencil)) {
      best = c;
      bestDepth = depth;
      bestStencil = stencil;
    }
  }
  if (!best) failContext("no 8-bit RGB configuration without alpha");
  return best;
}

void openContext(int width, int height) {
  if (context != EGL_NO_CONTEXT) return;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) failContext("eglGetPlatformDisplayEXT is missing");
  display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) failContext("no surfaceless display");
  const EGLConfig config = chooseConfig();
  if (!eglBindAPI(EGL_OPENGL_API)) failContext("desktop OpenGL is not offered");
  const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
  if (context == EGL_NO_CONTEXT) failContext("no compatibility context");
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  surface = eglCreatePbufferSurface(display, config, size);
  if (surface == EGL_NO_SURFACE) failContext("no pbuffer of that size");
  if (!eglMakeCurrent(display, surface, surface, context)) failContext("cannot make the context current");
  // A GLEW built for GLX reports "no GLX display" under EGL after it has
  // loaded every entry point; any other error leaves the engine without them.
  const GLenum status = glewInit();
  if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY)
    failRecording(std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(status)));
  glViewport(0, 0, width, height);
  picture.resize(size_t(width) * size_t(height) * 4);
}
}  // namespace

void releaseHeadlessContext() {
  if (display == EGL_NO_DISPLAY) return;
  // The renderer's threads end with the context, before the process does.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
  eglReleaseThread();
  surface = EGL_NO_SURFACE;
  context = EGL_NO_CONTEXT;
  display = EGL_NO_DISPLAY;
}

void windowInit(int*, char**) {}

bool windowTryGameMode(const char*) {
  // The first mode is always "entered", at the size of --size.
  openContext(Recording.width, Recording.height);
  return true;
}

void windowCreate(int, int, const char*) { openContext(Recording.width, Recording.height); }
void windowSetTitle(const char*) {}
int windowModeWidth() { return Recording.width; }
int windowModeHeight() { return Recording.height; }
void windowHideCursor() {}
// No events ever come: the callbacks are not kept.
void windowRegisterInput(KeyCallback, MotionCallback) {}
void windowRegisterFrame(FrameCallback, KeyCallback) {}
void windowPumpEvents() {}
void windowLeaveGameMode() {}
void windowMainLoop() {}
void windowWarpPointer(int, int) {}

void windowSwapBuffers() {
  stopIfAsked();
  const uint64_t frame = VirtualClock.framesDone;
  if (!Recording.frameLog.empty()) {
    // The frame's cost includes the rendering the driver still has queued.
    glFinish();
    logFrameCost(frame, wallSeconds() - VirtualClock.frameStartWall, cpuSeconds() - VirtualClock.frameStartCpu,
                 VirtualClock.frameDrawn);
  }
  if (frameWanted(Recording, frame)) {
    finishStageTap();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, Recording.width, Recording.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    takeFrame(frame, picture.data());
  }
  ++VirtualClock.framesDone;
  showProgress();
  // The next frame would lie at or past --to: the recording is complete.
  if (pastRecordingEnd(Recording, VirtualClock.framesDone)) endRecording(0);
}
