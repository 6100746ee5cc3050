// The recorder's time: one virtual clock that advances by exactly one frame
// time per composed frame, read by the frame clock and the demo's time base
// alike, so a recording repeats frame for frame whatever the machine's speed.
// Also the frame start (random seed, the dual build's child) and build tag.
#include "targets/record/record.h"
#include "targets/linux/linux_side.h"
#include "platform/platform.h"
#include <cstdlib>
#include <ctime>

VirtualClockRecord VirtualClock;

namespace {
// The frame clock treats times below one second as "never measured", as a
// wall clock never reads them; this epoch keeps the virtual time above that.
constexpr double VirtualEpoch = 1000000.0;
}  // namespace

double frameSeconds(uint64_t frame) { return double(frame) / double(Recording.fps); }
double virtualSeconds() { return double(VirtualClock.stepsDone) / double(Recording.fps * Recording.steps); }

bool composingRecordedFrame(uint64_t& frame) {
  frame = VirtualClock.stepsDone / uint64_t(Recording.steps);
  return VirtualClock.stepsDone % uint64_t(Recording.steps) == 0;
}

double wallSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double cpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const char* platformBuildTag() { return linuxBuildTag(Recording.dual); }

double platformSeconds() { return VirtualEpoch + virtualSeconds(); }

// The demo's 32-bit time base; its own rounding is the only one left.
float platformDemoSeconds() { return float(virtualSeconds()); }

bool platformDefersShadeWork() { return Recording.dual; }

void platformFrameStart(void (*deferredWork)()) {
  stopIfAsked();
  // The world initialisation seeds from the wall clock; the first frame comes
  // after it, so seeding here makes every particle run repeat.
  if (!VirtualClock.seeded) {
    srand(Recording.seed);
    VirtualClock.seeded = true;
  }
  VirtualClock.frameStartWall = wallSeconds();
  if (!Recording.frameLog.empty()) VirtualClock.frameStartCpu = cpuSeconds();
  uint64_t frame;
  const bool recorded = composingRecordedFrame(frame);
  armStageTap(frame, recorded);
  if (Recording.dual) linuxRunFrameChild(deferredWork, FrameChildWait::OwnChild);
}

// Which frames are drawn (and why the others need not be): record_choice.h.
// The steps between recorded frames only move the show on, as seeking does.
bool platformFrameDrawn() {
  uint64_t frame;
  VirtualClock.frameDrawn = composingRecordedFrame(frame) && frameDrawn(Recording, frame);
  return VirtualClock.frameDrawn;
}
