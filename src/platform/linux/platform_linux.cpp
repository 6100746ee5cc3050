// Linux side of the platform seam for the GLUT programs: the wall clock
// (gettimeofday), the xmms command lines through the shell, and in the dual
// build the per-frame child process. Console, OpenGL binding, paths and mouse
// are shared with the recorder (shared_*.cpp).
#include "platform/platform.h"
#include "platform/linux/shared.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>

#ifndef ZEPT_DUAL
#define ZEPT_DUAL 0
#endif

namespace {
int64_t wallMilliseconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return int64_t(now.tv_sec) * 1000 + now.tv_usec / 1000;
}
const int64_t StartMilliseconds = wallMilliseconds();
}  // namespace

const char* platformBuildTag() { return linuxBuildTag(ZEPT_DUAL != 0); }

double platformSeconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return double(now.tv_sec) + double(now.tv_usec) / 1e6;
}

double platformFrameClockNow() { return platformSeconds(); }
double platformFrameClockUnitsPerSecond() { return 1.0; }
double platformFrameClockFirstOffset() { return 0.2; }
bool platformFrameClockIsUnset(double lastMeasureTime) { return lastMeasureTime < 1.0; }

float platformDemoSeconds() { return float(double(wallMilliseconds() - StartMilliseconds) / 1000.0); }

const char* platformSoundTrack() { return "zept_hm.ogg"; }

void platformPlayMusic(const char* fileName) {
  char command[511];
  snprintf(command, sizeof command, "xmms \"../DATA/aud/%s\" -p  > /dev/null & ", fileName);
  fflush(stdout);
  if (system(command) != 0) {
    // The player's absence leaves the demo silent; nothing else changes.
  }
}

void platformStopMusic() {
  fflush(stdout);
  if (system("xmms -q > /dev/null") != 0) {
  }
}

bool platformDefersShadeWork() { return ZEPT_DUAL != 0; }

void platformFrameStart(void (*deferredWork)()) {
  if (ZEPT_DUAL) linuxRunFrameChild(deferredWork, FrameChildWait::AnyChild);
}

bool platformFrameDrawn() { return true; }
