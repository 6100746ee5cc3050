// The recorder's window side: no window at all. The first display mode is
// "entered" as the headless context (targets/headless) with a pbuffer of the
// chosen size, and every buffer swap reads the finished picture back (at a
// recorded frame's step) and moves the virtual clock on by one step.
#include "targets/record/record.h"
#include "demo/demo.h"
#include "targets/headless/headless_context.h"
#include "platform/window.h"
#include "platform/gl_api.h"
#include <vector>

namespace {
std::vector<uint8_t> picture;

void openContext(int width, int height) {
  if (!picture.empty()) return;
  if (const char* why = headlessContextMakeCurrent(width, height)) failRecording(why);
  picture.resize(size_t(width) * size_t(height) * 4);
}
}  // namespace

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
  uint64_t frame;
  const bool recorded = composingRecordedFrame(frame);
  if (!Recording.frameLog.empty()) {
    // The frame's cost includes the rendering the driver still has queued,
    // and the steps since the recorded frame before it, which led to it.
    glFinish();
    VirtualClock.stepsWallCost += wallSeconds() - VirtualClock.frameStartWall;
    VirtualClock.stepsCpuCost += cpuSeconds() - VirtualClock.frameStartCpu;
    if (recorded) {
      logFrameCost(frame, VirtualClock.stepsWallCost, VirtualClock.stepsCpuCost, VirtualClock.frameDrawn);
      VirtualClock.stepsWallCost = VirtualClock.stepsCpuCost = 0;
    }
  }
  if (recorded && frameWanted(Recording, frame)) {
    finishStageTap();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, Recording.width, Recording.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    takeFrame(frame, picture.data());
  }
  ++VirtualClock.stepsDone;
  VirtualClock.framesDone = recordedFrameAtStep(VirtualClock.stepsDone, Recording.steps);
  showProgress();
  // The next frame would lie at or past --to: the recording is complete.
  if (pastRecordingEnd(Recording, VirtualClock.framesDone)) endRecording(0);
}
