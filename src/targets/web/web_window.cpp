// The web side's window: the page's canvas with a WebGL 2 context. The first
// display mode is "entered" at the canvas's size (the largest 4:3 picture the
// browser's window holds, or the whole window for a still), and every buffer
// swap hands the frame to the browser and waits for its next animation frame,
// so that the engine's own loops run unchanged (Asyncify). Keys and pointer
// motion are queued by the page and handed to the engine's callbacks when it
// pumps events, never while its stack is put aside.
#include "platform/window.h"
#include "platform/gl_web_api.h"
#include "targets/web/web_side.h"
#include <emscripten.h>
#include <emscripten/html5.h>

namespace {
KeyCallback onKeyDown = nullptr, onKeyUp = nullptr;
MotionCallback onMotion = nullptr;
int canvasWidth = 0, canvasHeight = 0;
double lastYield = 0;
// While a seek runs through frames nobody sees, the page is given a turn now
// and then, so that it stays alive and shows how far the seek has come.
constexpr double SeekYieldSeconds = 0.1;

void openContext() {
  if (canvasWidth > 0) return;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  // As the programs' windows: no alpha, a depth buffer, no multisampling.
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  // A still stays readable after it is shown.
  attributes.preserveDrawingBuffer = WebClock.run == WebRun::Still ? EM_TRUE : EM_FALSE;
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
  emscripten_webgl_make_context_current(context);
  emscripten_webgl_get_drawing_buffer_size(context, &canvasWidth, &canvasHeight);
}
}  // namespace

// The page's event queue, drained into the engine's callbacks.
EM_JS(int, webNextEvent, (int* values), {
  const queue = Module.zeptEvents;
  if (!queue || queue.length == 0) return 0;
  const e = queue.shift();
  HEAP32[values >> 2] = e[1];
  HEAP32[(values >> 2) + 1] = e[2];
  return e[0];
});
EM_JS(void, webSetTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, webHideCursor, (), { Module.canvas.style.cursor = 'none'; });
// Waits for the browser's next animation frame: the frame just drawn is shown.
EM_ASYNC_JS(void, webNextAnimationFrame, (), { await new Promise(resolve => requestAnimationFrame(resolve)); });
// Gives the page a turn without waiting for a frame.
EM_ASYNC_JS(void, webYield, (double seconds), {
  Module.zeptSeeking && Module.zeptSeeking(seconds);
  await new Promise(resolve => setTimeout(resolve, 0));
});
EM_JS(void, webStillShown, (), { Module.zeptStillShown(); });
EM_JS(void, webShowClock, (double seconds), { Module.zeptClock && Module.zeptClock(seconds); });
EM_ASYNC_JS(void, webParkWindow, (), { await new Promise(() => {}); });

void windowInit(int*, char**) {}

bool windowTryGameMode(const char*) {
  openContext();
  return true;
}

void windowCreate(int, int, const char*) { openContext(); }
void windowSetTitle(const char* title) { webSetTitle(title); }
int windowModeWidth() { return canvasWidth; }
int windowModeHeight() { return canvasHeight; }
void windowHideCursor() { webHideCursor(); }

void windowRegisterInput(KeyCallback keyUp, MotionCallback motion) {
  onKeyUp = keyUp;
  onMotion = motion;
}
void windowRegisterFrame(FrameCallback, KeyCallback keyDown) { onKeyDown = keyDown; }

void windowSwapBuffers() {
  webGlFlush();
  const bool drawn = WebClock.frameDrawn;
  const bool still = WebClock.run == WebRun::Still && WebClock.framesDone == WebClock.targetFrame;
  webFrameComposed();
  if (still) {
    // The still is on the canvas once the browser has shown it; the show
    // goes no further.
    webNextAnimationFrame();
    webStillShown();
    webParkWindow();
    return;
  }
  if (drawn && WebClock.run != WebRun::Still) {
    webShowClock(webShowSeconds());
    webNextAnimationFrame();
    return;
  }
  const double now = webWallSeconds();
  if (now - lastYield >= SeekYieldSeconds) {
    lastYield = now;
    webYield(webShowSeconds());
  }
}

void windowPumpEvents() {
  int values[2];
  for (int kind; (kind = webNextEvent(values)) != 0;) {
    if (kind == 1 && onKeyDown) onKeyDown((unsigned char)values[0], 0, 0);
    if (kind == 2 && onKeyUp) onKeyUp((unsigned char)values[0], 0, 0);
    if (kind == 3 && onMotion) onMotion(values[0], values[1]);
  }
}

void windowLeaveGameMode() {}
void windowMainLoop() {}
void windowWarpPointer(int, int) {}
