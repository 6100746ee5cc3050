// Linux side of the platform seam for the GLUT programs: the wall clock
// (gettimeofday), the xmms command lines through the shell (with the
// program's own folder at the end of PATH), and in the dual
// build the per-frame child process. Console, OpenGL binding, paths and mouse
// are shared with the recorder (shared_*.cpp).
#include "platform/platform.h"
#include "platform/linux/shared.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <unistd.h>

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

// The track is started through "xmms", found on PATH. The build puts a front
// end of that name beside the programs, so the program's own folder goes to
// the end of PATH at start: an installed player earlier on PATH still answers,
// and without one the front end beside the program does. Done before main, so
// every command line the program runs sees the same PATH.
bool appendOwnFolderToPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  char* slash = strrchr(self, '/');
  if (!slash) return false;
  *slash = '\0';
  const std::string folder = slash == self ? "/" : self;
  std::string path;
  if (const char* current = getenv("PATH")) {
    path = current;
  } else {
    // Without PATH the shell would search its default list; keep that list.
    char standard[1024];
    if (confstr(_CS_PATH, standard, sizeof standard) > 0) path = standard;
  }
  path += (path.empty() ? "" : ":") + folder;
  return setenv("PATH", path.c_str(), 1) == 0;
}
[[maybe_unused]] const bool OwnFolderOnPath = appendOwnFolderToPath();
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

void platformTimelineLength(double) {}
